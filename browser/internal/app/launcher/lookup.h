// Name resolution for launch targets until the address package offers its
// own lookup.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "internal/i18n/i18n.h"

namespace launcher {

// The addresses of host (a name or an IP literal) as texts: the IPv4 ones
// when there are any (mapped IPv6 forms written as IPv4), else the IPv6 ones.
std::pair<std::vector<std::string>, i18n::Error> systemLookup(const std::string& host);

}  // namespace launcher
