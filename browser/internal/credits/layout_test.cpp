// Word wrapping and the links row as plain functions: every character is
// 10 units wide, objects have fixed minimum sizes.
#include <gtest/gtest.h>

#include "internal/app/ui/utf8.h"
#include "internal/credits/cards.h"
#include "internal/credits/layout.h"

namespace credits {
namespace {

float Tens(std::string_view s) { return 10.0f * static_cast<float>(ui::CharCount(s)); }

using Lines = std::vector<std::string>;

TEST(WrapLines, GreedyWordWrapping) {
  struct Case {
    const char* text;
    float width;
    Lines want;
  } cases[] = {
      {"", 100, {""}},
      {"   \t\n ", 100, {""}},
      {"one", 100, {"one"}},
      {"  two   words  ", 100, {"two words"}},
      {"aaa bbb ccc", 70, {"aaa bbb", "ccc"}},
      {"aaa bbb ccc", 69, {"aaa", "bbb", "ccc"}},
      // A long word breaks at the last character that fits; the rest is
      // joined by the words after it.
      {"abcdefghij x", 40, {"abcd", "efgh", "ij x"}},
      {"hi abcdefgh", 50, {"hi", "abcde", "fgh"}},
      // Not even one character fits: one per line, never an endless loop.
      {"abc", 5, {"a", "b", "c"}},
      {"a", 5, {"a"}},
      // Characters, not bytes: a two-byte letter is never split.
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 20, {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wrapLinesWith(c.text, c.width, Tens), c.want) << "'" << c.text << "' at " << c.width;
}

struct Probe : ui::Widget {
  explicit Probe(ImVec2 m) : m(m) {}
  ImVec2 m;
  ImVec2 MinSize() override { return m; }
  void Draw(ImVec2, ImVec2) override {}
};

// Links of the given widths (height 20) with separators 6 by 16 between.
std::vector<ui::WidgetPtr> Row(std::initializer_list<float> widths) {
  std::vector<ui::WidgetPtr> v;
  for (float w : widths) {
    if (!v.empty()) v.push_back(std::make_shared<Probe>(ImVec2(6, 16)));
    v.push_back(std::make_shared<Probe>(ImVec2(w, 20)));
  }
  return v;
}

TEST(LinksLayout, PlanFillsLinesWhileLinkSeparatorAndPaddingFit) {
  linksLayout l{100, 4};
  auto objs = Row({40, 40, 40, 120});
  // 40 + 4 + 6 + 4 + 40 = 94 fits; another link would be 148.
  linksPlan p = l.plan(objs, 100);
  ASSERT_EQ(p.lines.size(), 3u);
  EXPECT_EQ(p.lines[0], (std::vector<size_t>{0, 2}));
  EXPECT_EQ(p.lines[1], (std::vector<size_t>{4}));
  EXPECT_EQ(p.lines[2], (std::vector<size_t>{6})) << "a link wider than the row stands alone";
  EXPECT_EQ(p.widths, (std::vector<float>{94, 40, 120}));
  EXPECT_EQ(p.heights, (std::vector<float>{20, 20, 20}));
  ImVec2 m = l.MinSize(objs);
  EXPECT_FLOAT_EQ(m.x, 120);
  EXPECT_FLOAT_EQ(m.y, 68);  // three lines and two gaps
  EXPECT_FLOAT_EQ(l.MinSize({}).x, 0);
  EXPECT_FLOAT_EQ(l.MinSize({}).y, 0);
}

TEST(LinksLayout, LinesAreCentredAndSeparatorsAtALineStartHidden) {
  linksLayout l{100, 4};
  auto objs = Row({40, 40, 40});
  auto r = l.Layout(objs, ImVec2(200, 100));
  // All three fit in 200: 40+14+40+14+40 = 148, centred at 26.
  EXPECT_FLOAT_EQ(r[0].pos.x, 26);
  EXPECT_FLOAT_EQ(r[1].pos.x, 70);
  EXPECT_FLOAT_EQ(r[1].pos.y, 2) << "centred vertically in its line";
  EXPECT_FLOAT_EQ(r[2].pos.x, 80);
  EXPECT_FLOAT_EQ(r[4].pos.x, 134);
  EXPECT_TRUE(objs[1]->Visible());
  EXPECT_TRUE(objs[3]->Visible());

  // Two links that do not fit side by side: each on its own centred line,
  // the separator between them hidden.
  auto two = Row({70, 70});
  r = l.Layout(two, ImVec2(100, 100));
  EXPECT_FLOAT_EQ(r[0].pos.x, 15);
  EXPECT_FLOAT_EQ(r[0].pos.y, 0);
  EXPECT_FLOAT_EQ(r[2].pos.x, 15);
  EXPECT_FLOAT_EQ(r[2].pos.y, 24);
  EXPECT_FALSE(two[1]->Visible());
  // Wider again: the separator comes back.
  r = l.Layout(two, ImVec2(200, 100));
  EXPECT_TRUE(two[1]->Visible());
  EXPECT_FLOAT_EQ(r[1].pos.x, 200.f / 2 - 154.f / 2 + 74);
  // A line wider than the row starts at 0.
  auto wide = Row({300});
  r = l.Layout(wide, ImVec2(100, 40));
  EXPECT_FLOAT_EQ(r[0].pos.x, 0);
}

TEST(Links, OnlyAnAddressThatParsesBecomesAHyperlink) {
  EXPECT_TRUE(parseURL("https://dunmark.example/team"));
  EXPECT_TRUE(parseURL("mailto:team@dunmark.example"));
  EXPECT_FALSE(parseURL(""));
  EXPECT_FALSE(parseURL("dunmark.example"));
  EXPECT_FALSE(parseURL("https://a b"));
  EXPECT_FALSE(parseURL("1http://x"));
  EXPECT_FALSE(parseURL("http:"));
  EXPECT_FALSE(parseURL("ht\ttp://x"));
}

TEST(People, SixPeopleWithTheirTranslatedTextsAndALinkEach) {
  auto people = People();
  ASSERT_EQ(people.size(), 6u);
  for (const auto& p : people) {
    EXPECT_FALSE(p.Name.empty());
    EXPECT_EQ(p.Name.rfind("author", 0), std::string::npos) << "a key without a text: " << p.Name;
    EXPECT_FALSE(p.Role.empty());
    ASSERT_EQ(p.Links.size(), 1u);
    EXPECT_TRUE(parseURL(p.Links[0].URL));
  }
  EXPECT_EQ(people[2].Role, people[3].Role);
}

}  // namespace
}  // namespace credits
