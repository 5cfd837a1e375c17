// One whole launcher run in a temporary folder with a stand-in browser:
// settings, log, scheme registration and the browser's start.
#include "core/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "platform/desktop_entry.h"
#include "testing/platform_config.h"

namespace launcher {
namespace {

using namespace launcher::testing;
namespace fs = std::filesystem;

// What the stand-in browser wrote about its start.
struct Record {
  std::vector<std::string> argv;
  std::string cwd, stdout_path, stderr_path;
  bool stderr_line = false;
};

// Turns backslash and n into a line break and any other escaped character into itself. A lone
// backslash at the very end is kept as it stands.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      out += s[++i] == 'n' ? '\n' : s[i];
    } else {
      out += s[i];
    }
  }
  return out;
}

Record parse_record(const std::string& log) {
  Record r;
  // Text kept from an older log stands before the start mark and is skipped. Without the mark,
  // find gives npos and substr throws, which fails the test.
  std::istringstream in(log.substr(log.find("fake-vtr start")));
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    const std::string key = line.substr(0, eq);
    // Only the first equals sign splits, so a value may hold more of them. Unescaping comes after
    // the line split, which is how an argument with a line break stays on one line of the record.
    const std::string value = eq == std::string::npos ? "" : unescape(line.substr(eq + 1));
    if (key == "arg") r.argv.push_back(value);
    if (key == "cwd") r.cwd = value;
    if (key == "stdout") r.stdout_path = value;
    if (key == "stderr") r.stderr_path = value;
    if (line == "fake-vtr stderr line") r.stderr_line = true;
  }
  return r;
}

// Each test gets a new temporary folder. A test puts in place what the launcher should find, calls
// run once or more, and then reads the log, the settings and the desktop entry from disk.
class RunTest : public ::testing::Test {
 protected:
  RunTest() { fs::create_directories(app); }

  // The permissions are a parameter so that a test can install a browser that exists but cannot be
  // executed.
  void install_browser(fs::perms perms = fs::perms::owner_all) {
    fs::copy_file(FAKE_VTR_PATH, app + "/VTR");
    fs::permissions(app + "/VTR", perms);
  }

  int run(std::vector<std::string> args = {}) { return run_with(platform_config(tmp, std::move(args))); }

  int run_with(LinuxPlatformConfig config) {
    platform = std::make_unique<LinuxPlatform>(std::move(config));
    const int code = WinMain(*platform);
    // The launcher does not wait for the browser, so the log may still be growing when WinMain
    // returns. Waiting here makes the record complete before a test reads it, and also checks that
    // the browser ended with 0.
    if (platform->last_child() > 0) {
      EXPECT_EQ(wait_child(platform->last_child(), std::chrono::seconds(30)), 0);
    }
    return code;
  }

  // The substitute text tells a missing log from an empty one.
  std::string log() const { return read_file(app + "/VTR.log").value_or("<no log>"); }
  Record record() const { return parse_record(log()); }

  TempDir tmp;
  // The paths are built from tmp, so they must be declared after it: members are initialized in
  // order of declaration.
  const std::string app = tmp / "app";
  const std::string settings = app + "/vantordata/Settings.json";
  const std::string entry = tmp / "data/applications/dunmark-vtr.desktop";
  // Kept after the run so that a test can still ask for last_child; the next run replaces it.
  std::unique_ptr<LinuxPlatform> platform;
};

