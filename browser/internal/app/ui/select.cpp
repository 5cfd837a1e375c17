// A select that keeps its focus while the arrows step it, and a list.
#include "internal/app/ui/select.h"

#include <GLFW/glfw3.h>
#include <imgui_internal.h>

#include <algorithm>

#include "internal/app/ui/canvas.h"
#include "internal/app/ui/deps.h"
#include "internal/app/ui/icons.h"
#include "internal/app/ui/kitstrings.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/text.h"
#include "internal/app/ui/theme.h"

namespace ui {

// Runs two focusable choosers, one dropping its options down in a popup and one scrolling rows
// through a pool of reused widgets. Mouse and keys share one path in each: Choose for the
// drop-down, List::Select for the list. Opening, closing and scrolling are only noted in flags,
// which the next Draw carries out where ImGui's window and ID stack are right for it. The
// drop-down remembers the option's text, the list a row index.
int Select::SelectedIndex() const {
  for (size_t i = 0; i < options.size(); ++i)
    if (options[i] == selected_) return static_cast<int>(i);
  return -1;
}

// Sets the value without calling onChanged_, unlike Choose. An index out of range, -1 included,
// leaves the selection as it was.
void Select::SetSelectedIndex(int i) {
  if (i >= 0 && i < static_cast<int>(options.size())) selected_ = options[i];
}

void Select::Choose(int i) {
  if (i < 0 || i >= static_cast<int>(options.size()) || options[i] == selected_) return;
  selected_ = options[i];
  if (onChanged_) {
    // The handler gets a copy, so it may change the selection while still using its argument.
    std::string v = selected_;
    Guarded([&] { onChanged_(v); });
  }
}

ImVec2 Select::MinSize() {
  float w = MeasureText(KitString("(Select one)"), nullptr).x;
  for (const auto& o : options) w = std::max(w, MeasureText(o, nullptr).x);
  float h = ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.y * 2;
  // The extra h is the square at the right end for the arrow, which Draw sizes by the height.
  return ImVec2(w + ThemeSize("innerPadding") * 2 + h, h);
}

void Select::Draw(ImVec2 pos, ImVec2 size) {
  Canvas* c = Canvas::Current();
  if (!c) return;
  ImGui::SetCursorScreenPos(pos);
  ImGui::PushID(this);
  ImGui::BeginDisabled(disabled_);
  bool tapped = ImGui::InvisibleButton("##select", ImVec2(std::max(size.x, 1.f), std::max(size.y, 1.f)));
  bool hovered = ImGui::IsItemHovered();
  ImGui::EndDisabled();
  Drawn(pos, size);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImVec2 end(pos.x + size.x, pos.y + size.y);
  float r = ThemeSize("inputRadius");
  dl->AddRectFilled(pos, end, ToU32(ThemeColor(disabled_ ? "disabledButton" : "button")), r);
  // Keeps the hover colour's RGB but forces its alpha to 0x55, 85 of 255 or a third, so the button
  // shows through.
  if (hovered && !disabled_) dl->AddRectFilled(pos, end, (ToU32(ThemeColor("hover")) & 0x00FFFFFF) | 0x55000000u, r);
  if (Focused()) dl->AddRect(pos, end, ToU32(ThemeColor("primary")), r, 0, 2);
  float pad = ThemeSize("innerPadding");
  // The conditional yields a temporary string, which this reference keeps alive to the end of
  // Draw.
  const std::string& shown =
      selected_.empty() ? (placeHolder.empty() ? KitString("(Select one)") : placeHolder) : selected_;
  ImU32 fg = ToU32(ThemeColor(disabled_ || selected_.empty() ? "placeholder" : "foreground"));
  DrawTextIn(dl, ImVec2(pos.x + pad, pos.y), ImVec2(size.x - pad - size.y, size.y), shown, nullptr, fg, Align::Leading);
  DrawIcon(ThemeIcon("arrowDropDown"), dl, ImVec2(end.x - size.y, pos.y), size.y, fg);
  if (tapped && !disabled_) {
    // A tap focuses the select and opens its list, as Space does.
    c->Focus(this);
    // Only sets openList_, which is read just below, so the list opens in this same frame.
    TypedKey(KeyEvent{GLFW_KEY_SPACE, 0});
  }
  const char* popup = "##options";
  // OpenPopup and BeginPopup must see the same ID stack, so the opening is done here, under
  // PushID(this), and not in TypedKey.
  if (openList_) {
    openList_ = false;
    ImGui::OpenPopup(popup);
  }
  ImGui::SetNextWindowPos(ImVec2(pos.x, end.y));
  // At least as wide as the select, and at most 300 high, after which the list scrolls.
  ImGui::SetNextWindowSizeConstraints(ImVec2(size.x, 0), ImVec2(FLT_MAX, 300));
  open_ = ImGui::BeginPopup(popup);
  if (open_) {
    // A click on the list is a click on the select, which keeps its focus.
    ClaimClicks(ImGui::GetWindowPos(), ImGui::GetWindowSize());
    if (closeList_) ImGui::CloseCurrentPopup();
    for (size_t i = 0; i < options.size(); ++i) {
      EnsureGlyphs(options[i]);
      if (ImGui::Selectable(options[i].c_str(), options[i] == selected_)) Choose(static_cast<int>(i));
    }
    ImGui::EndPopup();
  }
  // Cleared even when no list is open, so an old request can't shut a list opened later.
  closeList_ = false;
  ImGui::PopID();
}

void Select::TypedKey(const KeyEvent& k) {
  if (disabled_) return;
  if (k.key == GLFW_KEY_ESCAPE) {
    Unfocus(this);
  } else if (k.key == GLFW_KEY_LEFT || k.key == GLFW_KEY_RIGHT) {
    int i = SelectedIndex();
    int n = static_cast<int>(options.size());
    if (n == 0) return;
    // With nothing selected, either arrow takes the first option. The ends don't wrap: Right on
    // index 2 of 3 gives 2 again, and Choose drops it without a callback.
    if (k.key == GLFW_KEY_LEFT) Choose(i < 0 ? 0 : std::max(i - 1, 0));
    else Choose(i < 0 ? 0 : std::min(i + 1, n - 1));
    // Keep the focus through whatever the change callback did, also through
    // an unfocus it posted.
    if (Canvas::Alive(canvas_) && Visible() && !disabled_) {
      canvas_->Focus(this);
      Canvas* c = canvas_;
      Select* self = this;
      // Posted steps run in order, so this one follows any unfocus the callback posted. By then
      // the canvas or the select may be gone: Alive is asked before c is used, and Shows before
      // self is.
      RunOnMain([c, self] {
        if (Canvas::Alive(c) && c->Shows(self) && self->Visible() && !self->disabled_) c->Focus(self);
      });
    }
  } else if (k.key == GLFW_KEY_SPACE) {
    openList_ = true;
  }
}

std::shared_ptr<Select> NewSelect(std::vector<std::string> options) {
  return std::make_shared<Select>(std::move(options));
}

List::List(std::function<int()> length, std::function<WidgetPtr()> create, std::function<void(int, Widget&)> update)
    : length_(std::move(length)), create_(std::move(create)), update_(std::move(update)) {}

// Checks against the current length. Unlike Choose, selecting the same row again still calls
// OnSelected and scrolls to it.
void List::Select(int i) {
  int n = length_ ? length_() : 0;
  if (i < 0 || i >= n) return;
  selected_ = i;
  scrollTo_ = true;
  if (OnSelected) Guarded([&] { OnSelected(i); });
}

ImVec2 List::MinSize() { return ImVec2(40, 40); }

void List::Draw(ImVec2 pos, ImVec2 size) {
  ImGui::SetCursorScreenPos(pos);
  ImGui::PushID(this);
  ImGui::BeginChild("##list", size, false);
  Drawn(pos, size);
  int n = length_ ? length_() : 0;
  if (!create_) n = 0;
  // One row is made early to measure, as every row takes the height of the first. The floor of 1
  // below keeps the clipper from getting a zero height.
  if (pool_.empty() && n > 0) pool_.push_back(create_());
  float rowH = pool_.empty() ? 1 : std::max(pool_[0]->MinSize().y, 1.0f);
  if (scrollTop_) {
    ImGui::SetScrollY(0);
    scrollTop_ = false;
  }
  if (scrollTo_ && selected_ >= 0) {
    float y = selected_ * rowH;
    // Scrolls just far enough to show the whole row. With 20-pixel rows in a 100-pixel view at the
    // top, row 7 ends at 160, so the scroll becomes 60.
    if (y < ImGui::GetScrollY()) ImGui::SetScrollY(y);
    else if (y + rowH > ImGui::GetScrollY() + size.y) ImGui::SetScrollY(y + rowH - size.y);
    scrollTo_ = false;
  }
  ImGuiListClipper clip;
  clip.Begin(n, rowH);
  float w = ImGui::GetContentRegionAvail().x;
  while (clip.Step()) {
    // The pool grows to the longest visible range, not to the list's length. Widgets are handed to
    // other rows as the list scrolls, so update_ must set everything that differs between rows.
    size_t need = static_cast<size_t>(clip.DisplayEnd - clip.DisplayStart);
    while (pool_.size() < need) pool_.push_back(create_());
    for (int i = clip.DisplayStart; i < clip.DisplayEnd; ++i) {
      Widget& row = *pool_[i - clip.DisplayStart];
      if (update_) Guarded([&] { update_(i, row); });
      ImVec2 p = ImGui::GetCursorScreenPos();
      ImGui::PushID(i);
      // The selectable lies under the row and allows overlap, so widgets within the row can still
      // be clicked.
      if (ImGui::Selectable("##row", i == selected_, ImGuiSelectableFlags_AllowItemOverlap, ImVec2(w, rowH))) {
        if (Canvas* c = Canvas::Current()) c->Focus(this);
        Select(i);
      }
      ImGui::PopID();
      ImGui::SetCursorScreenPos(p);
      row.Draw(p, ImVec2(w, rowH));
      // Steps by exactly rowH, whatever the row's own drawing did to the cursor; item spacing
      // would otherwise upset the clipper's offsets.
      ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + rowH));
    }
  }
  clip.End();
  // EndChild is due whatever BeginChild returned.
  ImGui::EndChild();
  ImGui::PopID();
}

void List::TypedKey(const KeyEvent& k) {
  int n = length_ ? length_() : 0;
  if (k.key == GLFW_KEY_ESCAPE) Unfocus(this);
  else if (k.key == GLFW_KEY_UP && n > 0) Select(selected_ <= 0 ? 0 : selected_ - 1);
  else if (k.key == GLFW_KEY_DOWN && n > 0) Select(std::min(selected_ + 1, n - 1));
}

std::shared_ptr<List> NewList(std::function<int()> length, std::function<WidgetPtr()> create,
                              std::function<void(int, Widget&)> update) {
  return std::make_shared<List>(std::move(length), std::move(create), std::move(update));
}

}  // namespace ui
