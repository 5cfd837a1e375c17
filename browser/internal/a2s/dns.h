// Name lookups and the process-wide name cache: answers count for 10
// minutes, failures for 30 seconds, and IP literals never enter it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/i18n/i18n.h"
#include "internal/utils/stop.h"

namespace a2s {

inline constexpr std::chrono::seconds kLookupLimit{5};
inline constexpr std::chrono::minutes kDNSAnswerLifetime{10};
inline constexpr std::chrono::seconds kDNSFailureLifetime{30};
// prefetch resolves at most this many names at once.
inline constexpr int kPrefetchParallel = 16;

// One cache record.
struct dnsEntry {
  std::vector<std::string> ips;              // address texts, IPv4 preferred
  i18n::Error err;                           // the lookup's failure, or null
  std::chrono::steady_clock::time_point at;  // when it was stored
};

// A lookup that ended without error and without any address.
class noAddressesFoundHostError final : public i18n::ErrorValue {
 public:
  explicit noAddressesFoundHostError(std::string host) : host(std::move(host)) {}
  std::string Message() const override;
  const std::string host;
};

// The addresses of host without the cache: an IP literal is its own answer;
// a name goes to the resolver with a 5-second limit. IPv4 addresses (IPv4
// in IPv6-mapped form among them, written dotted) are returned when there
// are any, else the IPv6 ones.
std::pair<std::vector<std::string>, i18n::Error> lookup(std::string_view host);
// lookup with the caller's deadline and stop signal, for dialing.
std::pair<std::vector<std::string>, i18n::Error> lookupUntil(std::string_view host,
                                                             std::chrono::steady_clock::time_point deadline,
                                                             const utils::Stop& stop);
// The failure lookupUntil gives for a host no resolver may be asked (empty,
// or with a zero byte), or null.
i18n::Error unresolvableHost(std::string_view host);
// What lookupUntil makes of the resolver's answer for host: the IPv4
// addresses first as lookup says, or the failure.
std::pair<std::vector<std::string>, i18n::Error> lookupAnswer(std::string_view host, std::vector<std::string> ips,
                                                              i18n::Error err);
// lookup through the cache; a cached failure is answered without asking the
// resolver again. A raised stop ends the lookup, and its failure is not
// cached.
std::pair<std::vector<std::string>, i18n::Error> LookupIPs(std::string_view host, const utils::Stop& stop = nullptr);
// The counting record of the lower-cased host; an expired one is removed.
std::optional<dnsEntry> cachedLookup(const std::string& key);
// The cached addresses of host (itself for an IP literal); never resolves.
std::vector<std::string> CachedIPs(std::string_view host);
// Resolves the host names of the address texts into the cache, 16 at a time,
// and returns when all are done, or soon after stop is raised.
void prefetch(std::span<const std::string> addrs, const utils::Stop& stop = nullptr);

// Forgets every record; for tests that share a process.
void ClearDNSCache();
// The clock of the cache's lifetimes; tests move it. Null restores the
// steady clock.
void SetDNSClock(std::function<std::chrono::steady_clock::time_point()> now);

}  // namespace a2s
