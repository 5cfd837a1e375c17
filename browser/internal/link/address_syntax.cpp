// Address splitting and validation as user-entered addresses are checked.
#include "internal/link/address_syntax.h"

#include <arpa/inet.h>

#include <algorithm>

#include "internal/a2s/udp.h"
#include "internal/utils/text.h"

namespace serverlink {
namespace {

constexpr int kDefaultPort = 27015;

// The copy is needed because inet_pton wants a terminated string and a string_view may not have
// one. Sixteen bytes hold either address form.
bool isIPLiteral(std::string_view host) {
  const std::string h(host);
  unsigned char buf[16];
  return inet_pton(AF_INET, h.c_str(), buf) == 1 || inet_pton(AF_INET6, h.c_str(), buf) == 1;
}

bool isLocalhost(std::string_view host) {
  constexpr std::string_view name = "localhost";
  return host.size() == name.size() && std::equal(host.begin(), host.end(), name.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
         });
}

// IP literals are tested first, because the colons of an IPv6 address are not among the characters
// allowed below.
bool hostSyntaxValid(std::string_view host) {
  if (isIPLiteral(host) || isLocalhost(host)) return true;
  if (host.empty() || host.size() > 253) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  });
}

struct Split {
  std::string_view host;
  std::string_view port;
  // Tells "host", which gets the default port, from "host:", whose empty port is refused.
  bool hasPort = false;
};

// Tries the bracketed form first, then a bare IPv6 literal, then a cut at the last colon. Text
// such as "[::1]x" falls through to that cut and fails on the port "1]x".
Split splitAddr(std::string_view text) {
  if (!text.empty() && text.front() == '[') {
    const size_t p = text.find(']');
    if (p != std::string_view::npos && p > 0) {
      if (p + 1 == text.size()) return {text.substr(1, p - 1), {}, false};
      if (text[p + 1] == ':') return {text.substr(1, p - 1), text.substr(p + 2), true};
    }
  }
  // Without this step "fe80::1" would be cut into host "fe80:" and port 1. It also means that
  // "2001:db8::1:80" is read wholly as an address, so a port after IPv6 needs brackets.
  if (std::count(text.begin(), text.end(), ':') >= 2 && isIPLiteral(text)) return {text, {}, false};
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return {text, {}, false};
  return {text.substr(0, colon), text.substr(colon + 1), true};
}

// A decimal integer with an optional sign, as a port; -1 when it is not one
// or lies outside 1..65535.
int parsePort(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return -1;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    // Checked after each digit, so a long run of digits cannot overflow value.
    if (value > 65535) return -1;
  }
  // "+80" gives 80, while "-80" and "0" give -1.
  if (negative || value < 1) return -1;
  return static_cast<int>(value);
}

}  // namespace

std::optional<std::string> normalizeAddressSyntax(std::string_view text) {
  text = utils::TrimSpace(text);
  if (text.empty()) return std::nullopt;
  const Split s = splitAddr(text);
  int port = kDefaultPort;
  if (s.hasPort) {
    port = parsePort(s.port);
    if (port < 0) return std::nullopt;
  }
  // The host is trimmed again, so "host :80" passes; the port is not, so "host: 80" is refused.
  const std::string_view host = utils::TrimSpace(s.host);
  if (host.empty() || !hostSyntaxValid(host)) return std::nullopt;
  return a2s::JoinHostPort(host, port);
}

}  // namespace serverlink
