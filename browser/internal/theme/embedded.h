// The built-in theme files carried inside the program.
#pragma once

#include <span>
#include <string_view>

namespace theme {

struct EmbeddedFile {
  std::string_view path;  // below the package folder, e.g. "themes/dark/dark.json"
  std::string_view data;  // the file's bytes
};

// Every embedded file, in path order (generated at build time).
std::span<const EmbeddedFile> EmbeddedThemes();

}  // namespace theme
