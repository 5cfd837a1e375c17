// UTF-8 helpers the package needs for codes, names and quoting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace i18n::text {

// Decodes the character at s[i] and advances i past it. An invalid byte
// gives a negative value and advances i by one.
int32_t Decode(std::string_view s, size_t& i);
// Simple per-character lower-casing of UTF-8; bytes that are not valid
// UTF-8 are copied unchanged.
std::string Lower(std::string_view s);
// s without leading and trailing Unicode white space.
std::string_view TrimSpace(std::string_view s);
// True when s is empty or holds only white space.
inline bool IsBlank(std::string_view s) { return TrimSpace(s).empty(); }
// Number of characters (invalid bytes count one each).
size_t RuneCount(std::string_view s);
// The first n characters of s.
std::string_view FirstRunes(std::string_view s, size_t n);

}  // namespace i18n::text
