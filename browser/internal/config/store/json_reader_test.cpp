// The JSON reader: member order and repeats, number kinds, what the data
// files must not hold, and the typed reads.
#include "internal/config/store/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace store {
namespace {

using Kind = JsonValue::Kind;

// Feeds literal JSON texts to the parser and checks the resulting tree, the error, or what the
// typed reads make of a parsed value. Success is a null error, and failed parses are recognised by
// a non-null one. Where a test goes on to index members or items, an ASSERT on the error or the
// size comes first, so a failed parse stops the test instead of reading past the end of a vector.
TEST(JsonReader, KeepsMembersInDocumentOrderWithRepeats) {
  ParseResult r = ParseJSON(R"( {"b": 1, "A": [true, null, "x"], "b": 2.50, "c": {}} )");
  ASSERT_EQ(r.err, nullptr) << i18n::Message(r.err);
  const JsonValue& v = r.value;
  ASSERT_EQ(v.kind, Kind::Object);
  ASSERT_EQ(v.members.size(), 4u);
  EXPECT_EQ(v.members[0].name, "b");
  EXPECT_EQ(v.members[0].value.integer, 1);
  EXPECT_EQ(v.members[1].name, "A");
  ASSERT_EQ(v.members[1].value.items.size(), 3u);
  EXPECT_TRUE(v.members[1].value.items[0].boolean);
  EXPECT_TRUE(v.members[1].value.items[1].IsNull());
  EXPECT_EQ(v.members[1].value.items[2].text, "x");
  // The repeated "b" stays a separate member at index 2 instead of overwriting the first. Its text
  // keeps the trailing zero of 2.50, which the double alone could not give back.
  EXPECT_EQ(v.members[2].value.kind, Kind::Float);
  EXPECT_EQ(v.members[2].value.text, "2.50");
  EXPECT_EQ(v.members[3].value.kind, Kind::Object);
}

// Covers the edges between the kinds. Both int64 limits stay Int, and one above INT64_MAX becomes
// Uint. Twenty nines exceed even the uint64 maximum of 18446744073709551615, so that literal
// becomes Float although it has neither fraction nor exponent.
TEST(JsonReader, NumberKinds) {
  struct Case {
    const char* text;
    Kind kind;
  } cases[] = {
      {"0", Kind::Int},
      {"-9223372036854775808", Kind::Int},
      {"9223372036854775807", Kind::Int},
      {"9223372036854775808", Kind::Uint},
      {"1.0", Kind::Float},
      {"1e2", Kind::Float},
      {"99999999999999999999", Kind::Float},
  };
  for (const Case& c : cases) {
    ParseResult r = ParseJSON(c.text);
    ASSERT_EQ(r.err, nullptr) << c.text;
    EXPECT_EQ(r.value.kind, c.kind) << c.text;
  }
}

TEST(JsonReader, RefusesWhatTheFilesMustNotHold) {
  // The "too deep" text is balanced, so its depth of kMaxJsonDepth + 1 is the only thing wrong
  // with it. "[1e999]" is well-formed JSON whose value no finite double can hold.
  const std::pair<const char*, std::string> cases[] = {
      {"byte order mark", "\xEF\xBB\xBF[]"},
      {"text after the value", "[] x"},
      {"second value", "{} {}"},
      {"empty", ""},
      {"only white space", " \n "},
      {"unterminated", "[\"a\""},
      {"trailing comma", "[1,]"},
      {"comment", "[1] // note"},
      {"single quotes", "['a']"},
      {"bad utf-8 in a string", "[\"\xff\"]"},
      {"raw control in a string", "[\"a\nb\"]"},
      {"lone surrogate escape", R"(["\ud800"])"},
      {"number overflow", "[1e999]"},
      {"too deep", std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']')},
      {"very deep, unclosed", std::string(200000, '[')},
  };
  for (const auto& [name, text] : cases) {
    ParseResult r = ParseJSON(text);
    EXPECT_NE(r.err, nullptr) << name;
    if (r.err) {
      // rfind with start position 0 can match only at the front, so this is a prefix test on the
      // message.
      EXPECT_EQ(i18n::Message(r.err).rfind("json: ", 0), 0u) << i18n::Message(r.err);
    }
  }
}

