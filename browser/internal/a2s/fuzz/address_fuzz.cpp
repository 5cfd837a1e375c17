// Fuzz entry: address parsing on arbitrary text. Whatever validates joins
// back to a text that parses to the same host and port, ports stay in range,
// and a public server is always an IP literal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "internal/a2s/addr.h"
#include "internal/a2s/same_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto [host, port] = a2s::ParseAddr(text, a2s::kDefaultGamePort);
  if (host.size() > text.size()) std::abort();
  if (a2s::IsPublicServer(host, port) && (!a2s::IsIPLiteral(host) || port < 1 || port > 65535)) std::abort();

  // Joining and parsing again is stable for every host without brackets.
  if (host.find_first_of("[]") == std::string::npos && !host.empty()) {
    const auto [h2, p2] = a2s::ParseAddr(a2s::JoinAddr(host, port), 1);
    if (h2 != host || p2 != port) std::abort();
  }

  const auto [norm, err] = a2s::NormalizeAddressSyntax(text);
  if (err != nullptr) {
    if (!norm.empty()) std::abort();
  } else {
    const auto [nh, np] = a2s::ParseAddr(norm, 1);
    if (np < 1 || np > 65535) std::abort();
    if (a2s::JoinAddr(nh, np) != norm) std::abort();
    // A normalised address is a fixed point.
    const auto [again, err2] = a2s::NormalizeAddressSyntax(norm);
    if (err2 != nullptr || again != norm) std::abort();
  }

  const model::GameServer s = a2s::NewServerFromAddr(text);
  if (s.Address() != a2s::JoinAddr(s.IP, s.Port)) std::abort();
  (void)a2s::addrKey(text);
  (void)a2s::IsIPAddr(text);
  return 0;
}
