// The translation files built into the program.
#pragma once

#include <span>
#include <string_view>

namespace i18n {

// One file of the embedded "translations" folder.
struct EmbeddedFile {
  std::string_view name;  // file name, e.g. "en.json"
  std::string_view data;  // the file's bytes
};

// Every file of the folder, in file-name order (generated at build time).
std::span<const EmbeddedFile> EmbeddedTranslations();

}  // namespace i18n
