// One ImGui context with its main content, its overlay stack (the modal
// layer), its keyboard focus and its key routing. Headless by itself; the
// window puts it on screen.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <imgui.h>

#include "internal/app/ui/widget.h"

struct ImGuiContext;

namespace ui {

// Something drawn above the main content, in stack order (a dialog).
class Overlay {
 public:
  virtual ~Overlay() = default;
  // Draws its ImGui window; top is true for the last of the stack.
  virtual void DrawOverlay(Canvas& c, bool top) = 0;
  // The name of its ImGui window (for ordering).
  virtual const char* WindowName() const = 0;
};

// Input for one frame when no window back end supplies it (tests).
struct FrameInput {
  ImVec2 mouse{-FLT_MAX, -FLT_MAX};
  bool down[3] = {false, false, false};
  float wheel = 0;
  std::vector<KeyEvent> keys;   // pressed this frame
  std::vector<unsigned> chars;  // typed characters
  float dt = 1.0f / 60;
};

class Canvas {
 public:
  explicit Canvas(ImVec2 size);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  ImGuiContext* Context() const { return ctx_; }
  ImVec2 Size() const { return size_; }
  void SetSize(ImVec2 s) { size_ = s; }

  // The main content, drawn each frame inside a window-sized area.
  void SetContent(std::function<void()> draw) { content_ = std::move(draw); }
  // Keys that no focused widget takes (UI thread).
  std::function<void(const KeyEvent&)> OnTypedKey;
  // The window's shortcuts: asked first for a key with Ctrl, Alt or Super
  // while a widget that keeps no shortcuts of its own has the focus; true
  // when the key was a shortcut (UI thread).
  std::function<bool(const KeyEvent&)> OnShortcut;

  // Runs posted steps, then one whole frame; with input, the io is filled
  // from it (headless), otherwise a back end has filled it.
  ImDrawData* Frame(const FrameInput* input = nullptr);
  // Queues a key press for the next frame's routing (window back end).
  void QueueKey(const KeyEvent& k) { queued_.push_back(k); }

  // The modal layer.
  void PushOverlay(std::shared_ptr<Overlay> o);
  void RemoveOverlay(const Overlay* o);
  const std::vector<std::shared_ptr<Overlay>>& Overlays() const { return overlays_; }
  std::shared_ptr<Overlay> TopOverlay() const;

  // Focus.
  Focusable* FocusedWidget() const { return focused_; }
  void Focus(Focusable* w);
  void Unfocus();
  // Whether w was drawn as focusable in the top layer in this or the last
  // frame (a destroyed widget never is).
  bool Shows(const Focusable* w) const;
  // During drawing: takes a typed key of this frame for the focused widget.
  // Returns whether k was among them.
  bool TakeKey(int key, int* mods = nullptr);
  const std::vector<KeyEvent>& FrameKeys() const { return keys_; }
  // Whether the drawing now happens in the top layer (the top dialog, or the
  // main content when none is open).
  bool InTopLayer() const { return layer_ == topLayer_; }
  // The canvas whose frame is being drawn, or null.
  static Canvas* Current();
  static bool Alive(const Canvas* c);

 private:
  friend class Focusable;
  void Forget(Focusable* w);
  void NoteDrawn(Focusable* w, ImVec2 pos, ImVec2 size);
  void NoteClicks(Focusable* w, ImVec2 pos, ImVec2 size);
  void RouteKeys();

  ImGuiContext* ctx_ = nullptr;
  ImVec2 size_;
  std::function<void()> content_;
  std::vector<std::shared_ptr<Overlay>> overlays_;
  bool orderDirty_ = false;
  uint64_t themeGen_ = 0;
  Focusable* focused_ = nullptr;
  bool focusedDrawn_ = false;
  bool focusedClicked_ = false;
  std::vector<Focusable*> order_, lastOrder_;
  std::vector<KeyEvent> queued_, keys_;
  std::vector<bool> taken_;
  int layer_ = 0, topLayer_ = 0;
  std::vector<int> heldKeys_;
};

// The kit's one animation, the blinking text cursor of an entry being typed
// in: off (the start), it stands still; on, it blinks, with a frame drawn
// at each change. Every canvas follows it from its next frame. UI thread.
void SetAnimations(bool on);
bool Animations();

}  // namespace ui
