// The shipped launcher in a folder of its own beside a stand-in browser,
// started with a private desktop home.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/desktop_entry.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace launcher {
namespace {

using namespace launcher::testing;
namespace fs = std::filesystem;
using std::chrono::seconds;

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// The values of "key=" lines in the stand-in's last record.
std::vector<std::string> values(const std::string& log, const std::string& key) {
  std::vector<std::string> out;
  // The log must already hold a start record: without one rfind gives npos and substr throws.
  std::istringstream in(log.substr(log.rfind("fake-vtr start")));
  for (std::string line; std::getline(in, line);) {
    // The "=" belongs to the prefix, so "arg" matches "arg=x" but not "argc=2".
    if (line.rfind(key + "=", 0) == 0) out.push_back(line.substr(key.size() + 1));
  }
  return out;
}

class DunmarkTest : public ::testing::Test {
 protected:
  DunmarkTest() {
    fs::create_directories(dist);
    fs::copy_file(DUNMARK_PATH, dist + "/Dunmark");
    fs::permissions(dist + "/Dunmark", fs::perms::owner_all);
    write_file(tmp / "stdin.txt", "");
  }

  void install_browser() {
    fs::copy_file(FAKE_VTR_PATH, dist + "/VTR");
    fs::permissions(dist + "/VTR", fs::perms::owner_all);
  }

