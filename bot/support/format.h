// Text formatting: eight rotating static buffers, scratch slots for views, and
// the formatting members of String.
#pragma once

#include <type_traits>
#include <utility>

#include "support/printf.h"
#include "support/string.h"

namespace tstd {
namespace Strings {

// Characters a rotating buffer can hold; each buffer has one byte more.
inline constexpr size_t kFormatLimit = 2048;

// The next rotating buffer, emptied. Shares the rotation with format.
char* scratch_buffer();
// The next rotating buffer holding a copy of at most 2047 bytes of the text,
// cut where no UTF-8 sequence is split; null gives the emptied buffer.
std::pair<char*, size_t> copy_to_scratch(const char* text);
// A terminated copy of the bytes in the next of sixteen scratch slots; valid
// until sixteen further copies.
char* scratch_copy(const char* p, size_t n);

// Formats into the next rotating buffer; the result stays valid until eight
// further uses of the buffers. A text longer than 2047 bytes is cut there
// (never inside a UTF-8 sequence). Not for use on two threads at once.
template <class... A>
char* format(const char* format, A&&... args);

}  // namespace Strings

namespace detail {

char* next_format_buffer();
char* finish_format(char* buffer, int32_t n);

// What the engine receives for each argument: Strings as their characters,
// views through a terminated scratch copy, everything else unchanged.
inline const char* format_arg(const String& s) { return s.c_str(); }
inline const char* format_arg(StringRef r) { return Strings::scratch_copy(r.data, r.length); }
template <class T>
requires std::is_scalar_v<std::decay_t<T>> std::decay_t<T> format_arg(T&& v) { return v; }

template <class T>
bool points_into(const String& s, const T& v) {
  if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) return v != nullptr && s.owns_address(v);
  else return false;
}

}  // namespace detail

template <class... A>
char* Strings::format(const char* format, A&&... args) {
  char* buffer = detail::next_format_buffer();
  int32_t n = [&](auto... c) {
    return Printf::format(buffer, kFormatLimit + 1, format, c...);
  }(detail::format_arg(std::forward<A>(args))...);
  return detail::finish_format(buffer, n);
}

template <class... A>
String& String::assignf(const char* format, A&&... args) {
  [&](auto... c) {
    int32_t n = Printf::format(nullptr, 0, format, c...);
    if (n < 0) {
      set_length(0);
      return;
    }
    bool aliased = owns_address(format) || (detail::points_into(*this, c) || ...);
    take_formatted(static_cast<size_t>(n), aliased,
                   [&](char* buffer, size_t size) { Printf::format(buffer, size, format, c...); });
  }(detail::format_arg(std::forward<A>(args))...);
  return *this;
}

template <class... A>
String& String::appendf(const char* format, A&&... args) {
  [&](auto... c) {
    int32_t n = Printf::format(nullptr, 0, format, c...);
    if (n <= 0) return;
    bool aliased = owns_address(format) || (detail::points_into(*this, c) || ...);
    append_formatted(static_cast<size_t>(n), aliased,
                     [&](char* buffer, size_t size) { Printf::format(buffer, size, format, c...); });
  }(detail::format_arg(std::forward<A>(args))...);
  return *this;
}

}  // namespace tstd
