// File names and path rules that differ between operating systems, kept in one place.
#pragma once

#include <string>
#include <string_view>

namespace launcher {

#ifdef _WIN32
inline constexpr std::string_view kExeSuffix = ".exe";
inline constexpr char kSeparator = '\\';
// Bare drive names ("C:") count as existing folders.
inline constexpr bool kDriveLetters = true;
// Longest accepted module file name, in characters.
inline constexpr std::size_t kMaxPathChars = 259;
#else
inline constexpr std::string_view kExeSuffix = "";
inline constexpr char kSeparator = '/';
inline constexpr bool kDriveLetters = false;
inline constexpr std::size_t kMaxPathChars = 4095;
#endif

// Whether c separates folder levels on this system. Windows takes both
// slashes; elsewhere a backslash is an ordinary file-name character.
constexpr bool is_separator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

// Where a module file name is cut to give its folder: Windows prefers the
// last backslash and falls back to the last forward slash.
inline std::size_t module_name_cut(std::string_view name) {
#ifdef _WIN32
  const auto back = name.rfind('\\');
  return back != std::string_view::npos ? back : name.rfind('/');
#else
  return name.rfind('/');
#endif
}

inline std::string exe_name(std::string_view stem) { return std::string(stem) + std::string(kExeSuffix); }

// The browser beside the launcher, the launcher itself, and the engine
// that the browser starts in its "custom" launch mode.
inline std::string browser_exe() { return exe_name("VTR"); }
inline std::string launcher_exe() { return exe_name("Dunmark"); }
inline std::string engine_exe() { return exe_name("fornax3d"); }

// The icon shipped beside the launcher, shown for the link scheme.
inline constexpr std::string_view kLauncherIcon = "Dunmark.svg";

}  // namespace launcher
