// The formatter's interpreter, over any source of arguments (a va_list in use,
// bytes under the fuzzer).
#pragma once

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tstd::Printf::detail {

// Interprets a printf format string. format_into sets up an Output over the caller's buffer, and
// run walks the format, gathering flags, width, precision and length of one conversion before it
// pulls the argument from args. Integers are built back to front in a small buffer and floats as a
// FloatText; both work on a magnitude with the sign kept apart. All text leaves through Output,
// which goes on counting after the buffer is full, so measuring and writing share one path. These
// bits carry the parsed options from run to the formatting functions.
enum : uint32_t {
  kZeroPad = 1u << 0,
  kLeft = 1u << 1,
  kPlus = 1u << 2,
  kSpace = 1u << 3,
  kHash = 1u << 4,
  kPrecision = 1u << 5,
  kChar = 1u << 6,
  kShort = 1u << 7,
  kLong = 1u << 8,
  kLongLong = 1u << 9,
  kUpper = 1u << 10,
  kPointer = 1u << 11,
  kAdaptive = 1u << 12,
  kLongDouble = 1u << 13,
};

// Characters go to the destination while they fit; the count always grows.
struct Output {
  char* dest = nullptr;
  uint64_t capacity = 0;  // characters that may be stored
  // Kept in 64 bits because a single width or precision can reach 4294967295; format_into compares
  // the sum with INT32_MAX only at the end.
  uint64_t count = 0;     // characters produced

  void put(char c) {
    if (count < capacity) dest[count] = c;
    ++count;
  }
  void put_repeat(char c, uint64_t n) {
    // The guard must come before the subtraction: once count has passed capacity, the unsigned
    // difference would wrap to a huge length. It also keeps a null dest untouched, since capacity
    // is then 0.
    if (count < capacity)
      std::memset(dest + count, c, static_cast<size_t>(n < capacity - count ? n : capacity - count));
    count += n;
  }
  void put_text(const char* p, uint64_t n) {
    if (count < capacity)
      std::memcpy(dest + count, p, static_cast<size_t>(n < capacity - count ? n : capacity - count));
    count += n;
  }
};

// Bounds the integer text and the zero-filled part of a float. The 22 octal digits of a 64-bit
// value fit, and "%040d" of 7 comes out as 32 characters.
inline constexpr size_t kDigitBuffer = 32;

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits, saturating at the largest unsigned 32-bit value.
inline uint32_t read_number(const char*& f) {
  uint32_t n = 0;
  while (is_digit(*f)) {
    uint32_t d = static_cast<uint32_t>(*f++ - '0');
    // The test is made before multiplying, so nothing wraps: after 429496729 a 5 still gives
    // 4294967295, while a 6 saturates. Later digits are consumed and leave the result there.
    n = n > (UINT32_MAX - d) / 10 ? UINT32_MAX : n * 10 + d;
  }
  return n;
}

// Spaces before the text unless left-aligned or zero-padded; after it when left-aligned.
inline void pad_text(Output& out, const char* text, uint64_t n, uint32_t width, uint32_t flags) {
  if (!(flags & (kLeft | kZeroPad)) && width > n) out.put_repeat(' ', width - n);
  out.put_text(text, n);
  if ((flags & kLeft) && width > n) out.put_repeat(' ', width - n);
}

// The digit buffer holds the text in reverse.
inline void emit_reversed(Output& out, const char* buf, size_t len, uint32_t width, uint32_t flags) {
  if (!(flags & (kLeft | kZeroPad)) && width > len) out.put_repeat(' ', width - len);
  for (size_t i = len; i > 0; --i) out.put(buf[i - 1]);
  if ((flags & kLeft) && width > len) out.put_repeat(' ', width - len);
}

// Appends digits, zero fill, prefix and sign in that order, which is the finished text read
// backwards; emit_reversed turns it round and adds the spaces.
inline void format_integer(Output& out, uint64_t value, bool negative, unsigned base, uint32_t precision,
                           uint32_t width, uint32_t flags) {
  // An explicit precision sets the number of digits and overrules the 0 flag: "%05.3d" of 7 gives
  // two spaces and 007.
  if (flags & kPrecision) flags &= ~kZeroPad;
  char buf[kDigitBuffer];
  size_t len = 0;
  // Zero gets a digit here only without a precision. With one, the precision loop supplies the
  // zeros, so "%.0d" prints nothing and "%.2d" prints 00. Hex zero loses its 0x, but octal keeps
  // the flag so that "%#.0o" still prints 0.
  if (value == 0) {
    if (!(flags & kPrecision)) {
      buf[len++] = '0';
      flags &= ~kHash;
    } else if (base == 16) {
      flags &= ~kHash;
    }
  } else {
    const char* letters = (flags & kUpper) ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
      buf[len++] = letters[value % base];
      value /= base;
    } while (value != 0 && len < kDigitBuffer);
  }
  const size_t unpadded = len;
  const bool sign = negative || (flags & (kPlus | kSpace));
  // The field never outgrows the buffer; a sign keeps its place in it.
  const size_t room = sign ? kDigitBuffer - 1 : kDigitBuffer;
  if ((flags & kZeroPad) && !(flags & kLeft)) {
    // The sign takes one column of the width: "%+05d" of 42 is filled to four digits and becomes
    // +0042.
    uint32_t target = (width != 0 && sign) ? width - 1 : width;
    while (len < target && len < room) buf[len++] = '0';
  }
  while (len < precision && len < room) buf[len++] = '0';
  // Octal's prefix is just a leading zero, so fill that already supplied one is enough: "%#.4o" of
  // 8 gives 0010.
  if (base == 8 && len > unpadded) flags &= ~kHash;

  if (flags & (kHash | kPointer)) {
    // Zero fill that reached the full width gives back two places for the prefix. "%#010x" of
    // 0xbeef is filled to ten digits, cut to eight and becomes 0x0000beef. Only fill is taken
    // back, never a real digit, so "%#4x" of the same value grows to 0xbeef.
    if (!(flags & kPrecision) && len != 0 && len == width) {
      if (unpadded < len) --len;
      if (len != 0 && (base == 16 || base == 2) && unpadded < len) --len;
    }
    if (base == 16 && len < kDigitBuffer) buf[len++] = (flags & kUpper) ? 'X' : 'x';
    if (base == 2 && len < kDigitBuffer) buf[len++] = 'b';
    if (len < kDigitBuffer) buf[len++] = '0';
  }
  if (len < kDigitBuffer) {
    if (negative) buf[len++] = '-';
    else if (flags & kPlus) buf[len++] = '+';
    else if (flags & kSpace) buf[len++] = ' ';
  }
  emit_reversed(out, buf, len, width, flags);
}

