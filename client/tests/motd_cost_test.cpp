// What hostile pages cost, counted: the heap they hold at most and the work the page code counts as it goes,
// each against a limit proportional to the page's size. The same pages are benchmarked and kept as fuzz seeds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extensions/motd_document.h"
#include "extensions/motd_panel.h"
#include "hud/hud.h"
#include "hud/hud_text.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/motd_page_fixture.h"

namespace {

std::string Repeat(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// What any page costs whatever its size: fonts, glyphs, the master style sheet, the layout's document.
constexpr size_t kBaseBytes = 1u << 20;
// Bytes a page may hold per byte of its HTML beyond that.
constexpr size_t kBytesPerPageByte = 16;

struct CostCase {
  const char* name;
  std::string (*page)();
  int width, maxHeight;
  bool builds;
  MotdBuildFault fault;
};

void PrintTo(const CostCase& c, std::ostream* os) { *os << c.name; }

const CostCase kCases[] = {
    // Each "<div/>" nests one level: the parser ignores "/>" on a div.
    {"self_closing_divs", [] { return "<html><body>" + Repeat("<div/>", 5000); }, 1024, 8192, false,
     MotdBuildFault::TooDeep},
    // Stray end tags under deep nesting: each is a parse error whose record would copy the open elements.
    {"stray_end_tags_under_290_divs", [] { return Repeat("<div>", 290) + Repeat("</x>", 15000) + "x"; }, 1024, 8192,
     true, MotdBuildFault::None},
    // Translucent layers over the whole page, forty deep.
    {"forty_translucent_layers",
     [] {
       return "<div style='height:2048px'></div>" +
              Repeat(
                  "<div style='position:absolute;left:0;top:0;width:512px;height:2048px;"
                  "background:rgba(200,0,0,0.5)'></div>",
                  40);
     },
     512, 2048, true, MotdBuildFault::None},
};

class MotdCostTest : public CMotdPageTest, public testing::WithParamInterface<CostCase> {};

TEST_P(MotdCostTest, HoldsAndWorksInProportionToItsSize) {
  OfferDejaVu();
  const CostCase& c = GetParam();
  const std::string html = c.page();
  MotdDocument d;
  ASSERT_TRUE(d.Build("<p>warm</p>", c.width, c.maxHeight, Settings())) << "fonts and style sheet loaded once";
  d.Reset();
  const size_t before = AllocatedBytes();
  ResetAllocationPeak();
  EXPECT_EQ(d.Build(html, c.width, c.maxHeight, Settings()), c.builds);
  const size_t peak = PeakAllocatedBytes() - before;
  EXPECT_EQ(d.fault, c.fault) << MotdBuildFault_Text(d.fault);
  EXPECT_LE(peak, kBaseBytes + kBytesPerPageByte * html.size()) << html.size() << " bytes of HTML";
  EXPECT_LE(d.cost.parserNodes, html.size()) << "nodes walked";
  const uint64_t area = static_cast<uint64_t>(d.width) * static_cast<uint64_t>(d.height);
  EXPECT_LE(d.cost.blendedPixels, MotdDocument::kPaintBudget * area);
}

INSTANTIATE_TEST_SUITE_P(Pages, MotdCostTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CostCase>& info) { return std::string(info.param.name); });

using MotdParseLimit = CMotdPageTest;

TEST_F(MotdParseLimit, AMiBPageIsParsedOnlyUpToTheTagLimit) {
  OfferDejaVu();
  const std::string html = Repeat("<p>w</p>", (1u << 20) / 8);
  MotdDocument d;
  const size_t before = AllocatedBytes();
  ResetAllocationPeak();
  ASSERT_TRUE(d.Build(html, 1024, 8192, Settings()));
  EXPECT_LE(PeakAllocatedBytes() - before, kBaseBytes + kBytesPerPageByte * html.size());
  // Each paragraph is two tags and a word: the parser sees a paragraph for every two tags up to the limit.
  EXPECT_LE(d.cost.parserNodes, 3 + MotdDocument::kMaxParsedTags);
  EXPECT_GE(d.cost.parserNodes, MotdDocument::kMaxParsedTags / 2);
}

TEST_F(MotdParseLimit, TheLayoutGetsElementsUpToItsBudgetWhateverTheirKind) {
  OfferDejaVu();
  // Each element costs the layout about as much as seven words: a page of empty ones is cut by that weight.
  for (const char* piece : {"<div></div>", "<span></span>", "<br>", "<p>w</p>"}) {
    SCOPED_TRACE(piece);
    const std::string html = Repeat(piece, (64u << 10) / std::string(piece).size());
    MotdDocument d;
    ASSERT_TRUE(d.Build(html, 1024, 8192, Settings()));
    EXPECT_LE(d.cost.layoutElements, MotdDocument::kMaxLayoutCost / 14 + 3);
    EXPECT_GE(d.cost.layoutElements, MotdDocument::kMaxLayoutCost / 16);
  }
}

using MotdPaintBudget = CMotdPageTest;

TEST_F(MotdPaintBudget, LayersPastTheBudgetAreNotPaintedAndTheBuildSaysSo) {
  OfferDejaVu();
  auto layers = [](int n, const char* color) {
    return "<div style='height:256px'></div>" +
           Repeat(std::string("<div style='position:absolute;left:0;top:0;width:256px;height:256px;background:") +
                      color + "'></div>",
                  n);
  };
  MotdDocument d;
  // Four opaque layers fit: the page is painted whole.
  ASSERT_TRUE(d.Build(layers(3, "#204060"), 256, 256, Settings()));
  EXPECT_FALSE(d.cost.paintStopped);
  EXPECT_EQ(d.pixels[0], 0x20);
  EXPECT_EQ(d.pixels[3], 255);
  // Eight: the fifth layer would pass four page areas and painting stops before it, so the page shows the fourth.
  ASSERT_TRUE(d.Build(layers(4, "#204060") + layers(4, "#ff0000"), 256, 256, Settings()));
  EXPECT_TRUE(d.cost.paintStopped);
  EXPECT_EQ(d.cost.blendedPixels, 4u * 256 * 256);
  EXPECT_EQ(d.pixels[0], 0x20) << "no red layer painted";
}

// A text line of carets or backslashes costs the boxes' running widths no more than any other text.
using MotdLineCost = CMotdPageTest;

TEST_F(MotdLineCost, RunningWidthsMeasureEachByteAFewTimes) {
  engine.log.enabled = false;  // a call record per character measured
  const size_t n = 16384;
  const std::string texts[] = {std::string(n, '^'), std::string(n, '\\'), Repeat("^^1", n / 3), std::string(n, 'a'),
                               Repeat("\\\\R", n / 3)};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 6));
    const uint64_t before = MotdPanel_MeasuredBytes();
    const std::vector<MotdTextBox> boxes = MotdPanel_LineBoxes({text}, 13);
    EXPECT_LE(MotdPanel_MeasuredBytes() - before, 4 * text.size());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].width, HudTextWidth(text.c_str(), 1.0f));
  }
  engine.log.enabled = true;
}

}  // namespace
