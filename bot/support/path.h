// The one place that decides how this platform writes paths.
#pragma once

#include "support/string.h"

namespace tstd::Path {

#if defined(_WIN32)
inline constexpr char kSeparator = '\\';
inline constexpr const char* kSeparatorText = "\\";
#else
inline constexpr char kSeparator = '/';
// The separator as text, for joining.
inline constexpr const char* kSeparatorText = "/";
#endif

// Paths are built with either separator; both are read as one.
constexpr bool is_separator(char c) { return c == '/' || c == '\\'; }

// The path with every separator written as this platform's.
String native(StringRef path);

}  // namespace tstd::Path
