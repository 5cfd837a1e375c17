// Palette fields by name and the selection tint.
#include "internal/theme/palette.h"

#include <algorithm>

namespace theme {

// Finds palette fields by theme-file name and searches for a selection tint by contrast. The
// lookup returns a pointer into the caller's palette, so the parser can write through it.
RGBA* field(palette& p, std::string_view name) {
  // Must keep the order of paletteNames: the index of the matching name picks the pointer, so
  // reordering one list alone would send colours to the wrong fields.
  RGBA* fields[] = {&p.background, &p.overlay,   &p.button,    &p.input,     &p.foreground, &p.placeholder,
                    &p.primary,    &p.hover,     &p.selection, &p.separator, &p.scrollBar,  &p.success,
                    &p.header,     &p.onPrimary, &p.focus,     &p.rowHover};
  for (size_t i = 0; i < paletteNames.size(); ++i)
    if (paletteNames[i] == name) return fields[i];
  return nullptr;
}

RGBA textSelection(const palette& p) {
  constexpr double kShows = 1.4;     // tint against the bare input background
  constexpr double kReadable = 4.5;  // text against the tinted background
  const RGBA candidates[] = {p.primary, RGBA{0, 0, 0, 0xFF}, RGBA{0xFF, 0xFF, 0xFF, 0xFF}};
  RGBA best{};
  double bestScore = -1;
  for (const RGBA& c : candidates) {
    for (int alpha = 48; alpha <= 208; alpha += 8) {
      const RGBA sel{c.R, c.G, c.B, static_cast<uint8_t>(alpha)};
      const RGBA comp = blendOver(sel, p.input);
      const double c1 = contrast(comp, p.input);
      const double c2 = contrast(p.foreground, comp);
      if (c1 >= kShows && c2 >= kReadable) return sel;
      // The weaker ratio decides, each taken as a share of its target: contrasts of 1.4 and 2.25
      // score min(1, 0.5) = 0.5.
      const double score = std::min(c1 / kShows, c2 / kReadable);
      if (score > bestScore) {
        bestScore = score;
        best = sel;
      }
    }
  }
  return best;
}

}  // namespace theme
