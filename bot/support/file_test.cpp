// Tests of files, memory files, folder search and the text utilities, on real
// files in a temporary folder of each test.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/file.h"
#include "support/file_finder.h"
#include "support/fsync_probe.h"
#include "support/path.h"
#include "support/text_utils.h"

namespace tstd {
namespace {

// Gives each test a folder of its own: SetUp creates it, write fills it and TearDown deletes it
// with everything inside. The file tests and the finder tests share it through the aliases
// FileTest and FinderTest.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty TMPDIR counts as unset; otherwise the template would point at the root folder.
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tstd_files_XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs the writable buffer, and root_
    // can be set only afterwards.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    root_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = root_ + "/" + name;
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string root_;
};

using FileTest = TempFolder;

TEST_F(FileTest, OpensMeasuresAndCloses) {
  File missing((root_ + "/none").c_str(), "rb");
  EXPECT_FALSE(missing.is_open());
  EXPECT_EQ(missing.size(), 0u);

  std::string path = write("data.bin", std::string(1234, 'x'));
  File f(path.c_str(), "rb");
  ASSERT_TRUE(f.is_open());
  EXPECT_EQ(f.size(), 1234u);
  EXPECT_EQ(f.tell(), 0);
  // Larger than the file, so the read must come back short with 1234 bytes.
  char buffer[2000];
  EXPECT_EQ(f.read(buffer, sizeof buffer), 1234u);
  f.close();
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(f.size(), 0u);
  EXPECT_EQ(f.read(buffer, 1), 0u);

  File out((root_ + "/written.txt").c_str(), "wb");
  ASSERT_TRUE(out.write("hello\n"));
  // Closing flushes the stream's buffer; without it the File opened next could measure fewer than
  // 6 bytes.
  out.close();
  File back((root_ + "/written.txt").c_str(), "rb");
  EXPECT_EQ(back.size(), 6u);
}

TEST_F(FileTest, BackslashPathsMapToThePlatformSeparator) {
  ASSERT_EQ(mkdir((root_ + "/sub").c_str(), 0700), 0);
  write("sub/x.txt", "abc");
  // Mixes the root's forward slashes with backslashes, so the path opens only if each separator is
  // mapped.
  std::string windows_style = root_ + "\\sub\\x.txt";
  File f(windows_style.c_str(), "rb");
  ASSERT_TRUE(f.is_open());
  EXPECT_EQ(f.size(), 3u);
  EXPECT_EQ(Path::native("a\\b/c"), "a/b/c");
}

TEST_F(FileTest, ReadLineKeepsLineEnds) {
  // Covers a plain line feed, a carriage return before it, a blank line and a last line without an
  // end. The blank line comes back as "\n", which tells it apart from the end of the file.
  File f(write("lines.txt", "one\ntwo\r\n\nlast").c_str(), "rb");
  String line;
  std::vector<std::string> got;
  while (f.read_line(line)) got.emplace_back(line.c_str());
  EXPECT_EQ(got, (std::vector<std::string>{"one\n", "two\r\n", "\n", "last"}));
  EXPECT_FALSE(f.read_line(line));
  EXPECT_TRUE(line.empty());

  // Lines longer than the inline room come through whole.
  std::string long_line(300, 'L');
  File g(write("long.txt", long_line + "\n").c_str(), "rb");
  ASSERT_TRUE(g.read_line(line));
  EXPECT_EQ(std::string(line.c_str()), long_line + "\n");

  File closed;
  // Filled beforehand to show that a failed read clears the output.
  line = "stale";
  EXPECT_FALSE(closed.read_line(line));
  EXPECT_TRUE(line.empty());
}

// Counts what the memory-file callbacks hand out and get back.
struct LoaderCounts {
  // Static members let the callbacks count without capturing anything. The totals run on for the
  // whole process and the test below compares exact values, so other tests must not install this
  // loader before it.
  static inline int loads = 0;
  static inline int releases = 0;
};

void install_disk_loader() {
  MemFileLoader& l = MemFileLoader::instance();
  l.load = [](const char* path, int32_t* length) {
    ++LoaderCounts::loads;
    return MemFileLoader::load_from_disk(path, length);
  };
  l.release = [](uint8_t* data) {
    ++LoaderCounts::releases;
    MemFileLoader::release_from_disk(data);
  };
}

TEST_F(FileTest, MemFileBeforeAndAfterTheCallbacks) {
  std::string path = write("conf.txt", "a = 1\nb = 2");
  {
    // Relies on both callbacks still being empty, which is why each test that installs them resets
    // them at its end.
    MemFile early;
    EXPECT_FALSE(early.open(path.c_str()));
    EXPECT_EQ(early.size(), 0u);
    EXPECT_EQ(early.data(), nullptr);
  }
  install_disk_loader();
  {
    MemFile m;
    ASSERT_TRUE(m.open(path.c_str()));
    // "a = 1\n" has 6 bytes and "b = 2" has 5.
    EXPECT_EQ(m.size(), 11u);
    EXPECT_TRUE(m.text().equals("a = 1\nb = 2"));
    String line;
    ASSERT_TRUE(m.read_line(line));
    EXPECT_EQ(line, "a = 1\n");
    ASSERT_TRUE(m.read_line(line));
    EXPECT_EQ(line, "b = 2");
    EXPECT_FALSE(m.read_line(line));
    // Opening again gives the previous bytes back first.
    ASSERT_TRUE(m.open(path.c_str()));
    EXPECT_EQ(LoaderCounts::releases, 1);
    // The previous bytes go back before the load is tried, so a failed open also adds a release.
    // Nothing is held afterwards, and the next open adds a load but no release.
    EXPECT_FALSE(m.open((root_ + "/missing").c_str()));
    EXPECT_EQ(LoaderCounts::releases, 2);
    ASSERT_TRUE(m.open(path.c_str()));
  }
  // Four opens reached the callback, the one for the missing file included. Three of them returned
  // bytes, and each of those was released once.
  EXPECT_EQ(LoaderCounts::loads, 4);
  EXPECT_EQ(LoaderCounts::releases, 3);  // destruction closes
  // Reset only after m is destroyed, because its close needs the release callback.
  MemFileLoader::instance().load = nullptr;
  MemFileLoader::instance().release = nullptr;
}

TEST_F(FileTest, ReplacingWriteKeepsTheOldFileUntilTheNewOneIsWhole) {
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  std::string path = write("kept.cfg", "old");
  ::chmod(path.c_str(), 0644);
  ASSERT_TRUE(write_file_replacing(StringRef(path.c_str()), StringRef("new text")));
  EXPECT_EQ(read(path), "new text");
  // With owner_only the file that replaces the old one has mode 0600, although the first file was
  // set to 0644.
  ASSERT_TRUE(write_file_replacing(StringRef(path.c_str()), StringRef("secret"), true));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A folder where the temporary file should go: the write fails, the old file stays, nothing is left behind.
  std::filesystem::create_directory(path + ".tmp");
  // fopen cannot open a folder for writing, so the call fails before the target is touched.
  EXPECT_FALSE(write_file_replacing(StringRef(path.c_str()), StringRef("lost")));
  EXPECT_EQ(read(path), "secret");
  std::filesystem::remove(path + ".tmp");
  // Missing parent folders are not created on the way; the check below looks for the topmost one.
  EXPECT_FALSE(write_file_replacing(StringRef((root_ + "/no/such/folder/x").c_str()), StringRef("x")));
  EXPECT_FALSE(std::filesystem::exists(root_ + "/no"));
}

// A missing file reads as an empty string, which the sync test uses to show that the temporary
// file is gone.
std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(FileTest, ReplacingWriteSyncsTheFileBeforeTheRenameAndTheFolderAfter) {
  const std::string path = write("graph.dat", "old");
  // The paths are resolved first so that links in the temporary folder's path don't upset the
  // comparison with the paths the probe reports.
  const std::string real = std::filesystem::canonical(path);
  const std::string folder = std::filesystem::canonical(root_);
  // What the target and the temporary file held at each sync.
  std::vector<std::string> states;
  testing::reset_syncs();
  // The hook captures locals by reference, so it must not run after this test has returned.
  testing::on_sync([&](const testing::SyncSeen& s) {
    states.push_back(s.path + (s.folder ? " folder: " : " file: ") + read_whole(real) + "|" +
                     read_whole(real + ".tmp"));
    return true;
  });
  ASSERT_TRUE(write_file_replacing(StringRef(path.c_str()), StringRef("new bytes")));
  testing::reset_syncs();
  // At the first sync the target still holds the old bytes and the temporary file holds all the
  // new ones. At the second, on the folder, the rename has happened, so nothing follows the bar.
  EXPECT_EQ(states, (std::vector<std::string>{real + ".tmp file: old|new bytes", folder + " folder: new bytes|"}));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(FileTest, ReplacingWriteFailsWhenTheBytesDoNotReachTheDisk) {
  const std::string path = write("graph.dat", "old");
  testing::reset_syncs();
  // Answers false for the file and true for a folder, so the failure comes at the file's sync,
  // before the rename.
  testing::on_sync([](const testing::SyncSeen& s) { return s.folder; });
  EXPECT_FALSE(write_file_replacing(StringRef(path.c_str()), StringRef("new bytes")));
  testing::reset_syncs();
  EXPECT_EQ(read_whole(path), "old");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// A child process writes and dies the moment its new file is on the disk,
// before the rename: the old file stays whole and the next write succeeds.
TEST_F(FileTest, ACrashBetweenWriteAndRenameLeavesTheOldFile) {
  const std::string path = write("graph.dat", "old content");
  // Long enough that a partly written temporary file would show up in the comparison below.
  const std::string fresh(100000, 'n');
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Set in the child only, so the parent's own write later runs without it. SIGKILL cannot be
    // caught, so no cleanup runs and the temporary file stays behind.
    testing::on_sync([](const testing::SyncSeen& s) {
      if (!s.folder) ::kill(::getpid(), SIGKILL);
      return true;
    });
    // If the hook never fires, the child goes on to a normal exit, and the WIFSIGNALED check
    // reports that the crash point was missed.
    write_file_replacing(StringRef(path.c_str()), StringRef(fresh.data(), fresh.size()));
    ::_exit(0);
  }
  int status = 0;
  pid_t done = 0;
  // Polls up to 1000 times with 10 ms between, about 10 seconds, so a stuck child fails the test
  // instead of hanging it.
  for (int i = 0; i < 1000 && (done = ::waitpid(child, &status, WNOHANG)) == 0; ++i) ::usleep(10000);
  // Still running after the wait: the child is killed and reaped, so it does not outlive the test.
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the writing child did not end";
  }
  ASSERT_TRUE(WIFSIGNALED(status)) << "the write never reached its crash point";
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_EQ(read_whole(path), "old content");
  // The crash came after the write was complete, so the leftover holds all 100000 bytes.
  EXPECT_EQ(read_whole(path + ".tmp"), fresh);

  // The leftover doesn't block the next write, because opening it with "wb" truncates it. Only the
  // 5 new bytes reach the target.
  ASSERT_TRUE(write_file_replacing(StringRef(path.c_str()), StringRef("again")));
  EXPECT_EQ(read_whole(path), "again");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(MemFileTest, OddLoaderAnswers) {
  // Static, so the callbacks can use it without a capture and the pointer stays valid for every
  // MemFile here.
  static uint8_t bytes[4] = {1, 2, 3, 4};
  static int released = 0;
  MemFileLoader& l = MemFileLoader::instance();
  l.release = [](uint8_t* data) {
    EXPECT_EQ(data, bytes);
    ++released;
  };
  // A real pointer with a negative length: open returns false, yet the MemFile keeps the pointer
  // so that its destructor can give it back.
  l.load = [](const char*, int32_t* length) {
    *length = -5;
    return bytes;
  };
  {
    MemFile m;
    EXPECT_FALSE(m.open("x"));
    EXPECT_EQ(m.size(), 0u);
  }
  EXPECT_EQ(released, 1);  // a negative length still gives the bytes back
  // The opposite case, null with a positive length. The length is ignored and there is nothing to
  // release, so the count stays at 1.
  l.load = [](const char*, int32_t* length) -> uint8_t* {
    *length = 100;
    return nullptr;
  };
  {
    MemFile m;
    EXPECT_FALSE(m.open("x"));
    EXPECT_EQ(m.size(), 0u);
  }
  EXPECT_EQ(released, 1);
  l.load = nullptr;
  l.release = nullptr;
}

using FinderTest = TempFolder;

std::vector<std::string> list(const std::string& pattern) {
  std::vector<std::string> out;
  // A search without matches is not valid from the start, so the list stays empty.
  for (FileFinder f(StringRef(pattern.data(), pattern.size())); f.valid(); f.advance())
    out.emplace_back(f.current_path().c_str());
  return out;
}

TEST_F(FinderTest, ListsMatchingEntries) {
  write("a.txt", "");
  write("b.TXT", "");
  write("c.dat", "");
  write("noext", "");
  // A folder whose name fits the pattern, to show that folders are listed like files.
  ASSERT_EQ(mkdir((root_ + "/sub.txt").c_str(), 0700), 0);
  const std::string r = root_;
  // The folder part goes through Path::native, so a pattern with a backslash still gives paths
  // with "/". "b.TXT" matches because case is folded, but it keeps its own spelling in the result.
  EXPECT_EQ(list(r + "\\*.txt"), (std::vector<std::string>{r + "/a.txt", r + "/b.TXT", r + "/sub.txt"}));
  EXPECT_EQ(list(r + "/?.dat"), (std::vector<std::string>{r + "/c.dat"}));
  // "." and ".." come first because a dot sorts before letters in byte order.
  EXPECT_EQ(list(r + "/*"), (std::vector<std::string>{r + "/.", r + "/..", r + "/a.txt", r + "/b.TXT", r + "/c.dat",
                                                      r + "/noext", r + "/sub.txt"}));
  EXPECT_EQ(list(r + "/no*"), (std::vector<std::string>{r + "/noext"}));
  // Without wildcards the pattern is still compared with the folder's entries, so the path shows
  // the entry's case and not the pattern's.
  EXPECT_EQ(list(r + "/NOEXT"), (std::vector<std::string>{r + "/noext"}));
  EXPECT_EQ(list(r + "/*.zip"), std::vector<std::string>{});
  EXPECT_EQ(list(r + "/missing/*"), std::vector<std::string>{});

  FileFinder none((r + "/*.zip").c_str());
  EXPECT_FALSE(none.valid());
  EXPECT_EQ(none.current_path(), "");
  EXPECT_FALSE(none.advance());
}

TEST_F(FinderTest, PatternWithoutFolderListsDotPaths) {
  write("x.cfg", "");
  // The working folder belongs to the whole process and is deleted at TearDown, so later tests
  // should not depend on relative paths.
  ASSERT_EQ(chdir(root_.c_str()), 0);
  EXPECT_EQ(list("*.cfg"), (std::vector<std::string>{"./x.cfg"}));
}

TEST(FinderMatching, Wildcards) {
  // "*.*" accepts "noext" only through the retry with an added dot. "a*b*c" refuses "aXXbYY"
  // because the second star takes "YY" and leaves "c" unmatched.
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "anything", true},
      {"*.*", "noext", true},
      {"*.*", "a.b", true},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"?x", "ax", true},
      {"?x", "x", false},
      {"DE_*.graph", "de_dust.GRAPH", true},
      {"*.graph", "x.graphs", false},
      {"file.*", "file", true},
      {"", "", true},
      {"a", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileFinder::matches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(TextUtils, BooleanWords) {
  struct Case {
    const char* text;
    int expect;  // 1 true, 0 false, -1 the fallback
  } cases[] = {
      {"1", 1},       {"0", 0},  {"yes", 1},   {"YES", 1},       {"True", 1},    {"on", 1},       {"enable", 1},
      {"Enabled", 1}, {"no", 0}, {"FALSE", 0}, {"off", 0},       {"disable", 0}, {"Disabled", 0}, {"10", -1},
      {"2", -1},      {"", -1},  {" yes", -1}, {"enabledx", -1}, {"01", -1},
  };
  for (const Case& c : cases) {
    // Asks twice with opposite fallbacks. A known word gives the same answer both times, while an
    // unknown one such as "10" follows the fallback, so the answers differ and count as -1.
    bool a = Strings::to_bool(c.text, true), b = Strings::to_bool(c.text, false);
    int got = a != b ? -1 : (a ? 1 : 0);
    EXPECT_EQ(got, c.expect) << c.text;
  }
}

TEST(TextUtils, SplitHostPort) {
  // The split is at the last colon, so "a:b:c" gives "a:b" and "c". With nothing before or after
  // the colon, as in ":443" or "host:", the text stays whole as the host and the port is "80".
  // Blanks and line ends around both parts are dropped.
  struct Case {
    const char* text;
    const char* host;
    const char* port;
  } cases[] = {
      {"example.org:8080", "example.org", "8080"},
      {"  host : 21 \r\n", "host", "21"},
      {"host", "host", "80"},
      {"host:", "host:", "80"},
      {":443", ":443", "80"},
      {"[::1]:443", "[::1]", "443"},
      {"a:b:c", "a:b", "c"},
      {"", "", "80"},
      {" \t ", "", "80"},
  };
  for (const Case& c : cases) {
    StringPair p = Strings::split_host_port(c.text);
    EXPECT_EQ(p.first, c.host) << c.text;
    EXPECT_EQ(p.second, c.port) << c.text;
  }
}

}  // namespace
}  // namespace tstd
