// Column width arithmetic.
#include <gtest/gtest.h>

#include <numeric>

#include "internal/app/ui/fit.h"

namespace ui {
namespace {

// Checks the width arithmetic through tables of cases, each giving input widths and the row
// expected back. Results are compared column by column within a small tolerance, since scaling in
// floats rarely lands on exact values.
void ExpectNear(const std::vector<float>& got, const std::vector<float>& want) {
  // A fatal assertion leaves only this helper, which keeps unequal lengths from being indexed past
  // the end; the calling loop goes on.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << "column " << i;
}

TEST(FitWidths, FlexibleColumnGivesWayFirst) {
  struct Case {
    std::vector<float> widths;
    int flex;
    float avail;
    std::vector<float> want;
  } cases[] = {
      {{320, 200, 200}, 0, 620, {220, 200, 200}},
      {{320, 200, 200}, 0, 400, {150 * 400 / 550.f, 200 * 400 / 550.f, 200 * 400 / 550.f}},
      {{100, 100}, -1, 300, {150, 150}},
      {{100, 100}, 0, 300, {150, 150}},
      {{100, 100}, -1, 0, {100, 100}},
      {{0, 0}, -1, 100, {0, 0}},
      {{200, 100}, 7, 150, {100, 50}},  // an invalid flexible index is ignored
  };
  // The flexible minimum is 150 in each case, so 320 can give up 170 before the other columns
  // shrink.
  for (const auto& c : cases) ExpectNear(FitWidths(c.widths, c.flex, 150, c.avail), c.want);
}

// In the -100 case column 0 has only 60 above its minimum, so d becomes -60 and the two right
// columns gain 30 each.
TEST(ShiftWidths, MovesWidthWithinMinimumsAndKeepsTheTotal) {
  std::vector<float> mins{40, 40, 40};
  struct Case {
    std::vector<float> widths;
    int i;
    float d;
    std::vector<float> want;
  } cases[] = {
      {{100, 100, 100}, 0, 30, {130, 85, 85}},   {{100, 100, 100}, 0, -100, {40, 130, 130}},
      {{100, 40, 40}, 0, 50, {100, 40, 40}},     // right side at its minimums
      {{100, 100, 100}, 1, 30, {100, 130, 70}},  // the last divider
      {{100, 100, 100}, 2, 30, {100, 100, 100}}, {{100, 100, 100}, -1, 30, {100, 100, 100}},
      {{100, 60, 100}, 0, 200, {180, 40, 40}},  // capped by the slack
  };
  for (const auto& c : cases) {
    auto got = ShiftWidths(c.widths, mins, c.i, c.d);
    ExpectNear(got, c.want);
    EXPECT_NEAR(std::accumulate(got.begin(), got.end(), 0.f), std::accumulate(c.widths.begin(), c.widths.end(), 0.f),
                1e-3);
  }
}

}  // namespace
}  // namespace ui
