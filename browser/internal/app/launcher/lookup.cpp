// The system resolver for launch targets: every address of a name, IPv4
// preferred, within 5 seconds.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <cstring>

#include "internal/a2s/resolve.h"
#include "internal/app/launcher/lookup.h"

namespace launcher {

std::pair<std::vector<std::string>, i18n::Error> systemLookup(const std::string& host) {
  auto [endpoints, err] = a2s::resolveUDP(host, 0, std::chrono::steady_clock::now() + std::chrono::seconds(5));
  if (err) return {{}, err};
  std::vector<std::string> v4, v6;
  char text[INET6_ADDRSTRLEN];
  for (const a2s::Endpoint& e : endpoints) {
    if (e.addr.ss_family == AF_INET) {
      const auto* a = reinterpret_cast<const sockaddr_in*>(&e.addr);
      if (inet_ntop(AF_INET, &a->sin_addr, text, sizeof text)) v4.emplace_back(text);
    } else if (e.addr.ss_family == AF_INET6) {
      const auto* a = reinterpret_cast<const sockaddr_in6*>(&e.addr);
      if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) {
        in_addr four{};
        std::memcpy(&four, a->sin6_addr.s6_addr + 12, 4);
        if (inet_ntop(AF_INET, &four, text, sizeof text)) v4.emplace_back(text);
      } else if (inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text)) {
        v6.emplace_back(text);
      }
    }
  }
  if (v4.empty() && v6.empty()) return {{}, i18n::Errorf("no_addresses_found", host)};
  return {v4.empty() ? v6 : v4, nullptr};
}

}  // namespace launcher
