// Every file of the data folder byte for byte in a temporary folder, and
// what each loader does with a damaged one.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "internal/config/store/store.h"
#include "internal/config/store/test_support.h"

namespace store {
namespace {

using testing::Exists;
using testing::Mode;
using testing::Slurp;
using testing::Spit;
using testing::TempDir;
using testing::TempFiles;

// Drives the typed loads and saves against real files in a temporary data folder. Saves are
// compared with the literal bytes on disk; damaged, unreadable and missing files are set up to see
// what a loader returns, logs and leaves behind, with the log captured from standard error. Saved
// timestamps come from the real clock, so a test brackets the save between two nowUnix calls
// instead of expecting a fixed number. The list operations at the end touch no file.
int64_t nowUnix() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// gtest builds a new fixture for each test, so no test sees files that another one saved.
class TypedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log texts compared below are the English ones.
    i18n::SetLanguage("en");
    SetBaseDir(tmp_.path());
  }
  // An empty name gives the data folder itself, with a trailing slash.
  std::string file(const std::string& name) const { return tmp_ / ("vantordata/" + name); }

  // The captured log of fn, standard error only.
  template <class F>
  std::string logOf(F&& fn) {
    ::testing::internal::CaptureStderr();
    // gtest allows one capture of standard error at a time, so fn must not call logOf itself.
    fn();
    return ::testing::internal::GetCapturedStderr();
  }

  // The timestamp member of a saved file, checked to lie in [before, after].
  int64_t savedTimestamp(const std::string& text, int64_t before, int64_t after) {
    const std::string key = "\"timestamp\": ";
    const size_t at = text.find(key);
    EXPECT_NE(at, std::string::npos) << text;
    // Going on would read from the wrong place: npos plus the 13 characters of key wraps round to
    // 12.
    if (at == std::string::npos) return 0;
    // stoll stops at the first character that is no digit, here the comma after the number.
    const int64_t t = std::stoll(text.substr(at + key.size()));
    // Both bounds are inclusive because the clock is cut to whole seconds: before, t and after are
    // often the same number.
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
    return t;
  }

  TempDir tmp_;
};

TEST_F(TypedFiles, FavoritesByteForByte) {
  ASSERT_EQ(SaveFavorites({"new.example:27015", "<b>&c:1", "[::1]:27015", "Ünï:2"}), nullptr);
  EXPECT_EQ(Slurp(file("Favorites.json")),
            "[\n"
            "  \"new.example:27015\",\n"
            "  \"\\u003cb\\u003e\\u0026c:1\",\n"
            "  \"[::1]:27015\",\n"
            "  \"Ünï:2\"\n"
            "]");
  EXPECT_EQ(LoadFavorites(), (std::vector<std::string>{"new.example:27015", "<b>&c:1", "[::1]:27015", "Ünï:2"}));
  ASSERT_EQ(SaveFavorites({}), nullptr);
  EXPECT_EQ(Slurp(file("Favorites.json")), "[]");
  EXPECT_TRUE(LoadFavorites().empty());
}

TEST_F(TypedFiles, HistoryByteForByte) {
  ASSERT_EQ(SaveHistory({{"a:1", 1700000000}, {"b:2", -1}}), nullptr);
  EXPECT_EQ(Slurp(file("History.json")),
            "[\n"
            "  {\n"
            "    \"server\": \"a:1\",\n"
            "    \"timestamp\": 1700000000\n"
            "  },\n"
            "  {\n"
            "    \"server\": \"b:2\",\n"
            "    \"timestamp\": -1\n"
            "  }\n"
            "]");
  EXPECT_EQ(LoadHistory(), (std::vector<HistoryEntry>{{"a:1", 1700000000}, {"b:2", -1}}));
  ASSERT_EQ(SaveHistory({}), nullptr);
  EXPECT_EQ(Slurp(file("History.json")), "[]");
}

