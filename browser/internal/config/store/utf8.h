// Strict UTF-8 decoding of one character, for the JSON string escapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace store {

struct Rune {
  uint32_t code;  // the character; meaningless when !valid
  size_t size;    // bytes taken (1 for an invalid byte)
  bool valid;     // false for overlong forms, surrogates, > U+10FFFF, cut sequences
};

// Decodes the character at the start of s (s must not be empty).
inline Rune DecodeRune(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return {c, 1, true};
  size_t n;
  uint32_t code;
  uint32_t min;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, code = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, code = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, code = c & 0x07, min = 0x10000;
  } else {
    return {0xFFFD, 1, false};
  }
  if (s.size() < n) return {0xFFFD, 1, false};
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return {0xFFFD, 1, false};
    code = (code << 6) | (b(i) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0xFFFD, 1, false};
  return {code, n, true};
}

}  // namespace store
