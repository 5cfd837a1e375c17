// Column sets: stored widths, header dividers, dragging and resets in
// headless frames.
#include <gtest/gtest.h>

#include "internal/app/ui/columns.h"
#include "internal/app/ui/harness_test.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

// Drives a ColumnSet through headless frames and checks its widths and what it reports. The
// fixture's stored 200 for players is accepted while 39 for map is below the range, so the widths
// are 300, 200, 150. Their sum equals the 650 pixel header, so one dragged pixel is one width
// unit. Each OnResized call lands in reports, with nullopt standing for the null of a reset.
struct Table : testing::Frames {
  Table() : cols({"name", "players", "map"}, {300, 150, 150}, {{"players", 200}, {"map", 39}}, 150) {
    header = cols.Header([](const std::string& k) { return NewHeaderCell(k, Align::Leading, nullptr, nullptr); }, 30);
    cols.OnResized = [this](const std::map<std::string, float>* m) {
      reports.push_back(m ? std::optional<std::map<std::string, float>>(*m) : std::nullopt);
    };
    canvas.SetContent([this] { header->Draw(ImVec2(0, 0), ImVec2(650, 30)); });
  }
  // Drags the first divider (at x 300 for widths 300, 200, 150) by dx.
  void Drag(float from, float dx) {
    mouse = ImVec2(from, 15);
    // Hovering, pressing, moving and releasing each get their own frame, because Divider::Draw
    // detects the gesture from changes between frames.
    Frame();
    down = true;
    Frame();
    mouse = ImVec2(from + dx, 15);
    Frame();
    down = false;
    Frame();
  }
  ColumnSet cols;
  WidgetPtr header;
  std::vector<std::optional<std::map<std::string, float>>> reports;
};

TEST(ColumnSet, StoredWidthsInRangeReplaceDefaults) {
  Table t;
  EXPECT_EQ(t.cols.Widths(), (std::vector<float>{300, 200, 150}));
  EXPECT_EQ(t.cols.Flex(), 0);
  EXPECT_TRUE(t.cols.DividerAt(1));
  EXPECT_FALSE(t.cols.DividerAt(2)) << "n columns have n - 1 dividers";
}

TEST(ColumnSet, DraggingADividerMovesWidthAndReportsChangedColumns) {
  Table t;
  t.Frame();
  t.Drag(300, 30);
  auto w = t.cols.Widths();
  EXPECT_NEAR(w[0], 330, 0.01);
  // The total stays the same: what the first column gains, the others give up.
  EXPECT_NEAR(w[0] + w[1] + w[2], 650, 0.01);
  ASSERT_EQ(t.reports.size(), 1u);
  ASSERT_TRUE(t.reports[0]);
  EXPECT_EQ(t.reports[0]->count("name"), 1u);
  EXPECT_EQ(t.reports[0]->count("players"), 1u);
}

TEST(ColumnSet, DoubleTapOnADividerResetsAndReportsNone) {
  testing::FakeClock clock;
  Table t;
  t.Frame();
  t.Drag(300, 30);
  // The drag moved the divider from 300 to 330, so the taps must land there.
  t.Click(ImVec2(330, 15));
  clock.Advance(200ms);
  t.Click(ImVec2(330, 15));
  EXPECT_EQ(t.cols.Widths(), (std::vector<float>{300, 150, 150}));
  // One report from the drag's end and one from the double tap.
  ASSERT_EQ(t.reports.size(), 2u);
  EXPECT_FALSE(t.reports[1]);
  // A secondary tap resets too.
  t.Drag(300, -40);
  t.RightClick(ImVec2(260, 15));
  EXPECT_EQ(t.cols.Widths(), (std::vector<float>{300, 150, 150}));
}

TEST(ColumnSet, SaveAfterADragBackReportsAnEmptyMap) {
  Table t;
  t.cols.Reset();
  t.reports.clear();
  // Resize has no effect until a drawn header has recorded its width.
  t.Frame();
  // Defaults 300, 150, 150 fitted to 650: the first divider is at 325.
  t.cols.Resize(0, 0.4f);
  // At a scale of 650 / 600, the 0.4 pixels become about 0.37 units: enough to change the widths,
  // too little for Save to list them.
  t.cols.Save();
  ASSERT_EQ(t.reports.size(), 1u);
  EXPECT_NE(t.cols.Widths(), t.cols.Defaults());
  ASSERT_TRUE(t.reports[0]);
  EXPECT_TRUE(t.reports[0]->empty()) << "every width within 0.5 of its default";
}

TEST(ColumnSet, NoHeaderMeansNoResize) {
  ColumnSet c({"name", "map"}, {200, 100}, {}, 120);
  // Header was never called, so Resize returns at its first check.
  c.Resize(0, 50);
  EXPECT_EQ(c.Widths(), (std::vector<float>{200, 100}));
}

TEST(ColumnSet, RowsLayOutOnlyTheObjectsTheyHave) {
  testing::Frames f;
  ColumnSet c({"name", "map"}, {200, 100}, {}, 120);
  std::vector<ImVec2> at;
  // Stores the x position and the width as one pair, so at[0].y below is a width.
  auto probe = [&](ImVec2 p, ImVec2 s) { at.push_back(ImVec2(p.x, s.x)); };
  auto row = c.Row({std::make_shared<Custom>(ImVec2(0, 10), probe)}, 28);
  f.canvas.SetContent([&] { row->Draw(ImVec2(0, 0), ImVec2(600, 28)); });
  f.Frame();
  ASSERT_EQ(at.size(), 1u);
  EXPECT_FLOAT_EQ(at[0].y, 400);  // 200 of 300 stretched to 600
}

}  // namespace
}  // namespace ui
