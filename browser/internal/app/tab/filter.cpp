// Filter passes: which records pass, and the publication of a pass that
// gives way to any newer pass or sort.
#include <algorithm>

#include "internal/app/tab/columns.h"
#include "internal/app/tab/tab.h"
#include "internal/i18n/i18n.h"

namespace tab {

const std::vector<int> latencyPresets{15, 20, 25, 30, 35, 40, 45, 50, 75, 100, 125, 150, 175, 200};

namespace {

// Whether the lower-cased text contains needle; scratch is reused per thread
// so a pass does not allocate per record.
bool containsLower(std::string_view text, std::string_view needle) {
  thread_local std::string scratch;
  scratch.clear();
  appendLower(scratch, text);
  return scratch.find(needle) != std::string::npos;
}

}  // namespace

bool filterState::match(const model::GameServer& s) const {
  // Containment on the raw texts, not the cleaned ones the cells show.
  if (!search.empty() && !containsLower(s.Name, search) && !containsLower(s.Address(), search) &&
      !containsLower(s.GameName, search))
    return false;
  if (!mapFilter.empty() && !containsLower(s.MapName, mapFilter)) return false;
  if (maxPing > 0 && (!s.Queried || s.Ping > maxPing)) return false;
  if (notEmpty && s.Players == 0) return false;
  if (notFull && s.MaxPlayers > 0 && s.Players >= s.MaxPlayers) return false;
  if (noPassword && s.HasPassword) return false;
  if (onlyResponding && !s.Alive) return false;
  if (onlyRealSlots && (s.Players > 32 || s.MaxPlayers > 32)) return false;
  return true;
}

filterState Tab::filters() const {
  return rlock([&] { return filters_; });
}

void Tab::setFilters(const filterState& f) {
  lock([&] { filters_ = f; });
}

std::pair<ServerList, int> Tab::viewLocked() const {
  ServerList rows;
  rows.reserve(all_.size());
  int answering = 0;
  for (size_t i = 0; i < all_.size(); ++i) {
    // The records lie all over the heap: ask for them a few ahead.
    if (i + 16 < all_.size()) __builtin_prefetch(all_[i + 16].get());
    const ServerPtr& s = all_[i];
    if (s->Queried && s->Alive) ++answering;
    if (filters_.match(*s)) rows.push_back(s);
  }
  if (!sortColumn_.empty()) sortServers(rows, sortColumn_, sortRev_);
  return {std::move(rows), answering};
}

void Tab::applyFilters(bool quiet) {
  const uint64_t seq = filterSeq_.fetch_add(1) + 1;
  bool scanning = false, follow = false;
  size_t total = 0;
  std::pair<ServerList, int> view;
  rlock([&] {
    scanning = scanning_;
    follow = followSelection_;
    total = all_.size();
    view = viewLocked();
  });
  std::string text = i18n::Sprintf("status_filtered", view.first.size(), view.second, total);
  if (!spec_.EmptyStatusKey.empty() && total == 0) text = i18n::L(spec_.EmptyStatusKey);

  if (beforePublish) beforePublish(seq);

  int reselect = -1;
  std::string prev;
  // The rows a publication replaces are released after the lock.
  ServerList old;
  bool published = lock([&] {
    if (filterSeq_.load() != seq) return false;
    old.swap(filtered_);
    filtered_ = std::move(view.first);
    prev = selectedAddress_;
    if (!prev.empty()) {
      reselect = -1;
      for (size_t i = 0; i < filtered_.size(); ++i)
        if (filtered_[i]->Address() == prev) {
          reselect = static_cast<int>(i);
          break;
        }
      selected_ = reselect;
      if (reselect < 0) selectedAddress_.clear();
    }
    return true;
  });
  if (!published) return;
  if (!quiet && isCurrent()) host_->SetStatus(text);
  post([seq, reselect, scanning, follow, prev](Tab& t) { t.afterFilter(seq, reselect, scanning, follow, prev); });
  host_->SelectionChanged();
}

}  // namespace tab
