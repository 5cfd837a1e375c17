// Text of the desktop's key files: the handler's desktop entry and the
// user's list of default applications.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// One argument of an Exec command: in double quotes, with the characters
// that keep a meaning inside quotes escaped and percent signs doubled.
std::string exec_quote(std::string_view arg);

// Escapes a string value for a key file (backslash, line breaks, tab, a
// leading blank) and back.
std::string escape_value(std::string_view text);
std::string unescape_value(std::string_view value);

// The raw value of key in the first group of that name; none when absent.
std::optional<std::string> find_value(std::string_view text, std::string_view group, std::string_view key);

// The text with key set to value in the first group of that name. Every
// other line stays as it was; the group is added at the end when missing.
std::string set_value(std::string_view text, std::string_view group, std::string_view key, std::string_view value);

// The entries of a list value ("a;b;"), empty ones left out.
std::vector<std::string> split_list(std::string_view value);

// The desktop entry that makes exec the handler of "vtr" links.
std::string scheme_desktop_entry(std::string_view exec, std::string_view icon);

}  // namespace launcher
