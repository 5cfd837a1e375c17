// Address texts: the split rules, the user-entry validation and the public
// address ranges.
#include "internal/a2s/addr.h"

#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "internal/a2s/dns.h"
#include "internal/a2s/errors.h"
#include "internal/a2s/resolve.h"
#include "internal/utils/text.h"

namespace a2s {
namespace {

// A decimal integer with an optional sign; none on any other character or
// on overflow.
bool parseInteger(std::string_view text, int64_t& out) {
  bool negative = false;
  // std::from_chars takes no sign for an unsigned type, so it is stripped here. Only one is: "+-5"
  // fails the digit check below.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // all_of is true for an empty range, so the empty test is what rejects "" and a lone "-".
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  uint64_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  // The negative range reaches one further than the positive one, so 9223372036854775808 is
  // accepted only after a minus sign.
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  if (v > limit) return false;
  // The negation is done in unsigned arithmetic, where it wraps; negating the most negative value
  // as int64_t would overflow.
  out = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

bool isLocalhost(std::string_view host) { return host.size() == 9 && lowerASCII(host) == "localhost"; }

// A colon is not in the accepted set, so hostIsValid has to let IPv6 literals through before it
// asks here.
bool hostSyntaxValid(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  });
}

// The 16 bytes of an IP literal; IPv4 in its IPv6-mapped form.
bool parseIP(std::string_view host, std::array<uint8_t, 16>& out) {
  Endpoint e;
  // Only the address bytes are read from the endpoint, so port 0 serves as a filler.
  if (!literalEndpoint(host, 0, e)) return false;
  if (e.addr.ss_family == AF_INET) {
    out = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    std::memcpy(out.data() + 12, &reinterpret_cast<const sockaddr_in&>(e.addr).sin_addr, 4);
  } else {
    std::memcpy(out.data(), &reinterpret_cast<const sockaddr_in6&>(e.addr).sin6_addr, 16);
  }
  return true;
}

// Also true for an IPv6 address that carries this prefix itself, so such an address is judged by
// the IPv4 rules in IsPublicServer.
bool isMappedV4(const std::array<uint8_t, 16>& a) {
  static constexpr uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  return std::memcmp(a.data(), prefix, 12) == 0;
}

bool publicV4(const uint8_t* b) {
  if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0) return false;  // unspecified
  if (b[0] == 127) return false;                                       // loopback
  if (b[0] == 10) return false;                                        // private
  if (b[0] == 172 && (b[1] & 0xF0) == 16) return false;
  if (b[0] == 192 && b[1] == 168) return false;
  if (b[0] == 169 && b[1] == 254) return false;  // link-local unicast
  if ((b[0] & 0xF0) == 224) return false;        // multicast, link-local multicast among it
  return true;
}

bool publicV6(const std::array<uint8_t, 16>& a) {
  static constexpr std::array<uint8_t, 16> unspecified{};
  static constexpr std::array<uint8_t, 16> loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  if (a == unspecified || a == loopback) return false;
  // Clearing the lowest bit makes 0xFC and 0xFD both match.
  if ((a[0] & 0xFE) == 0xFC) return false;                  // fc00::/7 private
  if (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) return false;  // fe80::/10 link-local
  if (a[0] == 0xFF) return false;                           // ff00::/8 multicast, ff02::/16 among it
  return true;
}

}  // namespace

SplitAddress splitAddr(std::string_view text) {
  if (!text.empty() && text.front() == '[') {
    const size_t p = text.find(']');
    if (p != std::string_view::npos && p > 0) {
      // "[::1]" gives the host without brackets and no port; "[::1]:27015" gives "::1" and "27015"
      // below. Anything else after the bracket falls through to the general rules.
      if (p + 1 == text.size()) return {std::string(text.substr(1, p - 1)), {}, false};
      if (text[p + 1] == ':') return {std::string(text.substr(1, p - 1)), std::string(text.substr(p + 2)), true};
    }
  }
  // A bare IPv6 literal must be caught before the split at the last colon, which would turn "::1"
  // into host ":" and port "1".
  if (std::count(text.begin(), text.end(), ':') >= 2 && IsIPLiteral(text)) return {std::string(text), {}, false};
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return {std::string(text), {}, false};
  // A trailing colon still counts as having a port, an empty one, which parseInteger then refuses.
  return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 1)), true};
}

// The port is not checked against a range: "host:70000" yields 70000. If the port is no integer,
// the whole text comes back as the host with the default port.
std::pair<std::string, int64_t> ParseAddr(std::string_view text, int64_t defaultPort) {
  SplitAddress s = splitAddr(text);
  if (!s.hasPort) return {std::move(s.host), defaultPort};
  int64_t port = 0;
  if (!parseInteger(s.port, port)) return {std::string(text), defaultPort};
  return {std::move(s.host), port};
}

std::string JoinAddr(std::string_view host, int64_t port) {
  std::string out;
  // Eight more characters cover two brackets, the colon and a five-digit port.
  out.reserve(host.size() + 8);
  // A colon in the host means IPv6; the brackets let splitAddr find the port again.
  if (host.find(':') != std::string_view::npos) {
    out.append("[").append(host).append("]");
  } else {
    out.append(host);
  }
  return out.append(":").append(std::to_string(port));
}

std::string lowerASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool IsIPLiteral(std::string_view host) {
  std::array<uint8_t, 16> a;
  return parseIP(host, a);
}

bool IsIPAddr(std::string_view text) { return IsIPLiteral(ParseAddr(text, kDefaultGamePort).first); }

bool IsPublicServer(std::string_view host, int64_t port) {
  // ParseAddr can hand over a port outside this range, so it is tested here.
  if (port < 1 || port > 65535) return false;
  std::array<uint8_t, 16> a;
  if (!parseIP(host, a)) return false;
  return isMappedV4(a) ? publicV4(a.data() + 12) : publicV6(a);
}

bool hostIsValid(std::string_view host, bool resolve) {
  // Literals and localhost are accepted without a lookup, even when resolve is set.
  if (IsIPLiteral(host) || isLocalhost(host)) return true;
  if (!hostSyntaxValid(host)) return false;
  if (!resolve) return true;
  auto [ips, err] = lookup(host);
  return !err && !ips.empty();
}

std::pair<std::string, i18n::Error> normalizeAddress(std::string_view text, bool resolve) {
  text = utils::TrimSpace(text);
  if (text.empty()) return {{}, ErrInvalidAddressFormat()};
  const SplitAddress s = splitAddr(text);
  int64_t port = kDefaultGamePort;
  // The port is parsed to a number and printed again by JoinAddr, so "+080" becomes 80.
  if (s.hasPort && (!parseInteger(s.port, port) || port < 1 || port > 65535)) return {{}, ErrInvalidAddress()};
  // The outer trim does not reach a space before the colon, as in "host :27015", so the host is
  // trimmed again.
  const std::string_view host = utils::TrimSpace(s.host);
  if (host.empty() || !hostIsValid(host, resolve)) return {{}, ErrInvalidAddress()};
  return {JoinAddr(host, port), nullptr};
}

std::pair<std::string, i18n::Error> NormalizeAddressSyntax(std::string_view text) {
  return normalizeAddress(text, false);
}

model::GameServer NewServerFromAddr(std::string_view text) {
  auto [host, port] = ParseAddr(text, kDefaultGamePort);
  model::GameServer s;
  // JoinAddr has to read host before the next line moves it away.
  s.DisplayAddress = JoinAddr(host, port);
  s.IP = std::move(host);
  s.Port = port;
  return s;
}

}  // namespace a2s