TEST_F(TypedFiles, HistoryExtraMemberIsDroppedAtTheNextSave) {
  Spit(file("History.json"), R"([{"server": "a:1", "note": "mine", "timestamp": 3}])");
  std::vector<HistoryEntry> loaded;
  // An unknown member is not damage, so nothing is logged. HistoryEntry has no place for it, which
  // is why the save that follows cannot keep it.
  EXPECT_EQ(logOf([&] { loaded = LoadHistory(); }), "");
  ASSERT_EQ(loaded, (std::vector<HistoryEntry>{{"a:1", 3}}));
  ASSERT_EQ(SaveHistory(loaded), nullptr);
  EXPECT_EQ(Slurp(file("History.json")), "[\n  {\n    \"server\": \"a:1\",\n    \"timestamp\": 3\n  }\n]");
}

TEST_F(TypedFiles, InstanceByteForByteAndPrivate) {
  ASSERT_EQ(SaveInstance(41234, "0123456789abcdef0123456789abcdef"), nullptr);
  EXPECT_EQ(Slurp(file("Instance.json")),
            "{\n  \"port\": 41234,\n  \"token\": \"0123456789abcdef0123456789abcdef\"\n}");
  // The mode comes from the temporary file, created 0600 and renamed over the path. It keeps the
  // token from other users.
  EXPECT_EQ(Mode(file("Instance.json")), 0600u);
  std::optional<InstanceInfo> info = LoadInstance();
  ASSERT_TRUE(info);
  EXPECT_EQ(*info, (InstanceInfo{41234, "0123456789abcdef0123456789abcdef"}));
  // A later save keeps the file private.
  ASSERT_EQ(SaveInstance(5, "t"), nullptr);
  EXPECT_EQ(Mode(file("Instance.json")), 0600u);
}

TEST_F(TypedFiles, InstanceFoundOnlyWhenUsable) {
  // The damaged text fails in the decoder; the others decode and are turned down afterwards by the
  // port and token checks. A missing token member leaves Token empty, and null gives a default
  // record, which has no token either.
  const std::pair<const char*, const char*> absent[] = {
      {"port 0", R"({"port": 0, "token": "t"})"},
      {"negative port", R"({"port": -1, "token": "t"})"},
      {"port beyond 65535", R"({"port": 70000, "token": "t"})"},
      {"empty token", R"({"port": 4000, "token": ""})"},
      {"no token", R"({"port": 4000})"},
      {"damaged", R"({"port": 4000, "token": )"},
      {"null", "null"},
  };
  for (const auto& [name, text] : absent) {
    Spit(file("Instance.json"), text);
    std::optional<InstanceInfo> info;
    EXPECT_EQ(logOf([&] { info = LoadInstance(); }), "") << name;
    EXPECT_FALSE(info) << name;
    // LoadInstance neither moves nor deletes a file it turns down.
    EXPECT_TRUE(Exists(file("Instance.json"))) << name;
    EXPECT_FALSE(Exists(file("Instance.json.bak"))) << name;
  }
  std::filesystem::remove(file("Instance.json"));
  EXPECT_FALSE(LoadInstance());
}

TEST_F(TypedFiles, RemoveInstanceOnlyWithItsToken) {
  RemoveInstance("abc");  // no file: nothing happens
  ASSERT_EQ(SaveInstance(4000, "abc"), nullptr);
  // Tokens are compared exactly: a different last letter, another letter case and an empty token
  // all leave the file in place. A caller therefore cannot delete a file that by now carries
  // someone else's token.
  RemoveInstance("abd");
  RemoveInstance("ABC");
  RemoveInstance("");
  EXPECT_TRUE(Exists(file("Instance.json")));
  RemoveInstance("abc");
  EXPECT_FALSE(Exists(file("Instance.json")));
}

