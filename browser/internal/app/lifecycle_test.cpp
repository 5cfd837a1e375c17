// Shutdown, the forced exit, the pending saves, signals and the restart.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>

#include "internal/app/test_support.h"
#include "internal/config/settings_file.h"

namespace app {
namespace {

using namespace testing;

TEST(Shutdown, BeginsOnceAndArmsOneForcedExitWithCodeZero) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  int released = 0;
  e.app->OnShutdown = [&] { ++released; };
  e.Start();
  for (int i = 0; i < 3; ++i) e.app->beginShutdown();
  EXPECT_TRUE(e.app->closing());
  EXPECT_EQ(released, 1);
  EXPECT_TRUE(ui::UIStopped());
  EXPECT_EQ(e.timers.Count(5000ms), 1u);
  EXPECT_EQ(e.exitCode, -1);
  e.timers.Fire(5000ms);
  EXPECT_EQ(e.exitCode, 0);
}

TEST(Shutdown, AFailingReleaseStillArmsTheExit) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.app->OnShutdown = [] { throw std::runtime_error("boom"); };
  ::testing::internal::CaptureStderr();
  e.app->beginShutdown();
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("recovered panic: boom"), std::string::npos) << log;
  EXPECT_EQ(e.timers.Count(5000ms), 1u);
}

TEST(Shutdown, PendingSavesReachTheDiskBeforeTheForcedExit) {
  store::testing::TempDir dir;
  config::Config c = ConfigIn(dir);
  c.RememberSort = {"internet"};
  Env& e = NewEnv(c);
  e.app->SaveSort("internet", "players", true);
  e.app->beginShutdown();
  EXPECT_TRUE(Eventually([&] { return e.favorites->flushes.load() > 0; }));
  EXPECT_TRUE(Eventually([&] {
    return store::testing::Exists(c.path) && config::LoadConfig(false).Sort("internet") == config::SortState{"players", true};
  }));
  EXPECT_EQ(e.exitCode, -1) << "the exit waits for its timer";
}

TEST(Shutdown, TerminateSignalBeginsTheSameShutdown) {
  BlockTerminationSignals();
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  std::atomic<int> released{0};
  e.app->OnShutdown = [&] { ++released; };
  e.Start();
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  // The flag is up before the release and the timer: wait for the timer.
  EXPECT_TRUE(Eventually([&] { return e.timers.Count(5000ms) == 1u; }));
  EXPECT_TRUE(e.app->closing());
  EXPECT_EQ(released, 1);
}

TEST(Shutdown, InterruptSignalToo) {
  BlockTerminationSignals();
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
  EXPECT_TRUE(Eventually([&] { return e.app->closing(); }));
}

TEST(Restart, StopsTheScanFlushesReleasesThenStartsTheNewProcess) {
  store::testing::TempDir dir;
  config::Config c = ConfigIn(dir);
  c.RememberSort = {"internet"};
  std::string link = dir / "VTR-link";
  std::filesystem::create_symlink("/bin/true", link);
  bool savedFirst = false;
  Env* env = nullptr;
  Env& e = NewEnv(c, [&](Parts& p) {
    p.executable = [link] { return std::optional<std::string>(link); };
    p.spawn = [&, path = c.path](const std::string& exe, const std::vector<std::string>& args) -> i18n::Error {
      savedFirst = config::LoadConfig(false).Sort("internet").has_value();
      env->spawned.push_back({exe, args});
      return nullptr;
    };
  });
  env = &e;
  bool released = false;
  e.app->OnRestartCleanUp = [&] {
    released = true;
    EXPECT_TRUE(instance::Restarting()) << "the listener answers no one before the release";
  };
  e.app->Args = {"-enableAuto", "--interface.theme", "light", "vtr://connect/10.0.0.1:27015", "-x"};
  e.Start();
  e.Table("internet").scanning = true;
  e.app->SaveSort("internet", "name", false);
  i18n::Error err = e.app->restartApp();
  ASSERT_EQ(err, nullptr) << i18n::Message(err);
  EXPECT_EQ(e.Table("internet").stops, 1);
  EXPECT_EQ(e.Table("internet").waits, 1);
  EXPECT_TRUE(released);
  EXPECT_TRUE(savedFirst) << "the new process must find the pending settings saved";
  ASSERT_EQ(e.spawned.size(), 1u);
  EXPECT_EQ(e.spawned[0].exe, "/usr/bin/true") << "links resolved";
  EXPECT_EQ(e.spawned[0].args, (std::vector<std::string>{"vtr://connect/10.0.0.1:27015", "-x"}));
  EXPECT_EQ(e.exitCode, -1);
  e.timers.Fire(1000ms);
  EXPECT_EQ(e.exitCode, 0);
}

TEST(Restart, UnknownExecutableChangesNothing) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir), [](Parts& p) { p.executable = [] { return std::optional<std::string>(); }; });
  bool released = false;
  e.app->OnRestartCleanUp = [&] { released = true; };
  i18n::Error err = e.app->restartApp();
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(i18n::Message(err).rfind("failed to determine the executable path: ", 0), 0u) << i18n::Message(err);
  EXPECT_FALSE(released);
  EXPECT_FALSE(instance::Restarting());
  EXPECT_TRUE(e.spawned.empty());
}

TEST(Restart, TheNewProcessStartsInTheExecutablesFolderWithItsArguments) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir), [](Parts& p) { p.spawn = nullptr; });
  const std::string script = dir / "fake-vtr.sh";
  const std::string out = dir / "started.txt";
  {
    std::ofstream f(script);
    f << "#!/bin/sh\npwd > '" << out << ".tmp'\nfor a in \"$@\"; do echo \"$a\" >> '" << out << ".tmp'; done\nmv '" << out
      << ".tmp' '" << out << "'\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ASSERT_EQ(e.app->restartAppPlatform(script, {"vtr://connect/h:1/a b", "x"}), nullptr);
  ASSERT_TRUE(Eventually([&] { return store::testing::Exists(out); }));
  EXPECT_EQ(store::testing::Slurp(out), dir.path() + "\nvtr://connect/h:1/a b\nx\n");
  EXPECT_EQ(e.timers.Count(1000ms), 1u);

  i18n::Error err = e.app->restartAppPlatform(dir / "missing", {});
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(i18n::Message(err).rfind("failed to restart the application: ", 0), 0u) << i18n::Message(err);
  EXPECT_EQ(e.timers.Count(1000ms), 1u);
}

}  // namespace
}  // namespace app
