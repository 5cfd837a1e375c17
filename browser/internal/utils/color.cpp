// Hexadecimal colour texts.
#include "internal/utils/color.h"

#include "internal/utils/text.h"

namespace utils {
namespace {

// Reads hexadecimal colour texts, either into a uniform upper-case text or into four bytes. Both
// public functions strip the text with colorDigits and check for 6 or 8 characters before anything
// else, which matters because hexPair reads two characters without a bounds check.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The digits without surrounding white space and one leading "#".
std::string_view colorDigits(std::string_view text) {
  std::string_view s = TrimSpace(text);
  // Just one "#" goes: "##a1b2c3" keeps 7 characters and fails the length check.
  if (!s.empty() && s.front() == '#') s.remove_prefix(1);
  return s;
}

// The byte of two hexadecimal digits, or -1.
int hexPair(std::string_view s, size_t at) {
  const int hi = hexDigit(s[at]);
  const int lo = hexDigit(s[at + 1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

}  // namespace

std::string NormalizeHexColor(std::string_view text) {
  const std::string_view s = colorDigits(text);
  if (s.size() != 6 && s.size() != 8) return {};
  std::string out = "#";
  for (const char c : s) {
    if (hexDigit(c) < 0) return {};
    out.push_back(c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

Color ParseHexColor(std::string_view text) {
  const std::string_view s = colorDigits(text);
  if (s.size() != 6 && s.size() != 8) return {};
  const int r = hexPair(s, 0), g = hexPair(s, 2), b = hexPair(s, 4);
  if (r < 0 || g < 0 || b < 0) return {};
  Color c{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255};
  if (s.size() == 8) {
    const int a = hexPair(s, 6);
    // "#102030zz" stays opaque here, whereas NormalizeHexColor rejects the whole text.
    if (a >= 0) c.A = static_cast<uint8_t>(a);
  }
  return c;
}

}  // namespace utils
