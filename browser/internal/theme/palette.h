// A theme's sixteen palette colours and the colours derived from them.
#pragma once

#include <array>
#include <string_view>

#include "internal/theme/color.h"

namespace theme {

enum class Variant { Dark, Light };

struct palette {
  Variant variant = Variant::Dark;
  RGBA background;   // window background
  RGBA overlay;      // menus and pop-ups
  RGBA button;       // buttons
  RGBA input;        // entry fields
  RGBA foreground;   // text
  RGBA placeholder;  // hints, disabled text, input borders
  RGBA primary;      // accent
  RGBA hover;        // hovered controls
  RGBA selection;    // selected table row
  RGBA separator;    // separator lines
  RGBA scrollBar;    // scroll bars
  RGBA success;      // success marks
  RGBA header;       // table header
  RGBA onPrimary;    // text on the accent colour
  RGBA focus;        // focus ring
  RGBA rowHover;     // hovered table row

  bool operator==(const palette&) const = default;
};

// The palette field of a theme file's colour name (exact, lower case), or null.
RGBA* field(palette& p, std::string_view name);

// The colour names of theme files, in field order.
inline constexpr std::array<std::string_view, 16> paletteNames{
    "background", "overlay",   "button",    "input",   "foreground", "placeholder", "primary", "hover",
    "selection",  "separator", "scrollbar", "success", "header",     "on_primary",  "focus",   "row_hover"};

// The text-selection tint: the first of primary, black and white, at alpha
// 48..208, that both shows on the input background and keeps the text
// readable; otherwise the best try.
RGBA textSelection(const palette& p);

}  // namespace theme
