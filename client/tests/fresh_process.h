// A test that needs what only a fresh process has (the library's once-per-load start-up) runs its whole
// body, fixture included, in a child of its own: the child is this program again, started for this test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace fresh_process {

// In the child: every failure also goes to the error stream, which the parent shows.
class CEchoFailures : public testing::EmptyTestEventListener {
  void OnTestPartResult(const testing::TestPartResult& r) override {
    if (r.failed())
      std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(), r.message());
  }
};

[[noreturn]] inline void RunChild(const std::function<void()>& body) {
  testing::UnitTest::GetInstance()->listeners().Append(new CEchoFailures);
  body();
  std::fflush(stdout);
  std::_Exit(testing::Test::HasFailure() ? 1 : 0);
}

}  // namespace fresh_process

// Runs `body` (the test's body) in the child started for this test; the test fails when the child's does.
inline void InFreshProcess(const std::function<void()>& body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(fresh_process::RunChild(body), testing::ExitedWithCode(0), "");
}
