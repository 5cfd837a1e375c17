// The support library's everyday names, used unqualified throughout the plug-in.
#pragma once

#include "support/string.h"

namespace bot {
using tstd::String;
using tstd::StringRef;
}  // namespace bot
