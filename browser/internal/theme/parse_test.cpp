// Theme file rules.
#include <gtest/gtest.h>

#include "internal/i18n/test_support.h"
#include "internal/theme/parse.h"

namespace theme {
namespace {

// Checks parseTheme() on small JSON texts, covering accepted input first and then a table of
// faults. The fixture parses each text against two base palettes with recognisable colours, so a
// result shows which base it started from and which fields the file replaced. Expected messages
// are English, which depends on the locale set before each test.
bases testBases() {
  bases b;
  b.dark.background = RGBA{1, 1, 1, 255};
  b.dark.primary = RGBA{2, 2, 2, 255};
  b.light.variant = Variant::Light;
  b.light.background = RGBA{250, 250, 250, 255};
  return b;
}

class Parse : public ::testing::Test {
 protected:
  // Error messages are translated when they are read, so the locale must be in place before any
  // test compares their text.
  void SetUp() override { i18n::test::StartWithLocale("en_US.UTF-8"); }
  parsedTheme parse(std::string_view text) { return parseTheme(text, testBases()); }
};

TEST_F(Parse, StartsFromTheBaseOfItsVariant) {
  // Mixed case in member names, colour names and the language code, and spaces around the values,
  // must all be accepted.
  const parsedTheme t = parse(R"({"order": 7, "Variant": " LiGhT ", "LANG": {"EN": " Sea "},
                                  "colors": {"Primary": "#102030", "on_primary": "40506070"}})");
  ASSERT_EQ(t.err, nullptr) << i18n::Message(t.err);
  EXPECT_EQ(t.order, 7);
  EXPECT_EQ(t.colors.variant, Variant::Light);
  EXPECT_EQ(t.colors.background, (RGBA{250, 250, 250, 255}));
  EXPECT_EQ(t.colors.primary, (RGBA{0x10, 0x20, 0x30, 0xFF}));
  // The leading # is optional, and eight digits carry the alpha last: 70 becomes 0x70. Six digits,
  // as in primary above, give alpha 0xFF.
  EXPECT_EQ(t.colors.onPrimary, (RGBA{0x40, 0x50, 0x60, 0x70}));
  EXPECT_EQ(t.names, (std::map<std::string, std::string>{{"en", "Sea"}}));
}

TEST_F(Parse, OnlyTheFirstValueIsRead) {
  const parsedTheme t = parse(R"({"variant": "dark", "lang": {"de": "Meer", "fr": "  "}} trailing {[)");
  ASSERT_EQ(t.err, nullptr) << i18n::Message(t.err);
  EXPECT_EQ(t.colors.background, (RGBA{1, 1, 1, 255}));
  // The blank "fr" name is dropped rather than stored as an empty text.
  EXPECT_EQ(t.names, (std::map<std::string, std::string>{{"de", "Meer"}}));
}

TEST_F(Parse, BytesThatAreNotUTF8BecomeReplacementCharacters) {
  // "Море" saved in a legacy Cyrillic code page.
  const parsedTheme t = parse("{\"variant\": \"dark\", \"lang\": {\"ru\": \"\xCC\xEE\xF0\xE5\"}}");
  ASSERT_EQ(t.err, nullptr) << i18n::Message(t.err);
  // Each of the four bytes opens a multi-byte sequence that the next byte does not continue, so
  // each is replaced on its own.
  EXPECT_EQ(t.names.at("ru"), "\uFFFD\uFFFD\uFFFD\uFFFD");
}

TEST_F(Parse, NullsAndRepeats) {
  const parsedTheme t = parse(R"({"variant": "dark", "lang": {"en": "A", "en": "B"},
                                  "colors": {"primary": "#000000", "primary": "#ffffff"}, "order": null})");
  ASSERT_EQ(t.err, nullptr) << i18n::Message(t.err);
  // The later of two equal names wins, for languages and colours alike.
  EXPECT_EQ(t.names.at("en"), "B");
  EXPECT_EQ(t.colors.primary, (RGBA{255, 255, 255, 255}));
  // Null for the whole map means no colours, which is valid; null for a single colour is an empty
  // text and fails, as the fault table shows.
  EXPECT_EQ(parse(R"({"variant": "dark", "lang": {"en": "A"}, "colors": null})").err, nullptr);
}

TEST_F(Parse, FaultsAndTheirMessages) {
  struct Case {
    const char* text;
    const char* message;  // the message, or its start for the reader's own errors
  };
  // The first rows reach the theme's own checks and pin the full message, including the name as
  // the file spells it: "Hover", not "hover". A top-level null reads as an empty object and so
  // fails on the missing variant. The "json: " rows stop while decoding: an unknown member, wrong
  // types, a leading byte order mark, and cut-off or empty text.
  const Case cases[] = {
      {R"({"variant": "blue", "lang": {"en": "X"}})", "\"variant\" must be \"dark\" or \"light\""},
      {R"({"lang": {"en": "X"}})", "\"variant\" must be \"dark\" or \"light\""},
      {"null", "\"variant\" must be \"dark\" or \"light\""},
      {R"({"variant": "dark", "lang": {"en": "X"}, "colors": {"background ": "#000000"}})",
       "unknown color \"background \""},
      {R"({"variant": "dark", "lang": {"en": "X"}, "colors": {"tint": "#000000"}})", "unknown color \"tint\""},
      {R"({"variant": "dark", "lang": {"en": "X"}, "colors": {"Hover": "#fff"}})",
       "color \"Hover\": \"#fff\" is not #RRGGBB or #RRGGBBAA"},
      {R"({"variant": "dark", "lang": {"en": "X"}, "colors": {"hover": null}})",
       "color \"hover\": \"\" is not #RRGGBB or #RRGGBBAA"},
      {R"({"variant": "dark", "lang": {"en": "  ", "de": ""}})",
       "\"lang\" must contain a name in at least one language"},
      {R"({"variant": "dark"})", "\"lang\" must contain a name in at least one language"},
      {R"({"variant": "dark", "lang": {"en": "X"}, "author": "me"})", "json: "},
      {R"({"variant": "dark", "lang": {"en": 1}})", "json: "},
      {R"({"variant": "dark", "lang": ["en"]})", "json: "},
      {R"({"variant": "dark", "lang": {"en": "X"}, "order": 1.5})", "json: "},
      {R"({"variant": 1, "lang": {"en": "X"}})", "json: "},
      {R"(["dark"])", "json: "},
      {"\xEF\xBB\xBF{\"variant\": \"dark\", \"lang\": {\"en\": \"X\"}}", "json: "},
      {R"({"variant": "dark", )", "json: "},
      {"", "json: "},
  };
  for (const Case& c : cases) {
    const parsedTheme t = parse(c.text);
    ASSERT_NE(t.err, nullptr) << c.text;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(i18n::Message(t.err).rfind(c.message, 0), 0u) << c.text << " gave " << i18n::Message(t.err);
  }
}

}  // namespace
}  // namespace theme
