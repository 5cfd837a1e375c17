// The typed formatter: verbs, markers for every mismatch, %q escapes.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "internal/i18n/i18n.h"

namespace i18n {
namespace {

// Texts, numbers and errors are arguments; other pointers are refused at
// compile time instead of printing as a bool.
static_assert(std::is_constructible_v<Arg, char*>);
// An array of char, the type of a literal, decays to const char*; that beats the string_view and
// string constructors, which need a user-defined conversion.
static_assert(std::is_constructible_v<Arg, const char (&)[4]>);
// Error points to a const ErrorValue; shared_ptr's own conversion from the non-const pointer
// bridges the gap.
static_assert(std::is_constructible_v<Arg, std::shared_ptr<ErrorValue>>);
static_assert(!std::is_constructible_v<Arg, int*>);
static_assert(!std::is_constructible_v<Arg, const std::string*>);

// A braced list at the call builds the vector, which converts to the span Format reads and
// outlives the call.
std::string F(std::string_view format, std::vector<Arg> args) { return Format(format, args); }

struct FormatCase {
  const char* name;
  const char* format;
  std::vector<Arg> args;
  const char* want;
};

TEST(FormatTest, VerbsAndMarkers) {
  const Error err = NewError("boom");
  // A mismatched verb still uses up its argument: in "%x %s" the 1 goes into the marker and %s
  // gets "y". A "%" with no verb uses none, so "50%" reports its 1 as EXTRA too. Zero padding goes
  // after the sign, which counts in the width: -42 in "%05d" is "-0042". Precision cuts before
  // quoting, so "%.1q" of xyz is "x" with both quotes.
  const std::vector<FormatCase> cases = {
      {"text", "a %s b", {"x"}, "a x b"},
      {"int", "%d|%d", {-5, 7u}, "-5|7"},
      {"int64 extremes",
       "%d %d",
       {std::numeric_limits<int64_t>::min(), std::numeric_limits<uint64_t>::max()},
       "-9223372036854775808 18446744073709551615"},
      {"percent", "100%% of %d", {3}, "100% of 3"},
      {"v of everything", "%v %v %v %v %v", {"t", 42, true, 1.5, err}, "t 42 true 1.5 boom"},
      {"v of number equals d", "%v=%d", {12, 12}, "12=12"},
      {"s of error", "failed: %s", {err}, "failed: boom"},
      {"nil error", "%v", {Error()}, "<nil>"},
      {"missing", "%s and %d", {"only"}, "only and %!d(MISSING)"},
      {"text for d", "%d", {"x"}, "%!d(string=x)"},
      {"number for s", "%s", {5}, "%!s(int=5)"},
      {"bool for d", "%d", {false}, "%!d(bool=false)"},
      {"float for d", "%d", {2.5}, "%!d(float=2.5)"},
      {"error for d", "%d", {err}, "%!d(error=boom)"},
      {"number for q", "%q", {1}, "%!q(int=1)"},
      {"extra", "x %s", {"a", 1, "b"}, "x a%!(EXTRA int=1, string=b)"},
      {"unknown verb keeps its argument", "%x %s", {1, "y"}, "%!x(int=1) y"},
      {"c verbs are not special", "%n%p", {"a", "b"}, "%!n(string=a)%!p(string=b)"},
      {"no verb at end", "50%", {1}, "50%!(NOVERB)%!(EXTRA int=1)"},
      {"width and flags", "[%5d][%-4s][%05d][%+d]", {42, "ab", -42, 3}, "[   42][ab  ][-0042][+3]"},
      {"precision cuts characters", "%.2s|%.1q", {"Привет", "xyz"}, "Пр|\"x\""},
      {"width counts characters", "[%4s]", {"ёж"}, "[  ёж]"},
      {"huge width refused", "%999999999d", {1}, "%!(BADWIDTH)1"},
      {"utf-8 verb", "%é", {1}, "%!é(int=1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(F(c.format, c.args), c.want) << c.name;
}

TEST(FormatTest, ArgumentKinds) {
  char buf[] = "mutable";
  const char* none = nullptr;
  // The null pointer becomes empty text, hence the two bars in a row. Character types count as
  // integers, so 'A' prints 65, and 200 stays positive because unsigned types are kept as
  // uint64_t.
  EXPECT_EQ(F("%s|%s|%d|%d|%v", {buf, none, 'A', static_cast<unsigned char>(200), 0.25f}), "mutable||65|200|0.25");
}

TEST(FormatTest, NoArgumentsStillMarksPlaceholders) {
  // Format marks the placeholder even with an empty list; SprintfArgs returns its text before
  // reaching Format in that case.
  EXPECT_EQ(F("%s", {}), "%!s(MISSING)");
  EXPECT_EQ(F("plain", {}), "plain");
}

TEST(FormatTest, QuoteEscapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir", "\"C:\\\\dir\""},
      {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\x01\\x1f\\x7f\""},
      {std::string("nul\0x", 5), "\"nul\\x00x\""},
      {"\a\b\f\v", "\"\\a\\b\\f\\v\""},
      {"Ünïcödé ok", "\"Ünïcödé ok\""},
      {"\xff\xfe", "\"\\xff\\xfe\""},
      {"\xc2\x85|\xe2\x80\xa8|\xc2\xa0", "\"\\u0085|\\u2028|\\u00a0\""},
      {"\xf3\xa0\x80\x81", "\"\\U000e0001\""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(Quote(in), want) << in;
  EXPECT_EQ(F("%q", {"a\"b"}), "\"a\\\"b\"");
  EXPECT_EQ(F("%q", {NewError("x\ny")}), "\"x\\ny\"");
}

}  // namespace
}  // namespace i18n
