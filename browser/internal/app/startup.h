// The program's command line: one boolean option and a server link.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "internal/app/instance/instance.h"

namespace app {

struct CommandLine {
  bool enableAuto = false;  // "-enableAuto": switch every automatic load and update on
  bool help = false;        // -h, -help: the usage was asked for
  std::string error;        // an option that is not defined or a bad value; empty when fine
};

// The arguments after the link was taken out, in the standard option syntax:
// one or two leading dashes, a boolean with an optional "=value"; parsing
// stops at the first argument that is not an option, or after "--".
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage text for the program as it was named.
std::string Usage(std::string_view program);

// The start request for the first link among the arguments (empty when
// none). A link that does not parse is logged and gives the empty request.
instance::Request StartRequestFromLink(const std::string& link);

}  // namespace app
