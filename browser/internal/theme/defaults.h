// The GUI kit's default theme: colours and sizes for every name a palette
// does not decide.
#pragma once

#include <string_view>

#include "internal/theme/color.h"
#include "internal/theme/palette.h"

namespace theme {

// The default colour of a name for a variant; transparent for a name the
// default theme does not know.
RGBA DefaultColor(std::string_view name, Variant variant);
// The default size of a name; 0 for a name the default theme does not know.
float DefaultSize(std::string_view name);

}  // namespace theme
