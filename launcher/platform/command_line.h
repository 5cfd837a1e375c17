// The browser's start arguments: as a vector for Linux, and as one Windows
// command line with that system's quoting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace launcher {

inline constexpr std::string_view kEnableAutoFlag = "-enableAuto";

// The browser's argument vector: its path, the flag when asked for, then
// the forwarded arguments unchanged.
std::vector<std::string> browser_argv(const StartRequest& request);

// One argument in double quotes with the Windows escaping: backslashes
// before a quote or the closing quote are doubled, a quote gets one more.
std::string quote_argument(std::string_view arg);

// The quoted program path, " -enableAuto" when asked for, then every
// forwarded argument quoted after a blank.
std::string build_command_line(const StartRequest& request);

// Splits a command line as Windows does for a program's arguments: the
// program name up to its closing quote or the first blank, then arguments
// with quotes and backslash runs interpreted.
std::vector<std::string> split_command_line(std::string_view line);

}  // namespace launcher
