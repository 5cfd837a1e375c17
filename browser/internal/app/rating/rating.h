// The rating page: the best-scored servers of the rating lists, cached for
// 30 minutes in "Rating.json" and cut to the settings' limit, duplicates
// dropped among the rows shown.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/a2s/lists/lists.h"
#include "internal/app/tab/tab.h"
#include "internal/config/config.h"
#include "internal/config/endpoints.h"
#include "internal/config/store/records.h"
#include "internal/utils/queue/list.h"
#include "internal/utils/stop.h"

namespace rating {

// How long fetched lists are reused.
inline constexpr std::chrono::minutes kCacheLifetime{30};

// Where a load looks; the application keeps the defaults.
struct Sources {
  queue::List RatingUrls = config::DefaultRatingUrls();
  // The wall clock the cache's age is measured on.
  std::function<std::chrono::system_clock::time_point()> Now = [] { return std::chrono::system_clock::now(); };
  // Whether a listed server may be queried at what its name resolved to;
  // tests whose servers sit on loopback widen it.
  std::function<bool(std::string_view server)> Queryable = lists::resolvesPublic;
};

class Page : public std::enable_shared_from_this<Page> {
 public:
  // The page's table; every table operation is reached through it.
  tab::Tab& Base() const { return *tab_; }
  tab::Tab* operator->() const { return tab_.get(); }

  // One scan of the rated servers; blocks until the scan ends.
  void Refresh();

  // The scan's load step.
  std::pair<tab::ServerList, bool> load(const utils::Stop& stop);
  // The rated servers for the settings: from a fresh cache, or from the
  // lists after beforeNetwork ran (a stale cache when they give nothing).
  tab::ServerList LoadServers(const utils::Stop& stop, const std::function<void()>& beforeNetwork,
                              const config::Config& cfg);

 private:
  friend std::shared_ptr<Page> New(std::shared_ptr<tab::Host>, std::shared_ptr<std::shared_mutex>, Sources);
  Page(std::shared_ptr<tab::Host> host, Sources sources) : host_(std::move(host)), sources_(std::move(sources)) {}

  std::shared_ptr<tab::Tab> tab_;
  const std::shared_ptr<tab::Host> host_;
  const Sources sources_;
};

std::shared_ptr<Page> New(std::shared_ptr<tab::Host> host, std::shared_ptr<std::shared_mutex> dataMu,
                          Sources sources = {});

tab::Spec PageSpec();

// The n best-scored records, highest first, equal scores in list order; the
// records unchanged when n is 0 or less or not below their number.
tab::ServerList topByScore(tab::ServerList records, int64_t n);
// The rows shown for records and the limit n (0 or less: all): one row per
// address, the first listed; then the best n scores (equal scores in list
// order), or all in list order when they are not more than n; host names
// resolved (through the name cache) only for entries that can still be
// shown, and among those an IP entry that a shown name resolves to is
// dropped, as is a name that resolves to an address that is not a public
// server (queryable says which may stay); once names for twice n rows
// (and at least 64) were resolved, no window more is, and fewer than n rows
// may come back. Nothing when stop is raised meanwhile.
tab::ServerList showable(tab::ServerList records, int64_t n, const utils::Stop& stop,
                         const std::function<bool(std::string_view server)>& queryable);
// One record per entry, in order, with its score.
tab::ServerList buildServers(const std::vector<store::RatingEntry>& entries);

}  // namespace rating
