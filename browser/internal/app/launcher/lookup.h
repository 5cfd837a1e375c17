// Name resolution for launch targets: the address package's uncached lookup.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "internal/i18n/i18n.h"

namespace launcher {

// The addresses of host (a name or an IP literal) as texts: the IPv4 ones
// when there are any (mapped IPv6 forms written as IPv4), else the IPv6 ones;
// a name is given at most 5 seconds.
std::pair<std::vector<std::string>, i18n::Error> systemLookup(const std::string& host);

}  // namespace launcher
