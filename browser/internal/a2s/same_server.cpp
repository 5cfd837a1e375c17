// Duplicate detection from cached resolutions only: a name without a
// counting cache record has no keys, so it matches and removes nothing.
#include "internal/a2s/same_server.h"

#include <unordered_set>

#include "internal/a2s/addr.h"
#include "internal/a2s/dns.h"

namespace a2s {

std::string addrKey(std::string_view text) {
  const auto [host, port] = ParseAddr(text, kDefaultGamePort);
  return JoinAddr(lowerASCII(host), port);
}

std::vector<std::string> serverKeys(std::string_view text) {
  const auto [host, port] = ParseAddr(text, kDefaultGamePort);
  std::vector<std::string> keys;
  for (const auto& ip : CachedIPs(host)) keys.push_back(JoinAddr(ip, port));
  return keys;
}

std::optional<std::string> FindSameServerCached(std::span<const std::string> list, std::string_view addr) {
  const bool ip = IsIPAddr(addr);
  const auto own = serverKeys(addr);
  const std::unordered_set<std::string> keys(own.begin(), own.end());
  for (const auto& entry : list) {
    // Entries of the same kind are skipped before their keys are built: two names with one address
    // count as two servers.
    if (entry == addr || IsIPAddr(entry) == ip) continue;
    for (const auto& k : serverKeys(entry))
      if (keys.count(k)) return entry;
  }
  return std::nullopt;
}

std::optional<std::string> FindSameServer(std::span<const std::string> list, std::string_view addr) {
  // The address joins the list so that one prefetch covers both sides of the comparison.
  std::vector<std::string> all(list.begin(), list.end());
  all.emplace_back(addr);
  prefetch(all);
  return FindSameServerCached(list, addr);
}

Deduplicated DropIPDuplicatesCached(std::span<const std::string> list) {
  std::vector<bool> isIP(list.size());
  std::unordered_set<std::string> named;
  for (size_t i = 0; i < list.size(); ++i) {
    isIP[i] = IsIPAddr(list[i]);
    // IP entries add nothing to named; otherwise each would find its own key there and be dropped.
    if (isIP[i]) continue;
    for (auto& k : serverKeys(list[i])) named.insert(std::move(k));
  }
  Deduplicated out;
  std::unordered_set<std::string> seen;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string key = addrKey(list[i]);
    // For an IP literal addrKey gives the same ip:port form as serverKeys, so the two sets can be
    // asked with one key.
    if (seen.count(key) || (isIP[i] && named.count(key))) {
      out.dropped.push_back(list[i]);
      continue;
    }
    seen.insert(std::move(key));
    out.kept.push_back(list[i]);
  }
  return out;
}

Deduplicated DropIPDuplicates(std::span<const std::string> list) {
  prefetch(list);
  return DropIPDuplicatesCached(list);
}

}  // namespace a2s
