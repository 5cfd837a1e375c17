// Test-only hooks of the translation package.
#pragma once

#include <span>

#include "internal/i18n/embedded.h"

namespace i18n::testing {

// Starts the package again from the embedded files (or the given ones),
// reading the locale from the environment as it is now.
void Reset();
void Reset(std::span<const EmbeddedFile> files);

}  // namespace i18n::testing
