// Decoding of one translation file.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "internal/i18n/i18n.h"

namespace i18n::detail {

using Strings = std::map<std::string, std::string, std::less<>>;

struct TranslationFile {
  std::string base;  // "base": the built-in language a new language falls back to
  Strings vtr;       // "vtr": key -> text
  Strings toolkit;   // "toolkit": toolkit key -> text
};

// Decodes data into *out; returns the reason when the file is refused.
// Only the first JSON value is read; what follows it is not examined.
Error ParseTranslationFile(std::string_view data, TranslationFile* out);

}  // namespace i18n::detail
