// Trimming and lower-casing of list entries.
#pragma once

#include <string>
#include <string_view>

namespace queue {

// text without leading and trailing Unicode white space.
std::string_view trimSpace(std::string_view text);
std::string_view trimLeftSpace(std::string_view text);
// Each character through the simple Unicode lower-case mapping; bytes that
// are not UTF-8 stay as they are.
std::string lowerCase(std::string_view text);
// Appends code point c (a valid scalar value) as UTF-8.
void appendUTF8(std::string& out, char32_t c);

}  // namespace queue
