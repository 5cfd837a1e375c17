// Contrast arithmetic on 8-bit colours.
#include "internal/theme/color.h"

#include <algorithm>
#include <cmath>

namespace theme {

namespace {

// Measures how well two colours contrast and derives readable ones from them. channel linearises
// one sRGB byte, luminance weighs the three results, and contrast compares two luminances; textOn
// and readableOn choose by that ratio. readableOn changes lightness alone, going through toHSL
// once and back through fromHSL for each candidate.
double channel(uint8_t v) {
  const double x = v / 255.0;
  return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

uint8_t toByte(double unit) { return static_cast<uint8_t>(std::round(255 * std::clamp(unit, 0.0, 1.0))); }

// Rises from p to q in the first sixth of a turn, holds q up to a half, falls back to p by two
// thirds. Pure red has p = 0 and q = 1: its red channel asks at t = 1/3 and gets 1, its green at t
// = 0 and gets 0.
double hueToValue(double p, double q, double t) {
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 1.0 / 2) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

constexpr RGBA kWhite{0xFF, 0xFF, 0xFF, 0xFF};
constexpr RGBA kNearBlack{0x10, 0x12, 0x16, 0xFF};

}  // namespace

std::string Hex(RGBA c) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "#";
  for (uint8_t v : {c.R, c.G, c.B, c.A}) {
    out += digits[v >> 4];
    out += digits[v & 15];
  }
  return out;
}

double luminance(RGBA c) { return 0.2126 * channel(c.R) + 0.7152 * channel(c.G) + 0.0722 * channel(c.B); }

double contrast(RGBA a, RGBA b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  // The 0.05 keeps the divisor above zero for black: white on black is 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

RGBA textOn(RGBA bg) { return contrast(kWhite, bg) >= contrast(kNearBlack, bg) ? kWhite : kNearBlack; }

RGBA blendOver(RGBA fg, RGBA bg) {
  const double x = fg.A / 255.0;
  const auto mix = [x](uint8_t f, uint8_t b) { return static_cast<uint8_t>(std::trunc(b * (1 - x) + f * x + 0.5)); };
  return RGBA{mix(fg.R, bg.R), mix(fg.G, bg.G), mix(fg.B, bg.B), 0xFF};
}

HSL toHSL(RGBA c) {
  const double r = c.R / 255.0;
  const double g = c.G / 255.0;
  const double b = c.B / 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double l = (max + min) / 2;
  // Grey has no hue, and leaving here avoids dividing by d = 0.
  if (max == min) return HSL{0, 0, l};
  const double d = max - min;
  const double s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  double h;
  if (max == r) {
    // Negative when blue exceeds green: (255, 0, 51) gives -0.2 / 6, about -0.033. fromHSL adds a
    // full turn before its fmod to bring such hues back into range.
    h = std::fmod((g - b) / d, 6) / 6;
  } else if (max == g) {
    h = (2 + (b - r) / d) / 6;
  } else {
    h = ((r - g) / d + 4) / 6;
  }
  return HSL{h, s, l};
}

RGBA fromHSL(RGBA base, double h, double s, double l) {
  if (s == 0) {
    const uint8_t v = toByte(l);
    return RGBA{v, v, v, base.A};
  }
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  return RGBA{toByte(hueToValue(p, q, std::fmod(h + 1.0 / 3 + 1, 1))), toByte(hueToValue(p, q, std::fmod(h + 1, 1))),
              toByte(hueToValue(p, q, std::fmod(h - 1.0 / 3 + 1, 1))), base.A};
}

RGBA readableOn(RGBA fg, RGBA bg, double ratio) {
  if (contrast(fg, bg) >= ratio) return fg;
  const HSL hsl = toHSL(fg);
  // Moves away from the background's luminance; on a tie the colour gets lighter.
  const double step = luminance(bg) > luminance(fg) ? -0.01 : 0.01;
  double l = hsl.L;
  // A hundred steps of 0.01 cross the whole lightness range, so an unreachable ratio ends at black
  // or white.
  for (int i = 0; i < 100 && contrast(fromHSL(fg, hsl.H, hsl.S, l), bg) < ratio; ++i)
    l = std::clamp(l + step, 0.0, 1.0);
  return fromHSL(fg, hsl.H, hsl.S, l);
}

std::optional<RGBA> parseHexColor(std::string_view text) {
  // Only the strict forms count here: six or eight digits, nothing else.
  if (utils::NormalizeHexColor(text).empty()) return std::nullopt;
  return utils::ParseHexColor(text);
}

}  // namespace theme
