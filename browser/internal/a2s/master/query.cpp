// The whole master query: sources raced by groups, the longest partial list
// kept as the fallback.
#include <memory>
#include <mutex>

#include "internal/a2s/master/master.h"
#include "internal/utils/queue/race.h"

namespace master {
namespace {

// Shared with the racing workers, which may outlive the query.
struct Best {
  std::mutex mu;
  std::vector<std::string> servers;
};

}  // namespace

Result Querier::Query() const {
  auto best = std::make_shared<Best>();
  const std::chrono::milliseconds pageTimeout = PageTimeout;
  queue::Worker<std::vector<std::string>> worker =
      [best, pageTimeout](std::stop_token ctx, const std::string& endpoint) -> std::optional<std::vector<std::string>> {
    std::optional<Listing> got =
        isHTTPLink(endpoint) ? queryHTTPMirror(ctx, endpoint) : queryUDPMirror(ctx, endpoint, pageTimeout);
    if (!got || got->servers.empty()) return std::nullopt;
    if (got->complete) return std::move(got->servers);
    std::lock_guard lock(best->mu);
    if (got->servers.size() > best->servers.size()) best->servers = std::move(got->servers);
    return std::nullopt;
  };
  if (auto won = queue::RaceQueued<std::vector<std::string>>(std::stop_token(), Stop, Masters, worker))
    return Result{std::move(*won), true};
  std::lock_guard lock(best->mu);
  if (best->servers.empty()) return Result{};
  return Result{best->servers, false};
}

}  // namespace master
