// The child process a test runs in of its own: who runs the body, and how
// the child's failure or hang reaches the parent.
#include "internal/testenv/own_process.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace testenv {
namespace {

using namespace std::chrono_literals;

bool inChild() { return std::getenv("DM_OWN_PROCESS_TEST") != nullptr; }

TEST(OwnProcessInOwnProcess, TheBodyRunsAloneInAChildOfTheTestProcess) {
  ::setenv("DM_OWN_PROCESS_PARENT", std::to_string(::getpid()).c_str(), 0);
  if (RanInOwnProcess()) return;
  const char* parent = std::getenv("DM_OWN_PROCESS_PARENT");
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(std::to_string(::getppid()), parent);
  EXPECT_EQ(::testing::UnitTest::GetInstance()->test_to_run_count(), 1);
}

TEST(OwnProcessInOwnProcess, AFailureInTheChildIsTheTestsFailure) {
  if (!inChild()) {
    EXPECT_NONFATAL_FAILURE(RanInOwnProcess(), "failing on purpose");
    return;
  }
  ADD_FAILURE() << "failing on purpose";
}

TEST(OwnProcessInOwnProcess, AChildPastTheLimitIsKilledAndFailsTheTest) {
  if (!inChild()) {
    EXPECT_NONFATAL_FAILURE(RanInOwnProcess(1s), "did not end within 1 s");
    return;
  }
  std::this_thread::sleep_for(30s);
}

}  // namespace
}  // namespace testenv
