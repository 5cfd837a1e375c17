// Containers that place other widgets: stacks in either direction, insets,
// grids of equal columns, vertical scrolling, painted backgrounds and
// centred cells. Hidden objects take no room.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "internal/app/ui/theme.h"
#include "internal/app/ui/widget.h"

namespace ui {

// The theme's "padding": the gap the containers use unless told otherwise.
float Padding();

// Objects in a line with gap between visible neighbours: top to bottom,
// each as wide as the box at its minimum height, or left to right, each at
// its minimum width and the full height.
class Box : public Widget {
 public:
  Box(bool vertical, std::vector<WidgetPtr> objects, float gap)
      : objects(std::move(objects)), gap(gap), vertical_(vertical) {}
  std::vector<WidgetPtr> objects;
  float gap;  // below 0: the theme's padding
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;

 private:
  bool vertical_;
};

class VBox : public Box {
 public:
  explicit VBox(std::vector<WidgetPtr> objects, float gap = -1) : Box(true, std::move(objects), gap) {}
};

class HBox : public Box {
 public:
  explicit HBox(std::vector<WidgetPtr> objects, float gap = -1) : Box(false, std::move(objects), gap) {}
};

// The content with room around it.
class Inset : public Widget {
 public:
  Inset(WidgetPtr content, float top, float right, float bottom, float left)
      : content(std::move(content)), top(top), right(right), bottom(bottom), left(left) {}
  Inset(WidgetPtr content, float all) : Inset(std::move(content), all, all, all, all) {}
  WidgetPtr content;
  float top, right, bottom, left;
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
};

// Columns of equal width filled row by row; each row as high as its
// tallest object. An empty slot is a null object.
class Grid : public Widget {
 public:
  Grid(int columns, std::vector<WidgetPtr> objects, float gap = -1)
      : columns(columns), objects(std::move(objects)), gap(gap) {}
  int columns;
  std::vector<WidgetPtr> objects;
  float gap;
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
};

// Vertical scrolling over content as wide as the area; the content is given
// at least the area's height. The scroll bar is drawn over the content's
// right edge, so the content keeps its width whether the bar shows or not.
class Scroll : public Widget {
 public:
  explicit Scroll(WidgetPtr content) : content(std::move(content)) {}
  WidgetPtr content;
  // Scrolls to y (clamped to the end) at the next draw.
  void ScrollTo(float y) { scrollTo_ = y; }
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
  bool FillsHeight() const override { return true; }

 private:
  float scrollTo_ = -1;
};

// A theme colour, optionally with its alpha replaced.
struct Paint {
  std::string color;  // theme colour name; empty paints nothing
  int alpha = -1;     // 0..255 replaces the colour's own alpha
  Rgba Resolve() const;
};

// A rounded rectangle under the content, filled and outlined.
class Background : public Widget {
 public:
  Background(WidgetPtr content, Paint fill, Paint stroke, float strokeWidth, float radius)
      : content(std::move(content)),
        fill(std::move(fill)),
        stroke(std::move(stroke)),
        strokeWidth(strokeWidth),
        radius(radius) {}
  WidgetPtr content;
  Paint fill, stroke;
  float strokeWidth, radius;
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
};

// The content at its minimum size (or the given size, when positive) in the
// middle of the area.
class Center : public Widget {
 public:
  explicit Center(WidgetPtr content, ImVec2 fixed = ImVec2(0, 0)) : content(std::move(content)), fixed(fixed) {}
  WidgetPtr content;
  ImVec2 fixed;
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
};

// A horizontal line in the theme's "separator" colour.
class Separator : public Widget {
 public:
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
};

// A top and a bottom object at their minimum heights with the centre object
// filling the height between them (any may be null).
class Border : public Widget {
 public:
  Border(WidgetPtr top, WidgetPtr bottom, WidgetPtr center, float gap = -1)
      : top(std::move(top)), bottom(std::move(bottom)), center(std::move(center)), gap(gap) {}
  WidgetPtr top, bottom, center;
  float gap;
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
  bool FillsHeight() const override { return true; }
};

// One replaceable object drawn in the whole area.
class Holder : public Widget {
 public:
  explicit Holder(WidgetPtr content = nullptr) : content(std::move(content)) {}
  WidgetPtr content;
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
  bool FillsHeight() const override { return content && content->FillsHeight(); }
};

}  // namespace ui
