// The process log line: local date and time, a space, the text, one line.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "internal/i18n/i18n.h"
#include "internal/i18n/test_support.h"

namespace i18n {
namespace {

// "YYYY/MM/DD HH:MM:SS " at the start of the line.
bool HasTimePrefix(const std::string& line) {
  // A "d" stands for any digit and the rest must match exactly. The shape is 20 characters long
  // with its final space, which is the 20 that the tests below cut off.
  const std::string shape = "dddd/dd/dd dd:dd:dd ";
  if (line.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (shape[i] == 'd' ? !digit : line[i] != shape[i]) return false;
  }
  return true;
}

TEST(LogTest, LineFormat) {
  test::StartWithLocale("en_US.UTF-8");
  ::testing::internal::CaptureStderr();
  LogLine("hello");
  // The text already ends in a newline, so LogLine must not add another; a second one would show
  // up as an extra, empty line in the count below.
  LogLine("ends with newline\n");
  Logf("log_config_save_failed", NewError("disk full"));
  const std::string out = ::testing::internal::GetCapturedStderr();
  std::vector<std::string> lines;
  for (size_t start = 0; start < out.size();) {
    const size_t nl = out.find('\n', start);
    // A last line without its newline must stop the test here: npos + 1 wraps to 0 and the loop
    // would start over.
    ASSERT_NE(nl, std::string::npos) << out;
    lines.push_back(out.substr(start, nl - start));
    start = nl + 1;
  }
  ASSERT_EQ(lines.size(), 3u) << out;
  for (const auto& l : lines) EXPECT_TRUE(HasTimePrefix(l)) << l;
  EXPECT_EQ(lines[0].substr(20), "hello");
  EXPECT_EQ(lines[1].substr(20), "ends with newline");
  EXPECT_EQ(lines[2].substr(20), "failed to save config: disk full");
}

TEST(LogTest, LinesFromManyThreadsStayWhole) {
  ::testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  const std::string text(2000, 'x');
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) LogLine(text);
    });
  for (auto& t : threads) t.join();
  const std::string out = ::testing::internal::GetCapturedStderr();
  size_t count = 0;
  for (size_t start = 0; start < out.size(); ++count) {
    const size_t nl = out.find('\n', start);
    ASSERT_NE(nl, std::string::npos);
    // Text from two writers mixed within a line would differ from the 2000 x's after the prefix.
    EXPECT_EQ(out.substr(start + 20, nl - start - 20), text);
    start = nl + 1;
  }
  // 8 threads with 50 lines each make 400.
  EXPECT_EQ(count, 400u);
}

}  // namespace
}  // namespace i18n
