// The built browser end to end, started from a temporary folder under the
// test display: start, hand-over of a second start, the start race and the
// end on a terminate signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "internal/config/store/test_support.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The browser copied into a folder of its own: its data folder is beside it.
struct Install {
  Install() {
    exe = dir / "VTR";
    fs::copy_file(VTR_PATH, exe);
    fs::permissions(exe, fs::perms::owner_all);
  }
  std::string data(const std::string& name) const { return dir.path() + "/vantordata/" + name; }
  store::testing::TempDir dir;
  std::string exe;
};

struct Proc {
  pid_t pid = -1;
  std::string log;
  std::optional<int> code;  // exit code once ended

  // Waits up to limit for the end; whether it ended.
  bool Wait(std::chrono::milliseconds limit) {
    auto end = Clock::now() + limit;
    while (!code) {
      int status = 0;
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  ~Proc() {
    if (pid > 0 && !code) {
      ::kill(pid, SIGKILL);
      Wait(5s);
    }
  }
};

std::unique_ptr<Proc> Start(const Install& in, std::vector<std::string> args, const std::string& logName) {
  auto p = std::make_unique<Proc>();
  p->log = in.dir / logName;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, p->log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawn_file_actions_addchdir_np(&fa, in.dir.path().c_str());
  std::vector<char*> argv{const_cast<char*>(in.exe.c_str())};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  EXPECT_EQ(::posix_spawn(&p->pid, in.exe.c_str(), &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  return p;
}

bool EventuallyExists(const std::string& path, std::chrono::milliseconds limit) {
  auto end = Clock::now() + limit;
  while (!fs::exists(path)) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

bool HaveDisplay() { return std::getenv("DISPLAY") != nullptr; }

// Takes screenshots of the display until something is drawn on it; the
// path of the last one, or empty when nothing showed up in time.
std::string ShotOfADrawnScreen(const std::string& path, std::chrono::milliseconds limit) {
  auto end = Clock::now() + limit;
  do {
    const std::string cmd = "import -window root '" + path + "' 2>/dev/null && convert '" + path +
                            "' -format '%[fx:mean>0.005]' info: 2>/dev/null";
    if (FILE* out = ::popen(cmd.c_str(), "r")) {
      char buf[8] = {0};
      size_t n = std::fread(buf, 1, sizeof buf - 1, out);
      ::pclose(out);
      if (n > 0 && buf[0] == '1') return path;
    }
    std::this_thread::sleep_for(100ms);
  } while (Clock::now() < end);
  return {};
}

TEST(Browser, UndefinedOptionEndsWithCodeTwoBeforeAnyWindow) {
  Install in;
  ::unsetenv("DISPLAY");
  auto p = Start(in, {"--verbose"}, "out.log");
  ASSERT_TRUE(p->Wait(20s));
  EXPECT_EQ(p->code, 2);
  std::string log = store::testing::Slurp(p->log);
  EXPECT_NE(log.find("flag provided but not defined: -verbose"), std::string::npos) << log;
  EXPECT_NE(log.find("-enableAuto"), std::string::npos) << "the usage follows";
  EXPECT_FALSE(fs::exists(in.dir / "vantordata")) << "the settings were never read";

  auto help = Start(in, {"-h"}, "help.log");
  ASSERT_TRUE(help->Wait(20s));
  EXPECT_EQ(help->code, 0);
}

TEST(Browser, SecondStartHandsItsLinkOverAndATerminateSignalEndsTheFirst) {
  if (!HaveDisplay()) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  Install in;
  auto started = Clock::now();
  auto first = Start(in, {}, "first.log");
  ASSERT_TRUE(EventuallyExists(in.data("Instance.json"), 30s)) << store::testing::Slurp(first->log);
  EXPECT_EQ(store::testing::Mode(in.data("Instance.json")), 0600u);
  const std::string shot = ShotOfADrawnScreen(in.dir / "screen.png", 30s);
  ASSERT_NE(shot, "") << "the window never drew: " << store::testing::Slurp(first->log);
  std::printf("start to a drawn window (sanitized build, screenshots 100 ms apart): %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count()));
  fs::copy_file(shot, std::string(E2E_SHOT_DIR) + "/browser.png", fs::copy_options::overwrite_existing);
  EXPECT_FALSE(first->Wait(0ms)) << store::testing::Slurp(first->log);

  started = Clock::now();
  auto second = Start(in, {"vtr://connect/127.0.0.1:27999/pw"}, "second.log");
  ASSERT_TRUE(second->Wait(10s));
  auto took = Clock::now() - started;
  EXPECT_EQ(second->code, 0) << store::testing::Slurp(second->log);
  EXPECT_LT(took, 3s) << "hand-over took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_TRUE(fs::exists(in.data("Instance.json"))) << "the second start left the first's file alone";

  std::printf("second start to hand-over done (sanitized build): %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));

  ASSERT_EQ(::kill(first->pid, SIGTERM), 0);
  started = Clock::now();
  ASSERT_TRUE(first->Wait(10s));
  took = Clock::now() - started;
  EXPECT_EQ(first->code, 0) << store::testing::Slurp(first->log);
  EXPECT_LT(took, 7s);
  EXPECT_FALSE(fs::exists(in.data("Instance.json")));
}

TEST(Browser, TwoStartsAtOnceLeaveExactlyOne) {
  if (!HaveDisplay()) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  Install in;
  auto a = Start(in, {}, "a.log");
  auto b = Start(in, {}, "b.log");
  auto end = Clock::now() + 30s;
  while (!a->Wait(0ms) && !b->Wait(0ms) && Clock::now() < end) std::this_thread::sleep_for(10ms);
  Proc* gone = a->code ? a.get() : b.get();
  Proc* stays = a->code ? b.get() : a.get();
  ASSERT_TRUE(gone->code) << "neither start gave way";
  EXPECT_EQ(gone->code, 0) << store::testing::Slurp(gone->log);
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(stays->Wait(0ms)) << "both ended: " << store::testing::Slurp(stays->log);
  ASSERT_TRUE(EventuallyExists(in.data("Instance.json"), 10s));
  ::kill(stays->pid, SIGTERM);
  ASSERT_TRUE(stays->Wait(10s));
  EXPECT_EQ(stays->code, 0);
  EXPECT_FALSE(fs::exists(in.data("Instance.json")));
}

TEST(Browser, AStaleInstanceFileIsTakenOver) {
  if (!HaveDisplay()) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  Install in;
  store::testing::Spit(in.data("Instance.json"), "{\n  \"port\": 1,\n  \"token\": \"00000000000000000000000000000000\"\n}");
  auto p = Start(in, {}, "out.log");
  auto end = Clock::now() + 30s;
  bool replaced = false;
  while (!replaced && Clock::now() < end && !p->Wait(0ms)) {
    replaced = store::testing::Slurp(in.data("Instance.json")).find("00000000000000000000000000000000") == std::string::npos;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(replaced) << store::testing::Slurp(p->log);
  ::kill(p->pid, SIGTERM);
  ASSERT_TRUE(p->Wait(10s));
  EXPECT_EQ(p->code, 0);
}

}  // namespace
