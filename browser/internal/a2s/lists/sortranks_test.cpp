// The sort-rank cache: lifetimes, one load at a time, stops and failures.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>

#include "internal/a2s/lists/lists.h"

namespace lists {
namespace {

using namespace std::chrono_literals;
using Clock = SortRankCache::Clock;

// Drives SortRankCache::Fetch with loaders written in the tests, so no network is needed. The
// lifetime test moves this clock by hand, and the others use the real one. In the threaded tests a
// latch shows that the first load is running before anyone else calls, and the release signal
// holds that load open. The sleeps give the waiters time to reach their wait, and the 10-second
// limit on release ends a load that is not released.
struct FakeClock {
  std::atomic<Clock::rep> ticks{Clock::now().time_since_epoch().count()};
  Clock::time_point now() const { return Clock::time_point(Clock::duration(ticks.load())); }
  void advance(Clock::duration d) { ticks += d.count(); }
};

// The rank serves as a mark that tells which load a map came from.
SortMap mapOf(int64_t rank) { return SortMap{{"1.2.3.4:27015", {rank, ""}}}; }

TEST(SortRankCache, LifetimeOfThirtyMinutes) {
  FakeClock clock;
  SortRankCache cache([&] { return clock.now(); });
  int loads = 0;
  auto load = [&](const utils::Stop&) { return std::pair(mapOf(++loads), true); };
  EXPECT_EQ(cache.Fetch(nullptr, load), mapOf(1));
  clock.advance(29min);
  EXPECT_EQ(cache.Fetch(nullptr, load), mapOf(1));
  // The map is now exactly 30 minutes old. The lifetime comparison is strict, so this already
  // counts as expired.
  clock.advance(1min);
  EXPECT_EQ(cache.Fetch(nullptr, load), mapOf(2));
  EXPECT_EQ(loads, 2);
}

// The caller of a failed load gets its empty map, not an absent one, and the next call loads
// again.
TEST(SortRankCache, FailedLoadsStoreNothing) {
  SortRankCache cache;
  int loads = 0;
  auto failing = [&](const utils::Stop&) {
    ++loads;
    return std::pair(SortMap{}, false);
  };
  EXPECT_EQ(cache.Fetch(nullptr, failing), SortMap{});
  EXPECT_EQ(cache.Fetch(nullptr, failing), SortMap{});
  EXPECT_EQ(loads, 2);
}

TEST(SortRankCache, StoppedLoadReturnsItsMapButStoresNothing) {
  SortRankCache cache;
  utils::Stop stop = utils::NewStop();
  auto stopped = [&](const utils::Stop& s) {
    s->Raise();  // the caller gave up while the lists came in
    return std::pair(mapOf(7), true);
  };
  // Fetch does not look at stop after its own load, so the map is returned. Storing is skipped
  // because stop is raised by then, and the next call has to load.
  EXPECT_EQ(cache.Fetch(stop, stopped), mapOf(7));
  int loads = 0;
  EXPECT_EQ(cache.Fetch(nullptr, [&](const utils::Stop&) { return std::pair(mapOf(++loads), true); }), mapOf(1));
}

TEST(SortRankCache, ConcurrentCallersShareOneLoad) {
  SortRankCache cache;
  std::atomic<int> loads{0};
  std::latch started(1);
  utils::Stop release = utils::NewStop();
  auto slow = [&](const utils::Stop&) {
    ++loads;
    started.count_down();
    release->WaitFor(10s);
    return std::pair(mapOf(3), true);
  };
  std::vector<std::optional<SortMap>> got(4);
  std::thread first([&] { got[0] = cache.Fetch(nullptr, slow); });
  started.wait();
  std::vector<std::thread> waiters;
  for (int i = 1; i < 4; ++i) waiters.emplace_back([&, i] { got[i] = cache.Fetch(nullptr, slow); });
  // A waiter that is late even so finds the stored map, so the count of one load holds either way.
  std::this_thread::sleep_for(100ms);
  release->Raise();
  first.join();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(loads.load(), 1);
  for (const auto& g : got) EXPECT_EQ(g, mapOf(3));
}

TEST(SortRankCache, WaiterGivesUpOnItsOwnStop) {
  SortRankCache cache;
  std::latch started(1);
  utils::Stop release = utils::NewStop();
  auto slow = [&](const utils::Stop&) {
    started.count_down();
    release->WaitFor(10s);
    return std::pair(mapOf(1), true);
  };
  std::thread first([&] { cache.Fetch(nullptr, slow); });
  started.wait();
  utils::Stop mine = utils::NewStop();
  std::thread raiser([&] {
    std::this_thread::sleep_for(100ms);
    mine->Raise();
  });
  const auto t0 = Clock::now();
  EXPECT_EQ(cache.Fetch(mine, slow), std::nullopt);
  // The running load could last 10 seconds, so a return within 2 shows that the waiter's own stop
  // woke it.
  EXPECT_LT(Clock::now() - t0, 2s);
  raiser.join();
  release->Raise();
  first.join();
}

TEST(SortRankCache, WaiterOfAFailedLoadLoadsItself) {
  SortRankCache cache;
  std::latch started(1);
  utils::Stop release = utils::NewStop();
  std::atomic<int> loads{0};
  auto load = [&](const utils::Stop&) {
    // The first load throws, which must still clear the running flag and wake the waiter. The
    // waiter then finds nothing stored and runs the second load itself.
    if (++loads == 1) {
      started.count_down();
      release->WaitFor(10s);
      throw std::runtime_error("list server gone");
    }
    return std::pair(mapOf(5), true);
  };
  // The exception reaches the caller that ran the load. It must be caught on this thread, since
  // leaving the thread function would end the process.
  std::thread first([&] { EXPECT_THROW(cache.Fetch(nullptr, load), std::runtime_error); });
  started.wait();
  std::optional<SortMap> second;
  std::thread waiter([&] { second = cache.Fetch(nullptr, load); });
  std::this_thread::sleep_for(100ms);
  release->Raise();
  first.join();
  waiter.join();
  EXPECT_EQ(second, mapOf(5));
  EXPECT_EQ(loads.load(), 2);
}

}  // namespace
}  // namespace lists
