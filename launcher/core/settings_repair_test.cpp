// The repair of the browser's settings file: each kind of file, the size
// limit, backups and rewrites that never truncate in place.
#include "core/settings_repair.h"

#include <cjson/cJSON.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/platform_config.h"

namespace launcher {
namespace {

using namespace launcher::testing;

// The search goes on after the inserted text, so a replacement that itself contains the sought
// text is not replaced again. The sought text must not be empty, since it would match at every
// position and the loop would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (auto pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
    s.replace(pos, from.size(), to);
  }
  return s;
}

// The document in one line, members in their stored order.
std::string compact(const std::string& json) {
  // Parsing and printing again drops the layout but keeps the order of the members, so two texts
  // compare equal only when their members also stand in the same order.
  cJSON* doc = cJSON_Parse(json.c_str());
  if (!doc) return "<unparsable>";
  char* text = cJSON_PrintUnformatted(doc);
  // The printed text is the library's allocation, so it is copied before it is freed.
  std::string out = text;
  cJSON_free(text);
  cJSON_Delete(doc);
  return out;
}

// Tells whether a file was touched at all. A file renamed into place brings another inode and a
// write in place moves the modification time, so both must stay the same for a file that was left
// alone.
struct Stamp {
  ino_t inode;
  timespec mtime;
};

Stamp stamp(const std::string& path) {
  struct stat st {};
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
  // function that returns one. After a failed stat the zeroed fields are returned.
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_ino, st.st_mtim};
}

// Each test starts with an engine file, a folder that can stand as an engine path, and an empty
// settings folder. The fixture creates neither the settings file nor the default engine, so a test
// writes the files it needs itself.
class SettingsRepairTest : public ::testing::Test {
 protected:
  SettingsRepairTest() {
    write_file(engine, "engine");
    std::filesystem::create_directories(tmp / "engine_dir");
    std::filesystem::create_directories(tmp / "app/vantordata");
  }

  // Placeholders stand for the test's own paths.
  std::string expand(const std::string& s) const {
    // Each placeholder has an @ at both ends, so none is part of another and the order of the
    // replacements does not matter.
    std::string r = replace_all(s, "@EXE@", engine);
    r = replace_all(r, "@DIR@", tmp / "engine_dir");
    r = replace_all(r, "@MISSING@", tmp / "nothing/here");
    return replace_all(r, "@DEF@", default_exe);
  }

  bool repair() { return repair_settings_file(platform, settings, default_exe); }

  // Declared first because the members below are built from it, and members are initialised in the
  // order of their declaration. For the same reason settings stands before backup.
  TempDir tmp;
  LinuxPlatform platform{platform_config(tmp)};
  const std::string engine = tmp / "engine/fornax3d";
  const std::string settings = tmp / "app/vantordata/Settings.json";
  const std::string backup = settings + ".bak";
  const std::string default_exe = tmp / "app/game/fornax3d";
};

// The members stand in the order in which the repair adds them, exe, params, launch_mode. The
// comparison through compact() therefore checks that order too.
constexpr const char* kDefaults =
    R"({"game":{"exe":"@DEF@","params":"-game dunmark -console -log","launch_mode":"custom"}})";
// Nothing here needs repair, although the members stand in another order than the repair would
// write. The text ends with the closing brace of the document, which padded() relies on.
constexpr const char* kComplete =
    R"({"game":{"launch_mode":"custom","exe":"@EXE@","params":"-x"},"interface":{"language":"ru"}})";

