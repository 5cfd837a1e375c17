// The GUI kit's own strings follow the interface language.
#include "internal/platform/platform.h"

namespace platform {

std::string SyncToolkitLang(std::string_view lang, const KitStringsSink& apply) {
  std::string locale = i18n::NormalizeLang(lang);
  if (locale.empty()) locale = i18n::SystemLang();
  if (apply) apply(locale, i18n::ToolkitStrings(locale));
  return locale;
}

}  // namespace platform
