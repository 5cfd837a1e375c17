// Address texts of servers: splitting, joining, validation of what a user
// enters, and the test for addresses that can be public game servers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "internal/i18n/i18n.h"
#include "internal/model/model.h"

namespace a2s {

inline constexpr int64_t kDefaultGamePort = 27015;
inline constexpr int64_t kDefaultMasterPort = 27010;

// One address text taken apart; port is meaningful only when hasPort.
struct SplitAddress {
  std::string host;
  std::string port;
  bool hasPort = false;
};

// [host]:port, [host], a whole IPv6 literal, or host:port split at the last
// colon; no colon means no port.
SplitAddress splitAddr(std::string_view text);
// Host and port; the default when no port is given. A port that is not a
// decimal integer makes the whole text the host. No range check.
std::pair<std::string, int64_t> ParseAddr(std::string_view text, int64_t defaultPort);
// host:port, or [host]:port when the host holds a colon.
std::string JoinAddr(std::string_view host, int64_t port);

// ASCII letters lower-cased, every other byte kept: the cache and duplicate
// key form of a host.
std::string lowerASCII(std::string_view s);

// True for an IPv4 or IPv6 literal (no brackets, no zone).
bool IsIPLiteral(std::string_view host);
// True when the host of the address text is an IP literal.
bool IsIPAddr(std::string_view text);
// A port of 1..65535 on a routable IP literal; names are never public.
bool IsPublicServer(std::string_view host, int64_t port);

// An IP literal, "localhost", or 1 to 253 ASCII letters, digits, '-', '.'
// and '_'; with resolve, the name must also resolve to some address.
bool hostIsValid(std::string_view host, bool resolve);
// A user-entered address as host:port (default port 27015). Failures:
// ErrInvalidAddressFormat for an empty text, ErrInvalidAddress otherwise.
std::pair<std::string, i18n::Error> normalizeAddress(std::string_view text, bool resolve);
// normalizeAddress without name resolution, for texts such as server links.
std::pair<std::string, i18n::Error> NormalizeAddressSyntax(std::string_view text);

// A new, unqueried record for the address (default port 27015).
model::GameServer NewServerFromAddr(std::string_view text);

}  // namespace a2s
