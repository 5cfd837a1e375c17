// The rating page's load: cache or lists, then the best scores up to the
// limit with duplicates dropped, names resolved only for the rows shown.
#include "internal/app/rating/rating.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "internal/a2s/addr.h"
#include "internal/a2s/dns.h"
#include "internal/a2s/lists/lists.h"
#include "internal/a2s/same_server.h"
#include "internal/app/ui/icons.h"
#include "internal/config/store/store.h"
#include "internal/i18n/i18n.h"
#include "internal/utils/guard.h"
#include "internal/utils/scrub.h"

namespace rating {

tab::Spec PageSpec() {
  tab::Spec s;
  s.Name = std::string(config::TabRating);
  s.LabelKey = "tab_rating";
  s.Icon = ui::IconRating;
  s.EmptyStatusKey = "label_rating_empty";
  s.Columns = tab::RatingColumns;
  s.Widths = tab::CompactWidths();
  s.DefaultSort = "rating";
  s.CanAddFavorite = true;
  s.CanAutoUpdate = true;
  return s;
}

std::shared_ptr<Page> New(std::shared_ptr<tab::Host> host, std::shared_ptr<std::shared_mutex> dataMu, Sources sources) {
  std::shared_ptr<Page> p(new Page(host, std::move(sources)));
  p->tab_ = tab::New(std::move(host), std::move(dataMu), PageSpec());
  return p;
}

tab::ServerList buildServers(const std::vector<store::RatingEntry>& entries) {
  tab::ServerList out;
  out.reserve(entries.size());
  for (const store::RatingEntry& e : entries) {
    auto rec = std::make_shared<model::GameServer>(a2s::NewServerFromAddr(e.Server));
    rec->RatingScore = e.Score;
    out.push_back(std::move(rec));
  }
  return out;
}

namespace {

// Highest score first, equal scores in list order.
void sortByScore(tab::ServerList& records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const tab::ServerPtr& a, const tab::ServerPtr& b) { return a->RatingScore > b->RatingScore; });
}

}  // namespace

tab::ServerList topByScore(tab::ServerList records, int64_t n) {
  if (n <= 0 || n >= static_cast<int64_t>(records.size())) return records;
  sortByScore(records);
  records.resize(static_cast<size_t>(n));
  return records;
}

tab::ServerList showable(tab::ServerList records, int64_t n, const utils::Stop& stop,
                         const std::function<bool(std::string_view server)>& queryable) {
  {
    // Entries for the same address as an earlier one go first, in list order.
    std::unordered_set<std::string> seen;
    std::erase_if(records, [&](const tab::ServerPtr& r) { return !seen.insert(a2s::addrKey(r->Address())).second; });
  }
  const bool cut = n > 0 && n < static_cast<int64_t>(records.size());
  const size_t want = cut ? static_cast<size_t>(n) : records.size();
  if (cut) sortByScore(records);
  // Names are resolved a window at a time, the best scores first, until the
  // page is full: a list of thousands of names costs the lookups of the
  // rows shown, not of the whole list. Names dropped on the way make room
  // for more, but once twice as many names as rows (and at least 64) were
  // asked the page makes do with the rows it has, so a list whose best
  // names all lead inward cannot make it resolve the rest.
  const size_t budget = std::max<size_t>(2 * want, 64);
  tab::ServerList kept;
  std::unordered_set<std::string> named;  // ip:port of every kept name
  size_t names = 0;                       // names resolved so far
  for (size_t next = 0; kept.size() < want && next < records.size() && names < budget;) {
    const size_t end = std::min(records.size(), next + (want - kept.size()));
    std::vector<std::string> addrs;
    for (size_t i = next; i < end; ++i) addrs.push_back(records[i]->Address());
    a2s::prefetch(addrs, stop);
    if (utils::Stopped(stop)) return {};
    for (size_t i = next; i < end; ++i) {
      const std::string& addr = addrs[i - next];
      if (!a2s::IsIPAddr(addr)) {
        ++names;
        // A remote list must not steer queries inward through a name either.
        if (!queryable(addr)) continue;
        for (std::string& k : a2s::serverKeys(addr)) named.insert(std::move(k));
      }
      kept.push_back(records[i]);
    }
    // An IP entry that a kept name stands for goes; the name's row stays.
    std::erase_if(kept, [&](const tab::ServerPtr& r) {
      const std::string addr = r->Address();
      return a2s::IsIPAddr(addr) && named.count(a2s::addrKey(addr));
    });
    next = end;
  }
  return kept;
}

tab::ServerList Page::LoadServers(const utils::Stop& stop, const std::function<void()>& beforeNetwork,
                                  const config::Config& cfg) {
  const int64_t limit = cfg.RatingLimit;
  store::RatingCache cache = store::LoadRatingCache();
  const bool fresh = cache.Fresh(kCacheLifetime, sources_.Now());
  std::vector<store::RatingEntry> entries = std::move(cache.Entries);
  if (!fresh) {
    if (beforeNetwork) beforeNetwork();
    std::optional<std::vector<store::RatingEntry>> fetched = lists::FetchRatings(stop, sources_.RatingUrls);
    if (utils::Stopped(stop)) return {};
    if (fetched && !fetched->empty()) {
      entries = std::move(*fetched);
      std::vector<store::RatingEntry> copy = entries;
      // A failed save only means the next refresh fetches again.
      utils::SafeGo([copy] { (void)store::SaveRatingCache(copy); });
    }
  }
  return showable(buildServers(entries), limit, stop, sources_.Queryable);
}

std::pair<tab::ServerList, bool> Page::load(const utils::Stop& stop) {
  struct ScrubAtEnd {
    ~ScrubAtEnd() { utils::Scrub(); }
  } scrub;
  const config::Config cfg = host_->Config();
  std::shared_ptr<tab::Host> host = host_;
  tab::ServerList records = LoadServers(
      stop, [host] { host->SetStatus(i18n::L("status_loading")); }, cfg);
  const bool cancelled = utils::Stopped(stop);
  return {std::move(records), !cancelled};
}

void Page::Refresh() {
  tab::Source src;
  src.ShowLoading = false;
  std::weak_ptr<Page> weak = weak_from_this();
  src.Load = [weak](const utils::Stop& stop) -> std::pair<tab::ServerList, bool> {
    auto p = weak.lock();
    if (!p) return {{}, false};
    return p->load(stop);
  };
  tab_->Scan(src);
}

}  // namespace rating
