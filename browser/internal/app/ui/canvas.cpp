// One ImGui context with its main content, its overlay stack (the modal
// layer), its keyboard focus and its key routing.
#include "internal/app/ui/canvas.h"

#include <GLFW/glfw3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <set>

#include "internal/app/ui/deps.h"
#include "internal/app/ui/fonts.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/theme.h"

namespace ui {
namespace {

// Frame makes its canvas current, feeds ImGui the input, draws the main content and then the
// dialogs, hands out the keys and renders. While drawing, widgets report themselves through Drawn,
// which builds the Tab order and shows whether the focused widget is still on screen; RouteKeys
// relies on both and so must follow all drawing. Canvas and widgets hold raw pointers to each
// other: a widget checks Alive before using its canvas, and its destructor calls Forget. The
// previous context and canvas are put back afterwards, so one canvas may draw inside another's
// frame.
thread_local Canvas* current = nullptr;
// Shared by all canvases; each copies it into its ImGui settings at the start of a frame.
std::atomic<bool> animations{false};

// The text cursor's blink as the toolkit runs it: shown for the first 0.8 s
// of every 1.2 s, and all the while just after a key.
constexpr float kBlinkPeriod = 1.2f, kBlinkShown = 0.8f;

// Seconds until the blinking cursor of the entry being typed in next shows
// or hides, or a negative value when no cursor blinks.
float nextBlink(ImGuiContext& g) {
  // The cursor blinks only while the active item is the text field that ImGui's input state
  // belongs to.
  if (!g.IO.ConfigInputTextCursorBlink || g.ActiveId == 0 || g.ActiveId != g.InputTextState.ID) return -1;
  const float a = g.InputTextState.CursorAnim;
  // ImGui sets the animation time below zero after a key. At -0.3 the cursor stays visible for
  // another 1.1 s.
  if (a <= 0) return kBlinkShown - a;
  const float t = std::fmod(a, kBlinkPeriod);
  // At 2.1 s the phase is 0.9, in the hidden part, so the cursor shows again in 0.3 s.
  return t < kBlinkShown ? kBlinkShown - t : kBlinkPeriod - t;
}

// Never freed, so widgets destroyed at exit can still ask. It has no lock, so canvases and widgets
// must not be created or destroyed on several threads at once.
std::set<const Canvas*>& Live() {
  static auto* s = new std::set<const Canvas*>;
  return *s;
}

// Makes GLFW key codes the indexes into KeysDown, which is why Frame can store k.key there
// directly.
void MapKeys(ImGuiIO& io) {
  io.KeyMap[ImGuiKey_Tab] = GLFW_KEY_TAB;
  io.KeyMap[ImGuiKey_LeftArrow] = GLFW_KEY_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = GLFW_KEY_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = GLFW_KEY_UP;
  io.KeyMap[ImGuiKey_DownArrow] = GLFW_KEY_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = GLFW_KEY_PAGE_UP;
  io.KeyMap[ImGuiKey_PageDown] = GLFW_KEY_PAGE_DOWN;
  io.KeyMap[ImGuiKey_Home] = GLFW_KEY_HOME;
  io.KeyMap[ImGuiKey_End] = GLFW_KEY_END;
  io.KeyMap[ImGuiKey_Insert] = GLFW_KEY_INSERT;
  io.KeyMap[ImGuiKey_Delete] = GLFW_KEY_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = GLFW_KEY_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = GLFW_KEY_SPACE;
  io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
  io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = GLFW_KEY_KP_ENTER;
  io.KeyMap[ImGuiKey_A] = GLFW_KEY_A;
  io.KeyMap[ImGuiKey_C] = GLFW_KEY_C;
  io.KeyMap[ImGuiKey_V] = GLFW_KEY_V;
  io.KeyMap[ImGuiKey_X] = GLFW_KEY_X;
  io.KeyMap[ImGuiKey_Y] = GLFW_KEY_Y;
  io.KeyMap[ImGuiKey_Z] = GLFW_KEY_Z;
}

// Focusing a window must not raise it, or a click on the main content would cover the dialogs;
// Frame alone sets their order.
constexpr ImGuiWindowFlags kLayerFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;

}  // namespace

Canvas::Canvas(ImVec2 size) : size_(size) {
  ImGuiContext* prev = ImGui::GetCurrentContext();
  ctx_ = ImGui::CreateContext(SharedAtlas());
  ImGui::SetCurrentContext(ctx_);
  ImGuiIO& io = ImGui::GetIO();
  // Null names keep ImGui from writing its settings and log files.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // Space, Return and the arrows belong to the window, not to ImGui's
  // keyboard navigation.
  io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
  io.DisplaySize = size;
  MapKeys(io);
  Live().insert(this);
  if (prev) ImGui::SetCurrentContext(prev);
}

Canvas::~Canvas() {
  Live().erase(this);
  // A widget may have been drawn by another canvas since; its pointer is cleared only if it still
  // names this one.
  for (Focusable* w : order_)
    if (w->canvas_ == this) w->canvas_ = nullptr;
  if (focused_ && focused_->canvas_ == this) focused_->canvas_ = nullptr;
  ImGuiContext* prev = ImGui::GetCurrentContext();
  ImGui::DestroyContext(ctx_);
  // If this context was the current one it has just been freed and must not be made current again.
  if (prev && prev != ctx_) ImGui::SetCurrentContext(prev);
}

Canvas* Canvas::Current() { return current; }
bool Canvas::Alive(const Canvas* c) { return c && Live().count(c) > 0; }

void Canvas::PushOverlay(std::shared_ptr<Overlay> o) {
  overlays_.push_back(std::move(o));
  orderDirty_ = true;
  // Keys must not go on reaching a widget beneath the new dialog.
  Unfocus();
  RequestRedraw();
}

void Canvas::RemoveOverlay(const Overlay* o) {
  auto it = std::find_if(overlays_.begin(), overlays_.end(), [o](const auto& p) { return p.get() == o; });
  if (it == overlays_.end()) return;
  // Worked out before erase, which invalidates the iterator. Removing a lower dialog leaves the
  // focus in the top one alone.
  bool wasTop = it + 1 == overlays_.end();
  overlays_.erase(it);
  orderDirty_ = true;
  if (wasTop) Unfocus();
  RequestRedraw();
}

std::shared_ptr<Overlay> Canvas::TopOverlay() const { return overlays_.empty() ? nullptr : overlays_.back(); }

void Canvas::Focus(Focusable* w) {
  if (w == focused_) return;
  // The old widget's FocusLost runs before the new one's FocusGained.
  Unfocus();
  if (!w) return;
  focused_ = w;
  w->canvas_ = this;
  // Taken during this frame: it is shown, and a click now was its own.
  focusedDrawn_ = true;
  focusedClicked_ = true;
  w->FocusGained();
}

void Canvas::Unfocus() {
  Focusable* old = focused_;
  if (!old) return;
  // Cleared first, so Focused() is already false inside FocusLost and a nested Unfocus does
  // nothing.
  focused_ = nullptr;
  old->FocusLost();
}

// Called from the widget's destructor, so it sends no FocusLost: the derived part is already gone.
// Both lists are purged because Tab and Shows would otherwise meet a dangling pointer.
void Canvas::Forget(Focusable* w) {
  if (focused_ == w) focused_ = nullptr;
  std::erase(order_, w);
  std::erase(lastOrder_, w);
}

void Canvas::NoteDrawn(Focusable* w, ImVec2 pos, ImVec2 size) {
  w->canvas_ = this;
  // Tab follows the order of drawing, and only widgets in the top layer join it, so it cannot
  // leave an open dialog.
  if (InTopLayer() && w->Focusable_()) order_.push_back(w);
  if (w == focused_) {
    focusedDrawn_ = true;
    NoteClicks(w, pos, size);
  }
}

void Canvas::NoteClicks(Focusable* w, ImVec2 pos, ImVec2 size) {
  if (w != focused_) return;
  const ImGuiIO& io = ImGui::GetIO();
  // The window test rejects clicks on another window that lies over the rectangle.
  if ((io.MouseClicked[0] || io.MouseClicked[1]) &&
      ImGui::IsMouseHoveringRect(pos, ImVec2(pos.x + size.x, pos.y + size.y)) &&
      ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows))
    focusedClicked_ = true;
}

