// UTF-8 decoding where every byte that does not start a valid sequence is
// one U+FFFD of its own, so character counts stay stable on broken input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utils {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// One decoded character: the code point and the bytes it took (1 to 4).
struct Rune {
  char32_t cp;
  int size;
};

// Decodes the character that starts at byte i (i < s.size()). Overlong forms,
// surrogates, values above U+10FFFF and cut sequences give U+FFFD of size 1.
inline Rune DecodeRune(std::string_view s, size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  const size_t left = s.size() - i;
  auto cont = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  auto isCont = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (left >= 2 && isCont(cont(1))) return {char32_t((b0 & 0x1F) << 6 | (cont(1) & 0x3F)), 2};
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left >= 3 && isCont(cont(1)) && isCont(cont(2))) {
      char32_t cp = char32_t((b0 & 0x0F) << 12 | (cont(1) & 0x3F) << 6 | (cont(2) & 0x3F));
      if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) return {cp, 3};
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (left >= 4 && isCont(cont(1)) && isCont(cont(2)) && isCont(cont(3))) {
      char32_t cp = char32_t((b0 & 0x07) << 18 | (cont(1) & 0x3F) << 12 | (cont(2) & 0x3F) << 6 | (cont(3) & 0x3F));
      if (cp >= 0x10000 && cp <= 0x10FFFF) return {cp, 4};
    }
  }
  return {kReplacementChar, 1};
}

// Appends the UTF-8 form of cp (a valid scalar value).
inline void AppendRune(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    const char b[2] = {char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F))};
    out.append(b, 2);
  } else if (cp < 0x10000) {
    const char b[3] = {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
    out.append(b, 3);
  } else {
    const char b[4] = {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)), char(0x80 | ((cp >> 6) & 0x3F)),
                       char(0x80 | (cp & 0x3F))};
    out.append(b, 4);
  }
}

// True when the whole text is valid UTF-8.
bool ValidUTF8(std::string_view s);

// The text with each byte that is not valid UTF-8 replaced by U+FFFD.
std::string ToValidUTF8(std::string_view s);

// The number of characters in s, counting each bad byte as one.
size_t RuneCount(std::string_view s);

}  // namespace utils
