// Colours and sizes of a Theme by name.
#include "internal/theme/theme.h"

#include <algorithm>

#include "internal/theme/defaults.h"

namespace theme {

namespace {

// Answers colour and size names from one palette and one font scale. Most colour names map
// straight to a palette field; a few are computed from the palette by contrast, and whatever is
// left goes to the kit's defaults for the theme's variant. Sizes mix fixed values, scaled text
// sizes and unscaled defaults.
constexpr RGBA kLightError{0xD3, 0x2F, 0x2F, 0xFF};

}  // namespace

RGBA Theme::Color(std::string_view n) const {
  const palette& p = p_;
  if (n == ColorBackground) return p.background;
  if (n == ColorForeground) return p.foreground;
  if (n == ColorButton || n == ColorDisabledButton) return p.button;
  if (n == ColorDisabled || n == ColorPlaceholder || n == ColorInputBorder) return p.placeholder;
  if (n == ColorInputBackground) return p.input;
  if (n == ColorPrimary) return p.primary;
  if (n == ColorHover) return p.hover;
  if (n == ColorFocus) return p.focus;
  if (n == ColorSeparator) return p.separator;
  if (n == ColorScrollBar) return p.scrollBar;
  if (n == ColorSuccess) return p.success;
  if (n == ColorMenuBackground || n == ColorOverlayBackground) return p.overlay;
  if (n == ColorForegroundOnPrimary) return p.onPrimary;
  if (n == ColorVtrHeader) return p.header;
  if (n == ColorVtrRowHover) return p.rowHover;
  if (n == ColorVtrRowSelected) return p.selection;
  if (n == ColorSelection) return textSelection(p);
  if (n == ColorHyperlink) return readableOn(p.primary, p.overlay, 4.5);
  if (n == ColorForegroundOnSuccess) return textOn(p.success);
  if (n == ColorError) return p.variant == Variant::Light ? kLightError : DefaultColor(ColorError, Variant::Dark);
  // Asks Color() again so that the text is matched to whichever error colour the variant gives.
  if (n == ColorForegroundOnError) return textOn(Color(ColorError));
  return DefaultColor(n, p.variant);
}

float Theme::captionSize() const {
  const float t = DefaultSize(SizeText);
  const float h = DefaultSize(SizeHelperText);
  const float s = FontScale();
  // Keeps the gap between body and helper text from growing with the scale. If the defaults were
  // 14 and 11, scale 2 would give 28 - 3 = 25, and scale 0.5 would give 7 - 1.5 = 5.5.
  return t * s - std::min(s, 1.0f) * (t - h);
}

float Theme::Size(std::string_view n) const {
  if (n == SizePadding) return 4;
  if (n == SizeScrollBar) return 10;
  if (n == SizeScrollBarSmall) return 2;
  if (n == SizeInputBorder) return 1;
  // The inline icon scales with the text so that it keeps its proportion to the line.
  if (n == SizeText || n == SizeHeadingText || n == SizeSubHeadingText || n == SizeIconInline)
    return DefaultSize(n) * FontScale();
  if (n == SizeHelperText) return captionSize();
  return DefaultSize(n);
}

}  // namespace theme
