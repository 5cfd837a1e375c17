// Tests of the logger on the server thread: line format, levels, console pieces and failures.
#include "support/logger.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/logger_test_support.h"
#include "support/thread.h"

namespace tstd {
namespace {

using namespace testing_support;

// The fixture gives every test its own Logger, wired to a fixed clock, a log file in a fresh
// temporary folder and a console callback that collects texts in a vector. A test logs something,
// then compares the file's bytes and the collected texts separately, since the two outputs follow
// different rules. All of it runs on the thread that built the logger, so console texts arrive at
// once and no flush is needed. The time zone belongs to the whole process, so set-up puts it back
// to UTC before each test.
void use_time_zone(const char* tz) {
  setenv("TZ", tz, 1);
  // The C library need not look at TZ again by itself; tzset makes the new value count.
  tzset();
}

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_time_zone("UTC0");
    log.set_clock(fixed_clock);
    log.set_path(path.c_str());
    log.set_print([this](const char* text) { console.emplace_back(text); });
  }

  // Members are built in this order and destroyed in reverse: path needs folder, and log goes
  // before the vector its callback fills.
  TempFolder folder;
  std::string path = folder.file("trevin_L18122026.txt");
  std::vector<std::string> console;
  Logger log;
};

TEST_F(LoggerTest, LinesAreLocalTimeLevelAndTextByteForByte) {
  log.error("Unable to open %s (%d).", "graph", 3);
  log.info("Bot %s joined.", "Alpha");
  // write reaches the file only, which is why the console below has two texts and the file three
  // lines.
  log.write("FATAL", "plain");
  EXPECT_EQ(read_file(path),
            "2026-12-18 14:03:09 (ERROR): Unable to open graph (3).\n"
            "2026-12-18 14:03:09 (INFO): Bot Alpha joined.\n"
            "2026-12-18 14:03:09 (FATAL): plain\n");
  // The console gets the text alone.
  EXPECT_EQ(console, (std::vector<std::string>{"Unable to open graph (3).", "Bot Alpha joined."}));
}

TEST_F(LoggerTest, TheStampIsInLocalTime) {
  // POSIX counts hours west of UTC as positive, so 14:03:09 becomes 09:03:09.
  use_time_zone("XST5");  // five hours behind UTC
  log.info("x");
  EXPECT_EQ(read_file(path), "2026-12-18 09:03:09 (INFO): x\n");
}

TEST_F(LoggerTest, PlainErrorTextIsNotAFormat) {
  // With a single argument the non-template overload wins, so %s is never matched against a
  // missing argument.
  log.error("100% sure %s");
  EXPECT_EQ(read_file(path), "2026-12-18 14:03:09 (ERROR): 100% sure %s\n");
  EXPECT_EQ(console, (std::vector<std::string>{"100% sure %s"}));
}

TEST_F(LoggerTest, DisabledLoggingStillReachesTheConsole) {
  log.set_enabled(false);
  log.error("only on the console");
  // The file comes into being with the first written line, not with set_path.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(console, (std::vector<std::string>{"only on the console"}));
  log.set_enabled(true);
  log.info("back");
  EXPECT_EQ(read_file(path), "2026-12-18 14:03:09 (INFO): back\n");
}

TEST_F(LoggerTest, BeforeStartUpNothingIsCreatedAndNothingFails) {
  Logger fresh;
  EXPECT_TRUE(fresh.enabled());
  EXPECT_TRUE(fresh.path().empty());
  fresh.error("lost: %d", 1);
  fresh.info("no console yet");
  // Neither the missing folders nor the file may be created, so the temporary folder must still be
  // empty at the end.
  fresh.set_path(folder.file("missing/sub/log.txt").c_str());
  fresh.error("lost as well");
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(path).parent_path()));
}

TEST_F(LoggerTest, AnUnopenableFileLosesTheLineButNotTheConsole) {
  log.set_path(folder.file("no/such/folder/log.txt").c_str());
  log.error("still printed");
  EXPECT_EQ(console, (std::vector<std::string>{"still printed"}));
}