TEST_F(SettingsRepairTest, RepairsEachKindOfFile) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // none: no file
    bool moved_aside;                   // the old bytes end up in the ".bak" file
    // None: the file is left as it was. A new document is compared as JSON;
    // a rewritten one byte for byte, since only the game members change.
    std::optional<std::string> after;
  };
  const std::string complete = kComplete;
  // Names ignore case but the value of launch_mode does not, so "Custom" is replaced by "custom".
  // With a good "exe" followed by a missing "EXE", the later one is judged: both spellings go and
  // the default path is added at the end. With a missing "exe" followed by a good "Exe", the later
  // one is again the one judged, so the file stays as it is.
  const Case cases[] = {
      {"no file", std::nullopt, false, kDefaults},
      {"empty file", "", true, kDefaults},
      {"syntax error", R"({"game":)", true, kDefaults},
      {"unknown section", R"({"game":{},"extra":{}})", true, kDefaults},
      {"section is an array", R"({"tabs":[]})", true, kDefaults},
      {"section is a text", R"({"game":"x"})", true, kDefaults},
      {"top level is an array", "[]", true, kDefaults},
      {"top level is null", "null", true, kDefaults},
      {"empty object", "{}", false, kDefaults},
      // Section names are read in any letter case, as the browser reads them.
      {"section name in other case", R"({"Interface":{}})", false,
       R"({"Interface":{},"game":{"exe":"@DEF@","params":"-game dunmark -console -log","launch_mode":"custom"}})"},
      {"game section in capitals", R"({"GAME":{"exe":"@EXE@","params":"-x","launch_mode":"custom"},"Tabs":{}})", false,
       std::nullopt},
      {"game section in capitals, skyport", R"({"Game":{"launch_mode":"skyport","exe":"@EXE@","params":"-x"}})", false,
       R"({"Game":{"exe":"@EXE@","params":"-x","launch_mode":"custom"}})"},
      {"complete", complete, false, std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF" + complete, false, std::nullopt},
      {"text after the object", complete + " trailing {", false, std::nullopt},
      {"zero byte ends the text", complete + std::string(1, '\0') + "garbage", false, std::nullopt},
      {"repeated section", R"({"game":{"exe":"@EXE@","params":"-x","launch_mode":"custom"},"game":{}})", false,
       std::nullopt},
      {"exe names a folder", R"({"game":{"exe":"@DIR@","params":"-x","launch_mode":"custom"}})", false, std::nullopt},
      {"skyport mode",
       R"({"game":{"launch_mode":"skyport","skyport_method":"connect","exe":"@EXE@","params":"-x"},"window":{}})",
       false,
       R"({"game":{"skyport_method":"connect","exe":"@EXE@","params":"-x","launch_mode":"custom"},"window":{}})"},
      {"launch mode in other case", R"({"game":{"exe":"@EXE@","params":"-x","launch_mode":"Custom"}})", false,
       R"({"game":{"exe":"@EXE@","params":"-x","launch_mode":"custom"}})"},
      {"exe missing on disk", R"({"game":{"exe":"@MISSING@","params":"-x","launch_mode":"custom"}})", false,
       R"({"game":{"params":"-x","launch_mode":"custom","exe":"@DEF@"}})"},
      {"exe not a text", R"({"game":{"exe":5,"params":"-x","launch_mode":"custom"}})", false,
       R"({"game":{"params":"-x","launch_mode":"custom","exe":"@DEF@"}})"},
      {"params empty", R"({"game":{"params":"","exe":"@EXE@","launch_mode":"custom"}})", false,
       R"({"game":{"exe":"@EXE@","launch_mode":"custom","params":"-game dunmark -console -log"}})"},
      {"params not a text", R"({"game":{"params":null,"exe":"@EXE@","launch_mode":"custom"}})", false,
       R"({"game":{"exe":"@EXE@","launch_mode":"custom","params":"-game dunmark -console -log"}})"},
      // The browser reads the last value of a name, in any letter case, over
      // every game section: that value is the one judged and replaced.
      {"repeated member, the later bad",
       R"({"game":{"exe":"@EXE@","params":"-x","launch_mode":"custom","EXE":"@MISSING@"}})", false,
       R"({"game":{"params":"-x","launch_mode":"custom","exe":"@DEF@"}})"},
      {"repeated member, the later good",
       R"({"game":{"exe":"@MISSING@","params":"-x","launch_mode":"custom","Exe":"@EXE@"}})", false, std::nullopt},
      {"later game section overrides",
       R"({"game":{"exe":"@EXE@","params":"-x","launch_mode":"custom"},"game":{"launch_mode":"skyport"}})", false,
       R"({"game":{"exe":"@EXE@","params":"-x"},"game":{"launch_mode":"custom"}})"},
      {"a null value changes nothing", R"({"game":{"exe":"@EXE@","params":"-x","launch_mode":"custom","params":null}})",
       false, std::nullopt},
      {"no game section", R"({"interface":{"theme":"dark"},"tabs":{}})", false,
       R"({"interface":{"theme":"dark"},"tabs":{},"game":{"exe":"@DEF@","params":"-game dunmark -console -log","launch_mode":"custom"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files of the row before must go first: a backup left by a damaged row would fail the check
    // that a sound file makes none. Removing a file that is not there is no error.
    std::filesystem::remove(settings);
    std::filesystem::remove(backup);
    std::optional<Stamp> before_stamp;
    if (c.before) {
      write_file(settings, expand(*c.before));
      // Taken after the test's own write and before the repair, so that any difference later comes
      // from the repair.
      before_stamp = stamp(settings);
    }

    ASSERT_TRUE(repair());

    if (c.moved_aside) {
      // The backup must hold the exact old bytes, not a printed form of them.
      EXPECT_EQ(read_file(backup), expand(*c.before));
    } else {
      EXPECT_FALSE(exists(backup));
    }
    const auto now = read_file(settings);
    ASSERT_TRUE(now);
    // A file that was missing or moved aside is created anew from a document tree, so its layout
    // is the library's and only the content is compared. A sound file is edited in its text, so
    // there the bytes must match.
    if (c.after && (c.moved_aside || !c.before)) {
      EXPECT_EQ(compact(*now), compact(expand(*c.after)));
      EXPECT_NE(now->find('\n'), std::string::npos);  // the library's formatted form
      EXPECT_NE(now->back(), '\n');
    } else if (c.after) {
      EXPECT_EQ(*now, expand(*c.after));
    } else {
      // Reached only by rows without an expected result. Each of them has a file to begin with, so
      // both the old text and its stamp are set.
      EXPECT_EQ(*now, expand(*c.before));
      const Stamp after_stamp = stamp(settings);
      // Equal bytes alone would not show a needless rewrite with the same content; the stamp does.
      EXPECT_EQ(after_stamp.inode, before_stamp->inode);
      EXPECT_EQ(after_stamp.mtime.tv_sec, before_stamp->mtime.tv_sec);
      EXPECT_EQ(after_stamp.mtime.tv_nsec, before_stamp->mtime.tv_nsec);
    }
  }
}

// A complete document padded with blanks to exactly size bytes.
std::string padded(const std::string& json, std::size_t size) {
  std::string s = json;
  // The blanks go in front of the last character, which must be the closing brace, so the text
  // stays valid JSON. For {"a":1} and a size of 10, three blanks are put before the brace. The
  // size must not be below the length of the text, because the unsigned difference would wrap
  // round.
  s.insert(s.size() - 1, size - s.size(), ' ');
  return s;
}

TEST_F(SettingsRepairTest, ReadsUpToTheLimitAndCountsALongerFileAsDamaged) {
  // The limit is written out as a number here instead of using kSettingsReadLimit, so a change of
  // the constant makes this test fail.
  const std::string at_limit = padded(expand(kComplete), 131071);
  write_file(settings, at_limit);
  ASSERT_TRUE(repair());
  EXPECT_EQ(read_file(settings), at_limit);
  EXPECT_FALSE(exists(backup));

  // One byte more and the same valid document counts as damaged, because the length decides before
  // the content does.
  const std::string over = padded(expand(kComplete), 131072);
  write_file(settings, over);
  ASSERT_TRUE(repair());
  // The backup is complete even though the file is too long to be read, so it cannot have been
  // made from the bytes the repair read.
  EXPECT_EQ(read_file(backup), over);
  EXPECT_EQ(compact(*read_file(settings)), compact(expand(kDefaults)));
}

TEST_F(SettingsRepairTest, DamagedFileReplacesAnOlderBackup) {
  // A single backup name is used, so the newest damaged file takes the place of the older copy.
  write_file(backup, "older copy");
  write_file(settings, "{broken");
  ASSERT_TRUE(repair());
  EXPECT_EQ(read_file(backup), "{broken");
}

TEST_F(SettingsRepairTest, RewriteNeverTruncatesTheOldFileInPlace) {
  // The launch mode "skyport" is what forces a rewrite here; a complete file would be left alone
  // and the test would show nothing.
  const std::string old = expand(R"({"game":{"launch_mode":"skyport","exe":"@EXE@","params":"-x"}})");
  write_file(settings, old);
  // Whoever still reads the old file sees it whole until the new one is complete.
  const int fd = ::open(settings.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(repair());
  // The buffer is 16 bytes longer than the old text, so that a file that had grown would show up
  // as a difference instead of being cut to the expected length.
  std::string seen(old.size() + 16, '\0');
  const ssize_t n = ::pread(fd, seen.data(), seen.size(), 0);
  ::close(fd);
  ASSERT_GE(n, 0);
  seen.resize(static_cast<std::size_t>(n));
  // An open descriptor stays with the old inode. It still gives the old text only if the new file
  // was built elsewhere and put under the name afterwards.
  EXPECT_EQ(seen, old);
  EXPECT_NE(read_file(settings)->find("custom"), std::string::npos);

  std::vector<std::string> names;
  // The temporary name is not known here, so the whole folder is listed. This also shows that a
  // plain rewrite leaves no backup.
  for (const auto& e : std::filesystem::directory_iterator(tmp / "app/vantordata")) {
    names.push_back(e.path().filename());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Settings.json"}));  // no temporary file left
}

TEST_F(SettingsRepairTest, FailsWhenTheFileCannotBeWrittenAndKeepsWhatIsThere) {
  write_file(settings + "/keep", "user data");  // a folder stands where the file goes
  // A file cannot take the place of a folder, so the write fails and the result is false. A backup
  // that cannot be made is treated differently and still gives true.
  EXPECT_FALSE(repair());
  EXPECT_EQ(read_file(settings + "/keep"), "user data");
}

// Only the game section's three members may change: every other byte of a
// file the browser wrote, numbers and escapes the library cannot hold
// included, stays as it was.
TEST_F(SettingsRepairTest, RewriteKeepsEveryOtherSectionByteForByte) {
  // Printing the parsed document would change these values: 9007199254740993 is 2 to the power 53
  // plus 1 and does not fit a double, 1e400 overflows, and a text in the library ends at its first
  // zero character. The uneven blanks, the repeated member and the mixed line ends would show any
  // reformatting as well.
  const std::string others = R"(
  "interface": {
    "language": "a\u0000b",
    "theme": "\ud83d\ude00 \/ \u00e9",
    "scan_refresh_ms": 9007199254740993,
    "animations": true
  },
  "servers" :{"cache":"x","concurrent_loads":1e400,"rating_limit":-0,"master_servers":[ [], {"a" : [1,2 , 3]}, null ]},
	"tabs":	{ "auto_update_interval_sec" :0.10000000000000001 , "auto_update_interval_sec": 12 },)"
                             "\r\n  \"window\": {\"width\": 1.5E+3, \"height\": 7.0}\r\n}";
  const std::string before = expand(R"({
  "game": {
    "launch_mode": "skyport",
    "skyport_method": "connect\u0000x",
    "exe": "@EXE@",
    "params": "-x"
  },)" + others);
  // The old launch_mode goes with its line and its comma, and the new one stands last with the
  // same indentation. "params" is no longer the last member and so gains a comma, while the escape
  // in "skyport_method" stays as written.
  const std::string after = expand(R"({
  "game": {
    "skyport_method": "connect\u0000x",
    "exe": "@EXE@",
    "params": "-x",
    "launch_mode": "custom"
  },)" + others);
  write_file(settings, before);
  ASSERT_TRUE(repair());
  EXPECT_EQ(read_file(settings), after);
  EXPECT_FALSE(exists(backup));
  // Nothing more to do the next time.
  const Stamp rewritten = stamp(settings);
  ASSERT_TRUE(repair());
  // A second rewrite would put another file under the name, so the same inode shows that the
  // repair found nothing to do.
  EXPECT_EQ(stamp(settings).inode, rewritten.inode);
}

// New members are laid out as their neighbours are; a new game section is
// indented one step deeper than the section before it.
TEST_F(SettingsRepairTest, NewMembersFollowTheFilesLayout) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // In the row with tabs the colon followed by a tab is taken over for the new members too.
  // Without a game section, the new one takes the two blanks of "window" and its members get four.
  // The last row loses the byte-order mark and the tail because it is rewritten; a complete file
  // keeps both.
  const Case cases[] = {
      {"tabs", "{\n\t\"game\":\t{\n\t\t\"exe\":\t\"@MISSING@\"\n\t}\n}",
       "{\n\t\"game\":\t{\n\t\t\"exe\":\t\"@DEF@\",\n\t\t\"params\":\t\"-game dunmark -console -log\",\n\t\t"
       "\"launch_mode\":\t\"custom\"\n\t}\n}"},
      {"no game section", "{\n  \"window\": {}\n}",
       "{\n  \"window\": {},\n  \"game\": {\n    \"exe\": \"@DEF@\",\n    \"params\": \"-game dunmark -console "
       "-log\",\n"
       "    \"launch_mode\": \"custom\"\n  }\n}"},
      {"empty game section", "{\n  \"game\": {}\n}",
       "{\n  \"game\": {\n    \"exe\": \"@DEF@\",\n    \"params\": \"-game dunmark -console -log\",\n"
       "    \"launch_mode\": \"custom\"\n  }\n}"},
      {"byte-order mark and text after", "\xEF\xBB\xBF {\"game\":{\"exe\":\"@EXE@\",\"params\":\"\"}} tail",
       "{\"game\":{\"exe\":\"@EXE@\",\"params\":\"-game dunmark -console -log\",\"launch_mode\":\"custom\"}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The write replaces the result of the row before, and no row here makes a backup, so nothing
    // has to be removed first.
    write_file(settings, expand(c.before));
    ASSERT_TRUE(repair());
    EXPECT_EQ(read_file(settings), expand(c.after));
  }
}

TEST_F(SettingsRepairTest, DamagedFileThatCannotBeMovedAsideIsLeftAsItIs) {
  // The folder is not empty, so a rename cannot replace it and moving the damaged file aside
  // fails.
  write_file(backup + "/keep", "an older copy");  // a folder stands where the copy goes
  write_file(settings, "{broken");
  EXPECT_TRUE(repair());  // the run goes on; the browser meets the file itself
  // Writing the defaults here would destroy the only copy of the damaged text.
  EXPECT_EQ(read_file(settings), "{broken");
  EXPECT_EQ(read_file(backup + "/keep"), "an older copy");
}

TEST_F(SettingsRepairTest, LinkedSettingsAreRewrittenWhereTheyLive) {
  const std::string real = tmp / "dotfiles/Settings.json";
  write_file(real, expand(R"({"game":{"launch_mode":"skyport","exe":"@EXE@","params":"-x"}})"));
  std::filesystem::remove(settings);
  // A relative target counts from the folder of the link: two steps up from app/vantordata is the
  // test's root, where dotfiles lies.
  std::filesystem::create_symlink("../../dotfiles/Settings.json", settings);
  ASSERT_TRUE(repair());
  // Renaming a new file onto the link's own path would replace the link by a plain file and leave
  // the real one outdated, so the link is checked as well as the target.
  EXPECT_TRUE(std::filesystem::is_symlink(settings));
  EXPECT_EQ(read_file(real), expand(R"({"game":{"exe":"@EXE@","params":"-x","launch_mode":"custom"}})"));
  EXPECT_FALSE(exists(backup));
}

TEST(JsonSetString, ReplacesTheFirstMemberOfThatNameAtTheEnd) {
  // Of the two exact "exe" members only the first goes. The second stays, and so does "Exe", since
  // the name is compared with its case. Removing every spelling is therefore not left to this
  // function alone.
  cJSON* doc = cJSON_Parse(R"({"exe":"a","x":1,"exe":"b","Exe":"c"})");
  ASSERT_TRUE(doc);
  EXPECT_TRUE(json_set_string(doc, "exe", "new"));
  char* text = cJSON_PrintUnformatted(doc);
  EXPECT_STREQ(text, R"({"x":1,"exe":"b","Exe":"c","exe":"new"})");
  cJSON_free(text);
  cJSON_Delete(doc);
}

}  // namespace
}  // namespace launcher