TEST_F(TypedFiles, MasterCacheByteForByte) {
  const int64_t before = nowUnix();
  ASSERT_EQ(SaveMasterCache({"1.2.3.4:27015", "5.6.7.8:27016"}), nullptr);
  const std::string text = Slurp(file("MasterCache.json"));
  const int64_t t = savedTimestamp(text, before, nowUnix());
  // Only the number is taken from the file. The member order, the indentation and the missing
  // final line break are compared literally.
  EXPECT_EQ(text, "{\n  \"timestamp\": " + std::to_string(t) +
                      ",\n  \"servers\": [\n    \"1.2.3.4:27015\",\n    \"5.6.7.8:27016\"\n  ]\n}");
  MasterCacheLoad load = LoadMasterCache();
  ASSERT_EQ(load.err, nullptr);
  ASSERT_TRUE(load.cache);
  EXPECT_EQ(*load.cache, (MasterCache{t, {"1.2.3.4:27015", "5.6.7.8:27016"}}));

  ASSERT_EQ(SaveMasterCache({}), nullptr);
  EXPECT_NE(Slurp(file("MasterCache.json")).find("\"servers\": []\n}"), std::string::npos);
}

TEST_F(TypedFiles, DeleteMasterCache) {
  EXPECT_EQ(DeleteMasterCache(), nullptr);  // missing: success
  ASSERT_EQ(SaveMasterCache({"a:1"}), nullptr);
  EXPECT_EQ(DeleteMasterCache(), nullptr);
  EXPECT_FALSE(Exists(file("MasterCache.json")));
  MasterCacheLoad load = LoadMasterCache();
  EXPECT_FALSE(load.cache);
  EXPECT_TRUE(IsNotExist(load.err));
  // Spit creates MasterCache.json as a folder with a file in it, which cannot be deleted like a
  // plain file. That error is not "does not exist", so DeleteMasterCache passes it on instead of
  // reporting success.
  Spit(file("MasterCache.json/x"), "a folder in its place");
  EXPECT_NE(DeleteMasterCache(), nullptr);
}

TEST_F(TypedFiles, RatingCacheByteForByte) {
  const int64_t before = nowUnix();
  ASSERT_EQ(SaveRatingCache({{"a.example:27015", 99}, {"b:2", 0}}), nullptr);
  const std::string text = Slurp(file("Rating.json"));
  const int64_t t = savedTimestamp(text, before, nowUnix());
  EXPECT_EQ(text, "{\n  \"timestamp\": " + std::to_string(t) +
                      ",\n  \"entries\": [\n"
                      "    {\n      \"server\": \"a.example:27015\",\n      \"score\": 99\n    },\n"
                      "    {\n      \"server\": \"b:2\",\n      \"score\": 0\n    }\n  ]\n}");
  RatingCache cache = LoadRatingCache();
  EXPECT_EQ(cache, (RatingCache{t, {{"a.example:27015", 99}, {"b:2", 0}}}));
  // Fresh needs entries as well as a recent timestamp, so this also shows that the save stamped
  // the current time.
  EXPECT_TRUE(cache.Fresh(std::chrono::minutes(30)));
}

