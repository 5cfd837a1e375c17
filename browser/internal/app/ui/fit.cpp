// Column width arithmetic shared by table headers and rows.
#include "internal/app/ui/fit.h"

#include <algorithm>

namespace ui {

// Each function works on a copy of the widths and returns it, one rescaling a whole row to a given
// space, the other trading width across a single divider.
std::vector<float> FitWidths(const std::vector<float>& widths, int flex, float flexMin, float available) {
  std::vector<float> w = widths;
  float s = 0;
  for (float x : w) s += x;
  if (s <= 0 || available <= 0) return w;
  if (available >= s) {
    for (float& x : w) x *= available / s;
    return w;
  }
  float excess = s - available;
  if (flex >= 0 && flex < static_cast<int>(w.size())) {
    // This is negative when the column is already under flexMin, and then nothing is taken.
    float take = std::min(excess, w[flex] - flexMin);
    if (take > 0) {
      w[flex] -= take;
      s -= take;
      excess -= take;
    }
  }
  // Widths 320, 200, 200 in 400 with flexMin 150 become 150, 200, 200 first; scaling by 400/550
  // then takes even the flexible column below its minimum.
  if (excess > 0) {
    for (float& x : w) x *= available / s;
  }
  return w;
}

std::vector<float> ShiftWidths(const std::vector<float>& widths, const std::vector<float>& mins, int i, float d) {
  std::vector<float> w = widths;
  const int n = static_cast<int>(w.size());
  if (i < 0 || i + 1 >= n) return w;
  auto minOf = [&](int k) { return k < static_cast<int>(mins.size()) ? mins[k] : 0.0f; };
  float slack = 0, total = 0;
  for (int k = i + 1; k < n; ++k) {
    slack += std::max(w[k] - minOf(k), 0.0f);
    total += w[k];
  }
  d = std::max(d, -std::max(w[i] - minOf(i), 0.0f));
  d = std::min(d, slack);
  if (d == 0) return w;
  w[i] += d;
  if (d > 0) {
    // Columns pay by their room above the minimum: with rooms 20 and 60, a d of 80 takes 20 and
    // 60.
    for (int k = i + 1; k < n; ++k) w[k] -= d * std::max(w[k] - minOf(k), 0.0f) / slack;
  } else if (total > 0) {
    for (int k = i + 1; k < n; ++k) w[k] -= w[k] * d / total;
  }
  return w;
}

}  // namespace ui
