// Tests of the printf engine: its own rules, and agreement with the C library
// wherever both define the result.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "support/printf.h"

namespace tstd {
namespace {

// Runs the engine twice: a pass with a null buffer gives the length n, then a second writes into n
// + 1 bytes. Both passes must return the same n. The buffer starts as 0x7f bytes, so a terminator
// the engine fails to write shows up as a mismatch at out[n].
template <class... A>
std::string fmt(const char* format, A... args) {
  int32_t n = Printf::format(nullptr, 0, format, args...);
  EXPECT_GE(n, 0) << format;
  std::string out(static_cast<size_t>(n) + 1, '\x7f');
  int32_t m = Printf::format(out.data(), out.size(), format, args...);
  EXPECT_EQ(m, n) << format;
  EXPECT_EQ(out[static_cast<size_t>(n)], '\0') << format;
  out.resize(static_cast<size_t>(n));
  return out;
}

// The reference side of the comparison: the same measure-then-write sequence through snprintf,
// with one extra byte for the terminator that the final resize drops.
template <class... A>
std::string libc(const char* format, A... args) {
  int n = std::snprintf(nullptr, 0, format, args...);
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, args...);
  out.resize(static_cast<size_t>(n));
  return out;
}

// The return value is the length of the whole text, not of what was stored: size 4 keeps "abc" and
// its terminator, yet 6 comes back. Size 0 leaves the buffer untouched, and a null buffer only
// measures, whatever size is passed with it.
TEST(PrintfBuffer, CutsAtSizeMinusOneAndReportsTheFullLength) {
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(Printf::format(buf, sizeof buf, "abcdef"), 6);
  EXPECT_STREQ(buf, "abc");
  char one[1] = {'x'};
  EXPECT_EQ(Printf::format(one, 1, "%d", 12345), 5);
  EXPECT_EQ(one[0], '\0');
  char untouched[2] = {'x', 'y'};
  EXPECT_EQ(Printf::format(untouched, 0, "abc"), 3);
  EXPECT_EQ(untouched[0], 'x');
  EXPECT_EQ(Printf::format(nullptr, 100, "%s-%s", "ab", "cd"), 5);
}

TEST(PrintfBuffer, NeverWritesPastTheGivenSize) {
  const char* text = "%s|%08.3f|%-6d|%#x|%e";
  std::string full = fmt(text, "hello", 3.25, -42, 0xbeefu, 1.5e10);
  // Covers each cut from the terminator alone, through the exact fit at full.size() + 1, to one
  // spare byte.
  for (size_t size = 1; size <= full.size() + 2; ++size) {
    // An exact-size heap block: one byte too far trips the address checker.
    char* buf = static_cast<char*>(std::malloc(size));
    EXPECT_EQ(Printf::format(buf, size, text, "hello", 3.25, -42, 0xbeefu, 1.5e10), static_cast<int32_t>(full.size()));
    EXPECT_EQ(std::string(buf), full.substr(0, std::min(size - 1, full.size())));
    std::free(buf);
  }
}

TEST(PrintfBuffer, ALengthBeyondInt32IsReportedAsMinusOne) {
  // The first field takes 2147483647 characters and the second adds one more, which no longer fits
  // in int32_t. The next check stays one below the maximum and is still reported exactly.
  EXPECT_EQ(Printf::format(nullptr, 0, "%2147483647d%d", 1, 2), -1);
  EXPECT_EQ(Printf::format(nullptr, 0, "%2147483646d", 1), 2147483646);
}

// The engine's own choices, where it departs from the C library or where the
// C standard leaves room.
TEST(PrintfRules, IntegersAndPointers) {
  EXPECT_EQ(fmt("%ld", LONG_MAX), "9223372036854775807");
  EXPECT_EQ(fmt("%lu", ULONG_MAX), "18446744073709551615");
  EXPECT_EQ(fmt("%lx", 0x123456789abcdefUL), "123456789abcdef");
  EXPECT_EQ(fmt("%b", 5), "101");
  EXPECT_EQ(fmt("%#b", 5), "0b101");
  EXPECT_EQ(fmt("%#010b", 5), "0b00000101");
  EXPECT_EQ(fmt("%b", 0), "0");
  EXPECT_EQ(fmt("%#x", 255), "0xff");
  EXPECT_EQ(fmt("%#o", 8), "010");
  // A zero-padded field stops at 32 characters, sign included.
  EXPECT_EQ(fmt("%040d", 5), std::string(31, '0') + "5");
  // The sign uses one of the 32 places, leaving 30 zeros and the digit.
  EXPECT_EQ(fmt("%040d", -5), "-" + std::string(30, '0') + "5");
  EXPECT_EQ(fmt("%.40d", 7), std::string(31, '0') + "7");
  // Padding with spaces is not held to the 32-character limit.
  EXPECT_EQ(fmt("%40d", 5), std::string(39, ' ') + "5");
  EXPECT_EQ(fmt("%p", static_cast<void*>(nullptr)), "(nil)");
  EXPECT_EQ(fmt("%8p", static_cast<void*>(nullptr)), "   (nil)");
  EXPECT_EQ(fmt("%-8p|", static_cast<void*>(nullptr)), "(nil)   |");
  // Non-null pointers are filled with zeros to 16 hex digits after "0x".
  EXPECT_EQ(fmt("%p", reinterpret_cast<void*>(0x1234)), "0x0000000000001234");
  EXPECT_EQ(fmt("%p", reinterpret_cast<void*>(0xdeadbeefcafef00dULL)), "0xdeadbeefcafef00d");
  // A larger width on a non-null pointer is met with more zeros, not spaces; "(nil)" above is
  // padded with spaces.
  EXPECT_EQ(fmt("%20p", reinterpret_cast<void*>(0xab)), "0x000000000000000000ab");
}

TEST(PrintfRules, StringsCharactersAndUnknownConversions) {
  EXPECT_EQ(fmt("%s", static_cast<const char*>(nullptr)), "(null)");
  // The precision does not cut the "(null)" placeholder.
  EXPECT_EQ(fmt("%.2s", static_cast<const char*>(nullptr)), "(null)");
  EXPECT_EQ(fmt("%8s", static_cast<const char*>(nullptr)), "  (null)");
  EXPECT_EQ(fmt("%-8s|", static_cast<const char*>(nullptr)), "(null)  |");
  // An unknown conversion stands for itself and takes no argument.
  EXPECT_EQ(fmt("%q%d", 7), "q7");
  // Since %n consumes nothing here, the 7 is still there for %d, and no count is stored through an
  // argument.
  EXPECT_EQ(fmt("%n%d", 7), "n7");
  EXPECT_EQ(fmt("%a%d", 7), "a7");
  // The width is dropped along with the unknown conversion: a bare "k", no padding.
  EXPECT_EQ(fmt("%5k"), "k");
  EXPECT_EQ(fmt("100%%"), "100%");
  // The precision is read only as far as it reaches: the text need not be terminated.
  const char unterminated[3] = {'a', 'b', 'c'};
  EXPECT_EQ(fmt("%.3s", unterminated), "abc");
  // The zero flag has no effect on %c: the field is filled with spaces.
  EXPECT_EQ(fmt("%05c|%-3c|%3c", 'x', 'y', 'z'), "    x|y  |  z");
}

TEST(PrintfRules, PrecisionForms) {
  // ".-N" means no precision at all.
  EXPECT_EQ(fmt("%.-5d", 5), "5");
  EXPECT_EQ(fmt("%.-3f", 1.5), "1.500000");
  // A point without digits means precision 0, unlike ".-3" above, which falls back to the default
  // of six.
  EXPECT_EQ(fmt("%.f", 2.5), "2");
  EXPECT_EQ(fmt("%.*f", -1, 1.5), "1.500000");
  // A negative width taken from an argument means left alignment in its absolute value, so -4
  // gives "3" and three spaces.
  EXPECT_EQ(fmt("%*d|", -4, 3), "3   |");
  EXPECT_EQ(fmt("%.*d", 3, 7), "007");
}

TEST(PrintfRules, FormatsThatEndInsideAConversion) {
  // Text before the unfinished conversion is kept, and everything from its '%' on is dropped.
  EXPECT_EQ(fmt("abc%"), "abc");
  EXPECT_EQ(fmt("abc%-08"), "abc");
  EXPECT_EQ(fmt("x%l"), "x");
  EXPECT_EQ(fmt("x%.*"), "x");
}

TEST(PrintfRules, FloatingPoint) {
  EXPECT_EQ(fmt("%5.2f", 3.14159), " 3.14");
  // 0.5, 1.5, 2.5, 0.125 and 0.375 are exact in binary, so these are true ties and go to the even
  // digit: 0.125 gives 0.12, while 0.375 gives 0.38.
  EXPECT_EQ(fmt("%.0f", 0.5), "0");
  EXPECT_EQ(fmt("%.0f", 1.5), "2");
  EXPECT_EQ(fmt("%.0f", 2.5), "2");
  EXPECT_EQ(fmt("%.2f", 0.125), "0.12");
  EXPECT_EQ(fmt("%.2f", 0.375), "0.38");
  EXPECT_EQ(fmt("%.0f", 0.7), "1");
  EXPECT_EQ(fmt("%.3f", 0.9999), "1.000");
  // Above 1e9 the fixed conversions switch to the exponent form.
  EXPECT_EQ(fmt("%f", 2000000000.0), "2e+09");
  // An explicit precision keeps its zeros after the switch, whereas the plain %f above drops them.
  EXPECT_EQ(fmt("%.3f", 2000000000.0), "2.000e+09");
  EXPECT_EQ(fmt("%F", 2000000000.0), "2E+09");
  // The limit itself still prints in fixed form; only larger magnitudes switch.
  EXPECT_EQ(fmt("%f", 1000000000.0), "1000000000.000000");
  EXPECT_EQ(fmt("%f", -3e15), "-3e+15");
  EXPECT_EQ(fmt("%e", 0.0), "0.000000e+00");
  EXPECT_EQ(fmt("%e", 1e100), "1.000000e+100");
  EXPECT_EQ(fmt("%.2e", 1e-300), "1.00e-300");
  // Rounding 9.5 up carries into a new digit, so the exponent has to grow as well.
  EXPECT_EQ(fmt("%.0e", 9.5), "1e+01");
  EXPECT_EQ(fmt("%E", 12345.678), "1.234568E+04");
  EXPECT_EQ(fmt("%G", 1e-10), "1E-10");
  // Precision past 17 digits becomes trailing zeros.
  EXPECT_EQ(fmt("%.20f", 0.1), "0.10000000000000000000");
  EXPECT_EQ(fmt("%.25f", 100000000.0), "100000000." + std::string(25, '0'));
  EXPECT_EQ(fmt("%.20e", 1.0), "1." + std::string(20, '0') + "e+00");
  // "L" is accepted and still reads a double.
  EXPECT_EQ(fmt("%Lf", 1.5), "1.500000");
  // Negative zero prints without its sign.
  EXPECT_EQ(fmt("%.1f", -0.0), "0.0");
}

TEST(PrintfRules, InfinityAndNan) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(fmt("%f", inf), "inf");
  EXPECT_EQ(fmt("%+f", inf), "+inf");
  // The space flag adds no blank before inf, though '+' does add its sign.
  EXPECT_EQ(fmt("% f", inf), "inf");
  EXPECT_EQ(fmt("%f", -inf), "-inf");
  // Uppercase conversions still print these names in lower case.
  EXPECT_EQ(fmt("%F|%E|%G", inf, nan, -inf), "inf|nan|-inf");
  EXPECT_EQ(fmt("%f", -nan), "nan");
  // With the zero flag the width is ignored for nan and inf; without it, as in "%8f" below, spaces
  // fill the field.
  EXPECT_EQ(fmt("%08.3f", nan), "nan");
  EXPECT_EQ(fmt("%08f", -inf), "-inf");
  EXPECT_EQ(fmt("%8f", nan), "     nan");
  EXPECT_EQ(fmt("%-8e|", inf), "inf     |");
}