  // Runs the launcher to its exit; its exit code.
  std::optional<int> launch(const std::vector<std::string>& args, bool hold_browser = false) {
    // The child gets this list instead of the test's own environment, so the desktop folders of
    // the real user stay out of reach.
    std::vector<std::string> env = {
        "HOME=" + (tmp / "home"),
        "XDG_CONFIG_HOME=" + (tmp / "config"),
        "XDG_DATA_HOME=" + (tmp / "data"),
        "XDG_DATA_DIRS=" + (tmp / "sysdata"),
        "PATH=" + (tmp / "bin") + ":/usr/bin:/bin",
    };
    if (hold_browser) env.push_back("FAKE_VTR_RELEASE=" + (tmp / "release"));
    // Sanitizer options are the exception and pass through, so an instrumented launcher runs with
    // the same settings as the test.
    for (char** e = environ; *e; ++e) {
      const std::string var = *e;
      if (var.rfind("ASAN_", 0) == 0 || var.rfind("UBSAN_", 0) == 0 || var.rfind("LSAN_", 0) == 0) {
        env.push_back(var);
      }
    }
    std::vector<std::string> argv_text = {dist + "/Dunmark"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    // Pointers are taken only once argv_text is complete, since growing the vector could move the
    // strings; both vectors must outlive the spawn call.
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string in = tmp / "stdin.txt", out = tmp / "launcher.out";
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Must follow the opening of descriptor 1, which it copies, so that both output streams end in
    // launcher.out.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Starts the launcher outside its own folder, so a browser working folder equal to dist must
    // have been set by the launcher.
    posix_spawn_file_actions_addchdir_np(&actions, tmp.path().c_str());
    pid_t pid = -1;
    const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // An empty result equals no exit code, so a failed spawn or a timeout also fails the caller's
    // ASSERT_EQ.
    if (err) return std::nullopt;
    return wait_child(pid, seconds(60));
  }

  // The log once the browser of the n-th start has finished.
  std::string log_after_run(std::size_t n) {
    const auto until = std::chrono::steady_clock::now() + seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      const std::string text = read_file(log_path).value_or("");
      // n counts finished browsers over the whole log, not since the last launch: after a second
      // launch the caller passes 2.
      if (count_of(text, "fake-vtr done") >= n) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the browser did not finish";
    return read_file(log_path).value_or("");
  }

  // Tells an untouched file from one rewritten with equal bytes: replacing by rename gives the
  // path another inode, which comparing content would miss.
  ino_t inode(const std::string& path) const {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
  }

  // Stays first among the members: the paths below are built from it in declaration order, and the
  // constructor body uses them.
  TempDir tmp;
  const std::string dist = tmp / "dist";
  const std::string log_path = dist + "/VTR.log";
  const std::string settings = dist + "/vantordata/Settings.json";
  const std::string entry = tmp / "data/applications/dunmark-vtr.desktop";
  const std::string mimeapps = tmp / "config/mimeapps.list";
};

TEST_F(DunmarkTest, FirstRunStartsTheBrowserAndExitsWithoutWaiting) {
  install_browser();
  ASSERT_EQ(launch({"vtr://connect/127.0.0.1:27015/secret"}, true), 0);
  // The browser is still held, so the launcher cannot have waited for it.
  const auto started = wait_for_text(log_path, "session-leader=", seconds(30));
  ASSERT_TRUE(started);
  EXPECT_EQ(started->find("fake-vtr done"), std::string::npos);
  write_file(tmp / "release", "");
  const std::string log = log_after_run(1);

  EXPECT_EQ(values(log, "arg"),
            (std::vector<std::string>{dist + "/VTR", "-enableAuto", "vtr://connect/127.0.0.1:27015/secret"}));
  EXPECT_EQ(values(log, "cwd"), std::vector<std::string>{dist});
  EXPECT_EQ(values(log, "stdin"), std::vector<std::string>{tmp / "stdin.txt"});
  EXPECT_EQ(values(log, "stdout"), std::vector<std::string>{log_path});
  EXPECT_EQ(values(log, "stderr"), std::vector<std::string>{log_path});
  EXPECT_EQ(values(log, "session-leader"), std::vector<std::string>{"1"});
  EXPECT_NE(log.find("fake-vtr stderr line\n"), std::string::npos);
  EXPECT_EQ(read_file(tmp / "launcher.out"), "");  // the launcher itself prints nothing

  const auto s = read_file(settings);
  ASSERT_TRUE(s);
  EXPECT_NE(s->find("\"" + dist + "/game/fornax3d\""), std::string::npos);
  EXPECT_NE(s->find("\"launch_mode\":\t\"custom\""), std::string::npos);
  // Listing the whole folder also shows that no temporary or backup file was left behind.
  std::vector<std::string> data_files;
  for (const auto& e : fs::directory_iterator(dist + "/vantordata")) data_files.push_back(e.path().filename());
  EXPECT_EQ(data_files, std::vector<std::string>{"Settings.json"});

  const auto e = read_file(entry);
  ASSERT_TRUE(e);
  // Exec is stored escaped in the entry, so it is unescaped before the comparison with the quoted
  // path.
  EXPECT_EQ(unescape_value(*find_value(*e, "Desktop Entry", "Exec")), "\"" + dist + "/Dunmark\" %u");
  EXPECT_EQ(find_value(*e, "Desktop Entry", "Icon"), dist + "/Dunmark.svg");
  EXPECT_EQ(find_value(*e, "Desktop Entry", "MimeType"), "x-scheme-handler/vtr;");
  EXPECT_EQ(read_file(mimeapps), "[Default Applications]\nx-scheme-handler/vtr=dunmark-vtr.desktop\n");
  // With the XDG variables set, nothing may fall back to the default folders under HOME.
  EXPECT_FALSE(exists(tmp / "home/.config"));
  EXPECT_FALSE(exists(tmp / "home/.local"));
}

TEST_F(DunmarkTest, SecondRunChangesNothingAndDropsEnableAuto) {
  install_browser();
  // Without the engine the default path would be written again each time.
  write_file(dist + "/game/fornax3d", "");
  ASSERT_EQ(launch({}), 0);
  log_after_run(1);
  const auto settings_bytes = read_file(settings);
  const ino_t settings_inode = inode(settings), list_inode = inode(mimeapps), entry_inode = inode(entry);

  ASSERT_EQ(launch({"vtr://127.0.0.1"}), 0);
  const std::string log = log_after_run(2);
  EXPECT_EQ(values(log, "arg"), (std::vector<std::string>{dist + "/VTR", "vtr://127.0.0.1"}));
  // Equal bytes and an unchanged inode together show that the file was neither edited nor
  // replaced.
  EXPECT_EQ(read_file(settings), settings_bytes);
  EXPECT_EQ(inode(settings), settings_inode);
  EXPECT_EQ(inode(mimeapps), list_inode);
  EXPECT_EQ(inode(entry), entry_inode);
  EXPECT_EQ(count_of(log, "fake-vtr start"), 2u);  // appended to the same log
}

TEST_F(DunmarkTest, DamagedSettingsAreMovedAside) {
  install_browser();
  write_file(settings, "{\"interface\": oops");
  ASSERT_EQ(launch({}), 0);
  const std::string log = log_after_run(1);
  // There is no "-enableAuto" here: a settings file that exists, even a damaged one, does not
  // count as a first run.
  EXPECT_EQ(values(log, "arg"), std::vector<std::string>{dist + "/VTR"});
  EXPECT_EQ(read_file(settings + ".bak"), "{\"interface\": oops");
  EXPECT_NE(read_file(settings)->find("-game dunmark -console -log"), std::string::npos);
}

TEST_F(DunmarkTest, WithoutTheBrowserTheRunFailsWithItsLogLine) {
  ASSERT_EQ(launch({"vtr://x"}), 1);
  // Compares the entire log, so the message must be its only content and no browser record may
  // follow.
  EXPECT_EQ(read_file(log_path), "VTR не найден: " + dist + "/VTR\n");
  EXPECT_FALSE(exists(entry));
  EXPECT_FALSE(exists(mimeapps));
}

TEST_F(DunmarkTest, AnotherExistingHandlerKeepsTheSchemeAndAGoneOneLosesIt) {
  install_browser();
  const std::string list =
      "# managed by hand\n[Default Applications]\nx-scheme-handler/vtr=other.desktop\ntext/html=web.desktop\n";
  write_file(mimeapps, list);
  write_file(tmp / "sysdata/applications/other.desktop", "[Desktop Entry]\nExec=/bin/sh -c %u\n");
  ASSERT_EQ(launch({}), 0);
  log_after_run(1);
  // The handler's program, /bin/sh, exists, so the list must stay the same byte for byte.
  EXPECT_EQ(read_file(mimeapps), list);
  EXPECT_FALSE(exists(entry));

  write_file(tmp / "sysdata/applications/other.desktop", "[Desktop Entry]\nExec=\"/uninstalled/other\" %u\n");
  ASSERT_EQ(launch({}), 0);
  log_after_run(2);
  // Now the program is gone: only the handler's value changes, while the comment, the other type
  // and the line order survive.
  EXPECT_EQ(read_file(mimeapps),
            "# managed by hand\n[Default Applications]\nx-scheme-handler/vtr=dunmark-vtr.desktop\n"
            "text/html=web.desktop\n");
  EXPECT_TRUE(exists(entry));
}

TEST_F(DunmarkTest, ALogThatCannotBeOpenedFailsBeforeTheStart) {
  install_browser();
  // A folder in the log's place makes opening it for appending fail.
  fs::create_directories(log_path);
  ASSERT_EQ(launch({}), 1);
  // Together these two checks fix the order: settings are written before the log is opened, and
  // the link scheme is registered only later.
  EXPECT_TRUE(exists(settings));
  EXPECT_FALSE(exists(entry));
}

}  // namespace
}  // namespace launcher