TEST_F(RunTest, FirstStartWritesDefaultsRegistersAndStartsTheBrowserWithEnableAuto) {
  install_browser();
  ASSERT_EQ(run(), 0);

  const Record r = record();
  EXPECT_EQ(r.argv, (std::vector<std::string>{app + "/VTR", "-enableAuto"}));
  EXPECT_EQ(r.cwd, app);
  EXPECT_EQ(r.stdout_path, app + "/VTR.log");
  EXPECT_EQ(r.stderr_path, app + "/VTR.log");
  EXPECT_TRUE(r.stderr_line);

  const auto s = read_file(settings);
  ASSERT_TRUE(s);
  // Offsets in the text stand for the order of the members, which the comparisons below check. A
  // missing name would give npos, the largest value.
  const auto exe = s->find("\"exe\"");
  const auto params = s->find("\"params\"");
  const auto mode = s->find("\"launch_mode\"");
  EXPECT_LT(exe, params);
  EXPECT_LT(params, mode);
  EXPECT_NE(s->find("\"" + app + "/game/fornax3d\""), std::string::npos);
  EXPECT_NE(s->find("\"-game dunmark -console -log\""), std::string::npos);
  EXPECT_NE(s->find("\"custom\""), std::string::npos);

  const auto e = read_file(entry);
  ASSERT_TRUE(e);
  // The link handler is the launcher itself, not the browser, so that a clicked link passes
  // through the same repair and log steps.
  EXPECT_EQ(unescape_value(*find_value(*e, "Desktop Entry", "Exec")), "\"" + app + "/Dunmark\" %u");
  EXPECT_EQ(read_file(tmp / "config/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/vtr=dunmark-vtr.desktop\n");
}

TEST_F(RunTest, ForwardsALinkWithoutEnableAutoWhenSettingsExisted) {
  install_browser();
  // A valid document without a game section: it is repaired by adding one, yet the start does not
  // count as the first.
  write_file(settings, R"({"interface":{}})");
  ASSERT_EQ(run({"vtr://connect/127.0.0.1:27015/secret"}), 0);
  EXPECT_EQ(record().argv, (std::vector<std::string>{app + "/VTR", "vtr://connect/127.0.0.1:27015/secret"}));
}

TEST_F(RunTest, ADamagedFileStillCountsAsExisting) {
  install_browser();
  // Size 0 is still not below zero, so the settings count as existing. The empty text does not
  // parse, so the file moves to .bak and a new document takes its place.
  write_file(settings, "");
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(record().argv, (std::vector<std::string>{app + "/VTR"}));
  EXPECT_EQ(read_file(settings + ".bak"), "");
}

TEST_F(RunTest, ForwardsEveryArgumentUnchangedAndInOrder) {
  install_browser();
  // Arguments that joining or quoting would spoil: an empty one, a backslash at the end, inner
  // quotes, a line break and a letter outside ASCII. The launcher's own flag is among them to show
  // that it is passed on as well, so it is expected twice.
  const std::vector<std::string> args = {"", R"(C:\With Blank\)", R"(say "hi")", "two\nlines", "-enableAuto", "ü"};
  ASSERT_EQ(run(args), 0);
  std::vector<std::string> expected = {app + "/VTR", "-enableAuto"};
  expected.insert(expected.end(), args.begin(), args.end());
  EXPECT_EQ(record().argv, expected);
}

TEST_F(RunTest, EmptiesOnlyALogAboveTheLimit) {
  install_browser();
  // The comparison is strict: 262144 bytes are kept whole, one byte more empties the log.
  for (const std::size_t size : {std::size_t{262144}, std::size_t{262145}}) {
    SCOPED_TRACE(size);
    const std::string old(size, 'o');
    write_file(app + "/VTR.log", old);
    ASSERT_EQ(run(), 0);
    const std::string now = log();
    const std::string kept = size <= 262144 ? old : "";
    // Whatever stands before the browser's start mark is what the launcher left of the old log.
    EXPECT_EQ(now.substr(0, now.find("fake-vtr start")), kept);
    EXPECT_NE(now.find("fake-vtr done"), std::string::npos);
  }
}

TEST_F(RunTest, EmptiesALogOfThreeGibibytes) {
  install_browser();
  const int fd = ::open((app + "/VTR.log").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // Extends the file without writing its bytes. As a signed 32-bit number, 3221225472 would turn
  // into -1073741824 and pass as below the limit.
  ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0);
  ::close(fd);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(log().find("fake-vtr start"), 0u);
}

TEST_F(RunTest, MissingBrowserIsLoggedAndNothingIsRegistered) {
  ASSERT_EQ(run({"vtr://x"}), 1);
  // The whole log is this one line. Settings and log are made before the browser is looked for, so
  // both exist although the run fails.
  EXPECT_EQ(log(), "VTR не найден: " + app + "/VTR\n");
  EXPECT_FALSE(exists(entry));
  EXPECT_TRUE(exists(settings));
}

TEST_F(RunTest, FailedStartIsLoggedWithTheSystemCode) {
  // Without the execute bit the file is still there, so the run gets past the missing-browser
  // check and fails only at the start, with 13, EACCES on Linux.
  install_browser(fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(log(), "Ошибка запуска " + app + "/VTR (код: 13)\n");
  EXPECT_TRUE(exists(entry));  // registered before the start
}

TEST_F(RunTest, LogThatCannotBeOpenedEndsTheRunBeforeRegistration) {
  install_browser();
  // A folder at the log's path cannot be opened for appending.
  fs::create_directories(app + "/VTR.log");
  ASSERT_EQ(run(), 1);
  EXPECT_TRUE(exists(settings));
  EXPECT_FALSE(exists(entry));
  EXPECT_EQ(platform->last_child(), -1);
}

TEST_F(RunTest, SettingsThatCannotBeWrittenEndTheRunSilently) {
  install_browser();
  // Nothing can be created beneath a plain file, so the run ends in the settings steps, before the
  // log is opened and before registration.
  write_file(app + "/vantordata", "a file where the data folder belongs");
  ASSERT_EQ(run(), 1);
  EXPECT_FALSE(exists(app + "/VTR.log"));
  EXPECT_FALSE(exists(entry));
}

TEST_F(RunTest, FailedRegistrationDoesNotStopTheStart) {
  install_browser();
  write_file(tmp / "data", "a file where the data folder belongs");
  ASSERT_EQ(run(), 0);
  // The program path and -enableAuto: the browser started although no desktop entry could be
  // written.
  EXPECT_EQ(record().argv.size(), 2u);
}

TEST_F(RunTest, WithoutItsOwnPathTheLauncherWorksInTheCurrentFolder) {
  install_browser();
  ASSERT_EQ(::chdir(app.c_str()), 0);  // each test runs in its own process
  auto config = platform_config(tmp, {"a"});
  // A path of 5001 bytes, longer than Linux allows, leaves the launcher without its own path. The
  // base folder then falls back to a dot, which is why the browser is expected as ./VTR.
  config.module_path = "/" + std::string(5000, 'x');
  ASSERT_EQ(run_with(config), 0);
  EXPECT_EQ(record().argv, (std::vector<std::string>{"./VTR", "-enableAuto", "a"}));
  EXPECT_EQ(record().cwd, app);
  EXPECT_TRUE(exists(settings));
  EXPECT_FALSE(exists(entry));  // the handler needs the launcher's own path
}

}  // namespace
}  // namespace launcher