// What each loader does with a file it cannot decode.
TEST_F(TypedFiles, DamagedFiles) {
  // The values index names below, so both must keep the same order.
  enum Kind { Favorites, History, Rating, Master, Instance };
  // The two flags differ by file: favourites and history are logged and moved aside, the rating
  // cache is logged but stays, and the master cache and instance are neither. A favourites file
  // holding null is valid and gives an empty list, whereas one of zero bytes is no JSON and counts
  // as damaged.
  struct Case {
    const char* name;
    Kind kind;
    std::string text;
    bool logged;
    bool movedAside;
  } cases[] = {
      {"history holding an object", History, R"({"server": "a:1"})", true, true},
      {"history with a byte order mark", History, "\xEF\xBB\xBF[]", true, true},
      {"history of texts", History, R"(["a:1"])", true, true},
      {"favourites cut short", Favorites, "[\"a:1\"", true, true},
      {"favourites with text after", Favorites, "[] trailing", true, true},
      {"favourites of numbers", Favorites, "[27015]", true, true},
      {"favourites holding null", Favorites, "null", false, false},
      {"empty favourites file", Favorites, "", true, true},
      {"rating damaged", Rating, "{\"entries\": 5}", true, false},
      {"master cache damaged", Master, "{\"servers\": [1]}", false, false},
      {"instance damaged", Instance, "[", false, false},
  };
  const char* names[] = {"Favorites.json", "History.json", "Rating.json", "MasterCache.json", "Instance.json"};
  for (const Case& c : cases) {
    const std::string path = file(names[c.kind]);
    // Several cases share a file name; a backup left by an earlier one would falsify the
    // movedAside check.
    std::filesystem::remove(path + ".bak");
    Spit(path, c.text);
    bool empty = false;
    const std::string log = logOf([&] {
      switch (c.kind) {
        case Favorites: empty = LoadFavorites().empty(); break;
        case History: empty = LoadHistory().empty(); break;
        case Rating: empty = LoadRatingCache() == RatingCache{}; break;
        case Master: {
          MasterCacheLoad load = LoadMasterCache();
          // The master cache has no default to fall back on: its loader must return the error and
          // no cache.
          empty = !load.cache && load.err != nullptr;
          break;
        }
        case Instance: empty = !LoadInstance(); break;
      }
    });
    EXPECT_TRUE(empty) << c.name;
    if (c.logged) {
      // The path in double quotes, then the decode error.
      EXPECT_NE(log.find("\"" + path + "\" is corrupted, ignoring: json: "), std::string::npos)
          << c.name << ": " << log;
    } else {
      EXPECT_EQ(log, "") << c.name;
    }
    EXPECT_EQ(Exists(path + ".bak"), c.movedAside) << c.name;
    EXPECT_EQ(Exists(path), !c.movedAside) << c.name;
    if (c.movedAside) {
      // The backup keeps the damaged bytes unchanged, so their content is not lost.
      EXPECT_EQ(Slurp(path + ".bak"), c.text) << c.name;
    }
  }
}

// Runs fn in a child process as a user whom mode 000 keeps out: this one,
// or "nobody" when the tests run as root (whom no mode stops). fn's result
// is the child's exit code; -1 when the child could not run.
int asUserKeptOutByModes(const std::function<int()>& fn) {
  // A child is needed because root cannot be regained after setuid, and the tests that follow
  // still run in this process.
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // The groups go first: once setuid has succeeded, the process may no longer change them. Exit
    // code 100 sets a failed switch apart from the codes fn returns. _exit ends the child at once,
    // so it neither runs the parent's exit handlers nor carries on with the remaining tests.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(100);
    ::_exit(fn());
  }
  int status = 0;
  // A child killed by a signal has no exit code and gives -1 as well.
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A favourites or history file that exists but cannot be read is not taken
// for an empty one that the next save may replace: the load is logged, the
// save refused, and the file keeps every byte; once a load reads it again,
// saves go through again.
TEST_F(TypedFiles, AnUnreadableFileIsLoggedAndNeverReplaced) {
  // load returns just the number of entries, so that both lists, whose element types differ, fit
  // one table.
  struct Case {
    const char* name;
    std::string text;
    size_t entries;
    std::function<size_t()> load;
    std::function<i18n::Error()> save;
  } cases[] = {
      {"Favorites.json", "[\n  \"a:1\",\n  \"b:2\",\n  \"c:3\"\n]", 3, [] { return LoadFavorites().size(); },
       [] { return SaveFavorites({"new:4"}); }},
      {"History.json", R"([{"server": "a:1", "timestamp": 5}])", 1, [] { return LoadHistory().size(); },
       [] {
         return SaveHistory({{"new:4", 6}});
       }},
  };
  // The child, maybe another user, reaches the folder and may rename in it.
  std::filesystem::permissions(tmp_.path(), std::filesystem::perms::all);
  for (const Case& c : cases) {
    const std::string path = file(c.name);
    Spit(path, c.text);
    std::filesystem::permissions(file(""), std::filesystem::perms::all);
    // Mode 000 is set last, since Spit has to write the file first.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);  // the child may chmod it back
    }
    // The capture redirects the standard error descriptor, which the forked child inherits, so the
    // child's log lines arrive here too.
    const std::string log = logOf([&] {
      // The steps build on each other: the failed load makes the save refuse, and the load after
      // chmod lifts that refusal. For favourites this means 0 entries, a refused save, unchanged
      // bytes, 3 entries, then a save that succeeds. The exit code names the step that went wrong.
      const int code = asUserKeptOutByModes([&] {
        if (c.load() != 0) return 1;
        // A null error means the save went through, which is the failure here.
        if (!c.save()) return 2;
        if (::chmod(path.c_str(), 0600) != 0) return 3;
        if (Slurp(path) != c.text) return 4;
        if (c.load() != c.entries) return 5;
        if (c.save()) return 6;
        return 0;
      });
      EXPECT_EQ(code, 0) << c.name << (code == 2 || code == 4 ? ": the save replaced the unread file" : "");
    });
    // The child's last save must have reached the file.
    EXPECT_NE(Slurp(path).find("new:4"), std::string::npos) << c.name;
    // Unreadable is not damaged: nothing may be moved aside.
    EXPECT_FALSE(Exists(path + ".bak")) << c.name;
    EXPECT_EQ(TempFiles(file("")), 0) << c.name;
    EXPECT_NE(log.find("\"" + path + "\" cannot be read and is left as it is: open " + path + ": Permission denied"),
              std::string::npos)
        << c.name << ": " << log;
  }
}