// Looks at the last frame too, because during drawing order_ holds only the widgets drawn so far.
bool Canvas::Shows(const Focusable* w) const {
  return std::find(order_.begin(), order_.end(), w) != order_.end() ||
         std::find(lastOrder_.begin(), lastOrder_.end(), w) != lastOrder_.end();
}

// Claims the first unclaimed press of the key, which RouteKeys then skips. A second call can
// return a second press from the same frame.
bool Canvas::TakeKey(int key, int* mods) {
  for (size_t i = 0; i < keys_.size(); ++i) {
    if (!taken_[i] && keys_[i].key == key) {
      taken_[i] = true;
      if (mods) *mods = keys_[i].mods;
      return true;
    }
  }
  return false;
}

void Canvas::RouteKeys() {
  const ImGuiIO& io = ImGui::GetIO();
  // A widget that was not drawn, or a click elsewhere, loses the focus before the keys go out, so
  // this frame's keys no longer reach it.
  if (focused_ && (!focusedDrawn_ || ((io.MouseClicked[0] || io.MouseClicked[1]) && !focusedClicked_))) Unfocus();
  for (size_t i = 0; i < keys_.size(); ++i) {
    if (taken_[i]) continue;
    taken_[i] = true;
    const KeyEvent& k = keys_[i];
    if (k.key == GLFW_KEY_TAB && !(k.mods & GLFW_MOD_CONTROL)) {
      if (order_.empty()) continue;
      auto it = std::find(order_.begin(), order_.end(), focused_);
      int n = static_cast<int>(order_.size());
      int at = it == order_.end() ? -1 : static_cast<int>(it - order_.begin());
      // Wraps at both ends: of three widgets, Shift+Tab on the first goes to the last. With no
      // listed widget focused, at is -1 and Tab takes the first, Shift+Tab the last.
      int next = (k.mods & GLFW_MOD_SHIFT) ? (at <= 0 ? n - 1 : at - 1) : (at + 1) % n;
      Focus(order_[next]);
      continue;
    }
    const bool modified = k.mods & (GLFW_MOD_CONTROL | GLFW_MOD_ALT | GLFW_MOD_SUPER);
    // A shortcut is offered to the window before the focused widget, unless that widget keeps
    // shortcuts; when declined, it goes on to the widget.
    if (focused_ && modified && !focused_->KeepsShortcuts() && OnShortcut) {
      bool done = false;
      Guarded([&] { done = OnShortcut(k); });
      if (done) continue;
    }
    if (focused_) {
      // Read afresh for each key, so a Space after a Tab in the same frame acts on the newly
      // focused widget.
      Focusable* f = focused_;
      Guarded([&] { f->TypedKey(k); });
    } else if (OnTypedKey) {
      Guarded([&] { OnTypedKey(k); });
    }
  }
}

