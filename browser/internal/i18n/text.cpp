// UTF-8 helpers: decoding is strict, invalid bytes are taken one at a time.
#include "internal/i18n/text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace i18n::text {

// i must be below s.size(), because U8_NEXT reads the first byte before it compares pos with len.
int32_t Decode(std::string_view s, size_t& i) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t pos = 0;
  UChar32 c = 0;
  const size_t start = i;
  const size_t left = s.size() - i;
  // Four bytes is the longest UTF-8 sequence, and the cap keeps the cast to int32_t in range for
  // long strings.
  const int32_t len = left > 4 ? 4 : static_cast<int32_t>(left);
  U8_NEXT(p + start, pos, len, c);
  // On bad input U8_NEXT may have stepped over several bytes, so its position is used only for a
  // valid character; a cut-off "\xE2\x82" thus counts as two.
  i = c < 0 ? start + 1 : start + static_cast<size_t>(pos);
  return c;
}

std::string Lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t start = i;
    const UChar32 c = Decode(s, i);
    if (c < 0) {
      out.push_back(s[start]);
      continue;
    }
    const UChar32 l = u_tolower(c);
    char buf[4];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, l);
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

std::string_view TrimSpace(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    size_t i = begin;
    const UChar32 c = Decode(s, i);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = i;
  }
  // end moves only past a character that is not white space, so inner spaces stay: " a b " gives
  // begin 1 and end 4.
  size_t end = begin;
  for (size_t i = begin; i < s.size();) {
    const UChar32 c = Decode(s, i);
    if (c < 0 || !u_isUWhiteSpace(c)) end = i;
  }
  return s.substr(begin, end - begin);
}

size_t RuneCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) Decode(s, i);
  return n;
}

std::string_view FirstRunes(std::string_view s, size_t n) {
  size_t i = 0;
  for (size_t k = 0; k < n && i < s.size(); ++k) Decode(s, i);
  return s.substr(0, i);
}

}  // namespace i18n::text
