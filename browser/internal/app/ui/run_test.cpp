// Posting to the UI thread and the stop that ends it.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "internal/app/ui/run.h"
#include "internal/testenv/own_process.h"

namespace ui {
namespace {

TEST(RunOnMain, PostedStepsRunOnTheUIThreadInOrderAndFailuresAreContained) {
  BindUIThread();
  std::vector<int> order;
  std::thread t([&] {
    RunOnMain([&] { order.push_back(1); });
    RunOnMain([] { throw std::runtime_error("boom"); });
    RunOnMain([&] { order.push_back(2); });
  });
  t.join();
  EXPECT_EQ(DrainPosted(), 3);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(RunOnMain, WaitingPostReturnsAfterTheStepRan) {
  BindUIThread();
  std::atomic<bool> ran{false}, returned{false}, result{false};
  std::thread t([&] {
    result = RunOnMainWait([&] { ran = true; });
    returned = true;
  });
  while (DrainPosted() == 0) std::this_thread::yield();
  t.join();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(returned);
  EXPECT_TRUE(result);
  // On the UI thread itself it runs at once.
  bool inline_ran = false;
  EXPECT_TRUE(RunOnMainWait([&] { inline_ran = true; }));
  EXPECT_TRUE(inline_ran);
}

// The stop is for good: a process of its own.
TEST(RunOnMainInOwnProcess, NothingRunsAfterStopUI) {
  if (testenv::RanInOwnProcess()) return;
  BindUIThread();
  int ran = 0;
  RunOnMain([&] { ++ran; });
  StopUI();
  RunOnMain([&] { ++ran; });
  DrainPosted();
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(UIStopped());
  // A waiting post from a task is released, not left hanging.
  bool result = true;
  std::thread t([&] { result = RunOnMainWait([&] { ++ran; }); });
  t.join();
  EXPECT_FALSE(result);
  EXPECT_EQ(ran, 0);
}

TEST(RunOnMain, ActionGuardsAndEmptyStaysEmpty) {
  EXPECT_FALSE(Action(nullptr));
  auto a = Action([] { throw std::runtime_error("x"); });
  ASSERT_TRUE(a);
  EXPECT_NO_THROW(a());
}

}  // namespace
}  // namespace ui
