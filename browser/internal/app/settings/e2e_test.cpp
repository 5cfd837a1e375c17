// The built browser on a display of its own: the settings dialog opened from
// the main window, the language changed with the keys and saved, and a new
// process running with the new language in "Settings.json". Input reaches
// the browser as real X events (xdotool); the screen is read with import.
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
#include <thread>

#include "internal/app/display_test.h"
#include "internal/config/store/test_support.h"
#include "internal/i18n/i18n.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

bool Have(const char* tool) { return !Shell(std::string("command -v ") + tool).empty(); }

// A display of the test's own, so that its real input events and window
// focus reach no other test's windows.
using app::testing::OwnDisplay;

struct Browser {
  Browser() {
    exe = fs::canonical(dir.path()).string() + "/VTR";
    fs::copy_file(VTR_PATH, exe);
    fs::permissions(exe, fs::perms::owner_all);
  }
  ~Browser() {
    for (pid_t p : {pid, next})
      if (p > 0 && Alive(p)) ::kill(p, SIGKILL);
    if (pid > 0 && !code) ::waitpid(pid, nullptr, 0);
  }
  void Start(const std::string& display) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    std::string log = dir / "out.log";
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addchdir_np(&fa, dir.path().c_str());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).substr(0, 5) != "LANG=" && std::string_view(*e).substr(0, 7) != "LC_ALL=" &&
          std::string_view(*e).substr(0, 8) != "DISPLAY=")
        env.push_back(*e);
    env.push_back("LANG=en_US.UTF-8");
    env.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {exe.data(), nullptr};
    EXPECT_EQ(::posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
  }
  bool WaitExit(std::chrono::milliseconds limit) {
    for (auto end = Clock::now() + limit; !code; std::this_thread::sleep_for(10ms)) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid)
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      else if (Clock::now() > end) return false;
    }
    return true;
  }
  static bool Alive(pid_t p) { return fs::exists("/proc/" + std::to_string(p)) && !Zombie(p); }
  static bool Zombie(pid_t p) {
    std::string stat = store::testing::Slurp("/proc/" + std::to_string(p) + "/stat");
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
  }
  // Another running process of the same executable.
  pid_t FindOther() const {
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::string name = e.path().filename().string();
      if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
      pid_t p = std::stoi(name);
      std::error_code ec;
      if (p != pid && fs::read_symlink(e.path() / "exe", ec) == exe && Alive(p)) return p;
    }
    return -1;
  }
  std::string Log() const { return store::testing::Slurp(dir / "out.log"); }

  store::testing::TempDir dir;
  std::string exe;
  pid_t pid = -1, next = -1;
  std::optional<int> code;
};

// The colour of a pixel of the window, as import reads it.
std::string display;  // the test's own display, for the tools

std::string Pixel(const std::string& wid, int x, int y) {
  return Shell("DISPLAY=" + display + " import -window " + wid + " png:- 2>/dev/null | convert - -format '%[pixel:p{" +
               std::to_string(x) + "," + std::to_string(y) + "}]' info: 2>/dev/null");
}

// Waits until the pixel differs from was (or, with was empty, is readable).
bool PixelChanges(const std::string& wid, int x, int y, const std::string& was, std::chrono::milliseconds limit) {
  for (auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(100ms)) {
    std::string now = Pixel(wid, x, y);
    if (!now.empty() && now != was) return true;
  }
  return false;
}

// A digest of the pixels of a rectangle of the window; empty when unreadable.
std::string Region(const std::string& wid, int x, int y, int w, int h) {
  return Shell("DISPLAY=" + display + " import -window " + wid + " png:- 2>/dev/null | convert - -crop " +
               std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y) +
               " +repage -format '%#' info: 2>/dev/null");
}

// The language select's row, its focus ring included.
constexpr int kSelectX = 398, kSelectY = 186, kSelectW = 408, kSelectH = 32;
std::string SelectRegion(const std::string& wid) { return Region(wid, kSelectX, kSelectY, kSelectW, kSelectH); }

// Waits until the select looks different from was; what it looks like then,
// or empty when it never changed in time.
std::string SelectChanges(const std::string& wid, const std::string& was, std::chrono::milliseconds limit = 20s) {
  for (auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(50ms)) {
    std::string now = SelectRegion(wid);
    if (!now.empty() && now != was) return now;
  }
  return {};
}

void Xdo(const std::string& args) { Shell("DISPLAY=" + display + " xdotool " + args); }
std::string XdoOut(const std::string& args) { return Shell("DISPLAY=" + display + " timeout 60 xdotool " + args); }
void Import(const std::string& wid, const std::string& file) {
  Shell("DISPLAY=" + display + " import -window " + wid + " '" + std::string(SETTINGS_SHOT_DIR) + "/" + file + "'");
}

