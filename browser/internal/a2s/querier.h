// The query client the rest of the browser uses: repaired texts, retries,
// player lists, and whole lists of servers queried with a bounded number of
// exchanges in flight.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/a2s/errors.h"
#include "internal/a2s/info.h"
#include "internal/a2s/scan.h"
#include "internal/i18n/i18n.h"
#include "internal/model/model.h"
#include "internal/utils/stop.h"

namespace a2s {

// Player lists always get this long, whatever the querier's time limit.
inline constexpr std::chrono::seconds kPlayersTimeout{3};

// Holds no state but its time limit; usable from any task at once.
struct ServerInfoQuerier {
  std::chrono::steady_clock::duration Timeout = std::chrono::milliseconds(1500);  // one information exchange

  // One information exchange with repaired texts. Ports outside 1..65535
  // fail without touching the network. A failure raised inside is returned
  // as "label_recovered_panic".
  std::pair<Info, i18n::Error> QueryInfo(std::string_view host, int64_t port, const utils::Stop& stop = nullptr) const;
  // Up to tries exchanges, back to back; gives up at once on a permanent
  // failure or a raised stop. The failures themselves are not reported.
  std::optional<Info> QueryInfoWithRetries(std::string_view host, int64_t port, int tries,
                                           const utils::Stop& stop = nullptr) const;
  // The player list with repaired names; empty on any failure.
  std::vector<model::PlayerInfo> GetPlayers(std::string_view host, int64_t port) const;

  // Queries every record with up to tries exchanges each, at most
  // concurrency records at once in list order, and writes each outcome into
  // its record holding lock exclusively: Queried, and the answer's fields
  // with Alive, or only Alive cleared. Blocks until every started query has
  // ended; once stop is raised nothing more starts and records still being
  // queried stay as they were; without a stop, a server the scan could not
  // ask at all is marked as one that did not answer. All sockets are driven
  // by one event loop on the calling thread, so descriptors stay at
  // concurrency plus a few.
  ScanStats UpdateServersIncremental(std::span<const std::shared_ptr<model::GameServer>> servers, int concurrency,
                                     int tries, std::shared_mutex& lock, const utils::Stop& stop = nullptr) const;
};

}  // namespace a2s