TEST(PrintfRules, LengthModifiersNarrowTheArgument) {
  // Only the low bits survive: 300 - 256 = 44, 70000 - 65536 = 4464, and 257 and 65537 both leave
  // 1.
  EXPECT_EQ(fmt("%hhd %hd %hhu %hu", 300, 70000, 257, 65537), "44 4464 1 1");
  EXPECT_EQ(fmt("%lld %jd %zu %td", LLONG_MIN, INT64_MAX, SIZE_MAX, static_cast<ptrdiff_t>(-3)),
            "-9223372036854775808 9223372036854775807 18446744073709551615 -3");
  // INT_MIN has no positive counterpart in int, so its digits can't be obtained by plain int
  // negation.
  EXPECT_EQ(fmt("%d %i", INT_MIN, INT_MAX), "-2147483648 2147483647");
}

TEST(PrintfRules, OneLineWithManyConversions) {
  EXPECT_EQ(fmt("%s (%s): %s\n", "2024-01-02 03:04:05", "INFO", "text"), "2024-01-02 03:04:05 (INFO): text\n");
  EXPECT_EQ(fmt("Host: %s:%s\r\n", "example", "443"), "Host: example:443\r\n");
  // The precision cuts the text to 16 letters, a to p, and the width of 22 then adds six spaces on
  // the right.
  EXPECT_EQ(fmt("[%-22.16s]", "abcdefghijklmnopqrstuvwxyz"), "[abcdefghijklmnop      ]");
}

