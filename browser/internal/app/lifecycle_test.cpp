// Construction and run, shutdown, the forced exit, the pending saves,
// signals and the restart.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "internal/app/test_support.h"
#include "internal/config/settings_file.h"
#include "internal/testenv/own_process.h"

namespace app {
namespace {

using namespace testing;

// Construction starts the favourites and connects the dialogs, but Current() changes only with
// Start, so the two stages are checked apart.
TEST(Browser, ConstructionWiresItsPartsAndRunPublishesTheApplication) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  EXPECT_EQ(e.favorites->starts, 1) << "the favourites' start task";
  EXPECT_EQ(e.app->Querier().Timeout, 1500ms);
  EXPECT_TRUE(e.app->isAppActive());
  EXPECT_EQ(e.app->Window(), &e.frames.canvas);
  for (size_t i = 0; i < PageNames().size(); ++i)
    EXPECT_EQ(&e.app->pageByName(PageNames()[i]), e.pages[i].get()) << PageNames()[i];
  EXPECT_EQ(&e.app->pageByName("players"), e.pages[0].get()) << "an unknown name is the internet page";
  auto keys = std::make_shared<const ui::DialogKeys>();
  ASSERT_TRUE(e.app->Dialogs()->SetKeys);
  e.app->Dialogs()->SetKeys(keys);
  EXPECT_EQ(e.app->Keys(), keys);
  EXPECT_NE(Current(), e.app.get()) << "construction publishes nothing";
  e.Start();
  EXPECT_EQ(Current(), e.app.get());
}

// Shutdown and restart are a process's last acts: the UI's stop and the
// listener that answers no one are never undone, and a signal goes to
// whichever watcher reads it first. Each such test has a process of its own.
TEST(ShutdownInOwnProcess, BeginsOnceAndArmsOneForcedExitWithCodeZero) {
  if (testenv::RanInOwnProcess()) return;
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  int released = 0;
  e.app->OnShutdown = [&] { ++released; };
  e.Start();
  // The closing flag is exchanged on each call, so the second and third return before the release
  // and the timer.
  for (int i = 0; i < 3; ++i) e.app->beginShutdown();
  EXPECT_TRUE(e.app->closing());
  EXPECT_EQ(released, 1);
  EXPECT_TRUE(ui::UIStopped());
  EXPECT_EQ(e.timers.Count(5000ms), 1u);
  // The value stays at -1 until the exit function handed in by the test environment is called, so
  // it shows that arming the timer ends nothing yet.
  EXPECT_EQ(e.exitCode, -1);
  e.timers.Fire(5000ms);
  EXPECT_EQ(e.exitCode, 0);
}

// The release runs inside utils::Safe, which logs the exception and returns. Without that the
// throw would leave beginShutdown before the flush and the timer.
TEST(ShutdownInOwnProcess, AFailingReleaseStillArmsTheExit) {
  if (testenv::RanInOwnProcess()) return;
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.app->OnShutdown = [] { throw std::runtime_error("boom"); };
  ::testing::internal::CaptureStderr();
  e.app->beginShutdown();
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("recovered panic: boom"), std::string::npos) << log;
  EXPECT_EQ(e.timers.Count(5000ms), 1u);
}

TEST(ShutdownInOwnProcess, PendingSavesReachTheDiskBeforeTheForcedExit) {
  if (testenv::RanInOwnProcess()) return;
  store::testing::TempDir dir;
  config::Config c = ConfigIn(dir);
  c.RememberSort = {"internet"};
  Env& e = NewEnv(c);
  e.app->SaveSort("internet", "players", true);
  e.app->beginShutdown();
  // beginShutdown flushes on a thread of its own and returns at once, so both results have to be
  // polled for. The pages are flushed after the settings saver.
  EXPECT_TRUE(Eventually([&] { return e.favorites->flushes.load() > 0; }));
  EXPECT_TRUE(Eventually([&] {
    return store::testing::Exists(c.path) &&
           config::LoadConfig(false).Sort("internet") == config::SortState{"players", true};
  }));
  EXPECT_EQ(e.exitCode, -1) << "the exit waits for its timer";
}

TEST(ShutdownInOwnProcess, TerminateSignalBeginsTheSameShutdown) {
  if (testenv::RanInOwnProcess()) return;
  // Must come before the environment starts any thread: threads inherit the signal mask, and one
  // with SIGTERM unblocked could take the signal and end the process by default instead of leaving
  // it to the signalfd.
  BlockTerminationSignals();
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  // Atomic because the release runs on the watcher's thread while this one reads the count.
  std::atomic<int> released{0};
  e.app->OnShutdown = [&] { ++released; };
  e.Start();
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  // The flag is up before the release and the timer: wait for the timer.
  EXPECT_TRUE(Eventually([&] { return e.timers.Count(5000ms) == 1u; }));
  EXPECT_TRUE(e.app->closing());
  EXPECT_EQ(released, 1);
}

