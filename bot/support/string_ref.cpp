// StringRef searches, splitting, trimming and number reading.
#include <cctype>
#include <cmath>
#include <limits>

#include "support/string.h"

namespace tstd {

// Searches, cuts and parses a view of bytes by its length, so no terminator is needed. The
// searches narrow the candidates with a single-byte test before comparing the rest. split walks
// from one delimiter to the next and copies the pieces, while trim returns a view into the same
// bytes, which must outlive it. to_int and to_float read a number at the front and ignore what
// follows it; they have no error result, so text without a number gives 0.
StringRef::StringRef(const char* text) : data(text != nullptr ? text : ""), length(Strings::length(text)) {}

size_t StringRef::find(StringRef needle, size_t start) const {
  size_t m = length;
  size_t n = needle.length;
  if (m < n || m < start) return npos;
  if (n == 0) return start;
  // This also keeps n at 2 or more below, where n - 2 must not wrap.
  if (n == 1) return find(needle.data[0], start);
  // Last position where the needle still fits; a start beyond it skips the loop and gives npos.
  size_t last = m - n;
  for (size_t pos = start; pos <= last;) {
    const char* hit = Strings::find_byte(data + pos, last - pos + 1, needle.data[0]);
    if (hit == nullptr) return npos;
    size_t i = static_cast<size_t>(hit - data);
    if (data[i + n - 1] == needle.data[n - 1] && std::memcmp(data + i + 1, needle.data + 1, n - 2) == 0) return i;
    pos = i + 1;
  }
  return npos;
}

size_t StringRef::find(char byte, size_t start) const {
  if (start >= length) return npos;
  const char* hit = Strings::find_byte(data + start, length - start, byte);
  return hit == nullptr ? npos : static_cast<size_t>(hit - data);
}

size_t StringRef::rfind(StringRef needle) const {
  size_t m = length;
  size_t n = needle.length;
  if (n == 0) return m;
  if (m < n) return npos;
  if (n == 1) {
    for (size_t i = m; i > 0; --i)
      if (data[i - 1] == needle.data[0]) return i - 1;
    return npos;
  }
  // i runs one above the position, so the unsigned counter can stop at 0 after position 0 was
  // tried.
  for (size_t i = m - n + 1; i > 0; --i) {
    size_t pos = i - 1;
    if (data[pos] == needle.data[0] && data[pos + n - 1] == needle.data[n - 1] &&
        std::memcmp(data + pos + 1, needle.data + 1, n - 2) == 0)
      return pos;
  }
  return npos;
}

Array<String> StringRef::split(StringRef delimiter) const {
  Array<String> parts;
  if (delimiter.length == 0) {
    parts.emplace(data, length);
    return parts;
  }
  size_t pos = 0;
  for (size_t hit = find(delimiter); hit != npos; hit = find(delimiter, pos)) {
    parts.emplace(data + pos, hit - pos);
    pos = hit + delimiter.length;
  }
  // The rest is a piece even when empty: "a,,b," gives "a", "", "b", "".
  parts.emplace(data + pos, length - pos);
  return parts;
}

StringRef StringRef::trim(StringRef set) const {
  if (set.empty()) return *this;
  size_t begin = 0;
  size_t end = length;
  while (begin < end && Strings::find_byte(set.data, set.length, data[begin]) != nullptr) ++begin;
  while (end > begin && Strings::find_byte(set.data, set.length, data[end - 1]) != nullptr) --end;
  return StringRef(data + begin, end - begin);
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

size_t skip_space(const char* p, size_t n, size_t i) {
  while (i < n && std::isspace(static_cast<unsigned char>(p[i]))) ++i;
  return i;
}

// 10^e for e >= 0 by repeated squaring.
double power_of_ten(int64_t e) {
  // Each set bit of e multiplies in its power: 5 is binary 101, so 10 * 10^4. Past the range of
  // double the result is infinity.
  double result = 1.0;
  double base = 10.0;
  while (e > 0) {
    if (e & 1) result *= base;
    base *= base;
    e >>= 1;
  }
  return result;
}

}  // namespace

int32_t StringRef::to_int() const {
  size_t i = skip_space(data, length, 0);
  bool negative = false;
  if (i < length && (data[i] == '+' || data[i] == '-')) negative = data[i++] == '-';
  if (i >= length || !is_digit(data[i])) return 0;
  // The magnitude stops growing just past the int32 range; later digits are read and ignored.
  int64_t value = 0;
  for (; i < length && is_digit(data[i]); ++i) {
    // Starting from at most 2147483648, one more digit stays near 21 billion, far inside int64.
    if (value <= 2147483648LL) value = value * 10 + (data[i] - '0');
  }
  if (negative) return value >= 2147483648LL ? INT32_MIN : static_cast<int32_t>(-value);
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

float StringRef::to_float() const {
  size_t i = skip_space(data, length, 0);
  if (i >= length) return 0.0f;
  bool negative = false;
  if (data[i] == '+' || data[i] == '-') negative = data[i++] == '-';
  float sign = negative ? -1.0f : 1.0f;
  // Three letters decide, so "infinity" matches as well and the remaining text is ignored.
  if (length - i >= 3) {
    StringRef word(data + i, 3);
    if (Strings::iequals(word, "inf")) return sign * std::numeric_limits<float>::infinity();
    if (Strings::iequals(word, "nan")) return std::copysign(std::numeric_limits<float>::quiet_NaN(), sign);
  }

  // At most 18 significant digits enter the value; the rest only move the exponent.
  uint64_t digits = 0;
  int significant = 0;
  int64_t shift = 0;
  bool any = false;
  for (; i < length && is_digit(data[i]); ++i) {
    any = true;
    int d = data[i] - '0';
    if (digits == 0 && d == 0) continue;
    // Eighteen digits stay below 10^18 and fit uint64. A whole-number digit beyond them counts as
    // a factor of ten in shift.
    if (significant < 18) {
      digits = digits * 10 + static_cast<uint64_t>(d);
      ++significant;
    } else {
      ++shift;
    }
  }
  if (i < length && data[i] == '.') {
    for (++i; i < length && is_digit(data[i]); ++i) {
      any = true;
      int d = data[i] - '0';
      // Zeros before the first nonzero digit lower the exponent without using up places: .05 ends
      // with digits 5 and shift -2.
      if (digits == 0 && d == 0) {
        --shift;
      } else if (significant < 18) {
        digits = digits * 10 + static_cast<uint64_t>(d);
        ++significant;
        --shift;
      }
    }
  }
  if (!any) return 0.0f;

  int64_t exponent = 0;
  if (i < length && (data[i] == 'e' || data[i] == 'E')) {
    // j moves ahead on trial: in "7e" or "1e+" no digit follows and the exponent stays 0.
    size_t j = i + 1;
    bool exponent_negative = false;
    if (j < length && (data[j] == '+' || data[j] == '-')) exponent_negative = data[j++] == '-';
    if (j < length && is_digit(data[j])) {
      for (; j < length && is_digit(data[j]); ++j)
        if (exponent < 100000000) exponent = exponent * 10 + (data[j] - '0');
      if (exponent_negative) exponent = -exponent;
    }
  }
  // Zero stays zero whatever its exponent says.
  if (digits == 0) return sign * 0.0f;
  int64_t decimal = exponent + shift;
  // Past these bounds, 1 to 18 digits cannot bring the value back into float range.
  if (decimal > 310) return sign * std::numeric_limits<float>::infinity();
  if (decimal < -320) return sign * 0.0f;
  double value = static_cast<double>(digits);
  // 2.5E-3 arrives with digits 25 and decimal -4, so it becomes 25 / 10^4.
  value = decimal >= 0 ? value * power_of_ten(decimal) : value / power_of_ten(-decimal);
  // Past the largest float plus half a step the nearest float is infinity.
  if (value >= 0x1.ffffffp+127) return sign * std::numeric_limits<float>::infinity();
  return static_cast<float>(negative ? -value : value);
}

}  // namespace tstd
