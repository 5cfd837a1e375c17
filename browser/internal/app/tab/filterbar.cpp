// The filter bar above a table: search and map entries, a latency limit and
// a button with a drop-down of five checks.
#include "internal/app/tab/filterbar.h"

#include <imgui.h>

#include <algorithm>

#include "internal/app/tab/columns.h"
#include "internal/app/ui/icons.h"
#include "internal/app/ui/rows.h"
#include "internal/app/ui/theme.h"
#include "internal/i18n/i18n.h"
#include "internal/utils/guard.h"
#include "internal/utils/text.h"

namespace tab {

// Trims spaces, then trailing colons, then the spaces that stood before them: " Map : " becomes
// "Map".
std::string trimColon(std::string_view text) {
  std::string_view s = utils::TrimSpace(text);
  while (!s.empty() && s.back() == ':') s.remove_suffix(1);
  return std::string(utils::TrimSpace(s));
}

namespace {

// Option 0 is "any" and option i + 1 is latencyPresets[i]. read() relies on this order to turn the
// selected index back into a limit.
std::vector<std::string> latencyOptions() {
  std::string prefix = trimColon(i18n::L("label_latency")) + ": ";
  std::vector<std::string> out{prefix + lowerText(i18n::L("label_latency_any"))};
  for (int v : latencyPresets) out.push_back(prefix + i18n::Sprintf("label_latency_upto", v));
  return out;
}

// Left and top edges belong to the rectangle, right and bottom ones do not, so a point on the
// border between button and drop-down lies in just one of them.
bool inside(ImVec2 p, ImVec2 pos, ImVec2 size) {
  return p.x >= pos.x && p.y >= pos.y && p.x < pos.x + size.x && p.y < pos.y + size.y;
}

}  // namespace

filterBar::filterBar(Tab& tab) : t(tab) {
  search = std::make_shared<ui::Entry>();
  search->placeHolder = trimColon(i18n::L("label_search"));
  mapEntry = std::make_shared<ui::Entry>();
  mapEntry->placeHolder = i18n::L("label_map");
  latency = ui::NewSelect(latencyOptions());
  latency->SetSelectedIndex(0);
  notEmpty = ui::NewCheck(i18n::L("chk_not_empty"));
  notFull = ui::NewCheck(i18n::L("chk_not_full"));
  noPassword = ui::NewCheck(i18n::L("chk_no_password"));
  onlyResponding = ui::NewCheck(i18n::L("chk_only_responding"));
  onlyRealSlots = ui::NewCheck(i18n::L("chk_only_realslots"));
  // Three checks start on, so a new bar already filters and its button shows the count 3.
  noPassword->SetChecked(true);
  onlyResponding->SetChecked(true);
  onlyRealSlots->SetChecked(true);
  button = ui::NewButtonWithIcon("", ui::ThemeIcon("arrowDropDown"), [this] { toggleDropdown(); });
  button->iconPlacement = ui::IconPlacement::Trailing;

  // Hands the starting values to the tab. This only stores them; no pass is started here.
  t.setFilters(read());
  updateLabel();

  // Wired after the initial values, so setting them fired nothing.
  Host* host = t.host_.get();
  // The callbacks capture this bar, and some the raw host pointer, without owning either, so both
  // must outlive any event the widgets fire.
  search->OnChanged = [this](const std::string&) { changed(); };
  mapEntry->OnChanged = [this](const std::string&) { changed(); };
  // Submitting only gives up the focus, since OnChanged has already passed the text on.
  search->OnSubmitted = [host](const std::string&) { host->Unfocus(); };
  mapEntry->OnSubmitted = [host](const std::string&) { host->Unfocus(); };
  latency->OnChange([this, host](const std::string&) {
    changed();
    host->Unfocus();
  });
  for (ui::Check* c : checks())
    c->OnChange([this, host](bool) {
      changed();
      host->Unfocus();
    });
}

// The one list behind wiring, counting and drawing. Its order is the order of the checks in the
// drop-down, and a new check has to be added here as well as in read().
std::vector<ui::Check*> filterBar::checks() const {
  return {notEmpty.get(), notFull.get(), noPassword.get(), onlyResponding.get(), onlyRealSlots.get()};
}

filterState filterBar::read() const {
  filterState f;
  int idx = latency->SelectedIndex();
  // Index 3 gives latencyPresets[2], which is 25. Index 0, or one out of range, gives 0, which
  // match() takes as no limit.
  f.maxPing = idx >= 1 && idx <= static_cast<int>(latencyPresets.size()) ? latencyPresets[idx - 1] : 0;
  // match() lower-cases only the record's text, so the needle has to be lowered here or capitals
  // would never match. Spaces inside the text are kept.
  f.search = lowerText(utils::TrimSpace(search->Text()));
  f.mapFilter = lowerText(utils::TrimSpace(mapEntry->Text()));
  f.notEmpty = notEmpty->Checked();
  f.notFull = notFull->Checked();
  f.noPassword = noPassword->Checked();
  f.onlyResponding = onlyResponding->Checked();
  f.onlyRealSlots = onlyRealSlots->Checked();
  return f;
}

// The filters are stored before the pass starts, so the pass sees them. Quick edits can leave
// several passes running; the sequence number in applyFilters() lets only the newest publish.
void filterBar::changed() {
  t.setFilters(read());
  updateLabel();
  // Never filter on the UI thread: the pass runs in the background.
  std::shared_ptr<Tab> self = t.shared_from_this();
  // The captured pointer keeps the tab alive until the pass ends, even if its page is closed
  // meanwhile.
  utils::SafeGo([self] { self->ApplyFilters(); });
}

// Counts the checks only, not the entries or the latency limit. A label "Filters:" with three
// checks on reads "Filters: 3", and with none the colon is dropped.
void filterBar::updateLabel() {
  int n = 0;
  for (ui::Check* c : checks()) n += c->Checked() ? 1 : 0;
  std::string label = i18n::L("label_filters");
  button->text = n > 0 ? label + " " + std::to_string(n) : trimColon(label);
}

void filterBar::toggleDropdown() {
  t.host_->Unfocus();
  if (made_ && shown_) {
    shown_ = false;
    return;
  }
  made_ = true;
  shown_ = true;
  popupPos_ = ImVec2(buttonPos_.x, buttonPos_.y + buttonSize_.y);
  ui::RequestRedraw();
}

// Returns whether there was an open drop-down to close, so a caller can tell if the request was
// used up.
bool filterBar::closeDropdown() {
  if (!shown_) return false;
  shown_ = false;
  ui::RequestRedraw();
  return true;
}

void filterBar::drawSearch(ImVec2 pos, ImVec2 size) {
  search->Draw(pos, size);
  // Fits the icon between the paddings but keeps it near the text size: height 30, padding 4 and
  // font size 15 give min(22, 18) = 18. A row no taller than two paddings gets no icon.
  float icon = std::min(size.y - 2 * ui::ThemeSize("padding"), ImGui::GetFontSize() * 1.2f);
  if (icon <= 0) return;
  ImVec2 at(pos.x + size.x - icon - ui::ThemeSize("padding"), pos.y + (size.y - icon) / 2);
  ui::DrawIcon(ui::ThemeIcon("search"), ImGui::GetWindowDrawList(), at, icon, ui::ToU32(ui::ThemeColor("placeholder")));
}

// The returned widget shares ownership of extra and right but only points to this bar, so the bar
// must outlive it.
ui::WidgetPtr filterBar::content(ui::WidgetPtr extra, ui::WidgetPtr right) {
  auto minSize = [this, extra, right] {
    std::vector<ui::Widget*> cells{search.get(), mapEntry.get(), latency.get(), button.get()};
    if (extra) cells.push_back(extra.get());
    float w = 0, h = 0;
    for (ui::Widget* c : cells) {
      ImVec2 m = c->MinSize();
      w = std::max(w, m.x);
      h = std::max(h, m.y);
    }
    float pad = ui::ThemeSize("padding");
    // Every cell counts as wide as the widest, because draw splits the row evenly. Four cells with
    // a widest of 100 and padding 4 need 412.
    w = w * cells.size() + pad * (cells.size() - 1);
    if (right) {
      ImVec2 m = right->MinSize();
      w += m.x + pad;
      h = std::max(h, m.y);
    }
    return ImVec2(w, h);
  };
  auto draw = [this, extra, right](ImVec2 pos, ImVec2 size) {
    float pad = ui::ThemeSize("padding");
    float gridW = size.x;
    if (right) {
      float rw = std::min(right->MinSize().x, size.x);
      right->Draw(ImVec2(pos.x + size.x - rw, pos.y), ImVec2(rw, size.y));
      gridW = std::max(0.0f, size.x - rw - pad);
    }
    int n = extra ? 5 : 4;
    // With 412 left for four cells and padding 4, each gets (412 - 12) / 4 = 100. A row too narrow
    // for the gaps gives 0, not a negative width.
    float cw = std::max(0.0f, (gridW - pad * (n - 1)) / n);
    // Each control at its own height, centred in the row.
    auto place = [&](ui::Widget& w, int i) {
      float h = std::min(w.MinSize().y, size.y);
      return std::make_pair(ImVec2(pos.x + i * (cw + pad), pos.y + (size.y - h) / 2), ImVec2(cw, h));
    };
    auto [sp, ss] = place(*search, 0);
    drawSearch(sp, ss);
    auto [mp, ms] = place(*mapEntry, 1);
    mapEntry->Draw(mp, ms);
    auto [lp, ls] = place(*latency, 2);
    latency->Draw(lp, ls);
    // Kept in the members because drawDropdown() hangs the pop-up from this rectangle and tests
    // clicks against it.
    std::tie(buttonPos_, buttonSize_) = place(*button, 3);
    button->Draw(buttonPos_, buttonSize_);
    if (extra) {
      auto [ep, es] = place(*extra, 4);
      extra->Draw(ep, es);
    }
  };
  class Content : public ui::Widget {
   public:
    Content(std::function<ImVec2()> m, std::function<void(ImVec2, ImVec2)> d)
        : min_(std::move(m)), draw_(std::move(d)) {}
    ImVec2 MinSize() override { return min_(); }
    void Draw(ImVec2 pos, ImVec2 size) override { draw_(pos, size); }

   private:
    std::function<ImVec2()> min_;
    std::function<void(ImVec2, ImVec2)> draw_;
  };
  return std::make_shared<Content>(minSize, draw);
}

void filterBar::drawDropdown() {
  if (!shown_) return;
  float pad = ui::ThemeSize("padding");
  float inner = ui::ThemeSize("innerPadding");
  float w = 0, h = 0;
  for (ui::Check* c : checks()) {
    ImVec2 m = c->MinSize();
    w = std::max(w, m.x);
    h += m.y;
  }
  // Adds the gaps between checks and a margin on both sides: five checks of height 20, padding 4
  // and inner padding 8 give 100 + 16 + 16 = 132.
  h += pad * (checks().size() - 1) + 2 * inner;
  w += 2 * inner;
  // Under the button, left edges aligned, at least as wide as the button.
  popupPos_ = ImVec2(buttonPos_.x, buttonPos_.y + buttonSize_.y);
  popupSize_ = ImVec2(std::max(buttonSize_.x, w), h);

  const ImGuiIO& io = ImGui::GetIO();
  // Clicks on the button are left out, since its own callback toggles the drop-down; closing it
  // here first would make that callback open it again.
  if ((io.MouseClicked[0] || io.MouseClicked[1]) && !inside(io.MousePos, popupPos_, popupSize_) &&
      !inside(io.MousePos, buttonPos_, buttonSize_)) {
    // A tap elsewhere dismisses it, as any non-modal pop-up.
    shown_ = false;
    return;
  }
  // ImGui tells windows apart by name, so the bar's address keeps the drop-downs of several tables
  // separate.
  std::string name = "##filters" + std::to_string(reinterpret_cast<uintptr_t>(this));
  ImGui::SetNextWindowPos(popupPos_);
  ImGui::SetNextWindowSize(popupSize_);
  ImGui::Begin(name.c_str(), nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoResize);
  float y = popupPos_.y + inner;
  for (ui::Check* c : checks()) {
    ImVec2 m = c->MinSize();
    c->Draw(ImVec2(popupPos_.x + inner, y), ImVec2(popupSize_.x - 2 * inner, m.y));
    y += m.y + pad;
  }
  // ImGui wants End() after each Begin(), whatever Begin() returned.
  ImGui::End();
}

}  // namespace tab
