// The sort-rank cache: one load at a time fills it, later callers wait for
// that load or take its result.
#include "internal/a2s/lists/lists.h"
#include "internal/config/endpoints.h"

namespace lists {

std::optional<SortMap> SortRankCache::Fetch(const utils::Stop& stop, const Loader& load) {
  for (;;) {
    utils::Stop done;
    {
      std::unique_lock lock(mu_);
      if (stored_ && now_() - at_ < kSortRanksLifetime) return stored_;
      if (!running_) {
        running_ = true;
        done_ = utils::NewStop();
        done = done_;
        lock.unlock();
        return loadSortRanks(stop, done, load);
      }
      done = done_;
    }
    // Whichever comes first: our own stop, or the end of the running load.
    auto wake = utils::NewStop();
    utils::StopTie onStop = utils::CloseOnStop([wake] { wake->Raise(); }, stop);
    utils::StopTie onDone = utils::CloseOnStop([wake] { wake->Raise(); }, done);
    wake->Wait();
    if (utils::Stopped(stop)) return std::nullopt;
  }
}

SortMap SortRankCache::loadSortRanks(const utils::Stop& stop, const utils::Stop& done, const Loader& load) {
  std::pair<SortMap, bool> result;
  // Every way out, a failure included, clears the flag and wakes the waiters.
  struct Finish {
    SortRankCache* self;
    const utils::Stop& stop;
    const utils::Stop& done;
    std::pair<SortMap, bool>& result;
    ~Finish() {
      {
        std::lock_guard lock(self->mu_);
        self->running_ = false;
        if (!utils::Stopped(stop) && result.second) {
          self->stored_ = result.first;
          self->at_ = self->now_();
        }
      }
      done->Raise();
    }
  } finish{this, stop, done, result};
  result = load(stop);
  return result.first;
}

std::pair<SortMap, bool> fetchSortRanksFromNetwork(const utils::Stop& stop, const queue::List& urls) {
  Parser<std::vector<sortEntry>> parser = [](const std::vector<std::string>& lines) {
    std::vector<sortEntry> entries = parseSortEntries(lines);
    return entries.empty() ? std::nullopt : std::optional(std::move(entries));
  };
  std::optional<std::vector<sortEntry>> entries = fetchQueued(stop, urls, parser);
  if (!entries) return {SortMap{}, false};
  return {buildSortInfos(*entries), true};
}

std::optional<SortMap> FetchSortRanks(const utils::Stop& stop, const queue::List& urls) {
  // One cache per set of lists: the ranks of one set are no answer for
  // another. Never destroyed: loads on other threads may still be finishing
  // at exit.
  static std::mutex& mu = *new std::mutex;
  static auto& caches = *new std::map<std::vector<std::string>, SortRankCache*>;
  SortRankCache* cache;
  {
    std::lock_guard lock(mu);
    SortRankCache*& slot = caches[urls.Lines()];
    if (!slot) slot = new SortRankCache();
    cache = slot;
  }
  return cache->Fetch(stop, [&urls](const utils::Stop& s) { return fetchSortRanksFromNetwork(s, urls); });
}

std::optional<SortMap> FetchSortRanks(const utils::Stop& stop) {
  return FetchSortRanks(stop, config::DefaultSortUrls());
}

}  // namespace lists
