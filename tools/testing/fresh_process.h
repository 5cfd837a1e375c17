// A test that needs what only a fresh process has (a once-per-process start-up) runs its whole body, fixture
// included, in a child of its own: the child is this program again, started for this one test.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace fresh_process {

// The child's failures are collected and written to the error stream, which the parent shows (the child forwards
// no events of its own).
[[noreturn]] inline void RunChild(const std::function<void()>& body) {
  testing::TestPartResultArray results;
  {
    testing::ScopedFakeTestPartResultReporter capture(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS,
                                                      &results);
    body();
  }
  bool failed = testing::Test::HasFailure();
  for (int i = 0; i < results.size(); ++i) {
    const testing::TestPartResult& r = results.GetTestPartResult(i);
    if (!r.failed()) continue;
    failed = true;
    std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(), r.message());
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(failed ? 1 : 0);
}

}  // namespace fresh_process

// The fixture of such tests: InFreshProcess runs the body, then the fixture's tear-down, in the child; the test
// fails when the child does.
template <class Fixture>
class FreshProcess : public Fixture {
 protected:
  void InFreshProcess(const std::function<void()>& body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fresh_process::RunChild([&] {
                  body();
                  this->TearDown();
                }),
                testing::ExitedWithCode(0), "");
  }
};
