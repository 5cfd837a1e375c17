// The package tables of loaded themes; for the loaders and their tests.
#pragma once

#include <span>

#include "internal/theme/embedded.h"

namespace theme {

// Parses and registers the given built-in files (the embedded ones at
// start-up). A damaged file ends the process: the window cannot be built
// without the base palettes.
void loadBuiltins(std::span<const EmbeddedFile> files);

}  // namespace theme