// A formatted float before padding: the digits (with the point), zeros that
// stand for precision beyond 17 digits, and the exponent text.
struct FloatText {
  // The longest case is 20 integral digits of a value below 2^64, the point and 17 fraction
  // digits, 38 characters in all.
  char digits[48];
  size_t len = 0;
  uint64_t zeros = 0;
  char exponent[8];
  size_t exponent_len = 0;
};

// Both tables are indexed by the number of fraction digits kept, so callers must cap it at 17
// first. Even 10^17 fits in 64 bits, which lets the fraction be held as an integer.
inline constexpr double kPow10[18] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                      1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
inline constexpr uint64_t kPow10Int[18] = {1ull,
                                           10ull,
                                           100ull,
                                           1000ull,
                                           10000ull,
                                           100000ull,
                                           1000000ull,
                                           10000000ull,
                                           100000000ull,
                                           1000000000ull,
                                           10000000000ull,
                                           100000000000ull,
                                           1000000000000ull,
                                           10000000000000ull,
                                           100000000000000ull,
                                           1000000000000000ull,
                                           10000000000000000ull,
                                           100000000000000000ull};

// Integral part and `digits` fraction digits of v (0 <= v < 2^64), rounded to
// nearest with ties to even on the last kept digit. The exponent form rounds
// its mantissa in extended precision, the fixed form in double.
template <class F>
inline void round_fixed(F v, uint32_t digits, uint64_t& whole, uint64_t& frac) {
  whole = static_cast<uint64_t>(v);
  F scaled = (v - static_cast<F>(whole)) * static_cast<F>(kPow10[digits]);
  frac = static_cast<uint64_t>(scaled);
  F rest = scaled - static_cast<F>(frac);
  // With two digits, 0.125 scales to 12.5 and stays at 12 because 12 is even, while 0.375 scales
  // to 37.5 and becomes 38.
  if (rest > F(0.5) || (rest == F(0.5) && (frac & 1))) {
    // A fraction that rounds up to a full unit carries into the integral part: 0.999 with two
    // digits goes from 99 to 100, giving 1.00.
    if (++frac >= kPow10Int[digits]) {
      frac = 0;
      ++whole;
    }
  }
  // Without fraction digits frac is 0 and looks even, so a tie has to be decided by the integral
  // part instead: 2.5 stays 2 and 3.5 becomes 4.
  if (digits == 0 && rest == F(0.5) && (whole & 1)) ++whole;
}

