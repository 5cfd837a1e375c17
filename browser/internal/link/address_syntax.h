// The syntax check of a server address that a link carries, without name
// resolution. It belongs with the address rules of the query package and
// stays here, small, until those rules are built there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace serverlink {

// The address as host:port (or [host]:port), with port 27015 when none is
// given; none when the port is not 1..65535 or the host is not an IP literal,
// "localhost", or 1 to 253 ASCII letters, digits, "-", "." and "_".
std::optional<std::string> normalizeAddressSyntax(std::string_view text);

}  // namespace serverlink
