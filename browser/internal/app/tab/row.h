// One row widget of the table's virtual list: the cells of a visible row
// over its background, refilled for whichever row it shows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "internal/app/tab/tab.h"
#include "internal/app/ui/cell.h"
#include "internal/app/ui/rows.h"
#include "internal/app/ui/theme.h"

namespace tab {

class serverRow : public ui::Widget {
 public:
  explicit serverRow(Tab& t);

  Tab& tab;
  ui::WidgetPtr cells;                            // the cells, laid out by the column set
  std::shared_ptr<ui::ClickableRow> click;        // wraps cells
  ui::Rgba bg{};                                  // background fill, transparent at first
  std::vector<std::shared_ptr<ui::Cell>> labels;  // one per column of the page, in order
  int rowID = -1;                                 // the visible row it shows; -1 for none
  std::string highlight;                          // the shown server's highlight colour text
  ImVec2 lastPos{}, lastSize{};                   // where it was last drawn (screen pixels)

  // The label of a column key, or null.
  ui::Cell* label(std::string_view key) const;
  void paint(bool selected);
  void Refresh();

  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
  bool FillsHeight() const override { return true; }
};

// One entry of the row menu.
struct menuItem {
  std::string key;    // translation key of the label
  std::string label;  // its text
  ui::Icon icon;
  bool disabled = false;
  std::function<void()> action;  // under the failure guard
  ImVec2 min{}, max{};           // where it was last drawn
};

// The row menu of one server, shown at a pointer position.
struct rowMenu {
  ImVec2 pos{};
  ServerPtr server;
  std::vector<menuItem> items;
};

// The icon of a row-menu entry by its theme name.
ui::Icon menuIcon(const std::string& name);

// Selected, else hovered, else the server's own colour (transparent for an
// empty or invalid text).
ui::Rgba rowFillColor(bool selected, bool hovered, std::string_view colorText);
// Draws the row's content with fill beneath it. The fill is laid down after
// the content, so a hover that changes while the cells are drawn shows in
// this very frame.
void drawFilledRow(ui::Widget& content, ui::Rgba fill, ImVec2 pos, ImVec2 size);
std::shared_ptr<ui::Cell> newCellLabel(std::string_view key);

}  // namespace tab