// Writes no terminator and returns the length. Twenty places hold the largest 64-bit value, and
// the do loop gives 0 its one digit.
inline size_t put_decimal(char* p, uint64_t v) {
  char tmp[20];
  size_t n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (size_t i = 0; i < n; ++i) p[i] = tmp[n - 1 - i];
  return n;
}

// Takes the digits from the highest power down so that leading zeros survive: a frac of 5 with
// three digits becomes 005. Precision beyond the kept digits is only recorded as a count, so it
// needs no buffer space.
inline void put_fraction(FloatText& t, uint64_t frac, uint32_t digits, uint32_t precision, bool point) {
  if (point) t.digits[t.len++] = '.';
  for (uint32_t i = digits; i > 0; --i) t.digits[t.len++] = static_cast<char>('0' + frac / kPow10Int[i - 1] % 10);
  t.zeros = precision - digits;
}

inline void fixed_text(double v, uint32_t precision, bool hash, FloatText& t) {
  uint32_t digits = precision < 17 ? precision : 17;
  uint64_t whole, frac;
  round_fixed(v, digits, whole, frac);
  t.len = put_decimal(t.digits, whole);
  put_fraction(t, frac, digits, precision, digits > 0 || hash);
}

// Expects e >= 0, as it indexes the table directly; scale_down negates a negative exponent before
// calling.
inline long double power_of_ten(int e) {
  static constexpr long double exact[28] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                            1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                                            1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
  // 10^27 is the last power whose odd factor, 5^27, fits a 64-bit significand. Larger ones are
  // built by repeated squaring: 10^28 is 10^4 times 10^8 times 10^16.
  if (e < 28) return exact[e];
  long double result = 1.0L, base = 10.0L;
  for (; e > 0; e >>= 1, base *= base)
    if (e & 1) result *= base;
  return result;
}

// v / 10^x in extended precision, so the mantissa is the nearest double.
inline long double scale_down(double v, int x) {
  return x >= 0 ? static_cast<long double>(v) / power_of_ten(x) : static_cast<long double>(v) * power_of_ten(-x);
}

// Exponent form of v >= 0 with `precision` digits after the point; gives the
// decimal exponent after rounding.
inline int exponent_text(double v, uint32_t precision, bool hash, bool upper, FloatText& t) {
  int x = 0;
  long double m = 0.0L;
  // Zero skips the scaling, since no power of ten would bring it up to 1 and the correcting loop
  // would not end. It keeps exponent 0.
  if (v != 0.0) {
    int e2;
    std::frexp(v, &e2);
    // Estimates the decimal exponent from the binary one; the loops below correct it. For 12, e2
    // is 4 and the estimate 0, so the mantissa 12 is too large and x becomes 1. Each correction
    // scales v afresh, so rounding errors do not add up.
    x = static_cast<int>(std::floor((e2 - 1) * 0.30102999566398120));
    m = scale_down(v, x);
    while (m >= 10.0L) m = scale_down(v, ++x);
    while (m < 1.0L) m = scale_down(v, --x);
  }
  uint32_t digits = precision < 17 ? precision : 17;
  uint64_t whole, frac;
  round_fixed(m, digits, whole, frac);
  // Rounding can push the mantissa to 10: 9.996 with two digits becomes 1.00e+01. The fraction is
  // already 0 after such a carry, so only whole and x change.
  if (whole >= 10) {
    whole = 1;
    ++x;
  }
  t.digits[0] = static_cast<char>('0' + whole);
  t.len = 1;
  put_fraction(t, frac, digits, precision, digits > 0 || hash);

  t.exponent[0] = upper ? 'E' : 'e';
  t.exponent[1] = x < 0 ? '-' : '+';
  unsigned ax = static_cast<unsigned>(x < 0 ? -x : x);
  size_t n = 2;
  // The exponent has at least two digits, and a third only from 100 on.
  if (ax >= 100) t.exponent[n++] = static_cast<char>('0' + ax / 100);
  t.exponent[n++] = static_cast<char>('0' + ax / 10 % 10);
  t.exponent[n++] = static_cast<char>('0' + ax % 10);
  t.exponent_len = n;
  return x;
}

