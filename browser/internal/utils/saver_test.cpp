// The coalescing saver: one worker, only the newest value written.
#include "internal/utils/saver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Records each write; the first write can be held until released.
struct Recorder {
  // Guards writes, firstStarted and released; holdFirst is set before the saver exists, so reading
  // it under the lock needs no further care.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<int> writes;
  bool holdFirst = false;
  bool firstStarted = false;
  bool released = false;
  std::atomic<int> inFlight{0};
  std::atomic<int> maxInFlight{0};

  i18n::Error save(int v) {
    // Counted before mu is taken, so an overlapping call shows up even while it waits for the
    // lock.
    const int now = ++inFlight;
    // Raises maxInFlight to now; a failed exchange reloads m, so the loop also ends when another
    // thread has stored a value at least as large.
    for (int m = maxInFlight; now > m && !maxInFlight.compare_exchange_weak(m, now);) {
    }
    std::unique_lock lock(mu);
    if (holdFirst && !firstStarted) {
      firstStarted = true;
      cv.notify_all();
      // Waiting gives up mu, which lets waitFirstStarted and release take it. The 10 s limit keeps
      // a test that fails before release from holding the worker for good.
      cv.wait_for(lock, 10s, [&] { return released; });
    }
    // Reached by the held write only after release, so a snapshot taken during the hold does not
    // contain it.
    writes.push_back(v);
    --inFlight;
    return nullptr;
  }
  bool waitFirstStarted() {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, 10s, [&] { return firstStarted; });
  }
  void release() {
    std::lock_guard lock(mu);
    released = true;
    cv.notify_all();
  }
  std::vector<int> snapshot() {
    std::lock_guard lock(mu);
    return writes;
  }
};

Clock::time_point soon() { return Clock::now() + 10s; }

// The messages the error callback was given.
struct ErrorLog {
  std::mutex mu;
  std::vector<std::string> messages;
  utils::LatestSaver<int>::ErrorFunc callback() {
    // Captures this, so the log has to outlive the worker's last callback; the tests declare it
    // before the saver and flush before they end.
    return [this](const i18n::Error& e) {
      std::lock_guard lock(mu);
      messages.push_back(i18n::Message(e));
    };
  }
  std::vector<std::string> snapshot() {
    std::lock_guard lock(mu);
    return messages;
  }
};

// Saves each value in turn, waiting for the worker after each.
void saveEach(utils::LatestSaver<int>& saver, std::initializer_list<int> values) {
  for (int v : values) {
    saver.Save(v);
    // Idle between values, so a later value cannot replace an earlier one that is still pending. A
    // failed ASSERT leaves only this helper; the calling test goes on to its own checks.
    ASSERT_TRUE(saver.Flush(soon())) << v;
  }
}

TEST(LatestSaver, BurstDuringAWriteEndsInTwoWrites) {
  auto rec = std::make_shared<Recorder>();
  rec->holdFirst = true;
  auto saver = utils::NewLatestSaver<int>([rec](const int& v) { return rec->save(v); });
  saver->Save(1);
  ASSERT_TRUE(rec->waitFirstStarted());
  // The worker is still inside the write of 1, so each Save only swaps the pending value: 2 is
  // replaced by 3 and so on, until 10 alone is left for the worker's next turn.
  for (int v = 2; v <= 10; ++v) saver->Save(v);
  rec->release();
  ASSERT_TRUE(saver->Flush(soon()));
  EXPECT_EQ(rec->snapshot(), (std::vector<int>{1, 10}));
}

TEST(LatestSaver, SaveAfterIdleStartsANewWorker) {
  auto rec = std::make_shared<Recorder>();
  auto saver = utils::NewLatestSaver<int>([rec](const int& v) { return rec->save(v); });
  // The flush inside saveEach lets the first worker end, so the Save of 2 has to start another.
  saveEach(*saver, {1, 2});
  EXPECT_EQ(rec->snapshot(), (std::vector<int>{1, 2}));
}

