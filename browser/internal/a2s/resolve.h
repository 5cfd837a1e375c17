// The socket addresses of a UDP peer, resolved within a deadline.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/i18n/i18n.h"
#include "internal/utils/stop.h"

namespace a2s {

struct Endpoint {
  sockaddr_storage addr{};
  socklen_t len = 0;
};

// The address of an IP literal, or false.
bool literalEndpoint(std::string_view host, int port, Endpoint& out);

// The addresses of host (a name or an IP literal) with port, IPv4 first as
// lookup orders them. A name still unresolved at the deadline, or when stop
// is raised, fails; the late answer is dropped.
std::pair<std::vector<Endpoint>, i18n::Error> resolveUDP(std::string_view host, int port,
                                                         std::chrono::steady_clock::time_point deadline,
                                                         const utils::Stop& stop = nullptr);

// The endpoints of a lookup's answer for host (lookupAnswer's), with port.
std::pair<std::vector<Endpoint>, i18n::Error> endpointsOf(std::string_view host, int port,
                                                          std::pair<std::vector<std::string>, i18n::Error> answer);

}  // namespace a2s
