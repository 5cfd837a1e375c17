// One dialog of the modal layer: an ordinary ImGui window drawn in stack
// order over the dimmer, with its title, message or content and buttons.
#include "internal/app/ui/dialogwin.h"

#include <imgui_internal.h>

#include <algorithm>
#include <atomic>

#include "internal/app/ui/deps.h"
#include "internal/app/ui/fonts.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/kitstrings.h"
#include "internal/app/ui/sizes.h"
#include "internal/app/ui/text.h"
#include "internal/app/ui/theme.h"

namespace ui {
namespace {

std::atomic<int> serial{0};

}  // namespace

DialogWindow::DialogWindow(Canvas* parent, Kind kind, std::string title, std::string message)
    : parent_(parent), kind_(kind), title_(std::move(title)), message_(std::move(message)) {
  name_ = "##dialog" + std::to_string(++serial);
  confirm_ = NewButton("", [this] { Respond(true); });
  confirm_->importance = Importance::High;
  dismiss_ = NewButton("", [this] {
    if (kind_ == Kind::Error || kind_ == Kind::Info) Hide();
    else Respond(false);
  });
}

void DialogWindow::Show() {
  if (shown_ || closed_ || !Canvas::Alive(parent_)) return;
  shown_ = true;
  parent_->PushOverlay(shared_from_this());
}

void DialogWindow::Respond(bool answer) {
  if (closed_) return;
  closed_ = true;
  // Keep this alive while it leaves the stack and its callbacks run.
  auto self = shared_from_this();
  if (shown_ && Canvas::Alive(parent_)) parent_->RemoveOverlay(this);
  shown_ = false;
  if (onClosed_) Guarded(onClosed_);
  if ((kind_ == Kind::Confirm || kind_ == Kind::Content) && onAnswer_) Guarded([&] { onAnswer_(answer); });
}

void DialogWindow::Hide() { Respond(false); }

bool DialogWindow::MessageOnOneLine() const {
  float limit = parent_ ? parent_->Size().x * 0.8f : 0;
  return limit <= 0 || MeasureText(DisplayText(message_), Font(FontStyle::Regular)).x <= limit;
}

void DialogWindow::DrawOverlay(Canvas& c, bool top) {
  ImVec2 cs = c.Size();
  ImGui::SetNextWindowPos(ImVec2(cs.x / 2, cs.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse;
  // A dialog of fixed size scrolls inside its content, never as a whole.
  if (size_.x > 0 && size_.y > 0) {
    ImGui::SetNextWindowSize(size_);
    flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  } else {
    flags |= ImGuiWindowFlags_AlwaysAutoResize;
  }
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ToVec4(ThemeColor("overlayBackground")));
  float pad = ThemeSize("innerPadding");
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pad * 2, pad * 2));
  ImGui::Begin(name_.c_str(), nullptr, flags);
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();

  float width = size_.x > 0 ? size_.x : std::min(cs.x * 0.9f, 10000.0f);
  std::string title = title_;
  if (kind_ == Kind::Error && title.empty()) title = KitString("Error");
  title = DialogTitle(title, width);
  {
    ImFont* f = Font(FontStyle::Bold, FontSize::SubHeading);
    ImVec2 ts = MeasureText(title, f);
    ImVec2 p = ImGui::GetCursorScreenPos();
    DrawTextIn(ImGui::GetWindowDrawList(), p, ImVec2(ts.x + 1, ts.y), title, f, ToU32(ThemeColor("foreground")),
               Align::Leading);
    ImGui::Dummy(ts);
  }
  ImGui::Spacing();
  if (!message_.empty()) {
    std::string msg = DisplayText(message_);
    EnsureGlyphs(msg);
    // Short messages stay on one line; only wider ones wrap at 0.8 of the
    // window.
    float limit = cs.x * 0.8f;
    float tw = MeasureText(msg, Font(FontStyle::Regular)).x;
    float wrap = tw <= limit ? 0 : limit;
    ImGui::PushTextWrapPos(wrap > 0 ? ImGui::GetCursorPosX() + wrap : -1.0f);
    ImGui::TextUnformatted(msg.c_str());
    ImGui::PopTextWrapPos();
  }
  if (content_) {
    ImVec2 m = content_->MinSize();
    ImVec2 avail = ImGui::GetContentRegionAvail();
    // What follows the content: the item gap after it, two spacings and
    // the buttons.
    float btnH = confirm_->MinSize().y + ImGui::GetStyle().ItemSpacing.y * 3;
    ImVec2 area(std::max(avail.x, m.x), size_.y > 0 ? std::max(avail.y - btnH, m.y) : m.y);
    // Centred in its area; content that fills (a scrolled form) takes the
    // whole area of a dialog of fixed size.
    ImVec2 p = ImGui::GetCursorScreenPos();
    bool fill = size_.y > 0 && content_->FillsHeight();
    ImVec2 at = fill ? p : ImVec2(p.x + (area.x - m.x) / 2, p.y + (area.y - m.y) / 2);
    if (content_->Visible()) content_->Draw(at, fill ? area : m);
    ImGui::SetCursorScreenPos(p);
    ImGui::Dummy(area);
  }
  ImGui::Spacing();
  ImGui::Spacing();
  // Buttons centred under the content.
  std::vector<Button*> buttons;
  if (kind_ == Kind::Error || kind_ == Kind::Info) {
    dismiss_->text = dismissText_.empty() ? KitString("OK") : dismissText_;
    buttons.push_back(dismiss_.get());
  } else {
    dismiss_->text = dismissText_.empty() ? KitString("No") : dismissText_;
    confirm_->text = confirmText_.empty() ? KitString("Yes") : confirmText_;
    buttons.push_back(dismiss_.get());
    buttons.push_back(confirm_.get());
  }
  float total = 0, h = 0;
  for (Button* b : buttons) {
    ImVec2 m = b->MinSize();
    total += std::max(m.x, 90.0f);
    h = std::max(h, m.y);
  }
  total += pad * 2 * (buttons.size() - 1);
  float avail = std::max(ImGui::GetContentRegionAvail().x, total);
  ImVec2 p = ImGui::GetCursorScreenPos();
  float x = p.x + (avail - total) / 2;
  for (Button* b : buttons) {
    float w = std::max(b->MinSize().x, 90.0f);
    b->Draw(ImVec2(x, p.y), ImVec2(w, h));
    x += w + pad * 2;
  }
  ImGui::SetCursorScreenPos(p);
  ImGui::Dummy(ImVec2(total, h));
  ImGui::End();
}

}  // namespace ui
