// Tests of the logger across threads: console text only on the server thread, whole file lines.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <thread>
#include <vector>

#include "support/logger.h"
#include "support/logger_test_support.h"
#include "support/thread.h"

namespace tstd {
namespace {

using namespace testing_support;

// These tests log from worker threads and check that the file gets each line at once, while
// console texts wait until the server thread prints them. The logger is built on the test's own
// thread, which therefore counts as the server thread until a test hands that role over. Most
// checks follow the same path: start workers, join them, flush, then compare the collected texts.
// The console vector has no lock and relies on the rule under test, that the callback runs on the
// server thread alone; off_thread_prints counts breaches.
class LoggerThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
    log.set_clock(fixed_clock);
    log.set_path(path.c_str());
    log.set_print([this](const char* text) {
      console.emplace_back(text);
      if (Thread::current() != server) ++off_thread_prints;
    });
  }

  TempFolder folder;
  std::string path = folder.file("log.txt");
  // Fixed when the fixture is built. It does not follow set_server_thread, so prints after a
  // handover count as off-thread, and the handover test leaves that counter alone.
  uintptr_t server = Thread::current();
  std::vector<std::string> console;  // touched by the print callback only
  int off_thread_prints = 0;
  Logger log;
};

TEST_F(LoggerThreadsTest, OtherThreadsQueueTheirTextForTheServerThread) {
  std::thread worker([this] {
    log.info("from worker %d", 1);
    log.error("from worker %d", 2);
    log.flush_console();  // not the server thread: prints nothing
  });
  // Joining first makes the worker's effects visible here and leaves nothing running beside the
  // checks.
  worker.join();
  EXPECT_TRUE(console.empty());
  EXPECT_EQ(log.queued(), 2u);
  // The file has the lines at once.
  EXPECT_EQ(lines_of(read_file(path)), (std::vector<std::string>{"2026-12-18 14:03:09 (INFO): from worker 1",
                                                                 "2026-12-18 14:03:09 (ERROR): from worker 2"}));
  log.flush_console();
  EXPECT_EQ(console, (std::vector<std::string>{"from worker 1", "from worker 2"}));
  EXPECT_EQ(log.queued(), 0u);
  // A second flush finds the queue empty and must not print the texts again.
  log.flush_console();
  EXPECT_EQ(console.size(), 2u);
  EXPECT_EQ(off_thread_prints, 0);
}

TEST_F(LoggerThreadsTest, ServerThreadTextComesAfterOlderQueuedText) {
  std::thread worker([this] { log.info("older"); });
  worker.join();
  // There is no flush call here: info itself has to print the waiting text before its own for this
  // order to hold.
  log.info("newer");
  EXPECT_EQ(console, (std::vector<std::string>{"older", "newer"}));
}

TEST_F(LoggerThreadsTest, TheServerThreadCanBeHandedOver) {
  std::thread engine([this] {
    log.set_server_thread();
    log.info("on the new server thread");
  });
  engine.join();
  // The role stayed with the ended thread, so text from this one queues until it takes the role
  // back; a flush before that would do nothing.
  EXPECT_FALSE(log.on_server_thread());
  log.info("now queued");
  EXPECT_EQ(console.size(), 1u);
  EXPECT_EQ(log.queued(), 1u);
  log.set_server_thread();
  log.flush_console();
  EXPECT_EQ(console, (std::vector<std::string>{"on the new server thread", "now queued"}));
}

TEST_F(LoggerThreadsTest, AFullQueueDropsAndCountsTheRest) {
  std::thread worker([this] {
    for (size_t i = 0; i < Logger::kQueueLimit + 10; ++i) {
      // File-only lines must take no room in the queue, or fewer of the numbered texts would fit.
      log.write("INFO", "file only");
      log.info("%zu", i);
    }
  });
  worker.join();
  log.flush_console();
  // The worker logs 4106 texts: "0" to "4095" fill the queue, the last 10 are refused, and the
  // flush adds one notice about them, 4097 prints in all.
  ASSERT_EQ(console.size(), Logger::kQueueLimit + 1);
  EXPECT_EQ(console.front(), "0");
  EXPECT_EQ(console[Logger::kQueueLimit - 1], std::to_string(Logger::kQueueLimit - 1));
  EXPECT_EQ(console.back(), "10 log lines from other threads did not reach the console.");
  // The file lost nothing.
  EXPECT_EQ(lines_of(read_file(path)).size(), 2 * (Logger::kQueueLimit + 10));
}

