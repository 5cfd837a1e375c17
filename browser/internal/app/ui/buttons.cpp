// Buttons, check boxes and links: Escape gives up the focus, Space acts.
#include "internal/app/ui/buttons.h"

#include <GLFW/glfw3.h>
#include <imgui_internal.h>

#include <mutex>

#include "internal/app/ui/canvas.h"
#include "internal/app/ui/deps.h"
#include "internal/app/ui/text.h"
#include "internal/app/ui/theme.h"

namespace ui {
namespace {

// Buttons, check boxes and links paint themselves in theme colours and bring a click and the Space
// key to the same action: Tap, Toggle or Activate. Each Draw places an ImGui item for the mouse,
// reports its rectangle through Drawn so the canvas can track focus, and acts on a click only
// after painting. Callbacks run through Guarded. Links without a callback of their own share one
// opener, kept behind a mutex for the whole process.
const char* FillName(Importance i) {
  switch (i) {
    case Importance::High: return "primary";
    case Importance::Danger: return "error";
    case Importance::Warning: return "warning";
    case Importance::Success: return "success";
    case Importance::Low: return "";
    case Importance::Medium: break;
  }
  return "button";
}

// Pairs with FillName, so a new importance needs a case in both; Medium and Low share the plain
// foreground.
const char* TextOnName(Importance i) {
  switch (i) {
    case Importance::High: return "foregroundOnPrimary";
    case Importance::Danger: return "foregroundOnError";
    case Importance::Warning: return "foregroundOnWarning";
    case Importance::Success: return "foregroundOnSuccess";
    default: return "foreground";
  }
}

void FocusRing(ImVec2 pos, ImVec2 size) {
  ImGui::GetWindowDrawList()->AddRect(pos, ImVec2(pos.x + size.x, pos.y + size.y), ToU32(ThemeColor("primary")),
                                      ThemeSize("inputRadius"), 0, 2);
}

struct Opener {
  std::mutex mu;
  std::function<void(const std::string&)> open;
};
// Allocated once and never freed, so it stays usable while other statics are being destroyed at
// exit.
Opener& O() {
  static auto* o = new Opener;
  return *o;
}

}  // namespace

Button::Button(std::string t, Icon i, std::function<void()> f)
    : text(std::move(t)), icon(std::move(i)), OnTapped(std::move(f)) {}

void Button::Tap() {
  // Space reaches Tap without passing through ImGui, so BeginDisabled alone would not stop it.
  if (disabled_ || !OnTapped) return;
  Guarded(OnTapped);
}

ImVec2 Button::MinSize() {
  float pad = ThemeSize("innerPadding");
  ImVec2 ts = MeasureText(text, nullptr);
  float iconSize = icon ? ImGui::GetFontSize() * 1.2f : 0;
  // The gap counts only when there is both an icon and text. With a font size of 10, an inner
  // padding of 8, a padding of 4 and text 40 wide, the width is 40 + 16 + 12 + 4 = 72. Draw
  // repeats these sums, so change both together.
  float w = ts.x + pad * 2 + (icon ? iconSize + (text.empty() ? 0 : ThemeSize("padding")) : 0);
  float h = std::max(ts.y, iconSize) + ThemeSize("padding") * 2 + 4;
  return ImVec2(w, h);
}

void Button::Draw(ImVec2 pos, ImVec2 size) {
  last_ = ImVec2(pos.x + size.x / 2, pos.y + size.y / 2);
  ImGui::SetCursorScreenPos(pos);
  // The label is the same for every button; the object's address keeps their ImGui ids apart.
  ImGui::PushID(this);
  ImGui::BeginDisabled(disabled_);
  // ImGui asserts on an invisible button with a zero side.
  bool tapped = ImGui::InvisibleButton("##button", ImVec2(std::max(size.x, 1.f), std::max(size.y, 1.f)));
  bool hovered = ImGui::IsItemHovered();
  bool held = ImGui::IsItemActive();
  ImGui::EndDisabled();
  ImGui::PopID();
  Drawn(pos, size);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImVec2 end(pos.x + size.x, pos.y + size.y);
  const char* fill = FillName(importance);
  Rgba bg = *fill ? ThemeColor(fill) : Rgba{0, 0, 0, 0};
  // Replaces the fill of every importance, so even a Low button has a background while disabled.
  if (disabled_) bg = ThemeColor("disabledButton");
  float r = ThemeSize("inputRadius");
  if (bg.A) dl->AddRectFilled(pos, end, ToU32(bg), r);
  // Keeps the theme colour's red, green and blue but sets the alpha: 0x55, about a third, when
  // hovered and 0x99, 60%, when held.
  if (!disabled_ && (hovered || held))
    dl->AddRectFilled(pos, end, (ToU32(ThemeColor("hover")) & 0x00FFFFFF) | (held ? 0x99000000u : 0x55000000u), r);
  if (Focused()) FocusRing(pos, size);
  ImU32 fg = ToU32(ThemeColor(disabled_ ? "disabled" : TextOnName(importance)));
  float iconSize = icon ? ImGui::GetFontSize() * 1.2f : 0;
  float gap = icon && !text.empty() ? ThemeSize("padding") : 0;
  float pad = ThemeSize("innerPadding");
  ImVec2 ts = MeasureText(text, nullptr);
  float content = ts.x + iconSize + gap;
  float x = pos.x + pad;
  // Content too wide to centre starts at the inner padding. At a width of 100, content of 40
  // starts 30 in.
  if (alignment == Align::Center) x = pos.x + std::max((size.x - content) / 2, pad);
  else if (alignment == Align::Trailing) x = end.x - pad - content;
  float iy = pos.y + (size.y - iconSize) / 2;
  if (icon && iconPlacement == IconPlacement::Leading) {
    DrawIcon(icon, dl, ImVec2(x, iy), iconSize, fg);
    x += iconSize + gap;
  }
  bool trailing = icon && iconPlacement == IconPlacement::Trailing;
  // The text's room ends before the trailing icon, so long text cannot push the icon out of the
  // button.
  float room = std::max(end.x - pad - x - (trailing ? iconSize + gap : 0), 0.f);
  DrawTextIn(dl, ImVec2(x, pos.y), ImVec2(room, size.y), text, nullptr, fg, Align::Leading);
  // Follows the end of the text, or the end of its room when the text is longer.
  if (trailing) DrawIcon(icon, dl, ImVec2(x + std::min(ts.x, room) + gap, iy), iconSize, fg);
  // Comes last because the callback may change the text, the icon or the disabled state used
  // above.
  if (tapped) Tap();
}

void Button::TypedKey(const KeyEvent& k) {
  if (k.key == GLFW_KEY_ESCAPE) Unfocus(this);
  else if (k.key == GLFW_KEY_SPACE) Tap();
}

std::shared_ptr<Button> NewButton(std::string text, std::function<void()> onTapped) {
  return std::make_shared<Button>(std::move(text), nullptr, std::move(onTapped));
}

std::shared_ptr<Button> NewButtonWithIcon(std::string text, Icon icon, std::function<void()> onTapped) {
  return std::make_shared<Button>(std::move(text), std::move(icon), std::move(onTapped));
}

ImVec2 Check::MinSize() {
  // The side of the square that ImGui's own Checkbox draws.
  float box = ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.y * 2;
  ImVec2 ts = MeasureText(label, nullptr);
  return ImVec2(box + ImGui::GetStyle().ItemInnerSpacing.x + ts.x, box);
}

void Check::Toggle() {
  if (disabled_) return;
  // Stored before the callback runs, so Checked() agrees with the value passed to it.
  checked_ = !checked_;
  if (onChanged_) {
    bool v = checked_;
    Guarded([&] { onChanged_(v); });
  }
}

void Check::Draw(ImVec2 pos, ImVec2 size) {
  ImGui::SetCursorScreenPos(pos);
  ImGui::PushID(this);
  ImGui::BeginDisabled(disabled_);
  // ImGui draws this label itself, not DrawTextIn, so the glyphs are requested beforehand.
  EnsureGlyphs(label);
  // Checkbox flips this copy; the real state changes only in Toggle, which Space uses as well.
  bool v = checked_;
  bool clicked = ImGui::Checkbox(label.c_str(), &v);
  ImGui::EndDisabled();
  ImGui::PopID();
  Drawn(pos, size);
  if (Focused()) FocusRing(pos, size);
  if (clicked) {
    checked_ = !v;  // Toggle flips it back and reports
    Toggle();
  }
}

void Check::TypedKey(const KeyEvent& k) {
  if (k.key == GLFW_KEY_ESCAPE) Unfocus(this);
  else if (k.key == GLFW_KEY_SPACE) Toggle();
}

std::shared_ptr<Check> NewCheck(std::string label) { return std::make_shared<Check>(std::move(label)); }

void SetURLOpener(std::function<void(const std::string&)> open) {
  std::lock_guard<std::mutex> lock(O().mu);
  O().open = std::move(open);
}

// A callback takes precedence over the address. Otherwise the opener is copied under the lock and
// called after its release, so an opener that calls SetURLOpener does not deadlock. With no opener
// or an empty url nothing happens.
void Hyperlink::Activate() {
  if (OnTapped) {
    Guarded(OnTapped);
    return;
  }
  std::function<void(const std::string&)> open;
  {
    std::lock_guard<std::mutex> lock(O().mu);
    open = O().open;
  }
  if (open && !url.empty()) {
    // A copy, so the address stays intact if the opener changes the link.
    std::string u = url;
    Guarded([&] { open(u); });
  }
}

ImVec2 Hyperlink::MinSize() {
  ImVec2 ts = MeasureText(text, nullptr);
  return ImVec2(ts.x + ThemeSize("innerPadding") * 2, ts.y + ThemeSize("padding") * 2);
}

void Hyperlink::Draw(ImVec2 pos, ImVec2 size) {
  ImGui::SetCursorScreenPos(pos);
  ImGui::PushID(this);
  bool tapped = ImGui::InvisibleButton("##link", ImVec2(std::max(size.x, 1.f), std::max(size.y, 1.f)));
  bool hovered = ImGui::IsItemHovered();
  ImGui::PopID();
  Drawn(pos, size);
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImU32 col = ToU32(ThemeColor("hyperlink"));
  float pad = ThemeSize("innerPadding");
  ImVec2 ts = MeasureText(text, nullptr);
  DrawTextIn(dl, ImVec2(pos.x + pad, pos.y), ImVec2(size.x - 2 * pad, size.y), text, nullptr, col, Align::Leading);
  if (hovered) {
    float y = pos.y + (size.y + ts.y) / 2;
    dl->AddLine(ImVec2(pos.x + pad, y), ImVec2(pos.x + pad + std::min(ts.x, size.x - 2 * pad), y), col);
  }
  if (Focused()) FocusRing(pos, size);
  if (tapped) Activate();
}

void Hyperlink::TypedKey(const KeyEvent& k) {
  if (k.key == GLFW_KEY_ESCAPE) Unfocus(this);
  else if (k.key == GLFW_KEY_SPACE) Activate();
}

std::shared_ptr<Hyperlink> NewHyperlink(std::string text, std::string url) {
  return std::make_shared<Hyperlink>(std::move(text), std::move(url));
}

}  // namespace ui
