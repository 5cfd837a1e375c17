// The scan: the page's source loaded, known state kept, every server queried
// with bounded parallelism while a ticker refilters; stoppable at any time.
#include <algorithm>
#include <map>

#include "internal/app/tab/tab.h"
#include "internal/i18n/i18n.h"
#include "internal/utils/guard.h"

namespace tab {
namespace {

// Runs fn when the scope ends, however it ends; a failure in fn is logged.
template <class F>
struct AtExit {
  // Runs a table's scan from loading to the last filter pass, and refreshes single servers outside
  // it. Two states guard a scan: loading_ lasts until Scan has fully returned, while scanning_
  // ends as soon as a stop is asked for. Loading without scanning therefore means a stopped scan
  // is winding down. Scope guards restore both states on every way out, exceptions included, and
  // the records shared with the query threads are guarded by the table's mutex.
  F fn;
  // An exception leaving a destructor would end the program, hence the guarded call.
  ~AtExit() { utils::Safe(fn); }
};
template <class F>
AtExit(F) -> AtExit<F>;

}  // namespace

bool Tab::trySetLoading() {
  // Test and set share one lock, so of two callers only one wins. Each run gets a fresh idle_,
  // which its waiters hold on to.
  return lock([&] {
    if (loading_) return false;
    loading_ = true;
    idle_ = utils::NewStop();
    return true;
  });
}

void Tab::setIdle() {
  lock([&] {
    if (!loading_) return;
    loading_ = false;
    idle_->Raise();
  });
}

utils::Stop Tab::beginScan() {
  utils::Stop stop = utils::NewStop();
  lock([&] {
    cancel_ = [stop] { stop->Raise(); };
    scanning_ = true;
    followSelection_ = false;
  });
  // Called after the locked part has returned, so the host can read the table's state.
  host_->ScanStateChanged();
  return stop;
}

// Raises the stop at most once, as cancel_ is cleared, and leaves loading_ set for Scan itself to
// clear.
void Tab::StopScanQuiet() {
  lock([&] {
    if (cancel_) {
      cancel_();
      cancel_ = nullptr;
    }
    scanning_ = false;
  });
  host_->ScanStateChanged();
}

void Tab::StopScan() {
  StopScanQuiet();
  if (isCurrent()) host_->FlashStatus(i18n::L("status_stopped"));
}

void Tab::endScan() {
  StopScanQuiet();
  if (isCurrent()) ApplyFiltersQuiet();
}

void Tab::WaitIdle(std::chrono::milliseconds timeout) {
  // The signal is copied under the lock but waited on without it, since setIdle needs the lock to
  // raise it.
  utils::Stop idle = rlock([&] { return loading_ ? idle_ : nullptr; });
  if (idle) idle->WaitFor(timeout);
}

std::chrono::milliseconds Tab::refreshEvery() const {
  return rlock([&] { return refreshEvery_; });
}

int Tab::ConcurrencyFor(const config::Config& cfg, size_t n) {
  int64_t c = config::ConcurrentLoadsRange.OrDefault(cfg.ConcurrentLoads);
  // Never more than the servers and never less than 1: a setting of 50 with 10 servers gives 10,
  // with none it gives 1.
  return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(c, static_cast<int64_t>(n))));
}

// The caller holds the lock. The map points into the records of all_, so it must run before all_
// is replaced.
void Tab::keepQueryState(const ServerList& fresh) const {
  if (all_.empty()) return;
  std::map<std::string, const model::GameServer*, std::less<>> known;
  for (const auto& s : all_)
    if (s->Queried) known[s->Address()] = s.get();
  for (const auto& s : fresh) {
    if (s->Queried) continue;
    auto it = known.find(s->Address());
    if (it != known.end()) s->CopyQueryState(*it->second);
  }
}

