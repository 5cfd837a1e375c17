// Theme files: one JSON object with "order", "variant", "lang" and "colors".
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "internal/i18n/i18n.h"
#include "internal/theme/palette.h"

namespace theme {

// An error whose message is a translation key with arguments, formatted when
// it is read so that it follows the language current then.
i18n::Error themeError(std::string key, std::vector<i18n::Arg> args = {});

// The base palettes every parsed theme starts from.
struct bases {
  palette dark;
  palette light;
};

struct parsedTheme {
  int64_t order = 0;
  palette colors;                            // the base palette with the file's colours
  std::map<std::string, std::string> names;  // language code → display name
  i18n::Error err;                           // set when the file is invalid
};

// Reads a theme file's bytes against the given base palettes.
parsedTheme parseTheme(std::string_view bytes, const bases& base);

}  // namespace theme