// %g: drop trailing zeros of the fraction, then a bare point.
inline void strip_fraction_zeros(FloatText& t) {
  // Without a point the zeros belong to the integral part, and 100 must not shrink to 1.
  if (std::memchr(t.digits, '.', t.len) == nullptr) return;
  t.zeros = 0;
  while (t.len > 0 && t.digits[t.len - 1] == '0') --t.len;
  if (t.len > 0 && t.digits[t.len - 1] == '.') --t.len;
}

// Zero fill goes between the sign and the digits: "%08.2f" of -3.14159 has a body of four
// characters and gets three zeros, giving -0003.14.
inline void emit_float(Output& out, bool negative, const FloatText& t, uint32_t width, uint32_t flags) {
  char sign = negative ? '-' : (flags & kPlus) ? '+' : (flags & kSpace) ? ' ' : '\0';
  uint64_t body = t.len + t.zeros + t.exponent_len;
  uint64_t fill = 0;
  if ((flags & kZeroPad) && !(flags & kLeft)) {
    uint64_t target = (width != 0 && sign) ? width - 1 : width;
    size_t room = sign ? kDigitBuffer - 1 : kDigitBuffer;
    if (target > body) fill = target - body;
    // Fill stops once it and the digits reach 32 characters, or 31 beside a sign. No spaces make
    // up the difference, so a very wide zero-padded field ends up narrower than asked.
    if (t.len + fill > room) fill = t.len < room ? room - t.len : 0;
  }
  uint64_t total = (sign ? 1 : 0) + fill + body;
  if (!(flags & (kLeft | kZeroPad)) && width > total) out.put_repeat(' ', width - total);
  if (sign) out.put(sign);
  out.put_repeat('0', fill);
  out.put_text(t.digits, t.len);
  out.put_repeat('0', t.zeros);
  out.put_text(t.exponent, t.exponent_len);
  if ((flags & kLeft) && width > total) out.put_repeat(' ', width - total);
}

inline void format_float(Output& out, double v, char conversion, uint32_t precision, uint32_t width, uint32_t flags) {
  // NaN and the infinities must leave here: the steps below convert the value to an integer and
  // scale it in loops that need a finite number.
  if (v != v) return pad_text(out, "nan", 3, width, flags);
  if (v < -DBL_MAX) return pad_text(out, "-inf", 4, width, flags);
  if (v > DBL_MAX)
    return (flags & kPlus) ? pad_text(out, "+inf", 4, width, flags) : pad_text(out, "inf", 3, width, flags);

  bool negative = v < 0;
  if (negative) v = -v;
  bool hash = flags & kHash;
  bool upper = flags & kUpper;
  FloatText t;
  if (conversion == 'f' || conversion == 'F') {
    // Above 1e9 the f form switches to an exponent, without fraction digits unless a precision is
    // given: "%f" of 2e9 prints 2e+09, while 1e9 itself prints 1000000000.000000.
    if (v > 1e9) exponent_text(v, (flags & kPrecision) ? precision : 0, hash, upper, t);
    else fixed_text(v, (flags & kPrecision) ? precision : 6, hash, t);
  } else if (conversion == 'e' || conversion == 'E') {
    exponent_text(v, (flags & kPrecision) ? precision : 6, hash, upper, t);
  } else {
    uint32_t p = (flags & kPrecision) ? precision : 6;
    if (p == 0) p = 1;
    // The choice of form needs the exponent after rounding: 999999.7 with six significant digits
    // rounds to 1.00000e+06, so x is 6 and the exponent form stays, printed as 1e+06.
    int x = exponent_text(v, p - 1, hash, upper, t);
    // The fixed form needs the integral part in 64 bits.
    if (x >= -4 && x < static_cast<int64_t>(p) && v < 18446744073709549568.0) {
      // Clears the exponent text of the first attempt, which emit_float would otherwise append to
      // the fixed form.
      t = FloatText();
      // Precision counts significant digits here, so the integral ones are subtracted: 123.456 has
      // x = 2 and keeps 6 - 1 - 2 = 3 fraction digits. For 0.0001, x = -4 gives nine.
      fixed_text(v, static_cast<uint32_t>(static_cast<int64_t>(p) - 1 - x), hash, t);
    }
    if (!hash) strip_fraction_zeros(t);
  }
  emit_float(out, negative, t, width, flags);
}