utils::Stop Tab::startRefreshTicker(const utils::Stop& stop) {
  auto interval = host_->Config().ScanRefresh();
  lock([&] { refreshEvery_ = interval; });
  utils::Stop end = utils::NewStop();
  std::shared_ptr<Tab> self = shared_from_this();
  bool started = utils::SafeGo([self, end, stop, interval] {
    // A stop of the scan ends the ticker at once, not at its next tick.
    utils::StopTie tie = utils::CloseOnStop([end] { end->Raise(); }, stop);
    // WaitFor is true once end is raised, which leaves the loop; a timeout means a tick.
    while (!end->WaitFor(interval))
      if (self->isCurrent()) self->ApplyFilters();
  });
  if (!started) end->Raise();
  return end;
}

void Tab::Scan(const Source& source) {
  if (!isCurrent()) return;
  if (!trySetLoading()) {
    // A scan still querying keeps the table; this request is dropped.
    if (IsScanning()) return;
    WaitIdle(kWindDown);
    // The user may have changed pages during the wait, so the page is checked again.
    if (!isCurrent() || !trySetLoading()) return;
  }
  std::shared_ptr<Tab> self = shared_from_this();
  AtExit idle{[self] { self->setIdle(); }};
  host_->ScanStarted();
  utils::Stop stop = beginScan();
  // Declared after idle, so it runs first.
  AtExit end{[self] { self->endScan(); }};
  if (!isCurrent()) return;
  if (source.ShowLoading) host_->SetStatus(i18n::L("status_loading"));
  std::pair<ServerList, bool> loaded{{}, false};
  if (source.Load) loaded = source.Load(stop);
  ServerList& records = loaded.first;
  // Leaving before all_ is replaced keeps the old rows after a failed or stopped load.
  if (!loaded.second || utils::Stopped(stop)) return;
  if (!isCurrent()) return;
  rlock([&] { keepQueryState(records); });
  lock([&] { all_ = records; });
  if (source.AfterLoad) source.AfterLoad();
  if (!spec_.DefaultSort.empty()) SetDefaultSort(spec_.DefaultSort);
  ApplyFilters();
  ScrollToTop();
  if (records.empty()) return;

  utils::Stop tickerEnd = startRefreshTicker(stop);
  AtExit stopTicker{[tickerEnd] { tickerEnd->Raise(); }};
  config::Config cfg = host_->Config();
  a2s::ServerInfoQuerier querier = host_->Querier();
  // The list holds the same record pointers as all_, so answers reach the table as they come in.
  // This call blocks until the queries end.
  querier.UpdateServersIncremental(records, ConcurrencyFor(cfg, records.size()), kTries, *mu_, stop);
  // Ends the ticker before the final pass; the guard above covers an exception.
  tickerEnd->Raise();
  if (utils::Stopped(stop)) return;
  if (source.AfterScan) source.AfterScan();
  ApplyFilters();
}

void Tab::RefreshServer(const ServerPtr& record) {
  if (!record) return;
  std::shared_ptr<Tab> self = shared_from_this();
  utils::SafeGo([self, record] {
    self->lock([&] { self->followSelection_ = true; });
    AtExit clear{[self] { self->lock([&] { self->followSelection_ = false; }); }};
    auto [ip, port] = self->rlock([&] { return std::make_pair(record->IP, record->Port); });
    // No stop is passed, so StopScan does not reach this query.
    std::optional<a2s::Info> info = self->host_->Querier().QueryInfoWithRetries(ip, port, kTries, nullptr);
    // A failure only refilters. Calling ApplyInfo with null would mark the server as not alive.
    if (info) self->ApplyInfo(record, &*info);
    else self->ApplyFilters();
  });
}

void Tab::ApplyInfo(const ServerPtr& record, const a2s::Info* result) {
  if (!record) return;
  lock([&] {
    record->Queried = true;
    if (result) {
      record->Name = result->Name;
      record->MapName = result->MapName;
      record->GameName = result->Game;
      record->Players = result->Players;
      record->MaxPlayers = result->MaxPlayers;
      record->Ping = result->Ping;
      record->HasPassword = result->HasPassword;
      record->Alive = true;
    } else {
      record->Alive = false;
    }
  });
  ApplyFilters();
}

}  // namespace tab