TEST(JsonReader, AcceptsTheDeepestAllowedAndSurroundingSpace) {
  EXPECT_EQ(ParseJSON(std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']')).err, nullptr);
  EXPECT_EQ(ParseJSON("\r\n\t [ ] \n").err, nullptr);
  ParseResult r = ParseJSON(R"("\u003c\u2028 é")");
  ASSERT_EQ(r.err, nullptr);
  EXPECT_EQ(r.value.text, "<\u2028 é");
}

TEST(JsonReader, FirstValueOnlyLeavesTheRestUnread) {
  // The tail holds unclosed brackets and a byte that is not UTF-8, so the parse succeeds only if
  // nothing after the first closing brace is checked.
  ParseResult r = ParseFirstJSON("{\"a\": 1} {[ \xFF");
  ASSERT_EQ(r.err, nullptr) << i18n::Message(r.err);
  ASSERT_EQ(r.value.members.size(), 1u);
  EXPECT_EQ(r.value.members[0].value.integer, 1);
  EXPECT_NE(ParseFirstJSON("{\"a\": ").err, nullptr);
  EXPECT_NE(ParseFirstJSON("\xEF\xBB\xBF{}").err, nullptr);
  EXPECT_NE(ParseJSON("{} {}").err, nullptr);
  EXPECT_EQ(i18n::Message(UnknownMemberError("interface.colour")), "json: unknown member \"interface.colour\"");
}

TEST(JsonReader, TypedReads) {
  const JsonValue n = ParseJSON("null").value;
  int64_t i = 7;
  std::string s = "keep";
  EXPECT_EQ(ReadInt(n, i, "x"), nullptr);
  EXPECT_EQ(ReadString(n, s, "x"), nullptr);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(s, "keep");

  EXPECT_NE(ReadInt(ParseJSON("1.5").value, i, "x"), nullptr);
  EXPECT_NE(ReadInt(ParseJSON("1e2").value, i, "x"), nullptr);
  EXPECT_NE(ReadInt(ParseJSON("9223372036854775808").value, i, "x"), nullptr);
  EXPECT_NE(ReadInt(ParseJSON("\"1\"").value, i, "x"), nullptr);
  EXPECT_EQ(ReadInt(ParseJSON("-42").value, i, "x"), nullptr);
  EXPECT_EQ(i, -42);

  float f = 0;
  // 1280.5 is exact in binary, so the float can be compared for equality. 1e300 fits a double but
  // not a float, whose maximum is about 3.4e38.
  EXPECT_EQ(ReadFloat(ParseJSON("1280.5").value, f, "w"), nullptr);
  EXPECT_EQ(f, 1280.5f);
  EXPECT_NE(ReadFloat(ParseJSON("1e300").value, f, "w"), nullptr);
  bool b = false;
  EXPECT_NE(ReadBool(ParseJSON("0").value, b, "b"), nullptr);

  i18n::Error err = ReadString(ParseJSON("{}").value, s, "[3].server");
  EXPECT_EQ(i18n::Message(err), "json: cannot decode object as string at [3].server");
}

TEST(JsonReader, EqualFoldIsAsciiCaseBlind) {
  EXPECT_TRUE(EqualFold("TimeStamp", "timestamp"));
  EXPECT_TRUE(EqualFold("", ""));
  EXPECT_FALSE(EqualFold("timestamps", "timestamp"));
  EXPECT_FALSE(EqualFold("t1mestamp", "timestamp"));
  EXPECT_FALSE(EqualFold("[", "{"));  // 0x5B and 0x7B differ by the case bit but are not letters
}

}  // namespace
}  // namespace store
