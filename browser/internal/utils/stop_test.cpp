// The stop signal and the tie that closes a resource when it is raised.
#include "internal/utils/stop.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool readable(int fd) {
  // A zero timeout makes poll report the present state without waiting.
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

TEST(Stop, RaisedForGood) {
  EXPECT_FALSE(utils::Stopped(nullptr));
  utils::Stop stop = utils::NewStop();
  EXPECT_FALSE(utils::Stopped(stop));
  EXPECT_FALSE(stop->WaitFor(10ms));
  stop->Raise();
  stop->Raise();
  EXPECT_TRUE(utils::Stopped(stop));
  EXPECT_TRUE(stop->WaitFor(0ms));
  // Returns at once because the flag is already set; a waiter arriving late must not need a
  // notification.
  stop->Wait();
}

TEST(Stop, DescriptorBecomesReadable) {
  utils::Stop early = utils::NewStop();
  const int fd = early->Fd();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(early->Fd(), fd);
  EXPECT_FALSE(readable(fd));
  early->Raise();
  EXPECT_TRUE(readable(fd));
  // Polling does not read the eventfd, so its counter stays above zero and every later poll sees
  // it as well.
  EXPECT_TRUE(readable(fd));  // stays readable

  utils::Stop late = utils::NewStop();
  // Raise finds no descriptor to write to here, so Fd itself has to signal the one it creates
  // afterwards.
  late->Raise();
  EXPECT_TRUE(readable(late->Fd()));
}

TEST(Stop, WaiterWakesWhenRaisedElsewhere) {
  utils::Stop stop = utils::NewStop();
  // The thread holds its own reference to the signal through the copied pointer.
  std::thread raiser([stop] {
    std::this_thread::sleep_for(50ms);
    stop->Raise();
  });
  const auto t0 = Clock::now();
  EXPECT_TRUE(stop->WaitFor(10s));
  // Far below the 10 s limit, so the notification ended the wait and not the timeout.
  EXPECT_LT(Clock::now() - t0, 5s);
  raiser.join();
}

TEST(CloseOnStop, AbsentSignalTiesNothing) {
  int closes = 0;
  utils::StopTie tie = utils::CloseOnStop([&] { ++closes; }, nullptr);
  tie.Cancel();
  EXPECT_EQ(closes, 0);
}

TEST(CloseOnStop, AlreadyRaisedClosesAtOnce) {
  utils::Stop stop = utils::NewStop();
  stop->Raise();
  int closes = 0;
  utils::StopTie tie = utils::CloseOnStop([&] { ++closes; }, stop);
  // The closer ran inside CloseOnStop, before the tie was returned.
  EXPECT_EQ(closes, 1);
}

TEST(CloseOnStop, RaiseClosesCancelKeepsOpen) {
  utils::Stop stop = utils::NewStop();
  std::atomic<int> closes{0};
  {
    utils::StopTie tie = utils::CloseOnStop([&] { ++closes; }, stop);
    // Adds 100 so that a wrongly run closer is told apart from a double close: the sum would be
    // 101 instead of 1.
    utils::StopTie cancelled = utils::CloseOnStop([&] { closes += 100; }, stop);
    cancelled.Cancel();
    cancelled.Cancel();  // harmless
    stop->Raise();
    EXPECT_EQ(closes.load(), 1);
  }
  stop->Raise();
  EXPECT_EQ(closes.load(), 1);
}

TEST(CloseOnStop, TieEndsWithItsOwner) {
  utils::Stop stop = utils::NewStop();
  int closes = 0;
  {
    // The tie's destructor cancels it at the end of this block, so the later Raise finds no hook.
    utils::StopTie tie = utils::CloseOnStop([&] { ++closes; }, stop);
  }
  stop->Raise();
  EXPECT_EQ(closes, 0);
}

TEST(CloseOnStop, CancelWaitsForARunningCloser) {
  utils::Stop stop = utils::NewStop();
  std::atomic<bool> inside{false}, finished{false};
  utils::StopTie tie = utils::CloseOnStop(
      [&] {
        inside = true;
        std::this_thread::sleep_for(200ms);
        finished = true;
      },
      stop);
  std::thread raiser([stop] { stop->Raise(); });
  // Cancelling before Raise has taken the hook would merely unlink it; waiting for inside makes
  // sure that Cancel meets a running closer.
  const auto deadline = Clock::now() + 5s;
  while (!inside && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(inside);
  tie.Cancel();
  // Once Cancel returns the owner may free the resource: the closer is done.
  EXPECT_TRUE(finished);
  raiser.join();
}

TEST(CloseOnStop, CloserMayCancelItsOwnTie) {
  utils::Stop stop = utils::NewStop();
  utils::StopTie tie;
  // The closer refers to tie by reference, so tie is declared first and assigned here. During
  // Raise, Cancel finds its own thread recorded as the runner and returns instead of waiting for
  // itself.
  tie = utils::CloseOnStop([&] { tie.Cancel(); }, stop);
  auto done = std::async(std::launch::async, [stop] { stop->Raise(); });
  EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
}

}  // namespace

namespace {

TEST(CloseOnStop, ManyTiesOnOneSignal) {
  utils::Stop stop = utils::NewStop();
  std::vector<int> closed(200, 0);
  std::vector<utils::StopTie> ties;
  // The index is copied into each closer while closed is shared by reference; closed is declared
  // before ties and so outlives them.
  for (size_t i = 0; i < closed.size(); ++i) ties.push_back(utils::CloseOnStop([&, i] { ++closed[i]; }, stop));
  // Unlinks every second hook from the middle of the list; the odd ones must still run exactly
  // once each.
  for (size_t i = 0; i < ties.size(); i += 2) ties[i].Cancel();
  stop->Raise();
  for (size_t i = 0; i < closed.size(); ++i) EXPECT_EQ(closed[i], i % 2 == 0 ? 0 : 1) << i;
}

}  // namespace
