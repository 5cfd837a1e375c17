// Colour texts of the sort-rank lists and the table's row highlight.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace utils {

// 8-bit red, green, blue and alpha, not premultiplied.
struct Color {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  uint8_t A = 0;
  bool operator==(const Color&) const = default;
};

// "#RRGGBB" or "#RRGGBBAA" in upper case, or empty when the text (white space
// around it and one leading "#" allowed) is not 6 or 8 hexadecimal digits.
std::string NormalizeHexColor(std::string_view text);

// The colour of a 6- or 8-digit text; fully transparent when it is not one.
// A bad alpha pair leaves alpha at 255.
Color ParseHexColor(std::string_view text);

}  // namespace utils
