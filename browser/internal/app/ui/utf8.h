// Character walking for the kit, on the utils decoder.
#pragma once

#include <string>
#include <string_view>

#include "internal/utils/utf8.h"

namespace ui {

// Decodes the character at s[i] and advances i; a bad byte gives U+FFFD.
inline char32_t NextChar(std::string_view s, size_t& i) {
  utils::Rune r = utils::DecodeRune(s, i);
  i += r.size;
  return r.cp;
}
inline size_t CharCount(std::string_view s) { return utils::RuneCount(s); }
bool IsAscii(std::string_view s);
// Upper case by the simple one-to-one Unicode mapping.
std::string UpperText(std::string_view s);

}  // namespace ui
