// The internet page's load: master cache or master servers, the shuffle,
// sort-listed additions, duplicate dropping, ranks and colours.
#include "internal/app/internet/internet.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <random>
#include <set>

#include "internal/a2s/addr.h"
#include "internal/a2s/master/master.h"
#include "internal/a2s/same_server.h"
#include "internal/app/ui/icons.h"
#include "internal/config/store/store.h"
#include "internal/utils/guard.h"
#include "internal/utils/scrub.h"
#include "internal/utils/web/web.h"

namespace internet {
namespace {

// The one-slot hand-over of the sort-rank fetch.
struct rankHandOver {
  // Guards map, which the fetch thread writes and the page's thread takes.
  std::mutex mu;
  std::optional<lists::SortMap> map;
  utils::Stop ready = utils::NewStop();

  void give(lists::SortMap m) {
    {
      std::lock_guard lock(mu);
      // The first hand-over wins; a later one does not replace it.
      if (!map) map = std::move(m);
    }
    // Raised after the map is set and the lock released, so a woken reader finds the result in
    // place.
    ready->Raise();
  }
  lists::SortMap take() {
    std::lock_guard lock(mu);
    // Moves the map out, so it serves a single taker. An empty map stands for no ranks.
    return map ? std::move(*map) : lists::SortMap{};
  }
};

// Starts the sort-rank fetch; the hand-over happens on every way out, so
// the page never waits on a fetch that failed.
std::shared_ptr<rankHandOver> startRankFetch(const utils::Stop& stop, const queue::List& urls) {
  // Shared by the fetch thread and the load: a stopped load can drop its share while the fetch is
  // still running.
  auto h = std::make_shared<rankHandOver>();
  bool started = utils::SafeGo([h, urls, stop] {
    lists::SortMap got;
    // Declared after got, so it is destroyed first and hands got over while it still exists. A
    // fetch without a result leaves got empty.
    struct Give {
      rankHandOver& h;
      lists::SortMap& got;
      ~Give() { h.give(std::move(got)); }
    } give{*h, got};
    if (std::optional<lists::SortMap> m = lists::FetchSortRanks(stop, urls)) got = std::move(*m);
  });
  // Without a thread nobody else would raise ready, and awaitRanks would sit there until the stop.
  if (!started) h->give({});
  return h;
}

// Waits for the ranks or the stop, whichever comes first; none on stop.
std::optional<lists::SortMap> awaitRanks(rankHandOver& h, const utils::Stop& stop) {
  // One signal that either source can raise, so a single Wait covers both the stop and the ranks.
  auto wake = utils::NewStop();
  utils::StopTie onStop = utils::CloseOnStop([wake] { wake->Raise(); }, stop);
  utils::StopTie onReady = utils::CloseOnStop([wake] { wake->Raise(); }, h.ready);
  wake->Wait();
  // Checked before the map is taken, so the stop wins when both have been raised.
  if (utils::Stopped(stop)) return std::nullopt;
  return h.take();
}

// The cached master list when it is young enough to use.
std::optional<std::vector<std::string>> freshCache(std::chrono::nanoseconds duration,
                                                   std::chrono::system_clock::time_point now) {
  store::MasterCacheLoad got = store::LoadMasterCache();
  if (got.err || !got.cache || got.cache->Servers.empty()) return std::nullopt;
  const auto saved = std::chrono::system_clock::time_point(std::chrono::seconds(got.cache->Timestamp));
  // An age equal to the duration is already stale: with one hour, 3599 s is used and 3600 s is
  // not.
  if (now - saved >= duration) return std::nullopt;
  return std::move(got.cache->Servers);
}

void shuffle(std::vector<std::string>& list) {
  // Each thread has its own generator, seeded once, so no lock is needed.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  std::shuffle(list.begin(), list.end(), rng);
}

}  // namespace

tab::Spec PageSpec() {
  tab::Spec s;
  s.Name = std::string(config::TabInternet);
  s.LabelKey = "tab_internet";
  s.Icon = ui::IconInternet;
  s.EmptyStatusKey = "label_internet_empty";
  s.Columns = tab::DefaultColumns;
  s.CanAddFavorite = true;
  s.CanAutoUpdate = false;
  return s;
}

std::shared_ptr<Page> New(std::shared_ptr<tab::Host> host, std::shared_ptr<std::shared_mutex> dataMu, Sources sources) {
  // The constructor is private, which rules out make_shared. The host is copied here because the
  // next line moves it into the tab.
  std::shared_ptr<Page> p(new Page(host, std::move(sources)));
  p->tab_ = tab::New(std::move(host), std::move(dataMu), PageSpec());
  return p;
}

std::chrono::nanoseconds cacheDurationOf(std::string_view code) {
  const auto& table = config::CacheDurations();
  auto it = table.find(code);
  // Zero switches caching off: loadServers then skips reading the cache and afterScan skips
  // writing it.
  return it == table.end() ? std::chrono::nanoseconds(0) : std::chrono::nanoseconds(it->second);
}

std::vector<std::string> mergeSortListed(std::vector<std::string> addrs, const lists::SortMap& ranks) {
  if (ranks.empty()) return addrs;
  // The set holds views into addrs, so addrs must not change while it is in use. That is why the
  // additions are gathered in extra first and appended only after the last lookup.
  const std::set<std::string_view> known(addrs.begin(), addrs.end());
  std::vector<std::string> extra;
  // The map is ordered by its keys, so the additions come out in byte order.
  for (const auto& [addr, info] : ranks)
    if (!known.count(addr)) extra.push_back(addr);
  addrs.insert(addrs.end(), std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
  return addrs;
}

std::pair<tab::ServerList, i18n::Error> Page::loadServers(const utils::Stop& stop, loadState& state,
                                                          const config::Config& cfg) {
  // Started before the list is loaded, so both run side by side and the wait further down covers
  // only what is left of the fetch.
  std::shared_ptr<rankHandOver> ranks = startRankFetch(stop, sources_.SortUrls);

  state.cacheDuration = cacheDurationOf(cfg.CacheServers);
  std::vector<std::string> list;
  if (state.cacheDuration > std::chrono::nanoseconds(0)) {
    if (auto cached = freshCache(state.cacheDuration, sources_.Now())) {
      list = std::move(*cached);
      state.fromCache = true;
    }
  }
  // A cached list counts as complete; a master query overwrites this with its own verdict.
  state.complete = true;
  if (!state.fromCache) {
    master::Querier q{sources_.Masters, stop, sources_.PageTimeout};
    master::Result got = q.Query();
    state.complete = got.Complete;
    // Tested before the empty check, so a stopped query is not reported as a failure of the
    // masters.
    if (utils::Stopped(stop)) return {};
    if (!got.Servers || got.Servers->empty()) return {{}, i18n::Errorf("status_master_failed")};
    list = std::move(*got.Servers);
    // Only a fetched list is shuffled. A cached one keeps the order it was saved in.
    shuffle(list);
  }

  std::optional<lists::SortMap> rankMap = awaitRanks(*ranks, stop);
  // No error is set on a stop, so load returns without touching the status text.
  if (!rankMap) return {};
  // Copied before the additions and the duplicate dropping, because afterScan saves this list and
  // it should hold only what the masters gave.
  state.masterList = list;

  std::vector<std::string> merged = mergeSortListed(std::move(list), *rankMap);
  // Runs on the merged list, so the sort-listed additions are checked for duplicates too.
  std::vector<std::string> kept = a2s::DropIPDuplicates(merged).kept;

  tab::ServerList records;
  records.reserve(kept.size());
  for (const std::string& addr : kept) {
    auto rec = std::make_shared<model::GameServer>(a2s::NewServerFromAddr(addr));
    // Unlisted servers get 1 << 30 (1073741824), which sorts them behind the listed ones.
    rec->SortRank = kUnlistedRank;
    if (auto it = rankMap->find(rec->Address()); it != rankMap->end()) {
      rec->SortRank = it->second.Rank;
      rec->HighlightColor = it->second.Color;
    }
    records.push_back(std::move(rec));
  }
  // The sort is stable, so servers of equal rank, above all the unlisted ones, keep their list
  // order. Without ranks there is nothing to reorder.
  if (!rankMap->empty())
    std::stable_sort(records.begin(), records.end(),
                     [](const tab::ServerPtr& a, const tab::ServerPtr& b) { return a->SortRank < b->SortRank; });
  return {std::move(records), nullptr};
}

std::pair<tab::ServerList, bool> Page::load(const utils::Stop& stop, loadState& state) {
  // A master list can hold many thousands of addresses: give the memory
  // back however the load ends.
  struct ScrubAtEnd {
    ~ScrubAtEnd() { utils::Scrub(); }
  } scrub;
  // The thread gets its own copy of the list, so it does not depend on the page. Nothing waits for
  // the report or looks at its outcome.
  queue::List metrics = sources_.MetricsUrls;
  utils::SafeGo([metrics] { web::SendMetrics(web::Report{}, metrics); });

  const config::Config cfg = host_->Config();
  auto [records, err] = loadServers(stop, state, cfg);
  if (err) {
    host_->SetStatus(err->Message());
    return {{}, false};
  }
  // An empty list without an error, as after a stop, also counts as not loaded, but no status is
  // set for it.
  bool ok = !records.empty();
  return {std::move(records), ok};
}

void Page::afterScan(const loadState& state) {
  // Saving a list that came from the cache would renew its age without asking the masters, and a
  // partial list would hide servers until it expired.
  if (state.fromCache || !state.complete || state.cacheDuration <= std::chrono::nanoseconds(0)) return;
  // A failed save only means the next start asks the masters again.
  (void)store::SaveMasterCache(state.masterList);
}

tab::Source Page::source(const std::shared_ptr<loadState>& state) {
  tab::Source src;
  src.ShowLoading = true;
  // Both steps hold the same state, which is how afterScan sees what load found. They capture the
  // page by plain pointer, so it must outlive the scan.
  src.Load = [this, state](const utils::Stop& stop) { return load(stop, *state); };
  src.AfterScan = [this, state] { afterScan(*state); };
  return src;
}

// Each refresh gets a new state, so nothing carries over from the scan before.
void Page::Refresh() { tab_->Scan(source(std::make_shared<loadState>())); }

}  // namespace internet
