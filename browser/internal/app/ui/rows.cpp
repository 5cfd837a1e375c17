// Small widgets: labels, captions, rows that report taps and hover, the
// wheel catcher and the minimum-size layout.
#include "internal/app/ui/rows.h"

#include <imgui_internal.h>

#include <algorithm>

#include "internal/app/ui/deps.h"
#include "internal/app/ui/text.h"
#include "internal/app/ui/theme.h"
#include "internal/app/ui/utf8.h"

namespace ui {

// Measures and paints small widgets in immediate mode: state lives in the widget, while fonts and
// colours are looked up again on each call. A row's Draw turns ImGui's item state into calls to
// SetHover, Tapped and SecondaryTapped, which hold the rules and can also be called without a
// frame. Handlers run through Guarded, and unset ones are skipped.
ImVec2 Label::MinSize() {
  ImFont* f = px > 0 ? FontNear(style, px) : Font(style, size);
  float at = px > 0 ? px : f->FontSize;
  // The wrap width is unknown here, so just one line's height is claimed and the layout has to
  // provide the width and any further lines.
  if (wrap) return ImVec2(0, at);
  return MeasureTextPx(text, f, at);
}

void Label::Draw(ImVec2 pos, ImVec2 sz) {
  ImFont* f = px > 0 ? FontNear(style, px) : Font(style, size);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (wrap) {
    EnsureGlyphs(text);
    dl->AddText(f, px > 0 ? px : f->FontSize, pos, ToU32(ThemeColor(color)), text.data(), text.data() + text.size(),
                sz.x);
    return;
  }
  if (px > 0) DrawTextPx(dl, pos, sz, text, f, px, ToU32(ThemeColor(color)), align);
  else DrawTextIn(dl, pos, sz, text, f, ToU32(ThemeColor(color)), align);
}

Caption::Caption(std::string text, Align align) : text_(UpperText(text)), align_(align) {}

void Caption::SetText(std::string text) { text_ = UpperText(text); }

ImVec2 Caption::MinSize() { return MeasureText(text_, Font(FontStyle::Bold, FontSize::Helper)); }

void Caption::Draw(ImVec2 pos, ImVec2 size) {
  // Colour and size are read on every draw, so a theme change is followed.
  DrawTextIn(ImGui::GetWindowDrawList(), pos, size, text_, Font(FontStyle::Bold, FontSize::Helper),
             ToU32(ThemeColor("placeholder")), align_);
}

std::shared_ptr<Caption> NewCaption(std::string text, Align align) {
  return std::make_shared<Caption>(std::move(text), align);
}

// The first tap runs OnTap at once, without waiting to see whether a second follows; a tap that
// completes a pair runs OnDoubleTap in place of OnTap.
void ClickableRow::Tapped() {
  if (OnDoubleTap && taps_.Tap(Now())) {
    Guarded(OnDoubleTap);
    return;
  }
  if (!OnDoubleTap) taps_.Tap(Now(), false);
  if (OnTap) Guarded(OnTap);
}

void ClickableRow::SecondaryTapped(const PointerEvent& e) {
  // Resets the tracker so that left taps on either side of a secondary tap don't count as a pair.
  taps_.Reset();
  if (OnSecondaryTap) Guarded([&] { OnSecondaryTap(e); });
}

void ClickableRow::SetHover(bool h) {
  // Draw calls this every frame, so only changes may reach the handler. The field is set before
  // the call, so a handler reading Hovered() sees the new state.
  if (h == hovered_) return;
  hovered_ = h;
  if (OnHoverChanged) Guarded([&] { OnHoverChanged(h); });
}

ImVec2 ClickableRow::MinSize() { return content ? content->MinSize() : ImVec2(0, 0); }

void ClickableRow::Draw(ImVec2 pos, ImVec2 size) {
  ImGui::SetCursorScreenPos(pos);
  ImGui::PushID(this);
  // ImGui asserts on a zero-sized invisible button, hence the minimum of one pixel.
  ImGui::InvisibleButton("##row", ImVec2(std::max(size.x, 1.f), std::max(size.y, 1.f)),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  // Lets widgets inside the content, submitted later over the same area, take the pointer from the
  // row.
  ImGui::SetItemAllowOverlap();
  // The item queries refer to the last submitted item, so they must come before the content draws
  // its own. The handlers wait until after the content is drawn.
  bool hovered = ImGui::IsItemHovered();
  bool left = ImGui::IsItemClicked(ImGuiMouseButton_Left);
  bool right = ImGui::IsItemClicked(ImGuiMouseButton_Right);
  ImGui::PopID();
  if (content && content->Visible()) content->Draw(pos, size);
  SetHover(hovered);
  if (left) Tapped();
  if (right) SecondaryTapped(PointerEvent{ImGui::GetIO().MousePos});
}

std::shared_ptr<ClickableRow> NewClickableRow(WidgetPtr content) {
  return std::make_shared<ClickableRow>(std::move(content));
}

void WheelCatcher::Draw(ImVec2 pos, ImVec2 size) {
  const ImGuiIO& io = ImGui::GetIO();
  if (io.MouseWheel == 0 || !OnScroll) return;
  if (!ImGui::IsMouseHoveringRect(pos, ImVec2(pos.x + size.x, pos.y + size.y))) return;
  // The rectangle test alone would also pass under a popup or another window lying on top.
  if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows)) return;
  ScrollEvent e{io.MousePos, io.MouseWheel};
  Guarded([&] { OnScroll(e); });
}

std::shared_ptr<WheelCatcher> NewWheelCatcher(std::function<void(const ScrollEvent&)> onScroll) {
  return std::make_shared<WheelCatcher>(std::move(onScroll));
}

void MinSizeLayout::Draw(ImVec2 pos, ImVec2 size) {
  // Later objects paint over earlier ones; null and hidden ones are skipped.
  for (auto& o : objects)
    if (o && o->Visible()) o->Draw(pos, size);
}

void Custom::Draw(ImVec2 pos, ImVec2 size) {
  if (draw_) Guarded([&] { draw_(pos, size); });
}

}  // namespace ui
