// The few containers the main window needs: a row of objects, a grid of
// equal cells, a border with a filling centre and a one-object stack.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "internal/app/ui/widget.h"

namespace app {

// Objects side by side at their minimum widths, spacing apart; with a
// filler index that object takes whatever width is left.
class HBox : public ui::Widget {
 public:
  HBox(std::vector<ui::WidgetPtr> objects, float spacing, int filler = -1)
      : objects(std::move(objects)), spacing(spacing), filler(filler) {}
  std::vector<ui::WidgetPtr> objects;
  float spacing;
  int filler;
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
};

// Equal columns in one row.
class Grid : public ui::Widget {
 public:
  Grid(std::vector<ui::WidgetPtr> cells, float spacing) : cells(std::move(cells)), spacing(spacing) {}
  std::vector<ui::WidgetPtr> cells;
  float spacing;
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
};

// Top and bottom at their minimum heights, the centre filling the rest.
class Border : public ui::Widget {
 public:
  Border(ui::WidgetPtr top, ui::WidgetPtr bottom, ui::WidgetPtr center, float spacing)
      : top(std::move(top)), bottom(std::move(bottom)), center(std::move(center)), spacing(spacing) {}
  ui::WidgetPtr top, bottom, center;
  float spacing;
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
};

// Holds one object at a time, drawn over the whole area.
class Stack : public ui::Widget {
 public:
  void Set(ui::WidgetPtr object) { object_ = std::move(object); }
  const ui::WidgetPtr& Object() const { return object_; }
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
  bool FillsHeight() const override { return true; }

 private:
  ui::WidgetPtr object_;
};

// Shows the object when on is set, hides it otherwise.
void showIf(ui::Widget* object, bool on);

}  // namespace app