// ---- Agreement with the C library on the conversions both define ----

// Flags, width and precision drawn inside the range where both agree: widths
// below the 32-character field limit, precisions up to 6 for floats.
struct Spec {
  std::string text;
  bool zero = false;
};

// Builds one conversion in the order printf requires: flags, width, precision, length, letter.
// Each allowed flag appears with a chance of one in four, width and precision in about half the
// specs. A negative max_precision means a precision is never drawn.
Spec random_spec(std::mt19937_64& rng, const char* allowed_flags, int max_width, int max_precision, const char* length,
                 char conversion) {
  Spec s;
  s.text = "%";
  for (const char* f = allowed_flags; *f; ++f)
    if (rng() % 4 == 0) {
      s.text += *f;
      if (*f == '0') s.zero = true;
    }
  // A drawn width of 0 is written as "0", which printf reads as the zero flag.
  if (rng() % 2) s.text += std::to_string(rng() % (max_width + 1));
  if (max_precision >= 0 && rng() % 2) {
    s.text += '.';
    // One time in five the point stands alone, which covers the implied precision of 0.
    if (rng() % 5) s.text += std::to_string(rng() % (max_precision + 1));
  }
  s.text += length;
  s.text += conversion;
  return s;
}

// The brackets put literal text on both sides of the conversion and make padding at either end
// visible in a failure message.
template <class T>
void expect_agreement(const std::string& spec, T value) {
  std::string pattern = "<" + spec + ">";
  EXPECT_EQ(fmt(pattern.c_str(), value), libc(pattern.c_str(), value)) << pattern;
}

