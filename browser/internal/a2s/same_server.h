// One server listed twice, once by host name and once by IP address, told
// apart through the name cache.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace a2s {

// The lower-cased host and the port (default 27015), joined: GameHost and
// gamehost:27015 share a key.
std::string addrKey(std::string_view text);
// ip:port for each cached address of the text's host, in cache order; an IP
// literal gives its own.
std::vector<std::string> serverKeys(std::string_view text);

// The first entry of the other kind (a name for an IP literal, and the other
// way round) that shares a cached ip:port with addr; an entry written exactly
// like addr is skipped. Never resolves.
std::optional<std::string> FindSameServerCached(std::span<const std::string> list, std::string_view addr);
// Resolves addr and the list into the cache first.
std::optional<std::string> FindSameServer(std::span<const std::string> list, std::string_view addr);

struct Deduplicated {
  std::vector<std::string> kept;     // in list order
  std::vector<std::string> dropped;  // in list order
};
// Drops repeated address keys and every IP entry that a listed name stands
// for, wherever the two stand; names are never dropped for an IP entry.
// Never resolves.
Deduplicated DropIPDuplicatesCached(std::span<const std::string> list);
// Resolves the list's names into the cache first.
Deduplicated DropIPDuplicates(std::span<const std::string> list);

}  // namespace a2s
