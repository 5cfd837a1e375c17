// Opening links with an opener of the tests' own: the real desktop opener
// is never run here.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "internal/platform/fake_engine.h"
#include "internal/platform/platform.h"

namespace {

using namespace std::chrono_literals;
using platform::testing::ReadFile;
using platform::testing::TempDir;
using platform::testing::WriteFile;

// An opener that writes its argument count and arguments, one a line, and
// then exits with the given code (after sleeping the given seconds).
std::string writeOpener(const TempDir& dir, const std::string& name, int code, int sleepSeconds = 0) {
  // The script writes its record before it sleeps, so even an opener still running has left
  // "opened" behind. Its first line is the argument count, which shows whether the URI was split.
  const std::string path = dir / name;
  std::string script = "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + (dir / "opened") + "'\n";
  if (sleepSeconds > 0) script += "sleep " + std::to_string(sleepSeconds) + "\n";
  script += "exit " + std::to_string(code) + "\n";
  WriteFile(path, script, true);
  return path;
}

TEST(OpenURI, TheURIIsOneArgumentAndNoShellReadsIt) {
  TempDir dir;
  const std::string opener = writeOpener(dir, "opener", 0);
  // A shell would split this at the spaces, end the command at ";" and run the touch, leaving
  // "pwned" behind.
  const std::string uri = "skyport://run/10//+connect 1.2.3.4:27015 +password a;b$(touch " + (dir / "pwned") + ")";
  ASSERT_EQ(platform::OpenURIWith(opener, uri), nullptr);
  EXPECT_EQ(ReadFile(dir / "opened"), "1\n" + uri + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(OpenURI, UsesTheDesktopOpenerFromThePath) {
  TempDir dir;
  // OpenURI passes a bare name without "/", which makes OpenURIWith ask for a PATH search.
  writeOpener(dir, "xdg-open", 0);
  ::setenv("PATH", dir.path().c_str(), 1);  // nothing else can be found
  ASSERT_EQ(platform::OpenURI("skyport://rungameid/10"), nullptr);
  EXPECT_EQ(ReadFile(dir / "opened"), "1\nskyport://rungameid/10\n");
}

TEST(OpenURI, FailuresOfTheOpenerAreErrors) {
  TempDir dir;
  // The first opener starts and exits with 4; the second cannot be started at all.
  EXPECT_NE(platform::OpenURIWith(writeOpener(dir, "refuses", 4), "skyport://x"), nullptr);
  EXPECT_NE(platform::OpenURIWith(dir / "missing", "skyport://x"), nullptr);
  ::setenv("PATH", dir.path().c_str(), 1);
  EXPECT_NE(platform::OpenURI("skyport://x"), nullptr) << "no opener on the path";
}

TEST(OpenURI, TextsAnOpenerWouldTakeForOptionsAreRefused) {
  TempDir dir;
  const std::string opener = writeOpener(dir, "opener", 0);
  EXPECT_NE(platform::OpenURIWith(opener, "--help"), nullptr);
  EXPECT_NE(platform::OpenURIWith(opener, ""), nullptr);
  // The explicit length keeps the NUL: built from the literal alone, the string would end at "a"
  // and pass the check.
  EXPECT_NE(platform::OpenURIWith(opener, std::string("a\0b", 3)), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir / "opened"));
}

TEST(OpenURI, AnOpenerStillRunningCountsAsHandedOver) {
  TempDir dir;
  const std::string opener = writeOpener(dir, "slow", 0, 3);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::OpenURIWith(opener, "skyport://x", 300ms), nullptr);
  // The script would exit with 0 after 3 s, so a nullptr alone does not tell a hand-over from a
  // finished opener. Returning within 2.5 s does: the wait ended at 300 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2500ms);
}

}  // namespace
