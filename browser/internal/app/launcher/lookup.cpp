// The system resolver for launch targets, without the name cache.
#include "internal/app/launcher/lookup.h"

#include "internal/a2s/dns.h"

namespace launcher {

std::pair<std::vector<std::string>, i18n::Error> systemLookup(const std::string& host) { return a2s::lookup(host); }

}  // namespace launcher
