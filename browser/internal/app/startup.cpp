// The command line of the program's entry.
#include "internal/app/startup.h"

#include "internal/i18n/i18n.h"
#include "internal/link/link.h"

namespace app {
namespace {

// Turns arguments into a CommandLine, prints the usage text and makes a start request from a
// server link. ParseCommandLine reads from left to right and returns early on help or on the first
// error, keeping what it has read so far; parseBool judges an explicit value. The parser and the
// usage text share this one option name.
constexpr std::string_view kEnableAuto = "enableAuto";

// The standard parser's reading of a boolean value.
bool parseBool(std::string_view v, bool& out) {
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"})
    if (v == t) return out = true, true;
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"})
    if (v == f) return out = false, true;
  // out is untouched here, so a caller's default survives a bad value.
  return false;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  for (const std::string& s : args) {
    if (s.size() < 2 || s[0] != '-') break;
    size_t dashes = 1;
    if (s[1] == '-') {
      if (s.size() == 2) break;  // "--" ends the options
      dashes = 2;
    }
    std::string_view name = std::string_view(s).substr(dashes);
    // At most two dashes are cut off: "---enableAuto" leaves "-enableAuto" and "-=1" leaves "=1",
    // and both are refused here.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      cl.error = "bad flag syntax: " + s;
      return cl;
    }
    std::string_view value;
    const size_t eq = name.find('=');
    const bool hasValue = eq != std::string_view::npos;
    if (hasValue) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (name != kEnableAuto) {
      if (name == "help" || name == "h") {
        cl.help = true;
        return cl;
      }
      cl.error = "flag provided but not defined: -" + std::string(name);
      return cl;
    }
    bool on = true;
    if (hasValue && !parseBool(value, on)) {
      cl.error = "invalid boolean value " + i18n::Quote(value) + " for -" + std::string(name) + ": parse error";
      return cl;
    }
    // The last one wins: "-enableAuto -enableAuto=0" ends as false.
    cl.enableAuto = on;
  }
  return cl;
}

std::string Usage(std::string_view program) {
  return "Usage of " + std::string(program) + ":\n  -" + std::string(kEnableAuto) + "\n    \t" +
         i18n::L("flag_enable_auto") + "\n";
}

instance::Request StartRequestFromLink(const std::string& link) {
  if (link.empty()) return {};
  auto [server, err] = serverlink::Parse(link);
  if (err) {
    i18n::LogLine(i18n::Message(err));
    return {};
  }
  return instance::Request{server.address, server.password, false, false};
}

}  // namespace app
