// Racing over endpoint lists: all members of a group at once, first success
// wins; groups one after another until one succeeds.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "internal/utils/guard.h"
#include "internal/utils/queue/list.h"
#include "internal/utils/stop.h"

namespace queue {

// One racer: (context, address) -> the value on success, none on failure.
// It is copied into every task of a race and may outlive the race, so it
// must own whatever it uses. It should end soon once ctx is stopped.
template <class T>
using Worker = std::function<std::optional<T>(std::stop_token ctx, const std::string& addr)>;

// One racer's result: the value on success, none on failure.
template <class T>
using outcome = std::optional<T>;

namespace detail {

// Shared by a race and its tasks; the last one to let go frees it.
template <class T>
struct Race {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<outcome<T>> results;  // room for every worker: none waits to deliver
  size_t running = 0;              // worker tasks not finished yet
  bool closed = false;             // every worker has finished
  std::stop_source cancel;         // the derived context

  void finish(outcome<T>* delivered) {
    std::lock_guard lock(mu);
    if (delivered) results.push_back(std::move(*delivered));
    if (--running == 0) closed = true;
    cv.notify_all();
  }
};

}  // namespace detail

// Runs worker for every address at once and returns the first success; the
// other workers see their context stopped and their results are dropped.
// ctx and stop (absent: null) are watched for the race's length: either
// stops the workers' context. A worker that throws is logged by the failure
// guard and counts as failed. None when there are no addresses or every
// worker failed.
template <class T>
std::optional<T> RaceFirst(std::stop_token ctx, const utils::Stop& stop, const std::vector<std::string>& addrs,
                           Worker<T> worker) {
  if (addrs.empty()) return std::nullopt;
  auto race = std::make_shared<detail::Race<T>>();
  race->running = addrs.size();
  auto cancel = [race] { race->cancel.request_stop(); };
  std::stop_callback<decltype(cancel)> onContext(ctx, cancel);
  // Untied when the race returns.
  utils::StopTie onStop = utils::CloseOnStop(cancel, stop);

  for (const std::string& addr : addrs) {
    const bool started = utils::SafeGo([race, worker, addr] {
      outcome<T> out;
      const bool delivered = utils::SafeValue(
          [&] {
            out = worker(race->cancel.get_token(), addr);
            return true;
          },
          false);
      race->finish(delivered ? &out : nullptr);
    });
    if (!started) race->finish(nullptr);
  }

  std::unique_lock lock(race->mu);
  for (;;) {
    race->cv.wait(lock, [&] { return !race->results.empty() || race->closed; });
    while (!race->results.empty()) {
      outcome<T> r = std::move(race->results.front());
      race->results.pop_front();
      if (r) {
        lock.unlock();
        race->cancel.request_stop();
        return r;
      }
    }
    if (race->closed) {
      lock.unlock();
      race->cancel.request_stop();
      return std::nullopt;
    }
  }
}

// Races the list's Groups in order until one succeeds; stops before the
// next group once ctx or stop has been stopped.
template <class T>
std::optional<T> RaceQueued(std::stop_token ctx, const utils::Stop& stop, const List& list, Worker<T> worker) {
  for (const std::vector<std::string>& group : list.Groups()) {
    if (ctx.stop_requested() || utils::Stopped(stop)) return std::nullopt;
    if (std::optional<T> r = RaceFirst<T>(ctx, stop, group, worker)) return r;
  }
  return std::nullopt;
}

}  // namespace queue
