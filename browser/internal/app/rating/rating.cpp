// The rating page's load: cache or lists, duplicates dropped, then the best
// scores up to the limit.
#include "internal/app/rating/rating.h"

#include <algorithm>

#include "internal/a2s/addr.h"
#include "internal/a2s/lists/lists.h"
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

tab::ServerList topByScore(tab::ServerList records, int64_t n) {
  if (n <= 0 || n >= static_cast<int64_t>(records.size())) return records;
  std::stable_sort(records.begin(), records.end(),
                   [](const tab::ServerPtr& a, const tab::ServerPtr& b) { return a->RatingScore > b->RatingScore; });
  records.resize(static_cast<size_t>(n));
  return records;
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
  return topByScore(tab::DropIPDuplicates(buildServers(entries), true), limit);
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
