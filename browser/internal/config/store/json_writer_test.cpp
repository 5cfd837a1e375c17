// The byte-exact JSON writer: indented and compact layouts, escapes,
// shortest numbers and the values it refuses.
#include "internal/config/store/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace store {
namespace {

// Runs a sequence of writer calls, finishes the writer and compares the text byte for byte, so a
// changed space or line break fails a test. The helper also expects a null error; on failure
// Finish returns empty text, so the caller's comparison normally fails too. The quoting and number
// functions are tested directly through tables of input and expected text. Sequences that must
// fail use a writer of their own, because the helper would report their error as a test failure.
std::string write(JsonWriter::Layout layout, const std::function<void(JsonWriter&)>& body) {
  JsonWriter w(layout);
  body(w);
  JsonWriter::Result r = w.Finish();
  EXPECT_EQ(r.err, nullptr) << i18n::Message(r.err);
  return r.text;
}

TEST(JsonWriter, IndentedLayout) {
  const std::string text = write(JsonWriter::Layout::Indented, [](JsonWriter& w) {
    w.BeginObject();
    w.Key("timestamp").Int(1700000000);
    w.Key("servers").BeginArray().String("a:1").String("b:2").EndArray();
    w.Key("empty").BeginArray().EndArray();
    w.Key("none").BeginObject().EndObject();
    // An object inside an array covers both separator paths: the array places the line break
    // before the brace, and Key places those before "x" and "y".
    w.Key("nested").BeginArray().BeginObject().Key("x").Bool(true).Key("y").Null().EndObject().EndArray();
    w.EndObject();
  });
  EXPECT_EQ(text,
            "{\n"
            "  \"timestamp\": 1700000000,\n"
            "  \"servers\": [\n"
            "    \"a:1\",\n"
            "    \"b:2\"\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"none\": {},\n"
            "  \"nested\": [\n"
            "    {\n"
            "      \"x\": true,\n"
            "      \"y\": null\n"
            "    }\n"
            "  ]\n"
            "}");
}

TEST(JsonWriter, CompactLayout) {
  const std::string text = write(JsonWriter::Layout::Compact, [](JsonWriter& w) {
    // Each call returns the same writer, so nesting exists only in the order of the calls and each
    // Begin needs its matching End.
    w.BeginObject()
        .Key("a")
        .BeginArray()
        .Int(1)
        .Int(-2)
        .EndArray()
        .Key("b")
        .String("")
        .Key("c")
        .BeginObject()
        .EndObject()
        .EndObject();
  });
  EXPECT_EQ(text, R"({"a":[1,-2],"b":"","c":{}})");
}

TEST(JsonWriter, TopLevelScalarsAndEmptyContainers) {
  EXPECT_EQ(write(JsonWriter::Layout::Indented, [](JsonWriter& w) { w.BeginArray().EndArray(); }), "[]");
  EXPECT_EQ(write(JsonWriter::Layout::Indented, [](JsonWriter& w) { w.BeginObject().EndObject(); }), "{}");
  EXPECT_EQ(write(JsonWriter::Layout::Indented, [](JsonWriter& w) { w.Null(); }), "null");
  // This is the uint64 maximum, which Int could not take without changing the value.
  EXPECT_EQ(write(JsonWriter::Layout::Indented, [](JsonWriter& w) { w.Uint(18446744073709551615u); }),
            "18446744073709551615");
  EXPECT_EQ(write(JsonWriter::Layout::Indented, [](JsonWriter& w) { w.Int(std::numeric_limits<int64_t>::min()); }),
            "-9223372036854775808");
}

// One input with its expected text under both settings of escapeHTML. The two differ only where
// the input holds <, > or &.
struct QuoteCase {
  const char* name;
  std::string in;
  std::string html;   // escapeHTML = true
  std::string plain;  // escapeHTML = false
};

TEST(JsonWriter, StringEscapes) {
  const QuoteCase cases[] = {
      {"html characters", "<a href=x>&amp;", R"("\u003ca href=x\u003e\u0026amp;")", R"("<a href=x>&amp;")"},
      {"quote and backslash", "say \"hi\" \\o/", R"("say \"hi\" \\o/")", R"("say \"hi\" \\o/")"},
      {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")", R"("\b\f\n\r\t")"},
      {"other controls", std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")", R"("\u0001\u001f\u0000")"},
      {"delete stays", "\x7f", "\"\x7f\"", "\"\x7f\""},
      {"separators", "a\u2028b\u2029c", R"("a\u2028b\u2029c")", R"("a\u2028b\u2029c")"},
      {"utf-8 as is", "Привет é 😀", "\"Привет é 😀\"", "\"Привет é 😀\""},
      {"bad bytes, one each", "a\xff\xe2\x82z", R"("a\ufffd\ufffd\ufffdz")", R"("a\ufffd\ufffd\ufffdz")"},
      {"surrogate encoded", "\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")", R"("\ufffd\ufffd\ufffd")"},
      {"overlong", "\xc0\xaf", R"("\ufffd\ufffd")", R"("\ufffd\ufffd")"},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(QuoteJSON(c.in, true), c.html) << c.name;
    EXPECT_EQ(QuoteJSON(c.in, false), c.plain) << c.name;
  }
  // Member names get the same escapes.
  EXPECT_EQ(write(JsonWriter::Layout::Compact, [](JsonWriter& w) { w.BeginObject().Key("<k>").Int(1).EndObject(); }),
            R"({"\u003ck\u003e":1})");
}

TEST(JsonWriter, ShortestNumbers) {
  // 123456789012345678901 needs only 17 digits to read back as the same double, and four zeros
  // fill it up to its 21 places. 1e20 and 1e21 lie on either side of the switch to exponents, as
  // do 0.000001 and 1e-7. Comparing text is what tells -0 from 0.
  const std::pair<double, const char*> doubles[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {1280.5, "1280.5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {123456789.125, "123456789.125"},
      {1e20, "100000000000000000000"},
      {123456789012345678901.0, "123456789012345680000"},
      {-0.000123, "-0.000123"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {-2.5e-10, "-2.5e-10"},
      {5e-324, "5e-324"},
  };
  for (const auto& [v, want] : doubles) EXPECT_EQ(FormatJSONDouble(v), want) << want;

  // These must be formatted as floats: widened to double first, 0.1f would print as
  // 0.10000000149011612. The last entry checks that the lower bound is also taken in float
  // precision.
  const std::pair<float, const char*> floats[] = {
      {1280.5f, "1280.5"},
      {0.1f, "0.1"},
      {1.0f / 3.0f, "0.33333334"},
      {16777216.0f, "16777216"},
      {3.4028235e38f, "3.4028235e+38"},
      {1e20f, "100000000000000000000"},
      {1e-7f, "1e-7"},
      {1e-6f, "0.000001"},
  };
  for (const auto& [v, want] : floats) EXPECT_EQ(FormatJSONFloat(v), want) << want;

  // FormatDecimal ignores both exponent bounds, so the same 1e21 that gives "1e+21" above is
  // spelled out here with 21 zeros.
  EXPECT_EQ(FormatDecimal(1e21), "1000000000000000000000");
  EXPECT_EQ(FormatDecimal(2.5e-8), "0.000000025");
  EXPECT_EQ(FormatDecimal(-0.0), "-0");
  EXPECT_EQ(FormatDecimal(std::nan("")), "");

  EXPECT_EQ(
      write(JsonWriter::Layout::Compact, [](JsonWriter& w) { w.BeginArray().Double(0.1).Float(0.1f).EndArray(); }),
      "[0.1,0.1]");
}

TEST(JsonWriter, Failures) {
  // The failures arise at different points. Misplaced calls fail at once, as with the second Int,
  // which finds the top-level value already done. "unclosed" and "nothing" pass every call and
  // fail only in Finish. "explicit" shows that a value written after Fail does not clear the
  // error.
  const std::pair<const char*, std::function<void(JsonWriter&)>> cases[] = {
      {"NaN", [](JsonWriter& w) { w.BeginArray().Double(std::nan("")).EndArray(); }},
      {"infinity", [](JsonWriter& w) { w.Float(std::numeric_limits<float>::infinity()); }},
      {"member without key", [](JsonWriter& w) { w.BeginObject().Int(1).EndObject(); }},
      {"key in an array", [](JsonWriter& w) { w.BeginArray().Key("a").Int(1).EndArray(); }},
      {"key without value", [](JsonWriter& w) { w.BeginObject().Key("a").EndObject(); }},
      {"wrong end", [](JsonWriter& w) { w.BeginObject().EndArray(); }},
      {"unclosed", [](JsonWriter& w) { w.BeginArray(); }},
      {"nothing", [](JsonWriter&) {}},
      {"two values", [](JsonWriter& w) { w.Int(1).Int(2); }},
      {"explicit",
       [](JsonWriter& w) {
         w.Fail(i18n::NewError("boom"));
         w.Int(1);
       }},
  };
  for (const auto& [name, body] : cases) {
    JsonWriter w;
    body(w);
    JsonWriter::Result r = w.Finish();
    EXPECT_NE(r.err, nullptr) << name;
    // Text written before the error must not leak out: in "two values" the buffer already holds
    // "1" when the second call fails.
    EXPECT_TRUE(r.text.empty()) << name;
  }
}

}  // namespace
}  // namespace store
