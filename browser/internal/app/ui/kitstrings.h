// The kit's own strings (dialog buttons, select placeholder, entry menu),
// replaced per language by the application.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace ui {

// Lays the strings of the current language over the built-in English ones.
void SetKitStrings(std::map<std::string, std::string> strings);
// The text for a kit string id; the id itself (English) when not set.
std::string KitString(std::string_view id);

}  // namespace ui
