// The two layouts that keep the credit cards readable at any font size:
// greedy word wrapping to the card width, and a row of links that wraps
// onto centred lines with a separator between neighbours on a line.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/app/ui/fonts.h"
#include "internal/app/ui/widget.h"

namespace credits {

// The width of a text as it will be drawn.
using Measure = std::function<float(std::string_view)>;

// Lines of at most width each (a single character may exceed it); one
// empty line for a text without words.
std::vector<std::string> wrapLinesWith(std::string_view text, float width, const Measure& measure);
// The same measured with the kit's fonts at size pixels in style.
std::vector<std::string> wrapLines(std::string_view text, ui::FontStyle style, float size, float width);

// How the links of a row fall into lines.
struct linksPlan {
  std::vector<std::vector<size_t>> lines;  // positions of the links in each line
  std::vector<float> widths;               // each line's width
  std::vector<float> heights;              // each line's height
};

// Placement of a links row's objects: links at even positions, separators
// at odd ones (the separator before link i sits at 2i - 1).
struct linksLayout {
  float maxWidth = 0;  // the widest a line may be
  float padding = 0;   // the gap on each side of a separator and between lines

  linksPlan plan(const std::vector<ui::WidgetPtr>& objects, float width) const;
  ImVec2 MinSize(const std::vector<ui::WidgetPtr>& objects) const;
  // The rectangle of every object (relative to the row), separators at the
  // start of a line hidden and the others shown.
  struct Rect {
    ImVec2 pos, size;
  };
  std::vector<Rect> Layout(const std::vector<ui::WidgetPtr>& objects, ImVec2 size) const;
};

// Shows or hides only when the state differs.
void setVisible(ui::Widget& w, bool on);

}  // namespace credits
