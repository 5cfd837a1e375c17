// Racing an endpoint list with scripted workers: the first success wins,
// losers deliver without waiting, stops and cancellations end the race.
#include "internal/utils/queue/race.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace queue {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Sleeps for d unless ctx stops first; true when the whole time passed.
bool sleepUnlessStopped(std::stop_token ctx, std::chrono::milliseconds d) {
  // The mutex and condition variable are local and nobody notifies them; they exist for the timed
  // wait. condition_variable_any is needed because the plain condition_variable has no wait that
  // takes a stop token.
  std::mutex mu;
  std::condition_variable_any cv;
  std::unique_lock lock(mu);
  // The predicate stays false, so the wait ends on the timeout or on a stop, and its return value
  // is false both ways. That is why the next line asks the token instead.
  cv.wait_for(lock, ctx, d, [] { return false; });
  return !ctx.stop_requested();
}

// Waits up to 10 s for pred.
template <class P>
bool eventually(P pred) {
  const auto end = Clock::now() + 10s;
  while (Clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One last look after the deadline, in case the condition came true during the final sleep.
  return pred();
}

// Shared state of a scripted worker; owned by the test and every task.
struct Script {
  // Guards calls, which tasks of one group may append to at the same time. The counters are atomic
  // and need no lock.
  std::mutex mu;
  std::vector<std::string> calls;
  std::atomic<int> finished{0};
  std::atomic<int> sawStop{0};
};

long elapsedMs(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST(RaceFirst, ReturnsAtTheFirstSuccess) {
  // Held by shared_ptr and captured by value, because the losing task can still be running after
  // RaceFirst has returned.
  auto s = std::make_shared<Script>();
  Worker<std::string> worker = [s](std::stop_token ctx, const std::string& addr) -> std::optional<std::string> {
    const bool fast = addr == "fast";
    const bool full = sleepUnlessStopped(ctx, fast ? 50ms : 2000ms);
    // Raised before finished, so once the test sees finished reach 2, sawStop already has its
    // final value.
    if (!full) ++s->sawStop;
    ++s->finished;
    if (!full) return std::nullopt;
    return addr;
  };
  const auto start = Clock::now();
  // The empty braces pass a stop token without a source and an absent stop, so nothing outside can
  // end this race.
  std::optional<std::string> got = RaceFirst<std::string>({}, {}, {"slow", "fast"}, worker);
  const long ms = elapsedMs(start);
  RecordProperty("elapsed_ms", static_cast<int>(ms));
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "fast");
  // Slightly under the fast worker's 50 ms, to leave room for timer rounding.
  EXPECT_GE(ms, 45);
  EXPECT_LT(ms, 1000);  // about 50 ms, not 2 s
  // The loser sees the cancellation and ends on its own.
  EXPECT_TRUE(eventually([&] { return s->finished == 2; }));
  // Exactly one: the winner slept its full time, and the loser was woken from its 2 s sleep.
  EXPECT_EQ(s->sawStop.load(), 1);
}

TEST(RaceFirst, FailureThenSuccessStillWins) {
  Worker<int> worker = [](std::stop_token ctx, const std::string& addr) -> std::optional<int> {
    if (addr == "bad") return std::nullopt;
    sleepUnlessStopped(ctx, 60ms);
    return 7;
  };
  // The failure normally arrives about 60 ms before the success, so the race has to discard it and
  // go on waiting.
  EXPECT_EQ(RaceFirst<int>({}, {}, {"bad", "good"}, worker), 7);
}

TEST(RaceFirst, AllFailOrNoAddresses) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  Worker<int> fail = [calls](std::stop_token, const std::string&) -> std::optional<int> {
    ++*calls;
    return std::nullopt;
  };
  EXPECT_FALSE(RaceFirst<int>({}, {}, {"a", "b", "c"}, fail));
  // No polling is needed: with no success, RaceFirst returns only after all three workers have
  // finished.
  EXPECT_EQ(calls->load(), 3);
  EXPECT_FALSE(RaceFirst<int>({}, {}, {}, fail));
  EXPECT_FALSE(RaceQueued<int>({}, {}, List{}, fail));
  EXPECT_EQ(calls->load(), 3);  // no task for an empty race
}

TEST(RaceFirst, FaultingWorkerCountsAsFailed) {
  Worker<int> worker = [](std::stop_token ctx, const std::string& addr) -> std::optional<int> {
    if (addr == "throws") throw std::runtime_error("worker broke");
    if (addr == "throws-other") throw 42;
    sleepUnlessStopped(ctx, 30ms);
    return 1;
  };
  ::testing::internal::CaptureStderr();
  // The 30 ms sleep gives both throwing workers time to fail before the good one delivers, so the
  // race meets their failures first.
  EXPECT_EQ(RaceFirst<int>({}, {}, {"throws", "throws-other", "fine"}, worker), 1);
  // With a throwing worker alone, the race must still close and return none; a fault that skipped
  // finish would leave it waiting forever.
  EXPECT_FALSE(RaceFirst<int>({}, {}, {"throws"}, worker));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("worker broke"), std::string::npos) << log;
}

