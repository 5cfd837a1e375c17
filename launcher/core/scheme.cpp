// The registration decision, shared by every platform's handler store.
#include "core/scheme.h"

#include <algorithm>
#include <cctype>

#include "core/files.h"
#include "platform/names.h"

namespace launcher {
namespace {

// Decides whether the link scheme goes to this launcher, and registers it if so.
// register_scheme_if_needed first makes sure that the browser is there and that the launcher knows
// its own path, then reads the current open command. should_register judges that command, reaching
// the system only through the existence test it is given. For this, program_part and file_name_of
// cut the program's name out of the command, and names are compared byte by byte without regard to
// letter case.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string program_part(std::string_view command) {
  if (!command.empty() && command.front() == '"') {
    command.remove_prefix(1);
    return std::string(command.substr(0, command.find('"')));
  }
  return std::string(command.substr(0, command.find(' ')));
}

std::string_view file_name_of(std::string_view path) {
  // The distance from the match to rend is the index just past the last separator: 7 for
  // /opt/d/VTR. Without a separator it is 0 and the whole path is the name.
  const auto it = std::find_if(path.rbegin(), path.rend(), is_separator);
  return path.substr(static_cast<std::size_t>(path.rend() - it));
}

bool should_register(const OpenCommand& current, const std::string& wanted,
                     const std::function<bool(const std::string&)>& program_exists) {
  switch (current.status) {
    // A command too long to read may belong to a working program, so it is left alone, unlike one
    // that could not be read at all.
    case OpenCommandStatus::too_long: return false;
    case OpenCommandStatus::failed: return true;
    case OpenCommandStatus::found: break;
  }
  // Must come before the name check below: our own command also carries the launcher's name and
  // would be registered again at every start.
  if (equal_ignoring_case(current.text, wanted)) return false;
  const std::string program = program_part(current.text);
  if (program.empty()) return true;
  const auto name = file_name_of(program);
  if (equal_ignoring_case(name, browser_exe()) || equal_ignoring_case(name, launcher_exe())) return true;
  return !program_exists(program);
}

void register_scheme_if_needed(Platform& platform, const std::string& browser_path) {
  if (file_size(platform, browser_path) < 0) return;
  const auto self = platform.module_path();
  if (!self) return;
  const OpenCommand current = platform.read_open_command(kOpenCommandCapacity);
  const auto exists = [&](const std::string& program) { return platform.program_exists(program); };
  if (should_register(current, platform.wanted_open_command(*self), exists)) {
    platform.register_scheme(*self);
  }
}

}  // namespace launcher
