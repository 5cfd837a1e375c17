// Repair of the texts that servers send in no declared character set: valid
// UTF-8 stays, mostly-UTF-8 loses its stray bytes, anything else is read as
// Windows-1251.
#pragma once

#include <string>
#include <string_view>

#include "internal/a2s/info.h"

namespace a2s {

// At least one valid multi-byte sequence, and no fewer of them than bytes
// that start no valid sequence.
bool mostlyUTF8(std::string_view text);
// The text as UTF-8: unchanged when valid, without its invalid bytes when
// mostly UTF-8, else decoded as Windows-1251 (its undefined byte 0x98
// becomes U+FFFD).
std::string toUTF8(std::string_view text);
// CleanText of toUTF8: every server text passes this before it is stored.
std::string fixEncoding(std::string_view text);
// fixEncoding of the name, map and game of an answer.
void repairInfoTexts(Info& info);

}  // namespace a2s
