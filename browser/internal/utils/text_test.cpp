// Cleaning and cutting of network text.
#include "internal/utils/text.h"

#include <gtest/gtest.h>

#include <string>

#include "internal/utils/utf8.h"

namespace {

using utils::CleanText;
using utils::TruncateText;

// Pins text cleaning, cutting, the display helpers and UTF-8 repair to exact output bytes. The
// CleanText table feeds its inputs to the three cleaning entry points; further tests check the
// limit, that clean input comes back without a new buffer, and that the fast ASCII test agrees
// with a plain byte loop. Truncation pairs fixed cases with a sweep over cut positions. Inputs are
// spelled as byte escapes, and a literal is split where its next letter could be read as one more
// hex digit.
const std::string kEll = "\xE2\x80\xA6";
const std::string kAcute = "\xCC\x81";  // U+0301
// U+200D, the joiner; U+200C follows. Both take three bytes but count as one character.
const std::string kZWJ = "\xE2\x80\x8D";
const std::string kZWNJ = "\xE2\x80\x8C";
const std::string kMan = "\xF0\x9F\x91\xA8";  // U+1F468
const std::string kGirl = "\xF0\x9F\x91\xA7";

std::string rep(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct Case {
  const char* what;
  std::string in;
  std::string want;
};

// The 300-letter case keeps 255 letters because the ellipsis takes the 256th place. A space or
// line break after 256 letters is trimmed instead, so nothing is cut. A run of marks stops at four
// and starts again with the next base, so five marks on e and two on o leave four and two.
TEST(CleanText, Table) {
  const Case cases[] = {
      {"empty", "", ""},
      {"printable ascii", "Dust2 Public #1 [RU]", "Dust2 Public #1 [RU]"},
      {"256 bytes unchanged", std::string(256, 'x'), std::string(256, 'x')},
      {"300 letters cut", std::string(300, 'x'), std::string(255, 'x') + kEll},
      {"257 letters cut", std::string(257, 'x'), std::string(255, 'x') + kEll},
      {"256 then space", std::string(256, 'x') + " ", std::string(256, 'x')},
      {"256 then LF", std::string(256, 'x') + "\n", std::string(256, 'x')},
      {"runs of spaces", "  ab   cd  ", "ab  cd"},
      {"two spaces stay", "a  b", "a  b"},
      {"tab", "a\tb", "a b"},
      {"CR LF", "a\r\nb", "a b"},
      {"three LF", "a\n\n\nb", "a b"},
      {"space LF space", "a \n b", "a  b"},
      {"DEL and C1 controls",
       "a\x7F"
       "b\xC2\x85"
       "c",
       "a b c"},
      {"U+2028",
       "a\xE2\x80\xA8"
       "b",
       "a b"},
      {"NBSP",
       "a\xC2\xA0"
       "b",
       "a b"},
      {"ideographic space",
       "a\xE3\x80\x80"
       "b",
       "a b"},
      {"ZWSP vanishes",
       "a\xE2\x80\x8B"
       "b",
       "ab"},
      {"BOM vanishes",
       "\xEF\xBB\xBF"
       "ab",
       "ab"},
      {"soft hyphen vanishes",
       "a\xC2\xAD"
       "b",
       "ab"},
      {"braille blank vanishes",
       "a\xE2\xA0\x80"
       "b",
       "ab"},
      {"hangul filler vanishes",
       "a\xE3\x85\xA4"
       "b",
       "ab"},
      {"private use vanishes",
       "a\xEE\x80\x80"
       "b",
       "ab"},
      {"non-character vanishes",
       "a\xEF\xBF\xBE"
       "b\xEF\xB7\x90",
       "ab"},
      {"tag characters vanish",
       "a\xF3\xA0\x80\x81\xF3\xA0\x80\xA0"
       "b",
       "ab"},
      {"bad bytes vanish",
       "a\xFF\xC3"
       "b\xE2\x82",
       "ab"},
      {"surrogate bytes vanish",
       "a\xED\xA0\x80"
       "b",
       "ab"},
      {"overlong vanishes",
       "a\xC0\xAF"
       "b",
       "ab"},
      {"literal U+FFFD vanishes",
       "a\xEF\xBF\xBD"
       "b",
       "ab"},
      {"four marks kept", "e" + rep(kAcute, 5), "e" + rep(kAcute, 4)},
      {"marks reset per base", "e" + rep(kAcute, 5) + "o" + rep(kAcute, 2),
       "e" + rep(kAcute, 4) + "o" + rep(kAcute, 2)},
      {"leading mark", kAcute + "e", "e"},
      {"mark after space", "a " + kAcute + "b", "a b"},
      {"mark after break", "a\n" + kAcute + "b", "a b"},
      {"enclosing mark", "a\xE2\x83\x9D", "a\xE2\x83\x9D"},
      {"spacing mark is a base",
       "\xE0\xA4\xBE"
       "a",
       "\xE0\xA4\xBE"
       "a"},
      {"joiner between emoji", kMan + kZWJ + kGirl, kMan + kZWJ + kGirl},
      {"joiner at end", "ab" + kZWJ, "ab"},
      {"joiner after space", "a " + kZWJ + "b", "a b"},
      {"non-joiner at start", kZWNJ + "ab", "ab"},
      {"only white space", " \t\n ", ""},
      {"cyrillic kept", "\xD0\x9F\xD1\x80\xD0\xB8", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"leading break dropped", "\n\nab", "ab"},
      {"invisible does not end a space run", "a \xE2\x80\x8B b", "a  b"},
  };
  // The three entry points must agree on each case; scratch is new for each one, so no earlier
  // result can pass for this one.
  for (const Case& c : cases) {
    EXPECT_EQ(CleanText(c.in), c.want) << c.what;
    std::string inPlace = c.in;
    utils::CleanTextInPlace(inPlace);
    EXPECT_EQ(inPlace, c.want) << c.what << " (in place)";
    std::string scratch;
    EXPECT_EQ(utils::CleanTextView(c.in, scratch), c.want) << c.what << " (view)";
  }
}

TEST(CleanText, CutRemovesSpaceBeforeEllipsis) {
  // The 255th character is a space: it goes before "…" is added.
  std::string in = std::string(254, 'x') + " y" + std::string(20, 'z');
  // Of 276 characters the first 255 are kept, the last of them the space; dropping it leaves 254
  // letters and the ellipsis, 255 characters in all.
  EXPECT_EQ(CleanText(in), std::string(254, 'x') + kEll);
  // Multi-byte characters count once each.
  std::string cyr = rep("\xD0\x96", 300);
  EXPECT_EQ(CleanText(cyr), rep("\xD0\x96", 255) + kEll);
}

TEST(CleanText, NeverLongerThanLimit) {
  // Spaces emitted between words count toward the limit.
  std::string in = rep("a  ", 200);
  // Pairs of spaces survive cleaning, so this is 600 characters. The 255th is the second space of
  // the 85th group, which makes the cut land on spaces.
  const std::string out = CleanText(in);
  EXPECT_LE(utils::RuneCount(out), utils::kCleanTextLimit);
  // The ellipsis is three bytes, so size() - 4 below is the last byte kept before it.
  EXPECT_EQ(out.substr(out.size() - 3), kEll);
  EXPECT_NE(out[out.size() - 4], ' ');
}

TEST(CleanText, FastPathKeepsTheSameText) {
  const std::string name = "de_dust2 | 24/7 | FastDL";
  std::string copy = name;
  const char* before = copy.data();
  EXPECT_FALSE(utils::CleanTextInPlace(copy));
  EXPECT_EQ(copy.data(), before);
  std::string scratch;
  // The view must point into name itself, and scratch must stay unwritten.
  EXPECT_EQ(utils::CleanTextView(name, scratch).data(), name.data());
  EXPECT_TRUE(scratch.empty());
}

TEST(CleanText, FastPathTest) {
  EXPECT_TRUE(utils::isCleanASCII(""));
  EXPECT_TRUE(utils::isCleanASCII("a  b"));
  EXPECT_FALSE(utils::isCleanASCII("a   b"));
  EXPECT_FALSE(utils::isCleanASCII(" a"));
  EXPECT_FALSE(utils::isCleanASCII("a "));
  EXPECT_FALSE(utils::isCleanASCII("a\tb"));
  EXPECT_FALSE(utils::isCleanASCII(std::string(257, 'a')));
}

TEST(CleanText, FastPathAgreesWithABytewiseReading) {
  // The fast path reads 16 bytes at a time; compare it with the rule read
  // byte by byte, across chunk edges and tails of every length.
  auto bytewise = [](const std::string& s) {
    if (s.empty()) return true;
    if (s.size() > 256 || s.front() == ' ' || s.back() == ' ') return false;
    int run = 0;
    for (unsigned char c : s) {
      if (c < 0x20 || c > 0x7E) return false;
      run = c == ' ' ? run + 1 : 0;
      if (run >= 3) return false;
    }
    return true;
  };
  // The first four entries are clean and half of them are spaces; of the rest just '~' (0x7E) is
  // accepted, the top of the range.
  const char alphabet[] = {' ', 'a', ' ', 'b', '\t', '\x7F', '\x80', '~', '\xFF', '\x1F'};
  uint32_t x = 12345;
  for (int len = 0; len <= 260; ++len) {
    for (int t = 0; t < 60; ++t) {
      std::string s;
      for (int k = 0; k < len; ++k) {
        x = x * 1103515245u + 12345u;
        // About three draws in four use the four clean entries, where runs of three spaces come up
        // often; the rest use all ten.
        s += (x >> 16) % 8 < 6 ? alphabet[(x >> 20) % 4] : alphabet[(x >> 20) % 10];
      }
      ASSERT_EQ(utils::isCleanASCII(s), bytewise(s)) << len;
    }
  }
  // Start positions 1 to 251 leave a letter at both ends, so the run of three is the one reason to
  // refuse; a letter in its middle splits it into single spaces and the text passes.
  for (size_t at = 1; at + 4 < 256; ++at) {
    std::string s(256, 'a');
    s.replace(at, 3, "   ");
    EXPECT_FALSE(utils::isCleanASCII(s)) << at;
    s[at + 1] = 'b';
    EXPECT_TRUE(utils::isCleanASCII(s)) << at;
  }
}

TEST(TruncateText, Table) {
  const Case cases[] = {
      {"n 0", "abc", ""},
      {"fits", "hello", "hello"},
      {"word cut", "hello world", "hello" + kEll},
      {"mark after cut drops base", "a" + kAcute + "bcd", kEll},
      {"base leaves with its mark", "ab" + kAcute + "cd", "a" + kEll},
      {"joined emoji removed whole", "ab" + kMan + kZWJ + kGirl + "zz", "ab" + kEll},
      {"bad bytes count", "\xFF\xFF\xFF", "\xFF\xFF\xFF"},
  };
  // Limits matched to the cases by index, so a new case needs its own entry here. With n = 3, "ab"
  // + mark + "cd" first keeps a, b and the mark; the mark may not end the text, so it goes with
  // its base and "a…" remains. With n = 4 the cut falls after the joiner, which takes the man with
  // it.
  const int n[] = {0, 5, 6, 1, 3, 4, 3};
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(TruncateText(cases[i].in, n[i]), cases[i].want) << cases[i].what;
  EXPECT_EQ(TruncateText("abc", -1), "");
}

TEST(TruncateText, KeptPartNeverEndsInGlue) {
  const std::string in = "ab " + kZWNJ + "c" + kAcute + kAcute + "d" + kZWJ + "e f";
  // The text has 12 characters, so n from 1 to 11 cuts it at each inner position: after the space,
  // the non-joiner, either mark and the joiner.
  for (int n = 1; n < 12; ++n) {
    const std::string out = TruncateText(in, n);
    if (out == in) continue;
    // Stops here if the result is shorter than the ellipsis, since the length below would wrap
    // around.
    ASSERT_GE(out.size(), kEll.size());
    const std::string kept = out.substr(0, out.size() - kEll.size());
    EXPECT_LE(utils::RuneCount(kept), static_cast<size_t>(n)) << n;
    if (kept.empty()) continue;
    EXPECT_NE(kept.back(), ' ') << n;
    EXPECT_FALSE(kept.ends_with(kZWJ) || kept.ends_with(kZWNJ) || kept.ends_with(kAcute)) << n;
  }
}

TEST(DisplayHelpers, UpperFirstAndOrDash) {
  EXPECT_EQ(utils::UpperFirstCharacter(""), "");
  EXPECT_EQ(utils::UpperFirstCharacter("linux mint"), "Linux mint");
  EXPECT_EQ(utils::UpperFirstCharacter("\xD1\x8F"
                                       "bc"),
            "\xD0\xAF"
            "bc");  // я → Я
  EXPECT_EQ(utils::UpperFirstCharacter("\xC3\x9F"
                                       "x"),
            "\xC3\x9F"
            "x");  // ß has no simple upper case
  // A bad first byte is handed back as it is, not turned into U+FFFD.
  EXPECT_EQ(utils::UpperFirstCharacter("\xFF"
                                       "a"),
            "\xFF"
            "a");
  EXPECT_EQ(utils::OrDash(""), "-");
  EXPECT_EQ(utils::OrDash("   "), "-");
  EXPECT_EQ(utils::OrDash("\t\xE3\x80\x80\n"), "-");
  // White space around real text is not trimmed.
  EXPECT_EQ(utils::OrDash("  ab  "), "  ab  ");
}

}  // namespace

TEST(Utf8, ToValidUTF8ReplacesEachBadByte) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // cut sequence: one per byte
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong form
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                          // a real U+FFFD stays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utils::ToValidUTF8(c.in), c.want);
    EXPECT_TRUE(utils::ValidUTF8(utils::ToValidUTF8(c.in)));
  }
}