TEST(RaceFirst, StopSignalEndsTheRace) {
  auto s = std::make_shared<Script>();
  Worker<int> worker = [s](std::stop_token ctx, const std::string&) -> std::optional<int> {
    if (!sleepUnlessStopped(ctx, 10000ms)) ++s->sawStop;
    return std::nullopt;
  };
  utils::Stop stop = utils::NewStop();
  // Raises the stop from another thread after 50 ms, while this thread is blocked inside
  // RaceFirst.
  std::thread raiser([&] {
    std::this_thread::sleep_for(50ms);
    stop->Raise();
  });
  const auto start = Clock::now();
  EXPECT_FALSE(RaceFirst<int>({}, stop, {"a", "b"}, worker));
  raiser.join();
  // Well below the workers' 10 s sleep, so passing means that the stop woke them, yet loose enough
  // for a slow machine.
  EXPECT_LT(elapsedMs(start), 5000);
  // Both workers count before they return, and the race ends without a winner only after both have
  // finished, so the total is final here.
  EXPECT_EQ(s->sawStop.load(), 2);

  // Already raised: the workers start with a stopped context.
  s->sawStop = 0;
  // The signal stays raised from the first race. The worker's wait sees a stopped token and
  // returns at once, so the 10 s sleep is never served.
  EXPECT_FALSE(RaceFirst<int>({}, stop, {"a"}, worker));
  EXPECT_EQ(s->sawStop.load(), 1);
}

TEST(RaceFirst, CancelledContextEndsTheRace) {
  Worker<int> worker = [](std::stop_token ctx, const std::string&) -> std::optional<int> {
    sleepUnlessStopped(ctx, 10000ms);
    return std::nullopt;
  };
  // The workers receive the race's own derived token, not this one, so the request has to be
  // passed on by the callback that RaceFirst registers.
  std::stop_source ctx;
  std::thread canceller([&] {
    std::this_thread::sleep_for(50ms);
    ctx.request_stop();
  });
  const auto start = Clock::now();
  EXPECT_FALSE(RaceFirst<int>(ctx.get_token(), {}, {"a", "b", "c"}, worker));
  canceller.join();
  EXPECT_LT(elapsedMs(start), 5000);
}

TEST(RaceFirst, LosersDeliverWithoutWaiting) {
  auto s = std::make_shared<Script>();
  Worker<int> worker = [s](std::stop_token, const std::string& addr) -> std::optional<int> {
    // Losers ignore the cancellation and still deliver a success late.
    if (addr != "0") std::this_thread::sleep_for(500ms);
    ++s->finished;
    return std::stoi(addr);
  };
  std::vector<std::string> addrs;
  for (int i = 0; i < 20; ++i) addrs.push_back(std::to_string(i));
  // Worker 0 answers at once while the other 19 sleep for 500 ms, so their successes normally
  // arrive after the race has returned. The shared race state stays alive for them and its queue
  // has no size limit.
  EXPECT_EQ(RaceFirst<int>({}, {}, addrs, worker), 0);
  EXPECT_TRUE(eventually([&] { return s->finished == 20; }));
}

TEST(RaceQueued, GroupsInOrderUntilOneSucceeds) {
  auto s = std::make_shared<Script>();
  Worker<std::string> worker = [s](std::stop_token, const std::string& addr) -> std::optional<std::string> {
    {
      // The inner scope releases the lock before the worker returns, so it is held only for the
      // append.
      std::lock_guard lock(s->mu);
      s->calls.push_back(addr);
    }
    if (addr == "win") return addr;
    return std::nullopt;
  };
  List l;
  l.add("u1", "");
  l.add("g10", "10");
  l.add("g2", "2");
  l.add("gb", "b");
  l.add("ga", "A");
  l.add("u2", "");
  EXPECT_FALSE(RaceQueued<std::string>({}, {}, l, worker));
  // The order is exact because each group has one member here and a failed group is finished
  // before the next starts.
  EXPECT_EQ(s->calls, (std::vector<std::string>{"g2", "g10", "ga", "gb", "u1", "u2"}));

  // Needs no lock: the race above failed as a whole, so all of its workers have already returned.
  s->calls.clear();
  // Joins g10 in group 10, so groups a and b and the ungrouped entries must not be tried.
  l.add("win", "10");
  EXPECT_EQ(RaceQueued<std::string>({}, {}, l, worker), "win");
  // Group 2, then both members of group 10 (the loser may start late).
  EXPECT_TRUE(eventually([&] {
    std::lock_guard lock(s->mu);
    return s->calls.size() == 3;
  }));
  std::lock_guard lock(s->mu);
  // Only the first call has a fixed place; g10 and win run at the same time and may be recorded in
  // either order.
  EXPECT_EQ(s->calls[0], "g2");
}

TEST(RaceQueued, StopsBetweenGroups) {
  auto s = std::make_shared<Script>();
  utils::Stop stop = utils::NewStop();
  Worker<int> worker = [s, stop](std::stop_token, const std::string& addr) -> std::optional<int> {
    {
      std::lock_guard lock(s->mu);
      s->calls.push_back(addr);
    }
    // Raised while group 1 is still running. That race ends without a value, and RaceQueued then
    // sees the stop before it starts group 2.
    if (addr == "first") stop->Raise();
    return std::nullopt;
  };
  List l;
  l.add("first", "1");
  l.add("second", "2");
  l.add("third", "");
  EXPECT_FALSE(RaceQueued<int>({}, stop, l, worker));
  EXPECT_EQ(s->calls, std::vector<std::string>{"first"});

  // Stopped before the first group: nothing runs. Same for the context.
  s->calls.clear();
  EXPECT_FALSE(RaceQueued<int>({}, stop, l, worker));
  std::stop_source ctx;
  ctx.request_stop();
  // The stop is absent here, so the cancelled context alone has to keep the first group from
  // starting.
  EXPECT_FALSE(RaceQueued<int>(ctx.get_token(), {}, l, worker));
  EXPECT_TRUE(s->calls.empty());
}

}  // namespace
}  // namespace queue