TEST(PrintfAgreement, Integers) {
  // A fixed seed gives mt19937_64 the same sequence on each run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  const char conversions[] = "diuxXo";
  for (int i = 0; i < 60000; ++i) {
    char conversion = conversions[rng() % 6];
    int64_t raw = static_cast<int64_t>(rng());
    // Uniform 64-bit values are nearly all long, so three of the four cases shrink the number to
    // exercise short digit strings and padding.
    switch (rng() % 4) {
      case 0: raw %= 10; break;
      case 1: raw %= 100000; break;
      case 2: raw = static_cast<int32_t>(raw); break;
      default: break;
    }
    switch (rng() % 5) {
      case 0: expect_agreement(random_spec(rng, "-+ #0", 30, 30, "", conversion).text, static_cast<int>(raw)); break;
      case 1: expect_agreement(random_spec(rng, "-+ #0", 30, 30, "l", conversion).text, static_cast<long>(raw)); break;
      case 2:
        expect_agreement(random_spec(rng, "-+ #0", 30, 30, "ll", conversion).text, static_cast<long long>(raw));
        break;
      // Values for "h" and "hh" are passed as int, wide enough that the conversion itself has to
      // narrow them.
      case 3: expect_agreement(random_spec(rng, "-+ #0", 30, 30, "h", conversion).text, static_cast<int>(raw)); break;
      default: expect_agreement(random_spec(rng, "-+ #0", 30, 30, "hh", conversion).text, static_cast<int>(raw));
    }
  }
}

