// Colour themes: 28 built-in palettes, the user's theme files, and Theme,
// which answers the GUI kit's colours and sizes by name as plain values.
#pragma once

#include <string>
#include <string_view>

#include "internal/theme/color.h"
#include "internal/theme/names.h"
#include "internal/theme/palette.h"

namespace theme {

// One theme at one font scale. An immutable value: any thread may ask it.
class Theme {
 public:
  Theme(const palette& p, float scale) : p_(p), scale_(scale) {}

  // The colour of a name (names.h); colours derived by contrast arithmetic
  // are computed on each call.
  RGBA Color(std::string_view name) const;
  // The size of a name (names.h); text sizes follow the font scale.
  float Size(std::string_view name) const;

  bool IsLight() const { return p_.variant == Variant::Light; }
  // The scale, or 1 when it is not positive.
  float FontScale() const { return scale_ > 0 ? scale_ : 1.0f; }

 private:
  float captionSize() const;

  palette p_;
  float scale_;
};

// The theme of a settings key and font-size name: an unknown key gives
// "dark", an unknown size name "normal".
Theme New(std::string_view key, std::string_view fontSize);

// Loads and registers the built-in themes; later calls do nothing. Every
// other operation here calls it first; the start-up calls it before the
// settings are read so that their theme key is recognised.
void LoadBuiltinThemes();

// Reads the user theme files of a folder ("custom:" + lower-cased file name)
// and registers their keys. Files that fail are kept as load problems.
void LoadUserThemes(const std::string& folder);
// Logs each load problem once ("log_user_theme_bad") and forgets them.
void LogLoadProblems();

// True when the key has a palette of the light variant.
bool IsLight(std::string_view key);
// The theme's name in the current language, its base or English; else the
// name of the first language code; else the key without "custom:".
std::string DisplayName(std::string_view key);

}  // namespace theme
