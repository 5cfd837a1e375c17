// The addresses of all public game servers, from UDP master servers asked
// page by page and from HTTP text mirrors, raced by groups; a complete list
// from any source wins, else the longest partial list.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "internal/utils/queue/list.h"
#include "internal/utils/stop.h"

namespace master {

// How long a master has to answer one page.
inline constexpr std::chrono::milliseconds kPageTimeout{5000};
// Pages asked of one master at most.
inline constexpr int kMaxPages = 50;

// The result of a query. Servers absent: every source failed.
struct Result {
  std::optional<std::vector<std::string>> Servers;  // ip:port texts
  bool Complete = false;
};

// One query, made by the caller for one load.
struct Querier {
  queue::List Masters;  // UDP masters and HTTP mirrors
  utils::Stop Stop;     // the caller's stop signal
  std::chrono::milliseconds PageTimeout = kPageTimeout;

  Result Query() const;
};

// --- The pieces, for tests ---------------------------------------------------

// A source's list; an empty one counts as failed.
struct Listing {
  std::vector<std::string> servers;
  bool complete = false;
};

// The endpoint, lower-cased, begins with "http://" or "https://".
bool isHTTPLink(std::string_view endpoint);

std::optional<Listing> queryHTTPMirror(std::stop_token ctx, const std::string& url);
std::optional<Listing> fetchServersFromURL(std::stop_token ctx, const std::string& url);
std::optional<Listing> queryUDPMirror(std::stop_token ctx, const std::string& endpoint,
                                      std::chrono::milliseconds pageTimeout = kPageTimeout);
// Adds the public records of every page to found; true when the list ended.
bool querySingleMaster(const std::string& ip, int64_t port, std::set<std::string>& found, const utils::Stop& stop,
                       std::chrono::milliseconds pageTimeout = kPageTimeout);

// One record of a master reply.
struct entry {
  std::string ip;  // dotted IPv4
  int port = 0;    // 0..65535

  bool operator==(const entry&) const = default;
};

// The request for the page after seed.
std::vector<uint8_t> masterRequest(std::string_view seed);
// The records of a reply; none for a short reply or a wrong header.
std::vector<entry> parseMasterResponse(std::span<const uint8_t> bytes);

}  // namespace master
