// The launcher's Linux platform layer on real files and processes in a
// temporary folder.
#include "platform/linux_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/desktop_entry.h"
#include "testing/temp_dir.h"

namespace launcher {
namespace {

using namespace launcher::testing;

// Runs the platform layer on real files, pipes, links and child processes below a temporary
// folder. The fixture's config points the folders and the search path into that folder and leaves
// the module path unset, so registration and lookup stay away from the user's own files. It only
// names these folders: a test creates what it needs, or relies on the code under test to do so.
// Tests prepare the disk, call the platform object and then compare its result or the files left
// behind, and registration is also checked by reading the command back.
class LinuxPlatformTest : public ::testing::Test {
 protected:
  LinuxPlatformConfig config() const {
    LinuxPlatformConfig c;
    c.config_home = tmp / "config";
    c.data_home = tmp / "data";
    c.data_dirs = {tmp / "sys1", tmp / "sys2"};
    c.search_path = tmp / "bin";
    return c;
  }

  std::vector<std::string> folder_entries(const std::string& dir) const {
    std::vector<std::string> names;
    // directory_iterator promises no order, so the names are sorted before they are compared with
    // a list.
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir tmp;
};

TEST_F(LinuxPlatformTest, AttributesGiveSixtyFourBitSizesAndFolders) {
  LinuxPlatform p(config());
  write_file(tmp / "small", "12345");
  const int fd = ::open((tmp / "huge").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // 3 GiB is 3221225472 bytes, more than the 2147483647 a signed 32-bit size can hold. The shift
  // is done on an off_t because a plain int would overflow.
  const off_t three_gib = off_t{3} << 30;
  ASSERT_EQ(::ftruncate(fd, three_gib), 0);  // sparse: no space is used
  ::close(fd);

  EXPECT_EQ(p.attributes(tmp / "small")->size, 5);
  EXPECT_FALSE(p.attributes(tmp / "small")->is_folder);
  EXPECT_EQ(p.attributes(tmp / "huge")->size, three_gib);
  EXPECT_TRUE(p.attributes(tmp.path())->is_folder);
  EXPECT_EQ(p.attributes(tmp.path())->size, 0);
  EXPECT_FALSE(p.attributes(tmp / "missing").has_value());
}

TEST_F(LinuxPlatformTest, MakeDirTellsNewFromExistingAndFailed) {
  LinuxPlatform p(config());
  EXPECT_EQ(p.make_dir(tmp / "d"), MakeDirResult::created);
  EXPECT_EQ(p.make_dir(tmp / "d"), MakeDirResult::already_exists);
  write_file(tmp / "f", "");
  // mkdir reports EEXIST for a plain file as well, so already_exists does not promise a folder.
  EXPECT_EQ(p.make_dir(tmp / "f"), MakeDirResult::already_exists);
  // make_dir creates a single level, so a missing parent is a failure.
  EXPECT_EQ(p.make_dir(tmp / "missing/d"), MakeDirResult::failed);
}

TEST_F(LinuxPlatformTest, ReadFileReadsOnlyLengthsWithinTheLimit) {
  LinuxPlatform p(config());
  write_file(tmp / "empty", "");
  write_file(tmp / "at", std::string(10, 'a'));
  write_file(tmp / "over", std::string(11, 'a'));
  // Nothing opens this pipe for writing, so a blocking open in read_file would wait forever.
  ASSERT_EQ(::mkfifo((tmp / "pipe").c_str(), 0644), 0);

  EXPECT_EQ(p.read_file(tmp / "at", 10).bytes, std::string(10, 'a'));
  const FileRead over = p.read_file(tmp / "over", 10);
  // opened together with absent bytes is how a caller tells a file of unsuitable length from one
  // that cannot be opened.
  EXPECT_TRUE(over.opened);
  EXPECT_FALSE(over.bytes);
  const FileRead empty = p.read_file(tmp / "empty", 10);
  EXPECT_TRUE(empty.opened);
  EXPECT_FALSE(empty.bytes);
  EXPECT_FALSE(p.read_file(tmp / "missing", 10).opened);
  EXPECT_FALSE(p.read_file(tmp.path(), 10).opened);
  EXPECT_FALSE(p.read_file(tmp / "pipe", 10).opened);  // and does not hang
}

TEST_F(LinuxPlatformTest, ReplaceFileKeepsModeAndLeavesNoTemporaryFile) {
  LinuxPlatform p(config());
  write_file(tmp / "d/s.json", "old");
  // 0640 differs both from the 0600 of a fresh temporary file and from the 0644 used for new
  // files, so only a copied mode passes.
  ASSERT_EQ(::chmod((tmp / "d/s.json").c_str(), 0640), 0);
  ASSERT_TRUE(p.replace_file(tmp / "d/s.json", "new"));
  EXPECT_EQ(read_file(tmp / "d/s.json"), "new");
  struct stat st {};
  ASSERT_EQ(::stat((tmp / "d/s.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A leftover temporary file would show up as a second name in this listing.
  EXPECT_EQ(folder_entries(tmp / "d"), (std::vector<std::string>{"s.json"}));
}

TEST_F(LinuxPlatformTest, ReplaceFileThatCannotRenameLeavesTargetAndNoTemporaryFile) {
  LinuxPlatform p(config());
  write_file(tmp / "d/s.json/inside", "keep");  // a folder stands where the file goes
  // The temporary file is created and written before rename refuses to put a file over a folder,
  // so this takes the path that removes it again.
  EXPECT_FALSE(p.replace_file(tmp / "d/s.json", "new"));
  EXPECT_EQ(read_file(tmp / "d/s.json/inside"), "keep");
  EXPECT_EQ(folder_entries(tmp / "d"), (std::vector<std::string>{"s.json"}));
  // Here the failure comes earlier: there is no folder to hold the temporary file.
  EXPECT_FALSE(p.replace_file(tmp / "missing/s.json", "new"));
}

TEST_F(LinuxPlatformTest, TruncateEmptiesButNeverCreates) {
  LinuxPlatform p(config());
  write_file(tmp / "log", "content");
  EXPECT_TRUE(p.truncate_file(tmp / "log"));
  EXPECT_EQ(read_file(tmp / "log"), "");
  EXPECT_FALSE(p.truncate_file(tmp / "none"));
  EXPECT_FALSE(exists(tmp / "none"));
}

TEST_F(LinuxPlatformTest, LogAppendsAndWritesNothingWhileClosed) {
  LinuxPlatform p(config());
  // No log is open yet, so this text is dropped and must not turn up in the file below.
  p.log_write("lost");
  write_file(tmp / "log", "before\n");
  ASSERT_TRUE(p.open_log(tmp / "log"));
  p.log_write("after\n");
  EXPECT_EQ(read_file(tmp / "log"), "before\nafter\n");
  ASSERT_TRUE(std::filesystem::create_directory(tmp / "dirlog"));
  // A folder cannot be opened for writing.
  EXPECT_FALSE(p.open_log(tmp / "dirlog"));
}

TEST_F(LinuxPlatformTest, ModulePathIsTheRunningFileWithinTheLimit) {
  LinuxPlatform real(config());
  ASSERT_TRUE(real.module_path());
  // With no module path configured, the answer comes from /proc/self/exe, which is this test
  // program.
  EXPECT_EQ(std::filesystem::path(*real.module_path()).filename(), "launcher_platform_test");

  auto c = config();
  // The slash and 4094 letters make 4095 characters, the longest path accepted; the next one has
  // 4096 and is refused.
  c.module_path = "/" + std::string(4095 - 1, 'x');
  EXPECT_TRUE(LinuxPlatform(c).module_path());
  c.module_path = "/" + std::string(4095, 'x');
  EXPECT_FALSE(LinuxPlatform(c).module_path());
}

TEST_F(LinuxPlatformTest, StartGivesTheLogAsOutputAndTheFolderAsWorkingFolder) {
  LinuxPlatform p(config());
  ASSERT_TRUE(std::filesystem::create_directory(tmp / "work"));
  ASSERT_TRUE(p.open_log(tmp / "log"));
  StartRequest r;
  r.program = "/bin/sh";
  // With -c, the shell takes the argument after the script as $0, so "name" shows that the
  // arguments arrive in order. $PWD shows the working folder, and the second echo goes to standard
  // error.
  r.arguments = {"-c", "echo \"$0|$PWD\"; echo err >&2", "name"};
  r.folder = tmp / "work";
  ASSERT_TRUE(p.start_process(r).started);
  // start_process does not wait for the child, so the log is complete only after it has ended.
  ASSERT_EQ(wait_child(p.last_child(), std::chrono::seconds(20)), 0);
  // Both streams share one log descriptor, so the lines stand in the order in which they were
  // written.
  EXPECT_EQ(read_file(tmp / "log"), "name|" + (tmp / "work") + "\nerr\n");
}

TEST_F(LinuxPlatformTest, StartReportsTheSystemError) {
  LinuxPlatform p(config());
  StartRequest r;
  r.program = tmp / "missing";
  r.folder = tmp.path();
  // The failed start comes back as the result of posix_spawn itself, so no child has to be waited
  // for.
  EXPECT_EQ(p.start_process(r).error, static_cast<unsigned long>(ENOENT));
  // The file exists but has no execute permission, which gives a different error from a missing
  // one.
  write_file(tmp / "plain", "#!/bin/sh\n");
  r.program = tmp / "plain";
  const StartResult s = p.start_process(r);
  EXPECT_FALSE(s.started);
  EXPECT_EQ(s.error, static_cast<unsigned long>(EACCES));
}

TEST_F(LinuxPlatformTest, RegisteredSchemeReadsBackAsTheWantedCommand) {
  LinuxPlatform p(config());
  // Nothing is registered yet: without a mimeapps.list the lookup fails.
  EXPECT_EQ(p.read_open_command(520).status, OpenCommandStatus::failed);
  // The blank in the path makes the quoting matter, since unquoted it would split the command into
  // two arguments.
  const std::string self = tmp / "my games/Dunmark";
  ASSERT_TRUE(p.register_scheme(self));

  const auto entry = read_file(tmp / "data/applications/dunmark-vtr.desktop");
  ASSERT_TRUE(entry);
  EXPECT_EQ(find_value(*entry, "Desktop Entry", "Icon"), tmp / "my games/Dunmark.svg");
  EXPECT_EQ(find_value(*entry, "Desktop Entry", "MimeType"), "x-scheme-handler/vtr;");
  EXPECT_EQ(read_file(tmp / "config/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/vtr=dunmark-vtr.desktop\n");

  const OpenCommand cmd = p.read_open_command(520);
  EXPECT_EQ(cmd.status, OpenCommandStatus::found);
  // Escaping on writing and unescaping on reading must cancel out, so that the two commands can be
  // compared as plain text.
  EXPECT_EQ(cmd.text, p.wanted_open_command(self));
  EXPECT_EQ(cmd.text, "\"" + self + "\" %u");
}

TEST_F(LinuxPlatformTest, RegistrationKeepsTheListsOtherLinesAndFollowsALink) {
  LinuxPlatform p(config());
  const std::string mine =
      "[Default Applications]\ntext/html=web.desktop\n\n[Added Associations]\nimage/png=view.desktop;\n";
  write_file(tmp / "dotfiles/mimeapps.list", mine);
  ASSERT_TRUE(std::filesystem::create_directories(tmp / "config"));
  // The list in the config folder is only a link, so the registration has to change the file it
  // points to.
  std::filesystem::create_symlink(tmp / "dotfiles/mimeapps.list", tmp / "config/mimeapps.list");
  ASSERT_TRUE(p.register_scheme(tmp / "Dunmark"));
  EXPECT_TRUE(std::filesystem::is_symlink(tmp / "config/mimeapps.list"));
  // The new key goes after the group's last entry and before the blank line, and the other group
  // stays as it was.
  EXPECT_EQ(read_file(tmp / "dotfiles/mimeapps.list"),
            "[Default Applications]\ntext/html=web.desktop\nx-scheme-handler/vtr=dunmark-vtr.desktop\n\n"
            "[Added Associations]\nimage/png=view.desktop;\n");
}

TEST_F(LinuxPlatformTest, RegistrationFailsWithoutTouchingTheListWhenEntryCannotBeWritten) {
  LinuxPlatform p(config());
  // With a file in place of the data folder, make_dirs fails before register_scheme gets to the
  // list.
  write_file(tmp / "data", "a file where a folder belongs");
  write_file(tmp / "config/mimeapps.list", "[Default Applications]\n");
  EXPECT_FALSE(p.register_scheme(tmp / "Dunmark"));
  EXPECT_EQ(read_file(tmp / "config/mimeapps.list"), "[Default Applications]\n");
  auto c = config();
  c.config_home.clear();
  EXPECT_FALSE(LinuxPlatform(c).register_scheme(tmp / "Dunmark"));
}

TEST_F(LinuxPlatformTest, OpenCommandComesFromTheFirstInstalledDefaultEntry) {
  LinuxPlatform p(config());
  // wrong.desktop is installed but named only under Added Associations, so its command would show
  // up if the group were ignored. gone.desktop has no file in the searched folders and is passed
  // over.
  write_file(tmp / "config/mimeapps.list",
             "[Added Associations]\nx-scheme-handler/vtr=wrong.desktop\n"
             "[Default Applications]\nx-scheme-handler/vtr=gone.desktop;other.desktop;\n");
  // The file holds two backslashes here, the escaped form of the single one expected below.
  write_file(tmp / "sys2/applications/other.desktop", "[Desktop Entry]\nExec=\"/opt/other\\\\x\" %u\n");
  write_file(tmp / "sys2/applications/wrong.desktop", "[Desktop Entry]\nExec=wrong\n");
  OpenCommand cmd = p.read_open_command(520);
  EXPECT_EQ(cmd.status, OpenCommandStatus::found);
  EXPECT_EQ(cmd.text, R"("/opt/other\x" %u)");

  // The user's own folder comes before the system's.
  write_file(tmp / "data/applications/other.desktop", "[Desktop Entry]\nName=no command\n");
  // The user's entry now hides the one in sys2. As it has no Exec line, the lookup fails instead
  // of going on to the system folder.
  EXPECT_EQ(p.read_open_command(520).status, OpenCommandStatus::failed);
}

TEST_F(LinuxPlatformTest, OpenCommandOfCapacityCharactersIsTooLong) {
  LinuxPlatform p(config());
  write_file(tmp / "config/mimeapps.list", "[Default Applications]\nx-scheme-handler/vtr=o.desktop\n");
  // Rewrites the entry before each lookup. read_open_command reads the files anew on each call, so
  // one platform object serves all lengths.
  const auto with_exec = [&](const std::string& exec) {
    write_file(tmp / "data/applications/o.desktop", "[Desktop Entry]\nExec=" + exec + "\n");
    return p.read_open_command(520);
  };
  EXPECT_EQ(with_exec(std::string(519, 'x')).status, OpenCommandStatus::found);
  EXPECT_EQ(with_exec(std::string(520, 'x')).status, OpenCommandStatus::too_long);
  // Characters, not bytes: 519 two-byte letters still fit.
  std::string wide;
  for (int i = 0; i < 519; ++i) wide += "ж";
  // The text is 1038 bytes long but 519 characters, so a count of bytes would call it too long.
  EXPECT_EQ(with_exec(wide).status, OpenCommandStatus::found);
}

TEST_F(LinuxPlatformTest, ProgramExistsForPathsAndForNamesOnTheSearchPath) {
  LinuxPlatform p(config());
  write_file(tmp / "bin/handler", "#!/bin/sh\n");
  write_file(tmp / "bin/notexec", "");
  ASSERT_EQ(::chmod((tmp / "bin/handler").c_str(), 0755), 0);
  EXPECT_TRUE(p.program_exists(tmp / "bin/notexec"));  // a path only needs to exist
  EXPECT_TRUE(p.program_exists(tmp.path()));
  EXPECT_TRUE(p.program_exists("handler"));
  // The file is on the search path but not executable, so its bare name does not count although
  // its full path did above.
  EXPECT_FALSE(p.program_exists("notexec"));
  EXPECT_FALSE(p.program_exists("nothing"));
  EXPECT_FALSE(p.program_exists(tmp / "nothing"));
  EXPECT_FALSE(p.program_exists(""));
}

}  // namespace
}  // namespace launcher
