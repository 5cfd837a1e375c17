// The internet page: every server the master servers know, sort-listed
// servers first with their colours, and the master list cached on disk
// after a complete scan.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "internal/a2s/lists/lists.h"
#include "internal/a2s/master/master.h"
#include "internal/app/tab/tab.h"
#include "internal/config/config.h"
#include "internal/config/endpoints.h"
#include "internal/i18n/i18n.h"
#include "internal/utils/queue/list.h"
#include "internal/utils/stop.h"

namespace internet {

// The rank of an address no sort-rank list names: after every listed one.
inline constexpr int64_t kUnlistedRank = int64_t(1) << 30;

// Where a load looks. The application keeps the defaults; tests point them
// at servers of their own.
struct Sources {
  queue::List Masters = config::DefaultMasterServers();          // master servers and mirrors
  queue::List SortUrls = config::DefaultSortUrls();              // sort-rank lists
  queue::List MetricsUrls = config::DefaultMetricsUrls();        // usage-report receivers
  std::chrono::milliseconds PageTimeout = master::kPageTimeout;  // one master page
  // The wall clock the cache's age is measured on.
  std::function<std::chrono::system_clock::time_point()> Now = [] { return std::chrono::system_clock::now(); };
};

// What one refresh carries from its load step to its after-scan step; only
// the scan's thread touches it.
struct loadState {
  std::chrono::nanoseconds cacheDuration{0};  // from the "cache" setting
  bool fromCache = false;                     // the list came from "MasterCache.json"
  bool complete = false;                      // the master answer was complete
  std::vector<std::string> masterList;        // as loaded, without sort-listed additions
};

class Page : public std::enable_shared_from_this<Page> {
 public:
  // The page's table; every table operation is reached through it.
  tab::Tab& Base() const { return *tab_; }
  tab::Tab* operator->() const { return tab_.get(); }

  // One scan with this page's source; blocks until the scan ends.
  void Refresh();

  // The scan's steps, reachable for tests.
  std::pair<tab::ServerList, bool> load(const utils::Stop& stop, loadState& state);
  std::pair<tab::ServerList, i18n::Error> loadServers(const utils::Stop& stop, loadState& state,
                                                      const config::Config& cfg);
  void afterScan(const loadState& state);
  tab::Source source(const std::shared_ptr<loadState>& state);

  const Sources& sources() const { return sources_; }

 private:
  friend std::shared_ptr<Page> New(std::shared_ptr<tab::Host>, std::shared_ptr<std::shared_mutex>, Sources);
  Page(std::shared_ptr<tab::Host> host, Sources sources) : host_(std::move(host)), sources_(std::move(sources)) {}

  std::shared_ptr<tab::Host> host_;
  Sources sources_;
  std::shared_ptr<tab::Tab> tab_;
};

// The page over the application's host and shared data lock; called once
// at start.
std::shared_ptr<Page> New(std::shared_ptr<tab::Host> host, std::shared_ptr<std::shared_mutex> dataMu,
                          Sources sources = {});

// The table description of the page.
tab::Spec PageSpec();

// The master list followed by the rank map's addresses it lacks, those in
// byte order; the list itself when the map is empty.
std::vector<std::string> mergeSortListed(std::vector<std::string> addrs, const lists::SortMap& ranks);

// The duration of a "cache" setting code; 0 for "none" and unknown codes.
std::chrono::nanoseconds cacheDurationOf(std::string_view code);

}  // namespace internet