TEST_F(TypedFiles, SecondDamagedFileReplacesTheBackup) {
  const std::string path = file("History.json");
  // Neither text is valid JSON, as a member name must be a string. They differ so that the backup
  // shows which of them it came from.
  Spit(path, "{1}");
  logOf([] { LoadHistory(); });
  // The load before moved the file away, so this creates it anew.
  Spit(path, "{2}");
  logOf([] { LoadHistory(); });
  EXPECT_EQ(Slurp(path + ".bak"), "{2}");
  // The next save writes the file again.
  ASSERT_EQ(SaveHistory({{"a:1", 1}}), nullptr);
  EXPECT_EQ(LoadHistory().size(), 1u);
}

TEST_F(TypedFiles, MissingFilesAreSilentDefaults) {
  const std::string log = logOf([] {
    EXPECT_TRUE(LoadFavorites().empty());
    EXPECT_TRUE(LoadHistory().empty());
    EXPECT_EQ(LoadRatingCache(), RatingCache{});
    EXPECT_FALSE(LoadInstance());
    // This loader reports a missing file through err, but it must not log it either.
    EXPECT_FALSE(LoadMasterCache().cache);
  });
  EXPECT_EQ(log, "");
  EXPECT_FALSE(Exists(tmp_ / "vantordata"));  // loading creates nothing
}

TEST_F(TypedFiles, SavesTogetherLeaveNoTemporaryFiles) {
  ASSERT_EQ(SaveFavorites({"a:1"}), nullptr);
  ASSERT_EQ(SaveHistory({{"a:1", 2}}), nullptr);
  ASSERT_EQ(SaveInstance(1, "t"), nullptr);
  ASSERT_EQ(SaveMasterCache({"a:1"}), nullptr);
  ASSERT_EQ(SaveRatingCache({{"a:1", 3}}), nullptr);
  // All five files share one folder, so a single count covers every save above.
  EXPECT_EQ(TempFiles(tmp_ / "vantordata"), 0);
}

TEST(Favorites, ListOperations) {
  // The repeated a:1 shows that adding an address leaves existing duplicates alone and that
  // removing one drops every match, not just the first.
  const std::vector<std::string> list = {"a:1", "b:2", "a:1"};
  EXPECT_TRUE(IsFavorite(list, "b:2"));
  EXPECT_FALSE(IsFavorite(list, "B:2"));
  EXPECT_FALSE(IsFavorite({}, ""));

  AddResult same = AddFavorite(list, "b:2");
  EXPECT_FALSE(same.added);
  EXPECT_EQ(same.list, list);
  // Letter case counts, so A:1 is a new address and goes to the front.
  AddResult upper = AddFavorite(list, "A:1");
  EXPECT_TRUE(upper.added);
  EXPECT_EQ(upper.list, (std::vector<std::string>{"A:1", "a:1", "b:2", "a:1"}));

  EXPECT_EQ(RemoveFavorite(list, "a:1"), std::vector<std::string>{"b:2"});
  EXPECT_EQ(RemoveFavorite(list, "c:3"), list);
}

}  // namespace
}  // namespace store
