// Character walking for the kit, on the utils decoder.
#include "internal/app/ui/utf8.h"

#include <unicode/uchar.h>

namespace ui {

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string UpperText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t r = NextChar(s, i);
    utils::AppendRune(out, static_cast<char32_t>(u_toupper(static_cast<UChar32>(r))));
  }
  return out;
}

}  // namespace ui
