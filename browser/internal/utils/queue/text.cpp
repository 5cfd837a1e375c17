// Trimming and lower-casing of list entries.
#include "internal/utils/queue/text.h"

#include <unicode/uchar.h>

#include "internal/config/store/utf8.h"

namespace queue {

namespace {

bool isSpace(char32_t c) {
  switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Bytes of the white-space character that ends text, or 0.
size_t spaceAtEnd(std::string_view text) {
  for (size_t n = 1; n <= 3 && n <= text.size(); ++n) {
    const store::Rune r = store::DecodeRune(text.substr(text.size() - n));
    if (r.valid && r.size == n) return isSpace(r.code) ? n : 0;
  }
  return 0;
}

}  // namespace

std::string_view trimLeftSpace(std::string_view text) {
  while (!text.empty()) {
    const store::Rune r = store::DecodeRune(text);
    if (!r.valid || !isSpace(r.code)) break;
    text.remove_prefix(r.size);
  }
  return text;
}

std::string_view trimSpace(std::string_view text) {
  text = trimLeftSpace(text);
  while (size_t n = spaceAtEnd(text)) text.remove_suffix(n);
  return text;
}

void appendUTF8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string lowerCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const store::Rune r = store::DecodeRune(text);
    if (!r.valid) {
      out += text.front();
      text.remove_prefix(1);
      continue;
    }
    appendUTF8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(r.code))));
    text.remove_prefix(r.size);
  }
  return out;
}

}  // namespace queue
