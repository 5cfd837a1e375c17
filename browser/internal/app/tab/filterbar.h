// The filter bar above a table: search and map entries, a latency limit and
// a button with a drop-down of five checks.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "internal/app/tab/tab.h"
#include "internal/app/ui/buttons.h"
#include "internal/app/ui/entry.h"
#include "internal/app/ui/select.h"

namespace tab {

class filterBar {
 public:
  // Builds the widgets, stores their state in the table and wires the
  // callbacks (UI thread).
  explicit filterBar(Tab& t);

  Tab& t;
  std::shared_ptr<ui::Entry> search;
  std::shared_ptr<ui::Entry> mapEntry;
  std::shared_ptr<ui::Select> latency;
  std::shared_ptr<ui::Check> notEmpty, notFull, noPassword, onlyResponding, onlyRealSlots;
  std::shared_ptr<ui::Button> button;

  std::vector<ui::Check*> checks() const;
  // One row of equal cells (search, map, latency, button and extra), with
  // right at the right edge when given.
  ui::WidgetPtr content(ui::WidgetPtr extra, ui::WidgetPtr right);
  filterState read() const;
  void changed();
  void updateLabel();
  void toggleDropdown();
  bool closeDropdown();
  bool dropdownShown() const { return shown_; }
  bool dropdownMade() const { return made_; }
  // Where the drop-down shows (screen pixels), while shown.
  ImVec2 dropdownPos() const { return popupPos_; }
  ImVec2 dropdownSize() const { return popupSize_; }
  // Draws the drop-down over everything else; once per frame after the table.
  void drawDropdown();

 private:
  void drawSearch(ImVec2 pos, ImVec2 size);
  ImVec2 buttonPos_{}, buttonSize_{};
  ImVec2 popupPos_{}, popupSize_{};
  bool made_ = false;
  bool shown_ = false;
};

// The text trimmed, without trailing colons, trimmed again.
std::string trimColon(std::string_view text);

}  // namespace tab
