// Whether the launcher takes over the "vtr" link scheme for the current user.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace launcher {

// Room for the current open command, terminator included.
inline constexpr std::size_t kOpenCommandCapacity = 520;

// The program of an open command: inside its leading double quotes, or up
// to the first blank; up to the end when the closing character is missing.
std::string program_part(std::string_view command);

// The text after the last path separator.
std::string_view file_name_of(std::string_view path);

// True when the scheme is to be registered: nothing readable is there, the
// command is not ours and names an earlier install of this system, or names
// a program that no longer exists. Another existing program keeps it.
bool should_register(const OpenCommand& current, const std::string& wanted,
                     const std::function<bool(const std::string&)>& program_exists);

// Registers the launcher when the browser is beside it and the current
// registration asks for it. Failures are not reported.
void register_scheme_if_needed(Platform& platform, const std::string& browser_path);

}  // namespace launcher
