// Lookups and the name cache. A resolution never runs under the cache lock;
// two tasks missing the same name both resolve it and the later store wins.
#include "internal/a2s/dns.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "internal/a2s/addr.h"
#include "internal/a2s/resolver.h"
#include "internal/a2s/udp.h"
#include "internal/utils/guard.h"

namespace a2s {
namespace {

using Clock = std::chrono::steady_clock;

struct Cache {
  std::mutex mu;
  std::unordered_map<std::string, dnsEntry> records;
  std::function<Clock::time_point()> now;
};

Cache& cache() {
  static auto* c = new Cache;  // immortal: prefetch workers of a closing window may still store
  return *c;
}

// Under the cache lock.
Clock::time_point nowLocked(Cache& c) { return c.now ? c.now() : Clock::now(); }

// "::ffff:a.b.c.d" and other IPv4-mapped forms as dotted IPv4; "" when the
// text is not a mapped address.
std::string mappedV4(const std::string& ip) {
  in6_addr a;
  if (::inet_pton(AF_INET6, ip.c_str(), &a) != 1 || !IN6_IS_ADDR_V4MAPPED(&a)) return {};
  char text[INET_ADDRSTRLEN];
  ::inet_ntop(AF_INET, a.s6_addr + 12, text, sizeof text);
  return text;
}

}  // namespace

std::string noAddressesFoundHostError::Message() const { return i18n::Sprintf("no_addresses_found", host); }

i18n::Error unresolvableHost(std::string_view host) {
  // The resolver reads C texts: a zero byte would resolve a shorter name.
  if (host.empty() || host.find('\0') != std::string_view::npos)
    return NetError("lookup", std::string(host), i18n::NewError("missing or malformed host"));
  return nullptr;
}

std::pair<std::vector<std::string>, i18n::Error> lookupAnswer(std::string_view host, std::vector<std::string> ips,
                                                              i18n::Error err) {
  if (err) return {{}, err};
  std::vector<std::string> v4, v6;
  for (auto& ip : ips) {
    if (ip.find(':') == std::string::npos) {
      v4.push_back(std::move(ip));
    } else if (std::string dotted = mappedV4(ip); !dotted.empty()) {
      v4.push_back(std::move(dotted));
    } else {
      v6.push_back(std::move(ip));
    }
  }
  if (!v4.empty()) return {std::move(v4), nullptr};
  if (!v6.empty()) return {std::move(v6), nullptr};
  return {{}, std::make_shared<noAddressesFoundHostError>(std::string(host))};
}

std::pair<std::vector<std::string>, i18n::Error> lookupUntil(std::string_view host, Clock::time_point deadline,
                                                             const utils::Stop& stop) {
  if (IsIPLiteral(host)) return {{std::string(host)}, nullptr};
  if (i18n::Error err = unresolvableHost(host)) return {{}, err};
  auto [ips, err] = CurrentResolver()->Resolve(std::string(host), deadline, stop);
  return lookupAnswer(host, std::move(ips), std::move(err));
}

std::pair<std::vector<std::string>, i18n::Error> lookup(std::string_view host) {
  return lookupUntil(host, Clock::now() + kLookupLimit, nullptr);
}

std::optional<dnsEntry> cachedLookup(const std::string& key) {
  Cache& c = cache();
  std::lock_guard lock(c.mu);
  const auto it = c.records.find(key);
  if (it == c.records.end()) return std::nullopt;
  const auto lifetime = it->second.err ? Clock::duration(kDNSFailureLifetime) : Clock::duration(kDNSAnswerLifetime);
  if (nowLocked(c) - it->second.at < lifetime) return it->second;
  c.records.erase(it);
  return std::nullopt;
}

std::pair<std::vector<std::string>, i18n::Error> LookupIPs(std::string_view host, const utils::Stop& stop) {
  if (IsIPLiteral(host)) return {{std::string(host)}, nullptr};
  std::string key = lowerASCII(host);
  if (auto hit = cachedLookup(key)) return {std::move(hit->ips), std::move(hit->err)};
  auto result = lookupUntil(host, Clock::now() + kLookupLimit, stop);
  // Cut short by the stop: that says nothing about the name.
  if (result.second && utils::Stopped(stop)) return result;
  Cache& c = cache();
  std::lock_guard lock(c.mu);
  c.records[std::move(key)] = dnsEntry{result.first, result.second, nowLocked(c)};
  return result;
}

std::vector<std::string> CachedIPs(std::string_view host) {
  if (IsIPLiteral(host)) return {std::string(host)};
  auto hit = cachedLookup(lowerASCII(host));
  if (!hit || hit->err) return {};
  return std::move(hit->ips);
}

void prefetch(std::span<const std::string> addrs, const utils::Stop& stop) {
  std::vector<std::string> hosts;
  std::unordered_set<std::string> seen;
  for (const auto& a : addrs) {
    std::string host = ParseAddr(a, kDefaultGamePort).first;
    if (IsIPLiteral(host) || !seen.insert(host).second) continue;
    hosts.push_back(std::move(host));
  }
  if (hosts.empty()) return;

  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; !utils::Stopped(stop) && (i = next.fetch_add(1)) < hosts.size();)
      utils::Safe([&] { (void)LookupIPs(hosts[i], stop); });
  };
  // The caller is one of the workers, so a refused thread only slows it down.
  std::vector<std::thread> workers;
  const size_t extra = std::min<size_t>(kPrefetchParallel, hosts.size()) - 1;
  for (size_t i = 0; i < extra; ++i) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (auto& t : workers) t.join();
}

void ClearDNSCache() {
  Cache& c = cache();
  std::lock_guard lock(c.mu);
  c.records.clear();
}

void SetDNSClock(std::function<Clock::time_point()> now) {
  Cache& c = cache();
  std::lock_guard lock(c.mu);
  c.now = std::move(now);
}

}  // namespace a2s