ImDrawData* Canvas::Frame(const FrameInput* in) {
  ImGuiContext* prevCtx = ImGui::GetCurrentContext();
  Canvas* prev = current;
  ImGui::SetCurrentContext(ctx_);
  current = this;
  DrainPosted();
  // Has to precede NewFrame, which locks the font atlas until the frame ends.
  RebuildFontsIfNeeded();
  // Every context has its own style, so each canvas remembers which theme generation it last
  // applied.
  if (themeGen_ != ThemeGeneration()) {
    themeGen_ = ThemeGeneration();
    ApplyThemeToStyle(ImGui::GetStyle());
  }
  ImGuiIO& io = ImGui::GetIO();
  io.ConfigInputTextCursorBlink = animations.load();
  if (in) {
    io.DisplaySize = size_;
    // ImGui requires a positive time step.
    io.DeltaTime = in->dt > 0 ? in->dt : 1.0f / 60;
    io.MousePos = in->mouse;
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = in->down[b];
    io.MouseWheel = in->wheel;
    // A press is held down for one frame, so the previous frame's keys are released before new
    // ones are set.
    for (int k : heldKeys_) io.KeysDown[k] = false;
    heldKeys_.clear();
    int mods = 0;
    for (const auto& k : in->keys) {
      // KeysDown has 512 entries. A key outside them is still routed through keys_.
      if (k.key >= 0 && k.key < 512) {
        io.KeysDown[k.key] = true;
        heldKeys_.push_back(k.key);
      }
      mods |= k.mods;
    }
    io.KeyCtrl = mods & GLFW_MOD_CONTROL;
    io.KeyShift = mods & GLFW_MOD_SHIFT;
    io.KeyAlt = mods & GLFW_MOD_ALT;
    for (unsigned c : in->chars) io.AddInputCharacter(c);
    keys_ = in->keys;
  } else {
    // With no input given, the size and mouse already in io are used, and the keys are those
    // queued since the last frame.
    size_ = io.DisplaySize;
    keys_.swap(queued_);
    queued_.clear();
  }
  // The kit's own focus ring owns Tab.
  io.KeysDown[GLFW_KEY_TAB] = false;
  taken_.assign(keys_.size(), false);
  // Keeps the finished order for Shows while a new one is built.
  lastOrder_.swap(order_);
  order_.clear();
  focusedDrawn_ = false;
  focusedClicked_ = false;
  // Zero when no dialog is open, which is the main content's own layer.
  topLayer_ = static_cast<int>(overlays_.size());

  ImGui::NewFrame();
  layer_ = 0;
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin("##main", nullptr, kLayerFlags);
  ImGui::PopStyleVar(2);
  if (content_) Guarded(content_);
  ImGui::End();

  // A dialog may close itself while drawing; the copy keeps the loop valid and the dialog alive.
  auto stack = overlays_;
  for (size_t i = 0; i < stack.size(); ++i) {
    layer_ = static_cast<int>(i) + 1;
    bool top = i + 1 == stack.size();
    if (top) {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(io.DisplaySize);
      ImGui::PushStyleColor(ImGuiCol_WindowBg, ToVec4(ThemeColor("shadow")));
      ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
      ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
      // The dimmer must not take the focus from the dialog when it appears.
      ImGui::Begin("##dimmer", nullptr, kLayerFlags | ImGuiWindowFlags_NoFocusOnAppearing);
      ImGui::End();
      ImGui::PopStyleVar(2);
      ImGui::PopStyleColor();
      // Null until the dialog's first Begin, in which case it is given the focus.
      ImGuiWindow* tw = ImGui::FindWindowByName(stack[i]->WindowName());
      // The top dialog keeps the focus, but not from its own child windows
      // and pop-ups (the list of a select would close at once).
      ImGuiWindow* nav = GImGui->NavWindow;
      bool inside = tw && nav && (nav == tw || ImGui::IsWindowChildOf(nav, tw, true));
      // Applies to the next Begin, so nothing may open a window between this and DrawOverlay.
      if (orderDirty_ || !inside) ImGui::SetNextWindowFocus();
    }
    Overlay* o = stack[i].get();
    Guarded([&] { o->DrawOverlay(*this, top); });
  }
  layer_ = topLayer_;
  if (orderDirty_) {
    // Keep the stack order on screen: lower dialogs, the dimmer, the top.
    for (size_t i = 0; i < stack.size(); ++i) {
      // Each call puts a window in front of everything raised before it, so going from bottom to
      // top leaves the top dialog frontmost, right above the dimmer.
      if (i + 1 == stack.size())
        if (ImGuiWindow* d = ImGui::FindWindowByName("##dimmer")) ImGui::BringWindowToDisplayFront(d);
      if (ImGuiWindow* w = ImGui::FindWindowByName(stack[i]->WindowName())) ImGui::BringWindowToDisplayFront(w);
    }
    orderDirty_ = false;
  }
  RouteKeys();
  ImGui::Render();
  ImDrawData* dd = ImGui::GetDrawData();
  // The blink needs a frame even when no input arrives. With 0.3 s left, one is requested in 0.305
  // s.
  if (const float next = nextBlink(*GImGui); next >= 0) {
    // A little past the change, so that the frame shows it.
    RedrawAt(Now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(next + 0.005f)));
  }
  current = prev;
  if (prevCtx && prevCtx != ctx_) ImGui::SetCurrentContext(prevCtx);
  return dd;
}

