// The data folder on real files in a temporary folder: where it is, whole-file
// saves through a temporary file, reads, backups and the store lock.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "internal/config/store/store.h"
#include "internal/config/store/test_support.h"
#include "internal/testenv/own_process.h"

namespace store {
namespace {

using namespace std::chrono_literals;
using testing::Exists;
using testing::Mode;
using testing::Slurp;
using testing::Spit;
using testing::TempDir;
using testing::TempFiles;

// A value whose encoding fails.
struct NotANumber {};
// JSON has no form for NaN, so the tests below use this to make SaveJSON fail before it touches
// lock or disk.
void WriteJSON(JsonWriter& w, const NotANumber&) { w.Double(std::nan("")); }

// The folder is found at its first use, once per process.
TEST(DirInOwnProcess, BesideTheExecutable) {
  if (testenv::RanInOwnProcess()) return;
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  std::string exe(buf, static_cast<size_t>(n));
  char* real = ::realpath(exe.c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  exe = real;
  std::free(real);
  const std::string want = exe.substr(0, exe.find_last_of('/')) + "/vantordata";

  // A process of its own, whose first use of Dir this is whatever other
  // tests of this one set; the first use comes from many tasks at once and
  // gets one answer.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports only through its exit code: 0 when all eight answers and the derived paths
  // match. In the loop get() stands left of &&, so each future is waited for even after a
  // mismatch.
  EXPECT_EXIT(
      {
        std::vector<std::future<std::string>> asks;
        for (int i = 0; i < 8; ++i) asks.push_back(std::async(std::launch::async, [] { return Dir(); }));
        bool same = true;
        for (auto& a : asks) same = a.get() == want && same;
        same = same && Path("Favorites.json") == want + "/Favorites.json" &&
               UserTranslationsDir() == want + "/translations" && UserThemesDir() == want + "/themes";
        std::exit(same ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Dir, OverriddenBase) {
  // With and without a trailing slash: the separator is added only where it is missing. The second
  // call also shows that the base can be changed after Dir has been used.
  SetBaseDir("/some/base/");
  EXPECT_EQ(Dir(), "/some/base/vantordata");
  SetBaseDir("/other");
  EXPECT_EQ(Path("x"), "/other/vantordata/x");
}

TEST(SaveJSON, CreatesMissingFoldersAndLeavesNoTemporaryFile) {
  TempDir tmp;
  const std::string dir = tmp / "a/b/vantordata";
  const std::string path = dir + "/Favorites.json";
  ASSERT_EQ(SaveJSON(path, std::vector<std::string>{"x:1"}), nullptr);
  EXPECT_EQ(Slurp(path), "[\n  \"x:1\"\n]");
  // umask can be read only by setting it, so it is set to 0 for a moment and put back. The folder
  // modes expected below depend on it: with 022, 0755 stays 0755; with 077 it becomes 0700.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(Mode(tmp / "a"), 0755u & ~static_cast<unsigned>(mask));
  EXPECT_EQ(Mode(dir), 0755u & ~static_cast<unsigned>(mask));
  // Created private and kept so: "Instance.json" holds a secret.
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(TempFiles(dir), 0);

  ASSERT_EQ(SaveJSON(path, std::vector<std::string>{}), nullptr);
  EXPECT_EQ(Slurp(path), "[]");
  EXPECT_EQ(TempFiles(dir), 0);
}

TEST(SaveJSON, FailuresLeaveTheOldStateAndNoTemporaryFile) {
  TempDir tmp;
  // The rename target is a folder with content.
  Spit(tmp / "Busy.json/inside", "keep");
  // The temporary file is written in full here and only the rename fails, so this covers the
  // clean-up after the last step that can fail.
  EXPECT_NE(SaveJSON(tmp / "Busy.json", std::vector<std::string>{"x"}), nullptr);
  EXPECT_EQ(Slurp(tmp / "Busy.json/inside"), "keep");
  EXPECT_EQ(TempFiles(tmp.path()), 0);

  // A folder of the path is a file.
  Spit(tmp / "plain", "file");
  // mkdirAll climbs from "plain/sub" to "plain", finds a file there and gives up before a
  // temporary file is made.
  EXPECT_NE(SaveJSON(tmp / "plain/sub/F.json", std::vector<std::string>{"x"}), nullptr);
  EXPECT_EQ(Slurp(tmp / "plain"), "file");

  // The encoding fails: nothing is created.
  EXPECT_NE(SaveJSON(tmp / "new/F.json", NotANumber{}), nullptr);
  // Encoding comes before the folders are made; the other way round, an empty "new" would be left
  // behind.
  EXPECT_FALSE(Exists(tmp / "new"));
}

TEST(SaveJSON, FailedWriteKeepsTheOldFile) {
  TempDir tmp;
  const std::string path = tmp / "History.json";
  ASSERT_EQ(SaveJSON(path, std::vector<std::string>{"old"}), nullptr);
  const std::string before = Slurp(path);

  // Files may not grow past 64 bytes in this process for a moment.
  ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit saved;
  // The old limit is kept for the restore below. Only the soft limit is lowered, since a process
  // may raise that again up to its hard limit. SIGXFSZ is ignored so that the oversized write
  // returns an error instead of ending the process.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Each entry takes 33 bytes with indent, quotes, comma and line break, so the text is about 660
  // bytes. The first write can store 64 of them, and the next one fails, which leaves a partly
  // written temporary file to clean up.
  i18n::Error err = SaveJSON(path, std::vector<std::string>(20, "a longer address text:27015"));
  ::setrlimit(RLIMIT_FSIZE, &saved);

  ASSERT_NE(err, nullptr);
  // The message begins with the failed operation, so this shows that the write failed and not an
  // earlier or later step.
  EXPECT_NE(i18n::Message(err).find("write"), std::string::npos) << i18n::Message(err);
  EXPECT_EQ(Slurp(path), before);
  EXPECT_EQ(TempFiles(tmp.path()), 0);
}

TEST(SaveJSON, EncodingErrorDoesNotTakeTheLock) {
  TempDir tmp;
  // Held exclusively, so a SaveJSON that locked before encoding would hang here rather than return
  // its error.
  std::unique_lock held(Lock());
  auto save = std::async(std::launch::async, [&] { return SaveJSON(tmp / "F.json", NotANumber{}); });
  const bool done = save.wait_for(5s) == std::future_status::ready;
  // Released before the checks: if the save did wait for the lock, get() below would otherwise
  // never return.
  held.unlock();
  EXPECT_TRUE(done);
  EXPECT_NE(save.get(), nullptr);
}

TEST(ReadFile, WholeFileAndErrors) {
  TempDir tmp;
  // More than the 65536 bytes of one read: three full blocks and a rest of 3392. The zero byte
  // inside shows that the length counts and not a terminator.
  std::string big(200000, 'z');
  big[12345] = '\0';
  Spit(tmp / "big", big);
  ReadResult r = ReadFile(tmp / "big");
  ASSERT_EQ(r.err, nullptr);
  EXPECT_EQ(r.bytes, big);

  r = ReadFile(tmp / "missing");
  ASSERT_NE(r.err, nullptr);
  EXPECT_TRUE(IsNotExist(r.err));
  EXPECT_NE(i18n::Message(r.err).find(tmp / "missing"), std::string::npos);

  // On Linux a folder can be opened for reading, but read then fails. The error therefore comes
  // from the second step and must not pass for a missing file.
  r = ReadFile(tmp.path());  // a folder
  ASSERT_NE(r.err, nullptr);
  EXPECT_FALSE(IsNotExist(r.err));
  EXPECT_FALSE(IsNotExist(nullptr));
}

TEST(BackupCorrupted, MovesAsideAndReplacesAnEarlierBackup) {
  TempDir tmp;
  const std::string path = tmp / "History.json";
  Spit(path, "first");
  BackupCorrupted(path);
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(Slurp(path + ".bak"), "first");
  Spit(path, "second");
  BackupCorrupted(path);
  EXPECT_EQ(Slurp(path + ".bak"), "second");
  // The rename fails as the source is gone, and the earlier backup must stay as it was.
  BackupCorrupted(path);  // nothing to move: ignored
  EXPECT_EQ(Slurp(path + ".bak"), "second");
}

// Interrupted saves leave temporary files as large as the file; the sweep
// at start-up removes ours once they are over a minute old, and nothing
// else.
TEST(SweepStaleTemporaries, RemovesOnlyOurOwnOldTemporaryFiles) {
  TempDir tmp;
  SetBaseDir(tmp.path());
  const std::string dir = tmp / "vantordata";
  struct Case {
    const char* name;
    // Seconds before now; a negative age puts the change time in the future. 61 lies just past the
    // limit of 60, while 20 leaves a slow test run 40 seconds before that file would count as
    // stale.
    int ageSeconds;
    bool removed;
  } cases[] = {
      {"Favorites.json-a1B2c3.tmp", 120, true},      {"History.json-ZZZZZZ.tmp", 61, true},
      {"Settings.json-000000.tmp", 3600, true},      {"Instance.json-aBcDeF.tmp", 120, true},
      {"MasterCache.json-xyz789.tmp", 120, true},    {"Rating.json-Q1w2E3.tmp", 120, true},
      {"Favorites.json-b1B2c3.tmp", 20, false},    // a save may still be under way
      {"Favorites.json-c1B2c3.tmp", -300, false},  // changed in the future
      {"Notes.json-a1B2c3.tmp", 120, false},       // not a file of ours
      {"Favorites.json-a1B2c.tmp", 120, false},      {"Favorites.json-a1B2c34.tmp", 120, false},
      {"Favorites.json-a1B.c3.tmp", 120, false},     {"Favorites.json.tmp", 120, false},
      {"Favorites.json-a1B2c3.tmp.bak", 120, false}, {"Favorites.json", 120, false},
  };
  const auto now = std::chrono::system_clock::now();
  for (const Case& c : cases) {
    Spit(dir + "/" + c.name, "[]");
    const std::time_t t = std::chrono::system_clock::to_time_t(now - std::chrono::seconds(c.ageSeconds));
    // Access and change time are both set, though the sweep looks only at the change time.
    const timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/" + c.name).c_str(), times, 0), 0) << c.name;
  }
  // A folder by such a name is left alone too.
  std::filesystem::create_directories(dir + "/History.json-fold3r.tmp");
  SweepStaleTemporaries();
  for (const Case& c : cases) EXPECT_EQ(Exists(dir + "/" + c.name), !c.removed) << c.name;
  // The six characters "fold3r" fit the name pattern, so the folder is passed over for its type,
  // which is checked before its age.
  EXPECT_TRUE(Exists(dir + "/History.json-fold3r.tmp"));
  // Without a data folder there is nothing to do.
  SetBaseDir(tmp / "none");
  // opendir fails and the sweep returns; it must not create the folder it was asked to clean.
  SweepStaleTemporaries();
  EXPECT_FALSE(Exists(tmp / "none"));
}

TEST(StoreLock, ExclusiveHoldBlocksReadsAndWrites) {
  TempDir tmp;
  const std::string path = tmp / "F.json";
  ASSERT_EQ(SaveJSON(path, std::vector<std::string>{"old"}), nullptr);

  std::unique_lock held(Lock());
  auto save = std::async(std::launch::async, [&] { return SaveJSON(path, std::vector<std::string>{"new"}); });
  auto read = std::async(std::launch::async, [&] { return ReadFile(path); });
  // The file does not exist, but BackupCorrupted takes the lock before its rename, so it has to
  // wait all the same.
  auto backup = std::async(std::launch::async, [&] { BackupCorrupted(tmp / "other"); });
  // This wait gives all three tasks time to reach the lock, so the two after it can be short.
  EXPECT_EQ(save.wait_for(200ms), std::future_status::timeout);
  EXPECT_EQ(read.wait_for(10ms), std::future_status::timeout);
  EXPECT_EQ(backup.wait_for(10ms), std::future_status::timeout);
  // Slurp has to read around the store lock, which this thread holds exclusively.
  EXPECT_EQ(Slurp(path), "[\n  \"old\"\n]");
  held.unlock();

  ASSERT_EQ(save.wait_for(10s), std::future_status::ready);
  ASSERT_EQ(read.wait_for(10s), std::future_status::ready);
  ASSERT_EQ(backup.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(save.get(), nullptr);
  // Whether the read or the save gets the lock first is open, so old and new content are both
  // right and only the error is checked.
  EXPECT_EQ(read.get().err, nullptr);
  EXPECT_EQ(Slurp(path), "[\n  \"new\"\n]");
}

TEST(StoreLock, SharedHoldLetsReadersThroughButNotWriters) {
  TempDir tmp;
  const std::string path = tmp / "F.json";
  ASSERT_EQ(SaveJSON(path, std::vector<std::string>{"old"}), nullptr);
  // A shared hold: ReadFile takes the lock shared too and gets through, while a save needs it
  // exclusively and waits until it is released.
  std::shared_lock reading(Lock());
  auto read = std::async(std::launch::async, [&] { return ReadFile(path); });
  ASSERT_EQ(read.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(read.get().bytes, "[\n  \"old\"\n]");
  auto save = std::async(std::launch::async, [&] { return SaveJSON(path, std::vector<std::string>{"new"}); });
  EXPECT_EQ(save.wait_for(200ms), std::future_status::timeout);
  reading.unlock();
  ASSERT_EQ(save.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(save.get(), nullptr);
}

TEST(StoreLock, ConcurrentSavesAndReadsSeeWholeFiles) {
  TempDir tmp;
  const std::string path = tmp / "vantordata/History.json";
  constexpr int kWriters = 6, kRounds = 40;
  // Every entry carries its writer's number, and the length depends on it too: 50 entries for
  // writer 0, 200 for writer 5. A reader can thus rebuild the whole expected file from the first
  // entry and notice a mix of two saves or a cut one.
  auto value = [](int writer) {
    return std::vector<HistoryEntry>(50 + writer * 30,
                                     HistoryEntry{"writer" + std::to_string(writer) + ":27015", writer});
  };
  std::atomic<bool> writing{true};
  std::atomic<int> reads{0}, bad{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (writing.load()) {
        ReadResult r = ReadFile(path);
        if (r.err) continue;  // before the first save
        std::vector<HistoryEntry> got;
        if (DecodeHistory(r.bytes, got) != nullptr || got.empty() || got != value(static_cast<int>(got[0].LastVisit)))
          ++bad;
        ++reads;
      }
    });
  }
  std::vector<std::thread> writers;
  std::atomic<int> failed{0};
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < kRounds; ++i)
        if (SaveJSON(path, value(w)) != nullptr) ++failed;
    });
  }
  for (auto& t : writers) t.join();
  // Cleared only after the writers are joined, so that the readers keep running for as long as
  // saves are under way.
  writing = false;
  for (auto& t : readers) t.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(bad.load(), 0);
  // Without a single completed read, a count of zero bad ones would prove nothing.
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(TempFiles(tmp / "vantordata"), 0);
}

}  // namespace
}  // namespace store