// Interprets the format, taking arguments from `args` as conversions ask.
template <class Args>
void run(Output& out, const char* f, Args& args) {
  if (f == nullptr) return;
  while (*f != '\0') {
    if (*f != '%') {
      const char* start = f;
      while (*f != '\0' && *f != '%') ++f;
      out.put_text(start, static_cast<uint64_t>(f - start));
      continue;
    }
    ++f;

    uint32_t flags = 0;
    // Flags may come in any order and repeat. A zero here is always a flag, so a width starts at
    // its first other digit.
    for (bool more = true; more;) {
      switch (*f) {
        case '0':
          flags |= kZeroPad;
          ++f;
          break;
        case '-':
          flags |= kLeft;
          ++f;
          break;
        case '+':
          flags |= kPlus;
          ++f;
          break;
        case ' ':
          flags |= kSpace;
          ++f;
          break;
        case '#':
          flags |= kHash;
          ++f;
          break;
        default: more = false;
      }
    }

    uint32_t width = 0;
    if (is_digit(*f)) {
      width = read_number(f);
    } else if (*f == '*') {
      int w = args.next_int();
      if (w < 0) {
        flags |= kLeft;
        // Negating as unsigned also works for INT_MIN, which gives a left-aligned width of
        // 2147483648.
        width = 0u - static_cast<uint32_t>(w);
      } else {
        width = static_cast<uint32_t>(w);
      }
      ++f;
    }

    uint32_t precision = 0;
    if (*f == '.') {
      ++f;
      if (*f == '-') {
        // ".-N" means no precision at all.
        ++f;
        while (is_digit(*f)) ++f;
      } else {
        // Set before looking for digits, because a bare point means precision 0. A negative star
        // argument clears it again, which restores the conversion's default.
        flags |= kPrecision;
        if (is_digit(*f)) {
          precision = read_number(f);
        } else if (*f == '*') {
          int p = args.next_int();
          if (p < 0) flags &= ~kPrecision;
          else precision = static_cast<uint32_t>(p);
          ++f;
        }
      }
    }

    switch (*f) {
      case 'h':
        if (*++f == 'h') {
          flags |= kChar;
          ++f;
        } else {
          flags |= kShort;
        }
        break;
      case 'l':
        if (*++f == 'l') {
          flags |= kLongLong;
          ++f;
        } else {
          flags |= kLong;
        }
        break;
      case 'j':
      case 'z':
      case 't':
        flags |= kLongLong;
        ++f;
        break;
      case 'L':
        flags |= kLongDouble;
        ++f;
        break;
      default: break;
    }

    const char conversion = *f;
    // A format that ends inside a conversion stops here and prints nothing for it; stepping on
    // would read past the terminator.
    if (conversion == '\0') return;
    ++f;

    switch (conversion) {
      case 'd':
      case 'i': {
        int64_t v;
        // The length decides which type is pulled, so it must match what the caller passed. Short
        // types are narrowed after promotion: "%hhd" of 300 prints 44.
        if (flags & kLongLong) v = args.next_i64();
        else if (flags & kLong) v = args.next_long();
        else if (flags & kChar) v = static_cast<signed char>(args.next_int());
        else if (flags & kShort) v = static_cast<short>(args.next_int());
        else v = args.next_int();
        // Subtracting as unsigned avoids signed overflow for the lowest 64-bit value, whose
        // magnitude is 9223372036854775808.
        uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        // The # flag is removed because format_integer would put a 0 before decimal digits as
        // well, turning 42 into 042.
        format_integer(out, magnitude, v < 0, 10, precision, width, flags & ~kHash);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o':
      case 'b': {
        unsigned base = conversion == 'u' ? 10 : conversion == 'o' ? 8 : conversion == 'b' ? 2 : 16;
        flags &= ~(kPlus | kSpace);
        if (conversion == 'u') flags &= ~kHash;
        if (conversion == 'X') flags |= kUpper;
        uint64_t v;
        if (flags & kLongLong) v = args.next_u64();
        else if (flags & kLong) v = args.next_ulong();
        else if (flags & kChar) v = static_cast<unsigned char>(args.next_uint());
        else if (flags & kShort) v = static_cast<unsigned short>(args.next_uint());
        else v = args.next_uint();
        format_integer(out, v, false, base, precision, width, flags);
        break;
      }
      case 'c': {
        char c = static_cast<char>(args.next_int());
        // Padded here rather than by pad_text, which adds no spaces under the 0 flag; characters
        // and strings ignore that flag.
        if (!(flags & kLeft) && width > 1) out.put_repeat(' ', width - 1);
        out.put(c);
        if ((flags & kLeft) && width > 1) out.put_repeat(' ', width - 1);
        break;
      }
      case 's': {
        const char* s = args.next_string();
        if (s == nullptr) {
          pad_text(out, "(null)", 6, width, flags);
          break;
        }
        // With a precision at most that many bytes are read, so the text then needs no terminator:
        // "%.3s" works on a three-byte array.
        size_t n = (flags & kPrecision) ? strnlen(s, precision) : std::strlen(s);
        if (!(flags & kLeft) && width > n) out.put_repeat(' ', width - n);
        out.put_text(s, n);
        if ((flags & kLeft) && width > n) out.put_repeat(' ', width - n);
        break;
      }
      case 'p': {
        const void* p = args.next_pointer();
        if (p == nullptr) {
          pad_text(out, "(nil)", 5, width, flags);
          break;
        }
        // The width of a pointer counts its digits, so two columns are added for 0x, without
        // wrapping at the top. The default of 18 leaves 16 digits after the prefix.
        uint32_t field = width != 0 ? (width > UINT32_MAX - 2 ? UINT32_MAX : width + 2) : 18;
        uint32_t pointer_flags = (flags & kLeft) | kPointer | kZeroPad;
        format_integer(out, reinterpret_cast<uintptr_t>(p), false, 16, 0, field, pointer_flags);
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
        if (conversion == 'F' || conversion == 'E' || conversion == 'G') flags |= kUpper;
        format_float(out, args.next_double(), conversion, precision, width, flags);
        break;
      // Width and flags are ignored here, and no argument is taken.
      case '%': out.put('%'); break;
      default:
        // Unknown conversions, "n" and "a" among them, stand for themselves.
        out.put(conversion);
        break;
    }
  }
}

// One formatting run into a caller's buffer: cut at size - 1 characters,
// terminated, the full length reported (-1 beyond INT32_MAX).
template <class Args>
int32_t format_into(char* buffer, size_t size, const char* format, Args& args) {
  Output out;
  size_t limit = 0;
  if (buffer != nullptr && size > 0) {
    // The last place is reserved for the terminator, so a size of 1 stores no text. When only
    // measuring, limit and capacity stay 0.
    limit = size < static_cast<size_t>(INT32_MAX) ? size : static_cast<size_t>(INT32_MAX);
    out.dest = buffer;
    out.capacity = limit - 1;
  }
  run(out, format, args);
  // Terminates at the end of the text or at the cut: ten characters into a size of 8 put the zero
  // at index 7, and 10 is returned.
  if (limit > 0) buffer[out.count < limit - 1 ? out.count : limit - 1] = '\0';
  return out.count > static_cast<uint64_t>(INT32_MAX) ? -1 : static_cast<int32_t>(out.count);
}

}  // namespace tstd::Printf::detail
