// A read-only field that copies its value on a click, optionally masked
// with an eye to hold for revealing it.
#include "internal/app/ui/copyfield.h"

#include <imgui_internal.h>

#include <algorithm>

#include "internal/app/ui/canvas.h"
#include "internal/app/ui/deps.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/icons.h"
#include "internal/app/ui/text.h"
#include "internal/app/ui/theme.h"
#include "internal/app/ui/utf8.h"

namespace ui {
namespace {

constexpr auto kCopiedFor = std::chrono::milliseconds(1200);

}  // namespace

CopyField::CopyField(std::function<void(const std::string&)> onCopy, bool masked)
    : OnCopy(std::move(onCopy)), masked_(masked) {}

void CopyField::SetText(std::string value) { value_ = std::move(value); }

std::string CopyField::Display() const {
  if (!masked_ || revealed_) return DisplayText(value_);
  std::string bullets;
  for (size_t n = CharCount(value_); n > 0; --n) bullets += "\u2022";
  return bullets;
}

std::string CopyField::Shown() const {
  // During the copied period the notice stays whatever the value does.
  if (Now() < copiedUntil_) return Translate("label_copied");
  return Display();
}

void CopyField::Copy() {
  if (value_.empty()) return;
  if (Canvas* c = Canvas::Current()) c->Unfocus();
  if (OnCopy) {
    std::string v = value_;
    Guarded([&] { OnCopy(v); });
  }
  copiedUntil_ = Now() + kCopiedFor;
  RedrawAt(copiedUntil_);
}

void CopyField::SetHeld(bool down) {
  if (down == down_) return;
  down_ = down;
  revealed_ = down;
}

ImVec2 CopyField::MinSize() { return ImVec2(80, ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.y * 2); }

void CopyField::Draw(ImVec2 pos, ImVec2 size) {
  // Drawn as a disabled entry: its frame and text, never an input item, so
  // the tap area over it gets every click.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float eye = masked_ ? size.y : 0;
  dl->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y), ToU32(ThemeColor("inputBackground")),
                    ThemeSize("inputRadius"));
  float pad = ImGui::GetStyle().FramePadding.x;
  DrawTextIn(dl, ImVec2(pos.x + pad, pos.y), ImVec2(std::max(size.x - eye - 2 * pad, 0.f), size.y), Shown(), nullptr,
             ToU32(ThemeColor("disabled")), Align::Leading);
  ImGui::PushID(this);
  // The transparent tap area over the entry; the eye stands beside it and
  // its presses never reach the area.
  ImGui::SetCursorScreenPos(pos);
  if (ImGui::InvisibleButton("##tap", ImVec2(std::max(size.x - eye, 1.f), std::max(size.y, 1.f)))) Copy();
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (masked_) {
    ImVec2 ip(pos.x + size.x - eye, pos.y);
    ImGui::SetCursorScreenPos(ip);
    ImGui::InvisibleButton("##eye", ImVec2(eye, std::max(size.y, 1.f)));
    bool held = ImGui::IsItemActive() && ImGui::IsItemHovered();
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    SetHeld(held);
    float ipad = ThemeSize("padding");
    DrawIcon(ThemeIcon(down_ ? "visibility" : "visibilityOff"), ImGui::GetWindowDrawList(),
             ImVec2(ip.x + ipad, ip.y + ipad), eye - 2 * ipad, ToU32(ThemeColor("foreground")));
  }
  ImGui::PopID();
}

std::shared_ptr<CopyField> NewCopyField(std::function<void(const std::string&)> onCopy) {
  return std::make_shared<CopyField>(std::move(onCopy), false);
}

std::shared_ptr<CopyField> NewPasswordCopyField(std::function<void(const std::string&)> onCopy) {
  return std::make_shared<CopyField>(std::move(onCopy), true);
}

}  // namespace ui