TEST(SettingsEndToEnd, ANewLanguageIsSavedAndTheBrowserRestartsInIt) {
  if (!Have("Xvfb") || !Have("xdotool") || !Have("import"))
    GTEST_SKIP() << "Xvfb, xdotool and ImageMagick run and drive the display";
  OwnDisplay x;
  ASSERT_FALSE(x.name.empty()) << "no display server";
  display = x.name;
  i18n::SetLanguage("en");
  std::vector<std::string> names = i18n::LanguageNames();
  auto en = std::find(names.begin(), names.end(), "English");
  auto de = std::find(names.begin(), names.end(), "Deutsch");
  ASSERT_NE(en, names.end());
  ASSERT_NE(de, names.end());

  Browser b;
  b.Start(display);
  const std::string settingsFile = b.dir / "vantordata/Settings.json";
  std::string wid = XdoOut("search --sync --onlyvisible --pid " + std::to_string(b.pid) + " | head -1");
  ASSERT_FALSE(wid.empty()) << b.Log();
  int w = 0, h = 0;
  std::string geometry = XdoOut("getwindowgeometry --shell " + wid);
  if (auto p = geometry.find("WIDTH="); p != std::string::npos) w = std::stoi(geometry.substr(p + 6));
  if (auto p = geometry.find("HEIGHT="); p != std::string::npos) h = std::stoi(geometry.substr(p + 7));
  ASSERT_EQ(w, 1000);
  ASSERT_EQ(h, 600);
  // The settings button sits at the right end of the status bar; once it is
  // drawn the window is ready.
  const int bx = w - 47, by = h - 18;
  ASSERT_TRUE(PixelChanges(wid, bx, by, "", 30s));
  std::string background;
  for (auto end = Clock::now() + 30s; Clock::now() < end; std::this_thread::sleep_for(200ms)) {
    background = Pixel(wid, 160, 400);
    if (!background.empty() && Pixel(wid, bx, by) != background) break;
  }
  ASSERT_TRUE(fs::exists(settingsFile));
  EXPECT_NE(store::testing::Slurp(settingsFile).find("\"language\": \"en\""), std::string::npos);

  Xdo("windowfocus --sync " + wid);
  Xdo("mousemove --window " + wid + " " + std::to_string(bx) + " " + std::to_string(by) + " click 1");
  // The dialog's dimmer darkens the window behind it.
  ASSERT_TRUE(PixelChanges(wid, 160, 400, background, 20s)) << "the settings dialog did not open\n" << b.Log();
  // The dimmer and the dialog come in one frame: once the select reads, the
  // dialog is drawn.
  std::string select;
  for (auto end = Clock::now() + 20s; select.empty() && Clock::now() < end; std::this_thread::sleep_for(50ms))
    select = SelectRegion(wid);
  ASSERT_FALSE(select.empty());
  Import(wid, "e2e_settings.png");

  // The language select (the first row of the interface card in Skyport
  // mode): a click focuses it, the arrows step it, Escape lets go of it and
  // Return saves. Each key goes once the last one shows, so that no two
  // land in one frame.
  // The pointer first, so that its hover frame is not taken for the focus.
  Xdo("mousemove --window " + wid + " 602 201");
  if (std::string hovered = SelectChanges(wid, select, 3s); !hovered.empty()) select = hovered;
  Xdo("click 1");
  select = SelectChanges(wid, select);
  ASSERT_FALSE(select.empty()) << "the click did not focus the select\n" << b.Log();
  int steps = static_cast<int>(de - en);
  for (int i = 0; i < std::abs(steps); ++i) {
    Xdo(std::string("key ") + (steps > 0 ? "Right" : "Left"));
    select = SelectChanges(wid, select);
    ASSERT_FALSE(select.empty()) << "step " << i + 1 << " did not show\n" << b.Log();
  }
  Import(wid, "e2e_language.png");
  Xdo("key Escape");
  ASSERT_FALSE(SelectChanges(wid, select).empty()) << "the select kept the keys\n" << b.Log();
  Xdo("key Return");

  // The first process hands over to a new one and ends.
  ASSERT_TRUE(b.WaitExit(30s)) << "no restart\n" << b.Log();
  EXPECT_EQ(b.code, 0) << b.Log();
  for (auto end = Clock::now() + 20s; b.next < 0 && Clock::now() < end; std::this_thread::sleep_for(50ms))
    b.next = b.FindOther();
  ASSERT_GT(b.next, 0) << "no new process\n" << b.Log();
  EXPECT_NE(b.next, b.pid);
  std::string saved = store::testing::Slurp(settingsFile);
  EXPECT_NE(saved.find("\"language\": \"de\""), std::string::npos) << saved;

  // The new process runs until told to end. Its way out may take the 5 s
  // the saves are given and, under the sanitizers on a loaded machine, as
  // long again for the leak check.
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(Browser::Alive(b.next)) << b.Log();
  ::kill(b.next, SIGTERM);
  for (auto end = Clock::now() + 60s; Browser::Alive(b.next) && Clock::now() < end;) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(Browser::Alive(b.next));
}

}  // namespace
