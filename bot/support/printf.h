// The library's own printf-compatible formatter.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace tstd::Printf {

// Formats into buffer, never past size bytes: the text is cut at size - 1
// characters and terminated. A null buffer or size 0 only measures. Gives the
// length of the complete text, or -1 when that exceeds INT32_MAX.
int32_t format(char* buffer, size_t size, const char* format, ...);
int32_t vformat(char* buffer, size_t size, const char* format, va_list args);

}  // namespace tstd::Printf