TEST(ShutdownInOwnProcess, InterruptSignalToo) {
  if (testenv::RanInOwnProcess()) return;
  BlockTerminationSignals();
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
  EXPECT_TRUE(Eventually([&] { return e.app->closing(); }));
}

// The way out of the process: what was written is flushed, but a stream
// that a hung thread holds never keeps the process alive.
TEST(Shutdown, TheEndFlushesOutputButNeverWaitsForAStreamAHungThreadHolds) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer does not run threads in a child forked from a threaded process";
#endif
  // With the stream free, the flush completes and the pipe receives the text. With it held, the
  // flush thread blocks, the bounded wait runs out and _exit ends the process without flushing
  // stdio, so the output is empty. The differing codes show that each child left through its own
  // ExitProcess call.
  struct Case {
    bool held;
    int code;
    std::string out;
  } cases[] = {{false, 3, "buffered"}, {true, 4, ""}};
  for (const Case& c : cases) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The child gets a copy of the stdio buffers. Anything still in them would be flushed into the
    // pipe along with the expected text.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      ::close(fds[1]);
      std::fputs("buffered", stdout);  // a pipe: kept in the buffer
      // A stream lock belongs to the thread that took it, so it needs a second thread that never
      // lets go. Waiting for the flag makes sure that the lock is held before ExitProcess begins.
      if (c.held) {
        std::atomic<bool> locked{false};
        std::thread([&locked] {
          ::flockfile(stdout);
          locked = true;
          for (;;) ::pause();
        }).detach();
        while (!locked) std::this_thread::yield();
      }
      // Does not return, so the child never runs on into the parent's checks or the remaining
      // tests.
      ExitProcess(c.code);
    }
    ::close(fds[1]);
    const auto began = Clock::now();
    int status = 0;
    // Polling with WNOHANG keeps a child that hangs from hanging the test too. After ten seconds
    // it is killed and reaped.
    bool ended = Eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10s);
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    std::string out;
    char buf[64];
    // The parent has closed its write end and the child is gone, so read returns 0 after the last
    // byte. The short text fits in the pipe, so the child could write it before anybody read.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    // Checked only after the child is reaped and the pipe closed, so that a failure leaves neither
    // behind.
    ASSERT_TRUE(ended) << "held=" << c.held << ": the process never ended";
    EXPECT_LT(Clock::now() - began, 5s) << c.held;
    ASSERT_TRUE(WIFEXITED(status)) << c.held;
    EXPECT_EQ(WEXITSTATUS(status), c.code) << c.held;
    EXPECT_EQ(out, c.out) << c.held;
  }
}