TEST(LatestSaver, ConcurrentSavesLeaveNothingBehind) {
  auto rec = std::make_shared<Recorder>();
  auto saver = utils::NewLatestSaver<int>([rec](const int& v) { return rec->save(v); });
  for (int round = 0; round < 200; ++round) {
    std::vector<std::thread> threads;
    // The four saves race, so any of them may be superseded and their order is open; nothing is
    // asserted about them.
    for (int t = 0; t < 4; ++t) threads.emplace_back([&, t] { saver->Save(round * 10 + t); });
    for (auto& th : threads) th.join();
    // Made after the joins, so it is the newest value of the round and must be the last one
    // written: round 3 races 30 to 33, then expects 39.
    saver->Save(round * 10 + 9);
    ASSERT_TRUE(saver->Flush(soon()));
    ASSERT_EQ(rec->snapshot().back(), round * 10 + 9);
  }
  // Workers end and start again across the rounds, yet two writes never ran at the same time.
  EXPECT_EQ(rec->maxInFlight.load(), 1);
}

TEST(LatestSaver, EveryFailedValueReachesTheCallbackOnce) {
  ErrorLog errors;
  auto saver = utils::NewLatestSaver<int>([](const int& v) { return i18n::NewError("disk full " + std::to_string(v)); },
                                          errors.callback());
  saveEach(*saver, {1, 2});
  EXPECT_EQ(errors.snapshot(), (std::vector<std::string>{"disk full 1", "disk full 2"}));
}

TEST(LatestSaver, ThrowingSaveBecomesAnErrorAndTheSaverGoesOn) {
  ErrorLog errors;
  auto rec = std::make_shared<Recorder>();
  auto saver = utils::NewLatestSaver<int>(
      [rec](const int& v) -> i18n::Error {
        // Thrown out of the save function on the worker thread; run turns it into an error
        // carrying the exception's text, and the next value is still written.
        if (v == 1) throw std::runtime_error("disk on fire");
        return rec->save(v);
      },
      errors.callback());
  saveEach(*saver, {1, 2});
  EXPECT_EQ(errors.snapshot(), (std::vector<std::string>{"disk on fire"}));
  EXPECT_EQ(rec->snapshot(), (std::vector<int>{2}));
}

TEST(LatestSaver, WithoutCallbackErrorsAreDropped) {
  std::atomic<int> calls{0};
  auto saver = utils::NewLatestSaver<int>([&](const int&) -> i18n::Error {
    ++calls;
    // An int has no message of its own, which covers the catch-all path; the second call returns
    // an ordinary error. With an empty callback the worker skips the report in both cases.
    if (calls == 1) throw 5;
    return i18n::NewError("no");
  });
  saveEach(*saver, {1, 2});
  EXPECT_EQ(calls.load(), 2);
}

TEST(LatestSaver, FlushGivesUpAtItsDeadline) {
  auto rec = std::make_shared<Recorder>();
  rec->holdFirst = true;
  auto saver = utils::NewLatestSaver<int>([rec](const int& v) { return rec->save(v); });
  saver->Save(1);
  ASSERT_TRUE(rec->waitFirstStarted());
  const auto t0 = Clock::now();
  EXPECT_FALSE(saver->Flush(Clock::now() + 100ms));
  // The held write could last 10 s, so returning in under 5 s shows that the deadline ended the
  // wait and not the write.
  EXPECT_LT(Clock::now() - t0, 5s);
  rec->release();
  EXPECT_TRUE(saver->Flush(soon()));
}

TEST(LatestSaver, WorkerOutlivesTheOwnersHandle) {
  auto rec = std::make_shared<Recorder>();
  rec->holdFirst = true;
  auto saver = utils::NewLatestSaver<int>([rec](const int& v) { return rec->save(v); });
  saver->Save(1);
  ASSERT_TRUE(rec->waitFirstStarted());
  saver->Save(2);
  std::weak_ptr<utils::LatestSaver<int>> weak = saver;
  // Drops the last handle outside the worker while 2 is still pending; from here only the
  // reference captured by the worker's thread keeps the saver alive.
  saver.reset();
  rec->release();
  // No handle is left to call Flush on, so the test polls the weak pointer; it expires once the
  // worker has let go, after both writes.
  const auto deadline = soon();
  while (!weak.expired() && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(rec->snapshot(), (std::vector<int>{1, 2}));
}

}  // namespace
