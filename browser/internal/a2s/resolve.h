// Name resolution for UDP peers that gives up at a deadline.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/i18n/i18n.h"

namespace a2s {

struct Endpoint {
  sockaddr_storage addr{};
  socklen_t len = 0;
};

// The addresses of host (a name or an IP literal) with port, in the
// resolver's order. A name still unresolved at the deadline gives a time-out
// error; the late answer is dropped.
std::pair<std::vector<Endpoint>, i18n::Error> resolveUDP(std::string_view host, int port,
                                                         std::chrono::steady_clock::time_point deadline);

}  // namespace a2s