TEST(RestartInOwnProcess, StopsTheScanFlushesReleasesThenStartsTheNewProcess) {
  if (testenv::RanInOwnProcess()) return;
  store::testing::TempDir dir;
  config::Config c = ConfigIn(dir);
  c.RememberSort = {"internet"};
  // A link as the executable shows that the path is resolved before the start. The expected result
  // relies on /bin leading to /usr/bin.
  std::string link = dir / "VTR-link";
  std::filesystem::create_symlink("/bin/true", link);
  bool savedFirst = false;
  Env* env = nullptr;
  Env& e = NewEnv(c, [&](Parts& p) {
    p.executable = [link] { return std::optional<std::string>(link); };
    // Looks at the settings on disk at the very moment of the start, which a check after
    // restartApp could not tell from a later save. It reaches the environment through a pointer
    // because NewEnv has not returned when the lambda is made.
    p.spawn = [&, path = c.path](const std::string& exe, const std::vector<std::string>& args) -> i18n::Error {
      savedFirst = config::LoadConfig(false).Sort("internet").has_value();
      std::lock_guard lock(env->spawnMu);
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
  // The first flag is dropped alone. The theme flag has no "=", so its value "light" goes with it.
  // The link is no flag and -x is no setting, so both are passed on.
  e.app->Args = {"-enableAuto", "--interface.theme", "light", "vtr://connect/10.0.0.1:27015", "-x"};
  e.Start();
  // Only a running scan is stopped and waited for, so without this both counts would stay 0.
  e.Table("internet").scanning = true;
  e.app->SaveSort("internet", "name", false);
  i18n::Error err = e.app->restartApp();
  ASSERT_EQ(err, nullptr) << i18n::Message(err);
  EXPECT_EQ(e.Table("internet").stops, 1);
  EXPECT_EQ(e.Table("internet").waits, 1);
  EXPECT_TRUE(released);
  EXPECT_TRUE(savedFirst) << "the new process must find the pending settings saved";
  ASSERT_EQ(e.Spawns().size(), 1u);
  EXPECT_EQ(e.Spawns()[0].exe, "/usr/bin/true") << "links resolved";
  EXPECT_EQ(e.Spawns()[0].args, (std::vector<std::string>{"vtr://connect/10.0.0.1:27015", "-x"}));
  EXPECT_EQ(e.exitCode, -1);
  // The restart's exit has a delay of its own, 1000 ms against the 5000 ms of a plain shutdown,
  // which is how the tests tell the two timers apart.
  e.timers.Fire(1000ms);
  EXPECT_EQ(e.exitCode, 0);
}

// The path is asked for before anything else, so a failure returns ahead of the clean-up and the
// restarting mark. With no lasting state touched, this test needs no process of its own.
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
  EXPECT_TRUE(e.Spawns().empty());
}

// A language change whose new process cannot be started: the error is shown
// and the window goes on working, with the registration given up.
TEST(RestartInOwnProcess, AFailedStartIsShownAndTheWindowGoesOn) {
  if (testenv::RanInOwnProcess()) return;
  store::testing::TempDir dir;
  config::Config c = ConfigIn(dir);
  c.Language = "en";
  Env& e = NewEnv(c, [&](Parts& p) {
    p.executable = [] { return std::optional<std::string>("/bin/true"); };
    p.spawn = [](const std::string&, const std::vector<std::string>&) -> i18n::Error {
      return i18n::NewError("no such program");
    };
  });
  std::atomic<bool> released{false};
  e.app->OnRestartCleanUp = [&] { released = true; };
  e.Start();
  e.Table("internet").scanning = true;
  // The configuration began with "en", so this is a real change of language and leads to the
  // restart notice.
  e.app->SaveSettings([](config::Config& live) { live.SetLanguage("de"); });
  // The user reads the restart notice; a notice waits for a free screen.
  ASSERT_TRUE(e.FramesUntil([&] { return e.frames.canvas.Overlays().size() == 1; }));
  // Closing the notice lets the restart go ahead. The error looked for next is a new dialog.
  e.app->Dialogs()->CloseAll();
  auto errorShown = [&] {
    for (const auto& o : e.frames.canvas.Overlays())
      if (auto d = std::dynamic_pointer_cast<ui::DialogWindow>(o);
          d && d->Message() == "failed to restart the application: no such program")
        return true;
    return false;
  };
  // The restart sleeps for half a second and may wait up to five for the scan, so the limit is
  // generous. The streamed lambda runs only on failure and lists the dialogs then on screen.
  ASSERT_TRUE(e.FramesUntil(errorShown, 10s)) << [&] {
    std::string shown;
    for (const auto& o : e.frames.canvas.Overlays())
      if (auto d = std::dynamic_pointer_cast<ui::DialogWindow>(o)) shown += d->Message() + "\n";
    return shown;
  }();
  EXPECT_EQ(e.Table("internet").stops, 1);
  EXPECT_TRUE(released);
  // The mark is set before the start is tried and a failed start does not take it back.
  EXPECT_TRUE(instance::Restarting());
  EXPECT_FALSE(ui::UIStopped()) << "the window must go on working";
  EXPECT_EQ(e.timers.Count(1000ms), 0u) << "no exit for a restart that did not happen";
  EXPECT_FALSE(e.app->closing());
  EXPECT_EQ(e.exitCode, -1);
  // Once the UI is stopped, posted steps are skipped, so a step that still runs proves that the
  // loop is alive.
  std::atomic<bool> ran{false};
  ui::RunOnMain([&] { ran = true; });
  EXPECT_TRUE(e.FramesUntil([&] { return ran.load(); }));
}

TEST(RestartInOwnProcess, TheNewProcessStartsInTheExecutablesFolderWithItsArguments) {
  if (testenv::RanInOwnProcess()) return;
  store::testing::TempDir dir;
  // Without a replacement for spawn the test starts a real process, and the script reports what it
  // was given.
  Env& e = NewEnv(ConfigIn(dir), [](Parts& p) { p.spawn = nullptr; });
  const std::string script = dir / "fake-vtr.sh";
  const std::string out = dir / "started.txt";
  {
    std::ofstream f(script);
    // The output is built under a temporary name and renamed at the end, so the file never exists
    // half written. The quoted "$@" keeps "a b" as one argument, hence one line.
    f << "#!/bin/sh\npwd > '" << out << ".tmp'\nfor a in \"$@\"; do echo \"$a\" >> '" << out << ".tmp'; done\nmv '"
      << out << ".tmp' '" << out << "'\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ASSERT_EQ(e.app->restartAppPlatform(script, {"vtr://connect/h:1/a b", "x"}), nullptr);
  ASSERT_TRUE(Eventually([&] { return store::testing::Exists(out); }));
  EXPECT_EQ(store::testing::Slurp(out), dir.path() + "\nvtr://connect/h:1/a b\nx\n");
  EXPECT_EQ(e.timers.Count(1000ms), 1u);

  // A failed start returns before arming an exit, so the count stays at the one from the first
  // start.
  i18n::Error err = e.app->restartAppPlatform(dir / "missing", {});
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(i18n::Message(err).rfind("failed to restart the application: ", 0), 0u) << i18n::Message(err);
  EXPECT_EQ(e.timers.Count(1000ms), 1u);
}

}  // namespace
}  // namespace app
