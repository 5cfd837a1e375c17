// The open-file limit is raised to the hard limit.
#include "internal/a2s/limits.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

TEST(RaiseOpenFileLimit, ReachesTheHardLimit) {
  rlimit lim{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &lim), 0);
  if (lim.rlim_max < 512) GTEST_SKIP() << "hard limit too low to lower the soft one";
  rlimit low = lim;
  low.rlim_cur = 256;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);  // this test runs in a process of its own

  const long got = a2s::RaiseOpenFileLimit();
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &lim), 0);
  EXPECT_EQ(static_cast<rlim_t>(got), lim.rlim_cur);
  if (lim.rlim_max != RLIM_INFINITY) {
    EXPECT_EQ(lim.rlim_cur, lim.rlim_max);
  }
  EXPECT_GT(lim.rlim_cur, 256u);
  EXPECT_EQ(a2s::RaiseOpenFileLimit(), got);  // again: nothing changes
}

}  // namespace