// A 3000-byte line goes to the file whole; the console gets it in pieces
// that fit its fixed buffers and never split a UTF-8 sequence.
TEST_F(LoggerTest, LongMessagesAreWholeInTheFileAndInPiecesOnTheConsole) {
  std::string text(Logger::kConsolePiece - 1, 'a');
  text += "\xE2\x82\xAC";  // a three-byte sequence across the piece boundary
  text += std::string(3000 - text.size(), 'b');
  log.info("%s", text.c_str());
  EXPECT_EQ(read_file(path), "2026-12-18 14:03:09 (INFO): " + text + "\n");
  ASSERT_EQ(console.size(), 2u);
  // The sequence fills bytes 2045 to 2047, so a cut at 2046 would keep one byte of it. The first
  // piece therefore stops at 2045 bytes and the second holds the other 955.
  EXPECT_EQ(console[0], std::string(Logger::kConsolePiece - 1, 'a'));
  EXPECT_EQ(console[1].substr(0, 3), "\xE2\x82\xAC");
  EXPECT_EQ(console[0] + console[1], text);
}

TEST_F(LoggerTest, AMessageOfAnyLengthIsSplitNotFatal) {
  std::string text;
  // The growing numbers shift the two-byte character, so it does not sit at one fixed offset
  // within the pieces.
  for (int i = 0; text.size() < 200000; ++i) text += "line " + std::to_string(i) + " \xC3\xA9 ";
  log.error("%s", text.c_str());
  std::string joined;
  for (const std::string& piece : console) {
    EXPECT_LE(piece.size(), Logger::kConsolePiece);
    joined += piece;
  }
  EXPECT_EQ(joined, text);
  std::vector<std::string> lines = lines_of(read_file(path));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "2026-12-18 14:03:09 (ERROR): " + text);
}

TEST_F(LoggerTest, LinesAreAppended) {
  log.write("INFO", "one");
  // A second logger on the same path must add to the file, not truncate it.
  Logger other;
  other.set_clock(fixed_clock);
  other.set_path(path.c_str());
  other.write("ERROR", "two");
  EXPECT_EQ(lines_of(read_file(path)),
            (std::vector<std::string>{"2026-12-18 14:03:09 (INFO): one", "2026-12-18 14:03:09 (ERROR): two"}));
}

TEST_F(LoggerTest, EmptyTextStillMakesALineAndAConsoleCall) {
  log.info("%s", "");
  EXPECT_EQ(read_file(path), "2026-12-18 14:03:09 (INFO): \n");
  EXPECT_EQ(console, (std::vector<std::string>{""}));
}

// Standard error shows only the fatal path's own lines: the console callback
// would add a line of its own.
TEST_F(LoggerTest, FatalWritesTheFatalLineThenEndsTheProcess) {
  log.set_print([](const char* text) { fprintf(stderr, "console: %s\n", text); });
  // The statement runs in a child process, while the file it appends to stays readable here. The
  // pattern is anchored at both ends, so extra output on standard error fails the test.
  EXPECT_DEATH(log.fatal("Graph %s is broken.", "de_dust"),
               "^Graph de_dust is broken.\n\\[[^]]*\\] Graph de_dust is broken.\n$");
  EXPECT_EQ(read_file(path), "2026-12-18 14:03:09 (FATAL): Graph de_dust is broken.\n");
}

TEST_F(LoggerTest, FatalLibraryPath) {
  EXPECT_DEATH(log.fatal_library_path(), "^Unable to detect library path. Giving up...\n");
  EXPECT_EQ(read_file(path), "2026-12-18 14:03:09 (FATAL): Unable to detect library path. Giving up...\n");
  EXPECT_TRUE(console.empty());
}

TEST(LoggerInstance, IsOneObjectBuiltOnTheLoadingThread) {
  EXPECT_EQ(&logger(), &logger());
  EXPECT_TRUE(logger().on_server_thread());
  EXPECT_TRUE(logger().enabled());
  // This holds only while no test in the process configures the shared logger; the fixture uses
  // its own.
  EXPECT_TRUE(logger().path().empty());
}

}  // namespace
}  // namespace tstd
