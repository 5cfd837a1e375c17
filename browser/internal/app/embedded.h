// Files kept inside the program (the application icon).
#pragma once

#include <span>
#include <string_view>

namespace app {

struct EmbeddedFile {
  std::string_view name;  // path below the res folder
  std::string_view bytes;
};

std::span<const EmbeddedFile> EmbeddedResources();

}  // namespace app
