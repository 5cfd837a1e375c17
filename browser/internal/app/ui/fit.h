// Column width arithmetic shared by table headers and rows.
#pragma once

#include <vector>

namespace ui {

// Widths fitted to the available width: the flexible column gives way first
// when space is short, every column grows in proportion when there is room.
std::vector<float> FitWidths(const std::vector<float>& widths, int flex, float flexMin, float available);

// Moves d units of width into column i from the columns to its right (or back
// to them when d < 0), never taking a column below its minimum. The total
// stays the same.
std::vector<float> ShiftWidths(const std::vector<float>& widths, const std::vector<float>& mins, int i, float d);

}  // namespace ui
