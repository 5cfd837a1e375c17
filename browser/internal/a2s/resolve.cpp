// Peer addresses for dialing: literals are converted at once, names go
// through the resolver in use with the dial's own deadline.
#include "internal/a2s/resolve.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <memory>
#include <string>

#include "internal/a2s/dns.h"
#include "internal/a2s/udp.h"

namespace a2s {

bool literalEndpoint(std::string_view host, int port, Endpoint& out) {
  // A zero byte would end the text early for inet_pton: "2::\0junk" is no literal.
  if (host.empty() || host.size() >= INET6_ADDRSTRLEN || host.find('\0') != std::string_view::npos) return false;
  char buf[INET6_ADDRSTRLEN];
  std::memcpy(buf, host.data(), host.size());
  buf[host.size()] = '\0';
  // Clearing comes first because endpointsOf passes the same Endpoint for each address, and
  // nothing of an earlier one may remain. A text that is no address leaves out empty with len 0,
  // while one refused above leaves it untouched.
  out = Endpoint{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out.addr);
  if (::inet_pton(AF_INET, buf, &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    // The cast keeps the low 16 bits only, so 65536 would become 0; the range has to be checked
    // before the call.
    v4->sin_port = htons(static_cast<uint16_t>(port));
    out.len = sizeof(sockaddr_in);
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.addr);
  if (::inet_pton(AF_INET6, buf, &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    out.len = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

std::pair<std::vector<Endpoint>, i18n::Error> endpointsOf(std::string_view host, int port,
                                                          std::pair<std::vector<std::string>, i18n::Error> answer) {
  if (answer.second) return {{}, std::move(answer.second)};
  std::vector<Endpoint> out;
  Endpoint e;
  for (const auto& ip : answer.first)
    if (literalEndpoint(ip, port, e)) out.push_back(e);
  if (out.empty()) return {{}, std::make_shared<noAddressesFoundHostError>(std::string(host))};
  return {std::move(out), nullptr};
}

std::pair<std::vector<Endpoint>, i18n::Error> resolveUDP(std::string_view host, int port,
                                                         std::chrono::steady_clock::time_point deadline,
                                                         const utils::Stop& stop) {
  Endpoint e;
  // A literal needs neither the resolver nor the deadline, so it succeeds even when the deadline
  // has passed.
  if (literalEndpoint(host, port, e)) return {{e}, nullptr};
  return endpointsOf(host, port, lookupUntil(host, deadline, stop));
}

}  // namespace a2s
