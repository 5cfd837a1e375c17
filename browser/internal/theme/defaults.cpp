// Values of the GUI kit's default theme.
#include "internal/theme/defaults.h"

#include <array>
#include <utility>

#include "internal/theme/names.h"

namespace theme {

namespace {

// Keeps the default colours and sizes in two constant tables and looks them up by name. A colour
// row holds a dark and a light value, and DefaultColor picks between them by variant; a size is
// the same for both variants. Both lookups compare the text of the names row by row, stop at the
// first match and return a value-initialised result for a name that is not listed.
struct colorDefault {
  std::string_view name;
  RGBA dark;
  RGBA light;
};

// Splits 0xRRGGBBAA from the top byte down, the casts keeping the low eight bits of each shift:
// 0x2196F37F gives R 0x21, G 0x96, B 0xF3, A 0x7F. The alpha digits must be written out, as
// 0x2196F3 would be read as R 0x00, G 0x21, B 0x96, A 0xF3.
constexpr RGBA rgba(uint32_t v) { return RGBA{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// The array's length follows from its rows, so a new colour needs only a row. The blue 2196F3 of
// ColorPrimary recurs in the focus, selection, hyperlink and selected-row entries, with its own
// alpha in each, so a new accent has to be entered in all of them. ColorVtrHeader and
// ColorVtrRowHover likewise repeat the values of ColorHeaderBackground and ColorHover.
constexpr std::array kColors{
    colorDefault{ColorBackground, rgba(0x171717FF), rgba(0xFFFFFFFF)},
    colorDefault{ColorForeground, rgba(0xF3F3F3FF), rgba(0x181818FF)},
    colorDefault{ColorButton, rgba(0x282828FF), rgba(0xF5F5F5FF)},
    colorDefault{ColorDisabledButton, rgba(0x282828FF), rgba(0xF5F5F5FF)},
    colorDefault{ColorDisabled, rgba(0x393939FF), rgba(0xE3E3E3FF)},
    colorDefault{ColorPlaceholder, rgba(0xB2B2B2FF), rgba(0x888888FF)},
    colorDefault{ColorInputBorder, rgba(0x393939FF), rgba(0xE3E3E3FF)},
    colorDefault{ColorInputBackground, rgba(0x202020FF), rgba(0xF3F3F3FF)},
    colorDefault{ColorPrimary, rgba(0x2196F3FF), rgba(0x2196F3FF)},
    colorDefault{ColorHover, rgba(0xFFFFFF0F), rgba(0x0000000F)},
    colorDefault{ColorFocus, rgba(0x2196F37F), rgba(0x2196F37F)},
    colorDefault{ColorSeparator, rgba(0x000000FF), rgba(0xE3E3E3FF)},
    colorDefault{ColorScrollBar, rgba(0xFFFFFF99), rgba(0x00000099)},
    colorDefault{ColorSuccess, rgba(0x43F436FF), rgba(0x43F436FF)},
    colorDefault{ColorMenuBackground, rgba(0x282828FF), rgba(0xF5F5F5FF)},
    colorDefault{ColorOverlayBackground, rgba(0x181818FF), rgba(0xFFFFFFFF)},
    colorDefault{ColorForegroundOnPrimary, rgba(0x181818FF), rgba(0xFFFFFFFF)},
    colorDefault{ColorSelection, rgba(0x2196F33F), rgba(0x2196F33F)},
    colorDefault{ColorHyperlink, rgba(0x2196F3FF), rgba(0x2196F3FF)},
    colorDefault{ColorForegroundOnSuccess, rgba(0x181818FF), rgba(0xFFFFFFFF)},
    colorDefault{ColorError, rgba(0xF44336FF), rgba(0xF44336FF)},
    colorDefault{ColorForegroundOnError, rgba(0x181818FF), rgba(0xFFFFFFFF)},
    colorDefault{ColorWarning, rgba(0xFF9800FF), rgba(0xFF9800FF)},
    colorDefault{ColorForegroundOnWarning, rgba(0x181818FF), rgba(0xFFFFFFFF)},
    colorDefault{ColorPressed, rgba(0xFFFFFF66), rgba(0x00000019)},
    colorDefault{ColorShadow, rgba(0x00000066), rgba(0x00000033)},
    colorDefault{ColorHeaderBackground, rgba(0x292929FF), rgba(0xF9F9F9FF)},
    colorDefault{ColorScrollBarBackground, rgba(0x2E2E2EFF), rgba(0xE0E0E0FF)},
    colorDefault{ColorVtrHeader, rgba(0x292929FF), rgba(0xF9F9F9FF)},
    colorDefault{ColorVtrRowHover, rgba(0xFFFFFF0F), rgba(0x0000000F)},
    colorDefault{ColorVtrRowSelected, rgba(0x2196F366), rgba(0x2196F366)},
};

// The same numbers as the kit's own fallback theme, so nothing changes size
// when a colour theme is plugged in.
constexpr std::array<std::pair<std::string_view, float>, 16> kSizes{{
    {SizePadding, 4},
    {SizeInnerPadding, 8},
    {SizeLineSpacing, 4},
    {SizeScrollBar, 10},
    {SizeScrollBarSmall, 2},
    {SizeScrollBarRadius, 3},
    {SizeInputBorder, 1},
    {SizeInputRadius, 5},
    {SizeSelectionRadius, 3},
    {SizeSeparatorThickness, 1},
    {SizeText, 14},
    {SizeHeadingText, 24},
    {SizeSubHeadingText, 18},
    {SizeHelperText, 12},
    {SizeCaptionText, 11},
    {SizeIconInline, 20},
}};

}  // namespace

// Any variant other than Light gets the dark value. An unlisted name raises no error, so a
// misspelt one shows only in the colour returned.
RGBA DefaultColor(std::string_view name, Variant variant) {
  for (const auto& c : kColors)
    if (c.name == name) return variant == Variant::Light ? c.light : c.dark;
  return RGBA{};
}

// No listed size is 0, so a result of 0 means that the name is not in the table.
float DefaultSize(std::string_view name) {
  for (const auto& [n, v] : kSizes)
    if (n == name) return v;
  return 0;
}

}  // namespace theme
