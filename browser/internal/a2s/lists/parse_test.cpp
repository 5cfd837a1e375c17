// The list text format: lines, fields, sort-rank and rating lines.
#include <gtest/gtest.h>

#include "internal/a2s/lists/lists.h"

namespace lists {
namespace {

using Lines = std::vector<std::string>;

// Pins down the list text format from raw text to finished ranks: first the splitting into lines
// and fields, then the two line parsers, then the ranks. The table tests hand one line at a time
// straight to a parser, so SplitLines takes no part in them, and a case without a wanted value
// means that the line must be dropped. The rank and order tests run whole texts through SplitLines
// first.
TEST(SplitLines, MeaningfulLinesInOrder) {
  EXPECT_EQ(SplitLines(""), Lines{});
  EXPECT_EQ(SplitLines("a\nb"), (Lines{"a", "b"}));
  EXPECT_EQ(SplitLines("a\r\nb\r\n"), (Lines{"a", "b"}));
  // A "#" counts as a comment mark at the start of the trimmed line only, and a single slash is
  // ordinary text.
  EXPECT_EQ(SplitLines("  # comment\n// also\n\n \t \nx # not a comment\n  y  \n#\n/not\n"),
            (Lines{"x # not a comment", "y", "/not"}));
  // Unicode white space around a line goes too.
  EXPECT_EQ(SplitLines("\u3000z\u00A0\n"), Lines{"z"});
}

TEST(Fields, RunsOfWhiteSpace) {
  using F = std::vector<std::string_view>;
  EXPECT_EQ(Fields(""), F{});
  EXPECT_EQ(Fields("   "), F{});
  EXPECT_EQ(Fields("a  b\t\tc"), (F{"a", "b", "c"}));
  EXPECT_EQ(Fields("a\u3000b"), (F{"a", "b"}));
  // The byte 0xFF is not valid UTF-8. It must stay in its field and neither split the line nor
  // stop the scan.
  EXPECT_EQ(Fields("\xff b"), (F{"\xff", "b"}));
}

// Covers the default port, the tag in either case, colours with and without "#", and bare or
// bracketed IPv6. A bad colour such as "red" costs the entry its colour, not its place.
TEST(SortEntries, Lines) {
  const struct {
    const char* line;
    std::optional<sortEntry> want;
  } cases[] = {
      {"1.2.3.4 top #ff0000", sortEntry{"1.2.3.4:27015", Tag::Top, "#FF0000"}},
      {"1.2.3.4 TOP red", sortEntry{"1.2.3.4:27015", Tag::Top, ""}},
      {"1.2.3.4:27016 Mid 00ff00aa extra fields", sortEntry{"1.2.3.4:27016", Tag::Mid, "#00FF00AA"}},
      {"5.6.7.8\tend", sortEntry{"5.6.7.8:27015", Tag::End, ""}},
      {"[2a00:1450::1]:27020 top", sortEntry{"[2a00:1450::1]:27020", Tag::Top, ""}},
      {"2a00:1450::1 top", sortEntry{"[2a00:1450::1]:27015", Tag::Top, ""}},
      {"gamehost TOP", std::nullopt},
      {"1.2.3.4 FIRST", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"10.0.0.1 TOP", std::nullopt},
      {"127.0.0.1:27015 TOP", std::nullopt},
      {"192.168.1.1 TOP", std::nullopt},
      {"224.0.0.5 TOP", std::nullopt},
      {"1.2.3.4:0 TOP", std::nullopt},
      {"1.2.3.4:70000 TOP", std::nullopt},
      {"1.2.3.4:abc TOP", std::nullopt},
      {"1.2.3.4\x01 TOP", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::vector<sortEntry> got = parseSortEntries({c.line});
    if (c.want) {
      ASSERT_EQ(got.size(), 1u) << c.line;
      EXPECT_EQ(got[0], *c.want) << c.line;
    } else {
      EXPECT_TRUE(got.empty()) << c.line;
    }
  }
}

TEST(SortEntries, HostWithANulIsNoIPLiteral) {
  using namespace std::string_literals;
  EXPECT_TRUE(parseSortEntries({"1.2.3.4\0x TOP"s}).empty());
  EXPECT_TRUE(parseSortEntries({"1.2.3.4\0:27015 TOP"s}).empty());
  // As a rating server the same host must also fail the host name check, since names are allowed
  // there.
  EXPECT_FALSE(parseRatingEntries({"1.2.3.4\0:27015 5"s}).has_value());
}

TEST(SortEntries, RanksByTagAndOrder) {
  const SortMap m =
      buildSortInfos(parseSortEntries(SplitLines("1.1.1.1 TOP\n"
                                                 "2.2.2.2 mid #112233\n"
                                                 "3.3.3.3 TOP #445566\n"
                                                 "4.4.4.4 END\n"
                                                 "5.5.5.5 TOP\n"
                                                 "5.5.5.5 MID #778899\n"  // keeps rank 2, takes the colour it lacked
                                                 "3.3.3.3 TOP #000000\n"  // later and higher: nothing changes
                                                 "2.2.2.2 TOP\n"          // lower rank wins, colour kept
                                                 "6.6.6.6 END\r\n")));
  const SortMap want = {
      {"1.1.1.1:27015", {0, ""}},       {"2.2.2.2:27015", {4, "#112233"}}, {"3.3.3.3:27015", {1, "#445566"}},
      {"4.4.4.4:27015", {2000000, ""}}, {"5.5.5.5:27015", {2, "#778899"}}, {"6.6.6.6:27015", {2000001, ""}},
  };
  EXPECT_EQ(m, want);
}

// The END entry gives rank 2000000 and the first colour. The TOP entry then lowers the rank to 0
// and, having a colour, replaces that as well.
TEST(SortEntries, LowerRankWithItsOwnColourReplacesTheColour) {
  const SortMap m = buildSortInfos({{"1.2.3.4:27015", Tag::End, "#AAAAAA"}, {"1.2.3.4:27015", Tag::Top, "#BBBBBB"}});
  EXPECT_EQ(m.at("1.2.3.4:27015"), (SortInfo{0, "#BBBBBB"}));
}

// Unlike sort-rank lines, these may name a host, and the server text comes back unchanged, without
// a default port. The scores include the largest int64_t, which is kept, and the number after it,
// which overflows and drops the line.
TEST(RatingEntries, Lines) {
  const struct {
    const char* line;
    std::optional<store::RatingEntry> want;
  } cases[] = {
      {"1.2.3.4:27015 -5", store::RatingEntry{"1.2.3.4:27015", -5}},
      {"1.2.3.4 +7 extra", store::RatingEntry{"1.2.3.4", 7}},
      {"GameHost.example:27016 100", store::RatingEntry{"GameHost.example:27016", 100}},
      {"[2a00:1450::1]:27015 3", store::RatingEntry{"[2a00:1450::1]:27015", 3}},
      {"1.2.3.4:27015 9223372036854775807", store::RatingEntry{"1.2.3.4:27015", INT64_MAX}},
      {"1.2.3.4:27015 5.5", std::nullopt},
      {"1.2.3.4:27015", std::nullopt},
      {"1.2.3.4:27015 9223372036854775808", std::nullopt},
      {"1.2.3.4:27015 +-5", std::nullopt},
      {"1.2.3.4:27015 0x10", std::nullopt},
      {"1.2.3.4:27015 +", std::nullopt},
      // Destinations a remote list must not steer queries to.
      {"127.0.0.1:27015 10", std::nullopt},
      {"10.1.2.3:27015 10", std::nullopt},
      {"192.168.0.5 10", std::nullopt},
      {"[::1]:27015 10", std::nullopt},
      {"[fe80::1]:27015 10", std::nullopt},
      {"localhost:27015 10", std::nullopt},
      {"LocalHost 10", std::nullopt},
      {"db.localhost:27015 10", std::nullopt},
      {"bad_host!:27015 10", std::nullopt},
      {"1.2.3.4:0 10", std::nullopt},
      {"1.2.3.4:70000 10", std::nullopt},
      {"1.2.3.4:-1 10", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = parseRatingEntries({c.line});
    if (c.want) {
      // The parser gives no value when it kept no line, so this must hold before got is read.
      ASSERT_TRUE(got.has_value()) << c.line;
      ASSERT_EQ(got->size(), 1u) << c.line;
      EXPECT_EQ((*got)[0], *c.want) << c.line;
    } else {
      EXPECT_FALSE(got.has_value()) << c.line;
    }
  }
}

// The line "broken" has one field and is skipped without harm to its neighbours. A text of
// comments alone yields no entries and so no value, which is what makes a URL lose the race.
TEST(RatingEntries, OrderKeptAndCommentsOnlyFail) {
  const auto got = parseRatingEntries(SplitLines("# top servers\r\n5.6.7.8 1\r\nbroken\r\n1.2.3.4 2\r\n"));
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, (std::vector<store::RatingEntry>{{"5.6.7.8", 1}, {"1.2.3.4", 2}}));
  EXPECT_FALSE(parseRatingEntries(SplitLines("# nothing\n// here\n")).has_value());
}

}  // namespace
}  // namespace lists