// Many threads write long lines at once; every line arrives whole and alone.
TEST_F(LoggerThreadsTest, ConcurrentLinesNeverInterleave) {
  constexpr int kThreads = 8, kLines = 60;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      // Length and letter differ by thread, from 3000 bytes of 'a' to 3259 of 'h', so a mixed or
      // cut line cannot pass for a whole one.
      std::string body(3000 + 37 * t, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) log.error("%d:%s", t, body.c_str());
    });
  }
  for (std::thread& t : threads) t.join();
  std::vector<std::string> lines = lines_of(read_file(path));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  std::vector<int> per_thread(kThreads, 0);
  for (const std::string& line : lines) {
    const std::string prefix = "2026-12-18 14:03:09 (ERROR): ";
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0);
    // One digit is enough to name the thread only while kThreads is at most 10. The body starts
    // two bytes on, after the digit and the colon.
    int t = line[prefix.size()] - '0';
    ASSERT_TRUE(t >= 0 && t < kThreads);
    ASSERT_EQ(line.substr(prefix.size() + 2), std::string(3000 + 37 * t, static_cast<char>('a' + t)));
    ++per_thread[t];
  }
  for (int n : per_thread) EXPECT_EQ(n, kLines);
  // The 480 waiting texts are below the queue limit, so none is dropped. At 3002 to 3261 bytes
  // each needs exactly two pieces, which makes 960 prints.
  log.flush_console();
  // Each text is longer than one console piece.
  EXPECT_EQ(console.size(), static_cast<size_t>(2 * kThreads * kLines));
  EXPECT_EQ(off_thread_prints, 0);
}

// Views are copied for the formatter, so a worker never touches the shared
// scratch slots that the server thread formats views with.
TEST_F(LoggerThreadsTest, ViewArgumentsFromWorkersUseNoSharedBuffers) {
  const char* text = "a view of some text";
  std::thread worker([this, text] {
    for (int i = 0; i < 300; ++i) log.info("%s/%d", StringRef(text, 6), i);
  });
  size_t total = 0;
  // Runs while the worker formats its six-byte views. Each result here must stay four bytes long,
  // so text leaking in from the worker could change the sum of 1200.
  for (int i = 0; i < 300; ++i) total += Strings::length(Strings::format("%s", StringRef(text + 2, 4)));
  worker.join();
  EXPECT_EQ(total, 300u * 4);
  log.flush_console();
  ASSERT_EQ(console.size(), 300u);
  // A single worker queued everything, so the last print is its last text.
  EXPECT_EQ(console[299], "a view/299");
}

// The server thread logs and flushes while workers log.
TEST_F(LoggerThreadsTest, FlushingWhileWorkersLogLosesNothing) {
  constexpr int kWorkers = 4, kLines = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kWorkers; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < kLines; ++i) log.info("w%d %d", t, i);
    });
  // The workers queue at most 2000 texts, so even if no flush kept up with them the limit of 4096
  // is not reached.
  for (int i = 0; i < 200; ++i) {
    log.info("server %d", i);
    log.flush_console();
  }
  for (std::thread& t : threads) t.join();
  log.flush_console();
  // Only the count is fixed, 2000 worker texts and 200 from this thread; how they interleave
  // varies from run to run.
  EXPECT_EQ(console.size(), static_cast<size_t>(kWorkers * kLines + 200));
  EXPECT_EQ(off_thread_prints, 0);
}

}  // namespace
}  // namespace tstd