TEST(PrintfAgreement, CharactersAndStrings) {
  std::mt19937_64 rng(11);
  const char* words[] = {"", "a", "hello", "0123456789abcdefghij", "with space", "\xC3\xA9t\xC3\xA9"};
  for (int i = 0; i < 20000; ++i) {
    expect_agreement(random_spec(rng, "-", 40, -1, "", 'c').text, static_cast<int>(1 + rng() % 255));
    // Precision counts bytes, so it may split a two-byte character of the last word; both sides
    // must cut at the same byte.
    expect_agreement(random_spec(rng, "-", 40, 40, "", 's').text, words[rng() % 6]);
  }
}

// True when v's exact decimal expansion lies within a hair of a rounding
// boundary at `digits` digits after the first digit (exponent form) or after
// the point (fixed form). Both libraries may then round differently.
bool near_tie(double v, int digits, bool exponent_form) {
  char exact[512];
  std::snprintf(exact, sizeof exact, exponent_form ? "%.60e" : "%.60f", std::fabs(v));
  const char* point = std::strchr(exact, '.');
  if (point == nullptr) return false;
  // Points at the first digit that rounding drops. For 0.125 with two digits the text is
  // "0.125000...", so rest starts with "5000000000" and the value counts as a tie.
  const char* rest = point + 1 + digits;
  bool above = std::strncmp(rest, "5000000000", 10) == 0;
  bool below = std::strncmp(rest, "4999999999", 10) == 0;
  return above || below;
}

// Mixes whole numbers, binary fractions, short decimals, scaled 53-bit integers and raw bit
// patterns, redrawing until the value is finite and within the limit.
double random_double(std::mt19937_64& rng, double limit) {
  for (;;) {
    double v;
    switch (rng() % 5) {
      case 0: v = static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000); break;
      case 1:  // exactly representable binary fractions
        v = static_cast<double>(static_cast<int64_t>(rng() % (1ULL << 40)) - (1LL << 39)) /
            static_cast<double>(1ULL << (rng() % 21));
        break;
      case 2: {
        char text[64];
        std::snprintf(text, sizeof text, "%s%llu.%llue%d", rng() % 2 ? "-" : "",
                      static_cast<unsigned long long>(rng() % 100000), static_cast<unsigned long long>(rng() % 10000),
                      static_cast<int>(rng() % 30) - 15);
        v = std::strtod(text, nullptr);
        break;
      }
      case 3: v = std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 80)); break;
      default: {
        uint64_t bits = rng();
        std::memcpy(&v, &bits, sizeof v);
      }
    }
    if (std::isfinite(v) && std::fabs(v) <= limit && v != 0.0) return v;
    // Positive zero is kept, but negative zero is redrawn: the engine prints it without the sign
    // that the C library shows.
    if (v == 0.0 && !std::signbit(v)) return v;
  }
}

TEST(PrintfAgreement, FloatingPoint) {
  std::mt19937_64 rng(5);
  int compared = 0;
  for (int i = 0; i < 60000; ++i) {
    const char conversions[] = "feEgG";
    char conversion = conversions[rng() % 5];
    bool fixed = conversion == 'f';
    // Fixed form stays at or below 1e9, since above that the engine changes to exponent form and
    // would differ from the C library.
    double v = random_double(rng, fixed ? 1e9 : DBL_MAX);
    Spec spec = random_spec(rng, "-+ #0", 30, 6, "", conversion);
    size_t dot = spec.text.find('.');
    int precision = 6;
    // Recovers the precision from the text; for a lone point atoi meets the conversion letter and
    // yields 0.
    if (dot != std::string::npos) precision = std::atoi(spec.text.c_str() + dot + 1);
    bool adaptive = conversion == 'g' || conversion == 'G';
    if (adaptive && precision == 0) precision = 1;
    // For %g the precision counts significant digits, with 0 taken as 1, so one fewer follows the
    // first digit.
    int digits = adaptive ? precision - 1 : precision;
    if (near_tie(v, digits, !fixed)) continue;
    expect_agreement(spec.text, v);
    ++compared;
  }
  // Keeps the tie filter from hollowing out the test: fewer than 5000 of the 60000 draws may be
  // skipped.
  EXPECT_GT(compared, 55000);
}

}  // namespace
}  // namespace tstd