void SetAnimations(bool on) {
  animations = on;
  RequestRedraw();
}

bool Animations() { return animations.load(); }

Focusable::~Focusable() {
  // The canvas may have been destroyed first, so the pointer is tested before it is followed.
  if (Canvas::Alive(canvas_)) canvas_->Forget(this);
}

bool Focusable::Focused() const { return Canvas::Alive(canvas_) && canvas_->FocusedWidget() == this; }

void Focusable::Drawn(ImVec2 pos, ImVec2 size) {
  // Outside a frame there is no current canvas and the report is dropped.
  if (Canvas* c = Canvas::Current()) c->NoteDrawn(this, pos, size);
}

void Focusable::ClaimClicks(ImVec2 pos, ImVec2 size) {
  if (Canvas* c = Canvas::Current()) c->NoteClicks(this, pos, size);
}

void Unfocus(Focusable* w) {
  if (w && Canvas::Alive(w->canvas_)) w->canvas_->Unfocus();
}

// Puts a widget into ImGui's own layout; a width of zero or less means its minimum. The cursor
// returns to the start because drawing moved it, and the Dummy then advances by exactly the
// widget's size. A hidden widget is not drawn but keeps its room, unlike in the containers.
void Place(Widget& w, float width) {
  ImVec2 min = w.MinSize();
  ImVec2 size(width > 0 ? width : min.x, min.y);
  ImVec2 pos = ImGui::GetCursorScreenPos();
  if (w.Visible()) w.Draw(pos, size);
  ImGui::SetCursorScreenPos(pos);
  ImGui::Dummy(size);
}

}  // namespace ui
