// Drawing of the players dialog.
#include "internal/app/players/window.h"

#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "internal/app/ui/fonts.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/sizes.h"
#include "internal/app/ui/text.h"
#include "internal/app/ui/theme.h"
#include "internal/i18n/i18n.h"

namespace players {
namespace {

// Draws the players dialog anew each frame from the state of the view, which holds the data and
// the widgets. DrawOverlay places title, fields and header from the top, buttons and check box
// from the bottom, and drawBody gets the height left between them. What flows back is the body's
// place, whether the empty label was drawn, and the used up scroll request. A window must be owned
// by a shared_ptr before Show() puts it on the canvas.
std::atomic<int> serial{0};

constexpr float kHeaderHeight = 32;
constexpr float kRowHeight = 30;

}  // namespace

// Asks for no width of its own; the bar fills what the caller gives it.
ImVec2 busyBar::MinSize() { return ImVec2(0, ui::Scaled(4)); }

void busyBar::Draw(ImVec2 pos, ImVec2 size) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y), ui::ToU32(ui::ThemeColor("separator")));
  // A segment of a third of the width sweeps across and wraps round.
  const float phase = static_cast<float>(std::fmod(ImGui::GetTime(), 1.2) / 1.2);
  const float seg = size.x / 3;
  // With a width of 300 the segment is 100 wide and x0 runs from -100 to 300, so it enters and
  // leaves completely. The rectangle below is clipped to the bar.
  const float x0 = pos.x - seg + phase * (size.x + seg);
  dl->AddRectFilled(ImVec2(std::max(pos.x, x0), pos.y), ImVec2(std::min(pos.x + size.x, x0 + seg), pos.y + size.y),
                    ui::ToU32(ui::ThemeColor("primary")));
  // Asks for the next frame itself, about 60 a second, or the bar would stand still while nothing
  // else redraws.
  ui::RedrawAt(ui::Now() + std::chrono::milliseconds(16));
}

window::window(std::shared_ptr<view> v, ui::Canvas* canvas) : v_(std::move(v)), canvas_(canvas) {
  // ImGui tells windows apart by name, so the serial keeps two dialogs from sharing one window
  // state.
  name_ = "##players" + std::to_string(++serial);
  for (const char* key :
       {"label_address", "label_map", "label_game", "label_players", "label_ping", "label_password"}) {
    auto l = std::make_shared<ui::Label>(i18n::L(key), ui::Align::Trailing);
    l->style = ui::FontStyle::Bold;
    captions_.push_back(l);
  }
  empty_ = std::make_shared<ui::Label>(i18n::L("label_no_players"), ui::Align::Center);
  empty_->color = "placeholder";
  // A plain pointer will do, since v_ in the same window keeps the view alive.
  view* raw = v_.get();
  wheel_ = ui::NewWheelCatcher([raw](const ui::ScrollEvent& e) { raw->onWheel(e); });
}

void window::Show() {
  if (ui::Canvas::Alive(canvas_)) canvas_->PushOverlay(shared_from_this());
}

// Draws the two columns of three fields and returns the y below them, with a gap included, where
// the caller goes on.
float window::drawForms(view& v, ImVec2 at, float width) {
  const float gap = ui::ThemeSize("padding");
  // Four gaps separate the columns: a width of 616 with a gap of 4 gives two columns of 300, the
  // second starting at 316.
  const float colW = (width - 4 * gap) / 2;
  // Same order as captions_, three left and then three right, because both are indexed by side * 3
  // + row.
  ui::Widget* fields[6] = {v.address.get(), v.mapName.get(), v.game.get(),
                           v.count.get(),   v.ping.get(),    v.passShow ? v.passShow.get() : v.password.get()};
  float y = at.y;
  for (int row = 0; row < 3; ++row) {
    float h = 0;
    for (int side = 0; side < 2; ++side) {
      h = std::max(h, captions_[side * 3 + row]->MinSize().y);
      h = std::max(h, fields[side * 3 + row]->MinSize().y);
    }
    for (int side = 0; side < 2; ++side) {
      float capW = 0;
      // The widest caption of the column sets the width, so its three fields start at the same x.
      for (int r = 0; r < 3; ++r) capW = std::max(capW, captions_[side * 3 + r]->MinSize().x);
      const float x = at.x + side * (colW + 4 * gap);
      captions_[side * 3 + row]->Draw(ImVec2(x, y), ImVec2(capW, h));
      fields[side * 3 + row]->Draw(ImVec2(x + capW + 2 * gap, y), ImVec2(std::max(0.0f, colW - capW - 2 * gap), h));
    }
    y += h + gap;
  }
  return y;
}

