// Minimal UTF-8 walking for the kit's text handling.
#pragma once

#include <string>
#include <string_view>

namespace ui {

// Decodes the character at s[i] and advances i; a bad byte gives U+FFFD.
char32_t NextChar(std::string_view s, size_t& i);
void AppendChar(std::string& out, char32_t r);
bool IsAscii(std::string_view s);
size_t CharCount(std::string_view s);
// Upper case by the simple one-to-one Unicode mapping.
std::string UpperText(std::string_view s);

}  // namespace ui
