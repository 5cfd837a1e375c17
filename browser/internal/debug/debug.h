// Verbose diagnostic event log, switched off in this build: callers test
// Enabled before building what they would log.
#pragma once

#include <string_view>

namespace debug {

constexpr bool Enabled() { return false; }

// An event name followed by alternating keys and values; does nothing.
template <class... KeyValues>
inline void Log(std::string_view event, const KeyValues&...) {
  static_assert(sizeof...(KeyValues) % 2 == 0, "debug::Log takes key and value pairs");
}

}  // namespace debug