void window::drawBody(view& v, ImVec2 pos, ImVec2 size) {
  // Stored before the early return, so an empty body has a known place too.
  bodyPos = pos;
  bodySize = size;
  noPlayersDrawn = !v.listShown && v.emptyShown;
  if (!v.listShown) {
    // Before the first load has ended the body stays empty.
    if (v.emptyShown) empty_->Draw(pos, size);
    return;
  }
  const float rowH = ui::Scaled(kRowHeight);
  ImGui::SetCursorScreenPos(pos);
  ImGui::BeginChild("##playerlist", size, false, ImGuiWindowFlags_NoScrollWithMouse);
  if (v.pendingScroll != 0) {
    // Each unit moves three rows: -2 scrolls down by six row heights. The request is then cleared,
    // or it would repeat every frame.
    ImGui::SetScrollY(std::max(0.0f, ImGui::GetScrollY() - v.pendingScroll * rowH * 3));
    v.pendingScroll = 0;
  }
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float y = start.y;
  // Checks both lengths, as the two lists are separate and a row may not exist for each player.
  for (size_t i = 0; i < v.players.size() && i < v.rows.size(); ++i) {
    if (i > 0) {
      dl->AddRectFilled(ImVec2(start.x, y), ImVec2(start.x + w, y + 1), ui::ToU32(ui::ThemeColor("separator")));
      y += 1;
    }
    v.rows[i]->Draw(ImVec2(start.x, y), ImVec2(w, rowH));
    y += rowH;
  }
  ImGui::SetCursorScreenPos(start);
  // The rows are placed by hand, so this item tells ImGui the full height to scroll: 30 rows of 30
  // with 29 lines make 929 before scaling.
  ImGui::Dummy(ImVec2(w, y - start.y));
  ImGui::EndChild();
  // Drawn outside the child over the visible area, so it does not scroll away with the rows.
  wheel_->Draw(pos, size);
}

void window::DrawOverlay(ui::Canvas& c, bool) {
  // Holds the view for the whole frame, even if a handler run while drawing lets go of this
  // window.
  std::shared_ptr<view> keep = v_;
  view& v = *keep;
  const ImVec2 size = ui::DialogSize(&c, 640, 560);
  const ImVec2 cs = c.Size();
  ImGui::SetNextWindowPos(ImVec2(cs.x / 2, cs.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::ToVec4(ui::ThemeColor("overlayBackground")));
  const float pad = ui::ThemeSize("innerPadding");
  const float gap = ui::ThemeSize("padding");
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pad * 2, pad * 2));
  ImGui::Begin(name_.c_str(), nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollbar |
                   ImGuiWindowFlags_NoScrollWithMouse);
  // Begin() has taken the padding and colour by now; popping here keeps them from the widgets
  // inside.
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();

  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const float width = avail.x;
  const float bottom = origin.y + avail.y;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float y = origin.y;

  {
    ImFont* f = ui::Font(ui::FontStyle::Bold, ui::FontSize::SubHeading);
    const std::string title = ui::DialogTitle(i18n::L("dialog_title_players") + v.srv.Title(), size.x);
    const float h = ui::MeasureText(title, f).y;
    ui::DrawTextIn(dl, ImVec2(origin.x, y), ImVec2(width, h), title, f, ui::ToU32(ui::ThemeColor("foreground")),
                   ui::Align::Leading);
    y += h + 2 * gap;
  }
  y = drawForms(v, ImVec2(origin.x, y), width);
  dl->AddRectFilled(ImVec2(origin.x, y), ImVec2(origin.x + width, y + 1), ui::ToU32(ui::ThemeColor("separator")));
  y += 1 + gap;
  const float hh = ui::Scaled(kHeaderHeight);
  const float rowsH = static_cast<float>(v.players.size()) * (ui::Scaled(kRowHeight) + 1);
  // The header lines up with the rows, which lose the scroll bar's width.
  std::vector<ui::Button*> buttons{v.refreshBtn.get()};
  if (v.favShown && v.favBtn) buttons.push_back(v.favBtn.get());
  buttons.push_back(v.connectBtn.get());
  buttons.push_back(v.cancelBtn.get());
  float btnH = 0, total = 0;
  for (ui::Button* b : buttons) {
    btnH = std::max(btnH, b->MinSize().y);
    // The minimum of 90 must match the one used when drawing, or the row would not be centred.
    total += std::max(b->MinSize().x, 90.0f);
  }
  total += 2 * gap * static_cast<float>(buttons.size() - 1);
  const float checkH = v.autoJoin->MinSize().y;
  // Measured up from the bottom edge, so the check box and the buttons keep their place however
  // long the list is.
  const float checkY = bottom - btnH - 2 * gap - checkH;
  const float bodyTop = y + hh + (v.loaderShown ? v.loader->MinSize().y : 0);
  const float bodyH = std::max(0.0f, checkY - gap - bodyTop);
  // At a body height of 300, nine rows need 279 and fit, while ten need 310 and bring a scroll
  // bar.
  const float inset = v.listShown && rowsH > bodyH ? ImGui::GetStyle().ScrollbarSize : 0;

  v.headerBar->Draw(ImVec2(origin.x, y), ImVec2(width - inset, hh));
  y += hh;
  if (v.loaderShown) {
    v.loader->Draw(ImVec2(origin.x, y), ImVec2(width, v.loader->MinSize().y));
  }
  drawBody(v, ImVec2(origin.x, bodyTop), ImVec2(width, bodyH));
  v.autoJoin->Draw(ImVec2(origin.x, checkY), ImVec2(width, checkH));

  // Buttons wider than the dialog start at the left edge instead of outside it.
  float x = origin.x + std::max(0.0f, (width - total) / 2);
  for (ui::Button* b : buttons) {
    const float w = std::max(b->MinSize().x, 90.0f);
    b->Draw(ImVec2(x, bottom - btnH), ImVec2(w, btnH));
    x += w + 2 * gap;
  }
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(avail);
  ImGui::End();
}

}  // namespace players
