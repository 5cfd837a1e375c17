// The failure guard: a failing task is logged with its stack and the process
// lives on.
#include "internal/utils/guard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

#include "internal/i18n/i18n.h"

// Outside any anonymous namespace so that the stack trace can name it.
__attribute__((noinline)) void GuardTestThrowDeep(int depth) {
  if (depth == 0) throw std::runtime_error("boom in the deep");
  GuardTestThrowDeep(depth - 1);
  asm volatile("");  // keep the recursion from becoming a loop
}

__attribute__((noinline)) int GuardTestLibraryThrow() {
  std::vector<int> v;
  return v.at(3);
}

namespace {

// Of this file alone: only the file's full symbol table names it.
__attribute__((noinline)) void throwFromThisFileOnly(int depth) {
  if (depth == 0) throw std::runtime_error("boom in a file's own function");
  throwFromThisFileOnly(depth - 1);
  asm volatile("");
}

// The log lines are compared with their English texts.
class English : public ::testing::Environment {
 public:
  void SetUp() override { i18n::SetLanguage("en"); }
};
[[maybe_unused]] const auto* const kEnglish = ::testing::AddGlobalTestEnvironment(new English);

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Safe, FailureIsLoggedWithTheThrowersStack) {
  testing::internal::CaptureStderr();
  bool after = false;
  utils::Safe([] { GuardTestThrowDeep(3); });
  after = true;
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(after);
  EXPECT_EQ(countOf(log, "recovered panic: boom in the deep\n"), 1) << log;
  EXPECT_THAT(log, HasSubstr("GuardTestThrowDeep"));
}

TEST(Safe, LibraryThrowsAreTracedToo) {
  testing::internal::CaptureStderr();
  utils::Safe([] { (void)GuardTestLibraryThrow(); });
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, HasSubstr("recovered panic: vector::_M_range_check"));
  // Unwound frames can only appear when the stack was taken at the throw.
  EXPECT_THAT(log, HasSubstr("GuardTestLibraryThrow"));
  EXPECT_THAT(log, Not(HasSubstr("__cxa_throw")));
}

TEST(Safe, AFunctionOfAFileOfItsOwnIsNamedToo) {
  testing::internal::CaptureStderr();
  utils::Safe([] { throwFromThisFileOnly(2); });
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, HasSubstr("recovered panic: boom in a file's own function\n"));
  EXPECT_THAT(log, HasSubstr("throwFromThisFileOnly"));
}

TEST(Safe, AnyThrownValueIsReported) {
  testing::internal::CaptureStderr();
  utils::Safe([] { throw 42; });
  utils::Safe([] { throw std::string("a text"); });
  utils::Safe([] { throw "a literal"; });
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, HasSubstr("recovered panic: unknown failure of type int\n"));
  EXPECT_THAT(log, HasSubstr("recovered panic: a text\n"));
  EXPECT_THAT(log, HasSubstr("recovered panic: a literal\n"));
}

TEST(Safe, NormalEndLogsNothing) {
  testing::internal::CaptureStderr();
  int ran = 0;
  utils::Safe([&] { ++ran; });
  utils::Recover();  // outside a handler: nothing to report
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ran, 1);
  EXPECT_THAT(log, Not(HasSubstr("recovered panic")));
}

TEST(Safe, HandledInnerFailureDoesNotLendItsStack) {
  // A failure caught and handled earlier on the thread must not be shown as
  // the stack of a later, different failure.
  try {
    GuardTestThrowDeep(1);
  } catch (const std::exception&) {
  }
  std::exception_ptr other;
  std::thread([&] {
    try {
      throw std::logic_error("from another thread");
    } catch (...) {
      other = std::current_exception();
    }
  }).join();
  testing::internal::CaptureStderr();
  utils::Safe([&] { std::rethrow_exception(other); });
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, HasSubstr("recovered panic: from another thread\n"));
  EXPECT_THAT(log, Not(HasSubstr("GuardTestThrowDeep")));
}

TEST(SafeValue, FallbackAfterFailure) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(utils::SafeValue([] { return 7; }, -1), 7);
  EXPECT_EQ(utils::SafeValue([]() -> int { throw std::runtime_error("x"); }, -1), -1);
  testing::internal::GetCapturedStderr();
}

TEST(SafeGo, FailingTaskIsLoggedAndTheProcessLivesOn) {
  struct Done {
    std::promise<void> p;
    ~Done() { p.set_value(); }
  };
  auto done = std::make_shared<Done>();
  std::future<void> finished = done->p.get_future();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(utils::SafeGo([done] { GuardTestThrowDeep(2); }));
  done.reset();  // the task's copy is the last one: it fires when the task ends
  ASSERT_EQ(finished.wait_for(10s), std::future_status::ready);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(countOf(log, "recovered panic: boom in the deep\n"), 1) << log;
  EXPECT_THAT(log, HasSubstr("GuardTestThrowDeep"));
}

TEST(FailureText, OutsideAHandlerIsEmpty) { EXPECT_EQ(utils::FailureText(), ""); }

}  // namespace
