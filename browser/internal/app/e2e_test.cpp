// The built browser end to end, started from a temporary folder under the
// test display: start, hand-over of a second start, the start race, the end
// on a terminate signal and on a failure of the main flow, and a link's way
// to the tests' fake game.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>

#include "internal/a2s/fake_farm.h"
#include "internal/app/display_test.h"
#include "internal/config/store/test_support.h"
#include "internal/platform/fake_engine.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// What a sanitized browser may take to start, draw or end on a busy CI
// machine: the limit of a wait for something that normally takes seconds.
constexpr std::chrono::seconds kBusyMachine{60};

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

// Starts the browser with its output in logName; display, when given,
// replaces the test's own.
std::unique_ptr<Proc> Start(const Install& in, std::vector<std::string> args, const std::string& logName,
                            const std::string& display = "") {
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
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (display.empty() || std::string_view(*e).substr(0, 8) != "DISPLAY=") env.push_back(*e);
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  EXPECT_EQ(::posix_spawn(&p->pid, in.exe.c_str(), &fa, nullptr, argv.data(), envp.data()), 0);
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

// The output of a shell command, without its last line break.
std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* f = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
    ::pclose(f);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Takes screenshots of the display until something is drawn on it; the
// path of the last one, or empty when nothing showed up in time.
std::string ShotOfADrawnScreen(const std::string& display, const std::string& path, std::chrono::milliseconds limit) {
  auto end = Clock::now() + limit;
  do {
    const std::string cmd = "DISPLAY=" + display + " import -window root '" + path + "' 2>/dev/null && convert '" +
                            path + "' -format '%[fx:mean>0.005]' info: 2>/dev/null";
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

// The colour of one pixel of the display, as ImageMagick names it.
std::string PixelAt(const std::string& display, int x, int y) {
  return Shell("DISPLAY=" + display + " import -window root png:- 2>/dev/null | convert - -format '%[pixel:p{" +
               std::to_string(x) + "," + std::to_string(y) + "}]' info: 2>/dev/null");
}

// Left of where a dialog would stand: the table's empty area of the window
// centred on the 1280 by 1024 screen, which a dialog's dimmer darkens.
constexpr int kBehindX = 160, kBehindY = 512;

// Waits until the pixel behind a dialog differs from plain, its colour with
// no dialog open; whether a dialog showed up in time.
bool EventuallyDimmed(const std::string& display, const std::string& plain, std::chrono::milliseconds limit) {
  for (auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(100ms))
    if (PixelAt(display, kBehindX, kBehindY) != plain) return true;
  return false;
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

// Without a display no window can be made: the failure leaves the main flow,
// is logged with its stack, gives the registration up and ends the process
// with code 2. The steps before it ran: the link was taken out wherever it
// stood and the option still switched every automatic load on.
TEST(Browser, AFailureInTheMainFlowIsLoggedAndEndsWithCodeTwo) {
  Install in;
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  fs::create_directories(in.data(""));
  store::testing::Spit(in.data("Settings.json"), R"({"tabs":{"favorites":{"auto_load":false}}})");
  auto p = Start(in, {"vtr://connect/127.0.0.1:27999/pw", "-enableAuto"}, "out.log");
  ASSERT_TRUE(p->Wait(30s));
  const std::string log = store::testing::Slurp(p->log);
  EXPECT_EQ(p->code, 2) << log;
  EXPECT_NE(log.find("recovered panic: "), std::string::npos) << log;
  // What a user would send names the browser's functions, its file-local
  // ones too, in every build that ships.
  EXPECT_NE(log.find("(anonymous namespace)::run(int, char**)"), std::string::npos) << log;
  EXPECT_EQ(log.find("flag provided but not defined"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(in.data("Instance.json"))) << "a later start must not find a dead instance";
  const std::string saved = store::testing::Slurp(in.data("Settings.json"));
  EXPECT_NE(saved.find("\"auto_load\": true"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("\"auto_load\": false"), std::string::npos) << saved;
}

// Saves killed halfway leave their temporary files in the data folder; the
// start that becomes the instance removes those over a minute old (here
// before the main flow fails for want of a display) and leaves a fresh one.
TEST(Browser, TheInstanceSweepsTheTemporaryFilesOfInterruptedSaves) {
  Install in;
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  fs::create_directories(in.data(""));
  const std::string stale = in.data("Favorites.json-k1LLed.tmp"), fresh = in.data("History.json-wr1t3s.tmp");
  store::testing::Spit(stale, "[\"a:1\"]");
  store::testing::Spit(fresh, "[]");
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  auto p = Start(in, {}, "out.log");
  ASSERT_TRUE(p->Wait(30s));
  EXPECT_EQ(p->code, 2) << store::testing::Slurp(p->log);
  EXPECT_FALSE(fs::exists(stale)) << store::testing::Slurp(p->log);
  EXPECT_TRUE(fs::exists(fresh));
}

TEST(Browser, SecondStartHandsItsLinkOverAndATerminateSignalEndsTheFirst) {
  if (!app::testing::Have("Xvfb")) GTEST_SKIP() << "Xvfb gives the browser a display of its own";
  app::testing::OwnDisplay x;
  ASSERT_FALSE(x.name.empty()) << "no display server";
  Install in;
  auto started = Clock::now();
  auto first = Start(in, {}, "first.log", x.name);
  ASSERT_TRUE(EventuallyExists(in.data("Instance.json"), 30s)) << store::testing::Slurp(first->log);
  EXPECT_EQ(store::testing::Mode(in.data("Instance.json")), 0600u);
  const std::string shot = ShotOfADrawnScreen(x.name, in.dir / "screen.png", 30s);
  ASSERT_NE(shot, "") << "the window never drew: " << store::testing::Slurp(first->log);
  std::printf(
      "start to a drawn window (sanitized build, screenshots 100 ms apart): %lld ms\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count()));
  fs::copy_file(shot, std::string(E2E_SHOT_DIR) + "/browser.png", fs::copy_options::overwrite_existing);
  EXPECT_FALSE(first->Wait(0ms)) << store::testing::Slurp(first->log);
  const std::string plain = PixelAt(x.name, kBehindX, kBehindY);

  started = Clock::now();
  auto second = Start(in, {"vtr://connect/127.0.0.1:27999/pw"}, "second.log", x.name);
  ASSERT_TRUE(second->Wait(10s));
  auto took = Clock::now() - started;
  EXPECT_EQ(second->code, 0) << store::testing::Slurp(second->log);
  EXPECT_LT(took, 3s) << "hand-over took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                      << " ms";
  EXPECT_TRUE(fs::exists(in.data("Instance.json"))) << "the second start left the first's file alone";
  // The first opens the server's players dialog, whose dimmer darkens the
  // window behind it.
  EXPECT_TRUE(EventuallyDimmed(x.name, plain, 15s))
      << "no dialog over the window: " << store::testing::Slurp(first->log);
  ShotOfADrawnScreen(x.name, std::string(E2E_SHOT_DIR) + "/browser-players.png", 1s);

  std::printf("second start to hand-over done (sanitized build): %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));

  ASSERT_EQ(::kill(first->pid, SIGTERM), 0);
  started = Clock::now();
  ASSERT_TRUE(first->Wait(10s));
  took = Clock::now() - started;
  EXPECT_EQ(first->code, 0) << store::testing::Slurp(first->log);
  // The window stays; the forced exit 5 s after the signal ends the process.
  EXPECT_GT(took, 4s);
  EXPECT_LT(took, 7s);
  EXPECT_FALSE(fs::exists(in.data("Instance.json")));
}

TEST(Browser, TwoStartsAtOnceLeaveExactlyOne) {
  if (!app::testing::Have("Xvfb")) GTEST_SKIP() << "Xvfb gives the browser a display of its own";
  app::testing::OwnDisplay x;
  ASSERT_FALSE(x.name.empty()) << "no display server";
  Install in;
  auto a = Start(in, {}, "a.log", x.name);
  auto b = Start(in, {}, "b.log", x.name);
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
  if (!app::testing::Have("Xvfb")) GTEST_SKIP() << "Xvfb gives the browser a display of its own";
  app::testing::OwnDisplay x;
  ASSERT_FALSE(x.name.empty()) << "no display server";
  Install in;
  store::testing::Spit(in.data("Instance.json"),
                       "{\n  \"port\": 1,\n  \"token\": \"00000000000000000000000000000000\"\n}");
  auto p = Start(in, {}, "out.log", x.name);
  auto end = Clock::now() + kBusyMachine;
  bool replaced = false;
  while (!replaced && Clock::now() < end && !p->Wait(0ms)) {
    replaced =
        store::testing::Slurp(in.data("Instance.json")).find("00000000000000000000000000000000") == std::string::npos;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(replaced) << store::testing::Slurp(p->log);
  // The signal may come while the browser is still starting: it is read
  // once the watcher runs, and the forced exit follows 5 s later.
  ::kill(p->pid, SIGTERM);
  ASSERT_TRUE(p->Wait(kBusyMachine)) << store::testing::Slurp(p->log);
  EXPECT_EQ(p->code, 0) << store::testing::Slurp(p->log);
}

// A start on the favourites page loads the favourites file and queries its
// servers: the browser scans on its own, over real sockets.
TEST(Browser, StartsOnTheFavouritesAndQueriesThem) {
  if (!app::testing::Have("Xvfb")) GTEST_SKIP() << "Xvfb gives the browser a display of its own";
  app::testing::OwnDisplay x;
  ASSERT_FALSE(x.name.empty()) << "no display server";
  a2s::fake::FakeFarm farm(1, [](int) {
    a2s::fake::Behaviour b;
    b.info.name = "Favourite on loopback";
    b.info.players = 3;
    b.info.maxPlayers = 16;
    return b;
  });
  Install in;
  fs::create_directories(in.data(""));
  store::testing::Spit(in.data("Settings.json"),
                       R"({"interface":{"start_tab":"favorites"},"tabs":{"favorites":{"auto_load":true}}})");
  store::testing::Spit(in.data("Favorites.json"), "[\"" + farm.Address(0) + "\"]");
  auto p = Start(in, {}, "out.log", x.name);
  bool asked = false;
  for (auto end = Clock::now() + 30s; !asked && Clock::now() < end && !p->Wait(0ms);) asked = farm.WaitRequests(0, 1);
  EXPECT_TRUE(asked) << "the favourite was never queried: " << store::testing::Slurp(p->log);
  ShotOfADrawnScreen(x.name, std::string(E2E_SHOT_DIR) + "/browser-favorites.png", 5s);
  ASSERT_TRUE(EventuallyExists(in.data("Instance.json"), 30s));
  ::kill(p->pid, SIGTERM);
  ASSERT_TRUE(p->Wait(10s));
  EXPECT_EQ(p->code, 0) << store::testing::Slurp(p->log);
  EXPECT_NE(store::testing::Slurp(in.data("Favorites.json")).find(farm.Address(0)), std::string::npos)
      << "the favourite is kept";
}

// A favourite added just before the terminate signal is on disk when the
// browser has ended.
TEST(Browser, AFavouriteAddedJustBeforeATerminateSignalIsSaved) {
  if (!app::testing::Have("Xvfb") || !app::testing::Have("xdotool"))
    GTEST_SKIP() << "Xvfb and xdotool run and drive a display of its own";
  app::testing::OwnDisplay x;
  ASSERT_FALSE(x.name.empty()) << "no display server";
  Install in;
  auto first = Start(in, {}, "first.log", x.name);
  const std::string xdo = "DISPLAY=" + x.name + " timeout " + std::to_string(kBusyMachine.count()) + " xdotool ";
  const std::string wid = Shell(xdo + "search --sync --onlyvisible --pid " + std::to_string(first->pid) + " | head -1");
  ASSERT_FALSE(wid.empty()) << store::testing::Slurp(first->log);
  ASSERT_TRUE(EventuallyExists(in.data("Instance.json"), kBusyMachine));
  ASSERT_NE(ShotOfADrawnScreen(x.name, in.dir / "screen.png", kBusyMachine), "") << store::testing::Slurp(first->log);
  const std::string plain = PixelAt(x.name, kBehindX, kBehindY);
  auto second = Start(in, {"vtr://connect/127.0.0.1:27999"}, "second.log", x.name);
  ASSERT_TRUE(second->Wait(kBusyMachine));
  EXPECT_EQ(second->code, 0) << store::testing::Slurp(second->log);
  // The players dialog of the link opens once its query has timed out; its
  // second focusable button adds the server to the favourites. The keys go
  // once the dialog is on screen and the window has the focus.
  ASSERT_TRUE(EventuallyDimmed(x.name, plain, kBusyMachine)) << "no dialog: " << store::testing::Slurp(first->log);
  Shell(xdo + "windowfocus --sync " + wid);
  Shell(xdo + "key Tab");
  Shell(xdo + "key Tab");
  Shell(xdo + "key space");
  ASSERT_EQ(::kill(first->pid, SIGTERM), 0);
  // The window stays; the forced exit 5 s after the signal ends the process.
  ASSERT_TRUE(first->Wait(kBusyMachine)) << store::testing::Slurp(first->log);
  EXPECT_EQ(first->code, 0) << store::testing::Slurp(first->log);
  EXPECT_FALSE(fs::exists(in.data("Instance.json")));
  EXPECT_EQ(store::testing::Slurp(in.data("Favorites.json")), "[\n  \"127.0.0.1:27999\"\n]");
}

// A clicked link reaches the running browser through a second start. A
// link whose password has a later word that the game would take for a
// command of its own ("-y" after "x+quit") is refused by that start, and
// nothing reaches the game; a link that passes opens the server, and its
// Connect starts the game with the password as one argument.
TEST(Browser, ALinkCannotPutCommandsOnTheGamesCommandLine) {
  if (!app::testing::Have("Xvfb") || !app::testing::Have("xdotool"))
    GTEST_SKIP() << "Xvfb and xdotool run and drive a display of its own";
  app::testing::OwnDisplay x;
  ASSERT_FALSE(x.name.empty()) << "no display server";
  platform::testing::FakeEngine engine;
  a2s::fake::FakeFarm farm(1, [](int) {
    a2s::fake::Behaviour b;
    b.info.name = "Linked on loopback";
    b.info.players = 1;
    b.info.maxPlayers = 16;
    return b;
  });
  Install in;
  fs::create_directories(in.data(""));
  store::testing::Spit(in.data("Settings.json"),
                       R"({"game":{"launch_mode":"custom","exe":")" + engine.Exe() + R"("}})");
  auto first = Start(in, {}, "first.log", x.name);
  const std::string xdo = "DISPLAY=" + x.name + " timeout 60 xdotool ";
  const std::string wid = Shell(xdo + "search --sync --onlyvisible --pid " + std::to_string(first->pid) + " | head -1");
  ASSERT_FALSE(wid.empty()) << store::testing::Slurp(first->log);
  ASSERT_TRUE(EventuallyExists(in.data("Instance.json"), 30s));
  ASSERT_NE(ShotOfADrawnScreen(x.name, in.dir / "screen.png", 30s), "") << store::testing::Slurp(first->log);
  const std::string plain = PixelAt(x.name, kBehindX, kBehindY);
  auto connect = [&] {
    Shell(xdo + "windowfocus --sync " + wid);
    Shell(xdo + "key Return");
  };

  auto bad = Start(in, {"vtr://connect/" + farm.Address(0) + "/x+quit%20-y"}, "bad.log", x.name);
  ASSERT_TRUE(bad->Wait(20s));
  EXPECT_EQ(bad->code, 0) << store::testing::Slurp(bad->log);
  EXPECT_NE(store::testing::Slurp(bad->log).find("Invalid server link"), std::string::npos)
      << store::testing::Slurp(bad->log);
  // Had the link been taken, the server's dialog would be up at once (it
  // answers): Connect is pressed all the same.
  if (EventuallyDimmed(x.name, plain, 5s)) connect();
  for (const auto& start : engine.WaitStarts(1, 3s)) {
    std::string args;
    for (const auto& a : start.args) args += " [" + a + "]";
    ADD_FAILURE() << "the game was started:" << args;
  }

  auto good = Start(in, {"vtr://connect/" + farm.Address(0) + "/x+quit%20y"}, "good.log", x.name);
  ASSERT_TRUE(good->Wait(20s));
  EXPECT_EQ(good->code, 0) << store::testing::Slurp(good->log);
  ASSERT_TRUE(EventuallyDimmed(x.name, plain, 30s)) << "no dialog: " << store::testing::Slurp(first->log);
  // Pressed again only while the dialog is still up, should the key have
  // come before the window had the focus.
  std::vector<platform::testing::StartRecord> starts;
  for (int press = 0; press < 3 && starts.empty(); ++press) {
    if (press > 0 && PixelAt(x.name, kBehindX, kBehindY) == plain) break;
    connect();
    starts = engine.WaitStarts(1, 10s);
  }
  ASSERT_EQ(starts.size(), 1u) << store::testing::Slurp(first->log);
  const std::vector<std::string>& args = starts[0].args;
  const auto at = std::find(args.begin(), args.end(), "+password");
  ASSERT_NE(at, args.end());
  ASSERT_NE(at + 1, args.end());
  EXPECT_EQ(*(at + 1), "x+quit y") << "the password is one argument";
  EXPECT_NE(std::find(args.begin(), args.end(), farm.Address(0)), args.end());

  ASSERT_EQ(::kill(first->pid, SIGTERM), 0);
  ASSERT_TRUE(first->Wait(10s));
  EXPECT_EQ(first->code, 0) << store::testing::Slurp(first->log);
}

}  // namespace
