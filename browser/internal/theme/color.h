// Colours as plain 8-bit RGBA values and the contrast arithmetic that
// derives readable colours from a palette.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "internal/utils/color.h"

namespace theme {

// Red, green, blue and alpha of 8 bits, not premultiplied: the same colour
// value the row highlights of the server lists use.
using RGBA = utils::Color;

// "#RRGGBBAA" in upper case; handy for logs and tests.
std::string Hex(RGBA c);

// Relative luminance (alpha ignored).
double luminance(RGBA c);
// Contrast ratio from 1 to 21, symmetric.
double contrast(RGBA a, RGBA b);
// Opaque white or near-black, whichever contrasts more with bg (ties: white).
RGBA textOn(RGBA bg);
// fg drawn over bg; the result is opaque.
RGBA blendOver(RGBA fg, RGBA bg);

struct HSL {
  double H;  // hue in turns; may be slightly negative
  double S;
  double L;
};
HSL toHSL(RGBA c);
// The colour of h, s, l with the alpha of base.
RGBA fromHSL(RGBA base, double h, double s, double l);
// fg, or fg darkened or lightened in steps of 1% lightness until it reaches
// the ratio against bg (at most 100 steps).
RGBA readableOn(RGBA fg, RGBA bg, double ratio);

// "#RRGGBB" or "#RRGGBBAA" ("#" optional, either letter case, surrounding
// white space ignored); nothing for any other text.
std::optional<RGBA> parseHexColor(std::string_view text);

}  // namespace theme
