// The user's language from the POSIX locale.
#include <clocale>
#include <cstdlib>

#include "internal/i18n/state.h"
#include "internal/i18n/text.h"

namespace i18n::detail {

std::string LocaleLanguage() {
  std::string_view name;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      name = v;
      break;
    }
  }
  if (name.empty()) {
    const char* v = std::setlocale(LC_MESSAGES, nullptr);
    if (v) name = v;
  }
  // language[_territory][.codeset][@modifier]: the codeset and modifier
  // are not part of the language.
  name = name.substr(0, name.find_first_of(".@"));
  std::string lang = text::Lower(name);
  if (const size_t cut = lang.find_first_of("-_"); cut != std::string::npos && cut > 0) lang.resize(cut);
  // "C" and "POSIX" name no language.
  if (lang == "c" || lang == "posix") return {};
  return lang;
}

}  // namespace i18n::detail
