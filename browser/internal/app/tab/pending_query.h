// Stand-in for the query client until it lands on main.
#pragma once

#include <chrono>
#include <optional>
#include <shared_mutex>
#include <string_view>
#include <memory>
#include <vector>

#include "internal/a2s/a2s.h"
#include "internal/model/model.h"
#include "internal/utils/stop.h"

namespace a2s {

// Pairs a time limit with three ways to query: a single try that reports its error, a retrying one
// that reduces failure to an empty optional, and a batch that writes into shared records.
struct ServerInfoQuerier {
  // Handed to each try separately, so three tries can add up to 4.5 s by default.
  std::chrono::milliseconds Timeout{1500};
  std::pair<Info, i18n::Error> QueryInfo(std::string_view host, int64_t port, const utils::Stop& stop) const;
  std::optional<Info> QueryInfoWithRetries(std::string_view host, int64_t port, int tries,
                                           const utils::Stop& stop) const;
  // Blocks until its threads end. The caller must not hold mu, and concurrency must be at least 1.
  void UpdateServersIncremental(const std::vector<std::shared_ptr<model::GameServer>>& servers, int concurrency,
                                int tries, std::shared_mutex& mu, const utils::Stop& stop) const;
};

std::vector<std::string> DropIPDuplicates(const std::vector<std::string>& addrs);
std::vector<std::string> DropIPDuplicatesCached(const std::vector<std::string>& addrs);

}  // namespace a2s
