// UTF-8 case conversion: the edge cases, and every table entry against the
// system's Unicode data.
#include <unicode/uchar.h>

#include <gtest/gtest.h>

#include "support/utf8.h"

namespace tstd {
namespace {

// Checks the Utf8 conversions against hand-written byte strings, against ICU's simple case
// mappings and against each other. encode builds UTF-8 without using the code under test, choosing
// the length by range, so U+0131 gives C4 B1. upper and lower wrap the conversions so that results
// compare as std::string. One sweep up to 0xFFFF checks the mappings code point by code point, and
// a second checks that a whole text converts the same way. The tests share no state and can run in
// any order.
std::string encode(uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

std::string upper(const std::string& text) {
  String out;
  Utf8::to_upper(StringRef(text.data(), text.size()), out);
  // The length is passed both in and out, so the comparison covers the exact byte count instead of
  // stopping at a terminator.
  return std::string(out.data(), out.length());
}

std::string lower(const std::string& text) {
  String out = Utf8::lowercase(StringRef(text.data(), text.size()));
  return std::string(out.data(), out.length());
}

struct Case {
  // Printed when a row fails, since the raw bytes would be hard to recognise.
  const char* name;
  std::string in;
  std::string upper;
};

TEST(Utf8, ToUpperEdgeCases) {
  // Some literals are split after a hex escape because the escape swallows every hex digit that
  // follows: "\x80b" would be read as one number. The malformed rows put an ASCII letter next to
  // the bad bytes; its conversion shows that a broken sequence does not take its neighbour with
  // it, so C4 followed by 'a' gives C4 and 'A'.
  const Case cases[] = {
      {"ascii", "Hello, world 42!", "HELLO, WORLD 42!"},
      {"y with diaeresis", "\xC3\xBF", "\xC5\xB8"},
      {"dotless i shortens", "a\xC4\xB1z", "AIZ"},
      {"alternating mapped", "\xC4\x81", "\xC4\x80"},
      {"alternating skipped", "\xC4\x82", "\xC4\x82"},
      {"emoji unchanged", "ok \xF0\x9F\x98\x80!", "OK \xF0\x9F\x98\x80!"},
      {"lone continuation",
       "a\x80"
       "b",
       "A\x80"
       "B"},
      {"truncated at end", "x\xE2\x82", "X\xE2\x82"},
      {"over-long slash",
       "\xC0\xAF"
       "a",
       "\xC0\xAF"
       "A"},
      {"greek iota and mu", "\xCE\xB9\xCE\xBC", "\xCE\x99\xCE\x9C"},
      {"sharp s stays",
       "stra\xC3\x9F"
       "e",
       "STRA\xC3\x9F"
       "E"},
      {"cyrillic", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
       "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2"},
      {"armenian", "\xD5\xA1", "\xD4\xB1"},
      {"greek with tonos", "\xE1\xBD\xB0", "\xE1\xBE\xBA"},
      {"full-width", "\xEF\xBD\x81", "\xEF\xBC\xA1"},
      {"five-byte form kept",
       "\xF8\x88\x80\x80\x80"
       "a",
       "\xF8\x88\x80\x80\x80"
       "A"},
      {"six-byte form kept", "\xFC\x84\x80\x80\x80\x80", "\xFC\x84\x80\x80\x80\x80"},
      {"invalid lead bytes",
       "\xFE\xFF"
       "b",
       "\xFE\xFF"
       "B"},
      {"continuation missing",
       "\xC4"
       "a",
       "\xC4"
       "A"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(upper(c.in), c.upper) << c.name;
}

TEST(Utf8, OutputIsTerminatedAfterShortening) {
  // The old contents are longer than the result, so stale text would show. Each dotless i shrinks
  // from two bytes to one, taking six input bytes to three.
  String out("left over text that is long enough for the heap");
  Utf8::to_upper("\xC4\xB1\xC4\xB1\xC4\xB1", out);
  EXPECT_EQ(out.length(), 3u);
  EXPECT_STREQ(out.c_str(), "III");
}

// Every mapping the tables make is Unicode's simple case mapping, and never
// needs more bytes than the letter it replaces.
TEST(Utf8, EveryMappingAgreesWithUnicode) {
  int uppers = 0, lowers = 0;
  auto check = [](int32_t cp, int32_t ours, int32_t unicode, int& count) {
    // Letters the tables leave alone are skipped, so a letter that only Unicode maps is not a
    // failure. Only real changes are counted.
    if (ours == cp) return;
    ++count;
    EXPECT_EQ(ours, unicode) << std::hex << cp;
    EXPECT_LE(encode(static_cast<uint32_t>(ours)).size(), encode(static_cast<uint32_t>(cp)).size()) << std::hex << cp;
  };
  for (int32_t cp = 0; cp <= 0xFFFF; ++cp) {
    // Surrogates are not characters and have no valid UTF-8 form.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    check(cp, Utf8::upper_of(cp), u_toupper(cp), uppers);
    check(cp, Utf8::lower_of(cp), u_tolower(cp), lowers);
  }
  // The tables' sizes: every small letter they list, and one capital each.
  EXPECT_GT(uppers, 700);
  EXPECT_EQ(lowers, uppers - 1);  // I takes i, not the dotless i
}

TEST(Utf8, WholePlaneConvertsLikeSingleCodePoints) {
  std::string text, expected_upper, expected_lower;
  // Starts at 1, which leaves the zero character out of the text.
  for (uint32_t cp = 1; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    text += encode(cp);
    // The expected text comes from the single mappings and encode, so a mismatch below points at
    // decoding, writing back or losing position between sequences of one, two and three bytes.
    expected_upper += encode(static_cast<uint32_t>(Utf8::upper_of(static_cast<int32_t>(cp))));
    expected_lower += encode(static_cast<uint32_t>(Utf8::lower_of(static_cast<int32_t>(cp))));
  }
  EXPECT_EQ(upper(text), expected_upper);
  EXPECT_EQ(lower(text), expected_lower);
}

TEST(Utf8, LowercaseInvertsTheCapitals) {
  EXPECT_EQ(lower("HELLO \xC5\xB8 \xCE\x99\xCE\x9C \xD0\x9F"), "hello \xC3\xBF \xCE\xB9\xCE\xBC \xD0\xBF");
  EXPECT_EQ(lower("I"), "i");
  // Neighbouring code points: U+0100 becomes U+0101, U+0101 is already small and stays, U+0102
  // becomes U+0103.
  EXPECT_EQ(lower("\xC4\x80\xC4\x81\xC4\x82"), "\xC4\x81\xC4\x81\xC4\x83");
  EXPECT_EQ(lower("a\x80\xC0\xAF"), "a\x80\xC0\xAF");
}

TEST(Utf8, ByteClassesAreTheSixPublishedLengths) {
  const auto& classes = Utf8::instance().classes();
  // Asserted rather than expected, because the lines below index up to entry 5.
  ASSERT_EQ(classes.length(), 6u);
  // The mask keeps the top three bits of a two-byte lead: C3 & E0 is C0.
  EXPECT_EQ(classes[1].mask, 0xE0);
  // Six bytes carry 31 bits: one in the lead byte and six in each of five continuation bytes.
  EXPECT_EQ(classes[5].largest, 0x7FFFFFFF);
}

}  // namespace
}  // namespace tstd
