// "Settings.json" against real files in a temporary data folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "internal/config/settings_file.h"
#include "internal/config/store/store.h"
#include "internal/config/store/test_support.h"
#include "internal/i18n/test_support.h"

#ifndef CONFIG_TESTDATA
#error CONFIG_TESTDATA must name the folder of the test files
#endif

namespace config {
namespace {

using store::testing::Exists;
using store::testing::Slurp;
using store::testing::Spit;
using ::testing::HasSubstr;

// What an English system writes at its first start without -enableAuto.
constexpr std::string_view kFirstStart = R"({
  "game": {
    "launch_mode": "skyport",
    "skyport_method": "connect"
  },
  "interface": {
    "language": "en",
    "theme": "dark",
    "font_size": "normal",
    "start_tab": "internet",
    "scan_refresh_ms": 250,
    "animations": false
  },
  "servers": {
    "cache": "1d",
    "concurrent_loads": 50,
    "rating_limit": 100,
    "clear_quick_address": true
  },
  "tabs": {
    "auto_update_interval_sec": 30,
    "max_history_entries": 500,
    "internet": {
      "auto_load": false,
      "remember_sort": false,
      "remember_widths": false
    },
    "favorites": {
      "auto_load": false,
      "auto_update": false,
      "remember_sort": false,
      "remember_widths": false
    },
    "history": {
      "auto_load": false,
      "auto_update": false,
      "remember_sort": false,
      "remember_widths": false
    },
    "rating": {
      "auto_load": false,
      "auto_update": false,
      "remember_sort": false,
      "remember_widths": false
    },
    "players": {
      "auto_load": false,
      "auto_update": false,
      "remember_sort": false,
      "remember_widths": false
    }
  },
  "window": {}
})";

// Runs the loader and saver on a real file in a temporary folder, with an English locale and a
// fixed theme list, so results do not depend on the machine. A typical test writes a text, calls
// load, then compares three things: the record, the log captured from stderr, and the file left on
// disk. The difference between damaged text (backed up and replaced) and valid text with odd
// values (repaired in the record while the file stays as it was) runs through most of the cases.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The default language follows the system, so without an English locale the first start would
    // not produce the "en" that kFirstStart holds.
    i18n::test::StartWithLocale("en_US.UTF-8");
    store::SetBaseDir(tmp_.path());
    // The theme repair depends on this list: "sepia" survives loading because it is registered
    // here, while "custom:gone" falls back to "dark".
    RegisterBuiltinThemes({"dark", "light", "sepia"});
    RegisterUserThemes({});
  }
  std::string file() const { return store::Path(SettingsFileName); }
  void write(const std::string& text) const { Spit(file(), text); }
  std::string read() const { return Slurp(file()); }

  // LoadConfig with its log lines.
  Config load(bool enableAuto, std::string* log = nullptr) {
    ::testing::internal::CaptureStderr();
    // GoogleTest allows one stderr capture at a time, so load must not be called while a test has
    // its own capture open.
    Config c = LoadConfig(enableAuto);
    const std::string out = ::testing::internal::GetCapturedStderr();
    // Assigned, not appended: a test that passes the same string to two loads sees just the lines
    // of the second.
    if (log) *log = out;
    return c;
  }

  store::testing::TempDir tmp_;
};

// No file exists yet, so LoadConfig has to create it. The comparison is exact: member order,
// two-space indent, no newline after the last brace, no "auto_update" for the internet tab, and an
// empty "window" because sizes of 0 are omitted.
TEST_F(SettingsFile, FirstStartWritesTheDefaultsByteForByte) {
  std::string log;
  const Config c = load(false, &log);
  EXPECT_EQ(read(), kFirstStart);
  EXPECT_EQ(log, "");
  EXPECT_EQ(c.path, file());
  EXPECT_TRUE(c.AutoLoad.empty());
  EXPECT_EQ(SavedLanguage(), "en");
}

// An object without members is valid, so the defaults fill the record but no write is due.
// Rewriting here would turn a short hand-made file into a full one.
TEST_F(SettingsFile, EmptyObjectLoadsTheDefaultsAndIsNotRewritten) {
  write("{}");
  std::string log;
  const Config c = load(false, &log);
  EXPECT_EQ(read(), "{}");
  EXPECT_EQ(log, "");
  EXPECT_EQ(c.ConcurrentLoads, 50);
  EXPECT_EQ(c.Language, "en");
}

// Text that fails to parse or does not fit the layout costs the whole file: it is logged, kept as
// ".bak" and replaced by the defaults. One wrong member is enough, even beside good ones such as
// "theme": "dark".
TEST_F(SettingsFile, DamagedFilesAreMovedAsideAndReplaced) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;  // part of the logged error, or empty
  };
  // The number rows sit past the limits of their types: 18446744073709551616 is 2^64, above the
  // largest int64_t, and 1e39 exceeds the largest float, about 3.4e38. Null is an error here as
  // the whole text, although it is accepted for a section or a member.
  const Case cases[] = {
      {"extra member", R"({"interface": {"theme": "dark", "colour": "red"}})", "colour"},
      {"extra section", R"({"sound": {}})", "sound"},
      {"extra tab", R"({"tabs": {"settings": {}}})", "settings"},
      {"extra tab member", R"({"tabs": {"rating": {"auto_load": true, "limit": 3}}})", "limit"},
      {"extra sort member", R"({"tabs": {"rating": {"sort": {"column": "ping", "up": true}}}})", "up"},
      {"null", " \n null \r\n", "the file contains null instead of settings"},
      {"malformed", R"({"game": {"launch_mode": "custom",}})", ""},
      {"cut short", R"({"game": {)", ""},
      {"empty", "", ""},
      {"trailing text", R"({} {})", ""},
      {"top-level array", R"([])", ""},
      {"text for a number", R"({"interface": {"scan_refresh_ms": "250"}})", ""},
      {"fraction for an integer", R"({"servers": {"concurrent_loads": 12.5}})", ""},
      {"integer beyond 64 bits", R"({"servers": {"rating_limit": 18446744073709551616}})", ""},
      {"number for a flag", R"({"interface": {"animations": 1}})", ""},
      {"width beyond a float", R"({"window": {"width": 1e39}})", ""},
      {"array for a section", R"({"window": []})", ""},
      {"text for a tab", R"({"tabs": {"history": "on"}})", ""},
      {"bad endpoint list", R"({"servers": {"master_servers": {"m.example.net": true}}})", ""},
      {"endpoint list not an object", R"({"servers": {"master_servers": ["m.example.net"]}})", ""},
      {"byte order mark", "\xEF\xBB\xBF{}", ""},
  };
  // The cases share one folder, so every write replaces the default file that the case before it
  // left behind.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    write(k.text);
    std::string log;
    const Config c = load(false, &log);
    EXPECT_THAT(log, HasSubstr("\"" + file() + "\" is corrupted, using defaults: "));
    // An empty message matches any log, so those rows check just the "is corrupted" line and leave
    // the parser's wording free.
    EXPECT_THAT(log, HasSubstr(k.message));
    EXPECT_EQ(Slurp(file() + ".bak"), k.text);  // a later backup replaces the earlier one
    EXPECT_EQ(read(), kFirstStart);
    EXPECT_EQ(c.ConcurrentLoads, 50);
  }
}

TEST_F(SettingsFile, MemberNamesMatchInAnyCaseAndLaterOnesWin) {
  // Two spellings of one member count as duplicates: "START_TAB" sets "rating", then "start_tab"
  // replaces it with "history". The second "interface" section names no start tab and so must not
  // reset it.
  write(R"({"Interface": {"START_TAB": "rating", "start_tab": "history"},
            "interface": {"font_size": "huge"}, "TABS": {"Players": {"Auto_Load": true}}})");
  std::string log;
  const Config c = load(false, &log);
  EXPECT_EQ(log, "");
  EXPECT_EQ(c.StartTab, "history");
  EXPECT_EQ(c.FontSize, "huge");  // the second section adds to the first
  // The record uses the table's own name "players", not the file's spelling "Players".
  EXPECT_EQ(c.AutoLoad, TabSet{"players"});
  EXPECT_FALSE(Exists(file() + ".bak"));
}

// These texts decode without error but hold values the program cannot use. The repair is silent:
// no log line, no backup and no rewrite, so a wrong value costs that setting and not the file.
TEST_F(SettingsFile, LoadedValuesAreRepaired) {
  struct Case {
    const char* what;
    std::string text;
    std::function<void(const Config&)> check;
  };
  // Numbers out of range are treated in two ways. Some go to the nearest bound: a rating limit of
  // 500000 becomes 100000, a scan refresh of 20 becomes 100. Others return to the default: a scan
  // refresh of 0 becomes 250, a history of -1 becomes 500. A history of 0 is kept, since it means
  // no limit.
  const Case cases[] = {
      {"start tab", R"({"interface": {"start_tab": "players"}})",
       [](const Config& c) { EXPECT_EQ(c.StartTab, "internet"); }},
      {"theme", R"({"interface": {"theme": "custom:gone"}})", [](const Config& c) { EXPECT_EQ(c.Theme, "dark"); }},
      {"known theme", R"({"interface": {"theme": "sepia"}})", [](const Config& c) { EXPECT_EQ(c.Theme, "sepia"); }},
      {"font size", R"({"interface": {"font_size": "Huge"}})",
       [](const Config& c) { EXPECT_EQ(c.FontSize, "normal"); }},
      {"language", R"({"interface": {"language": "  English "}})",
       [](const Config& c) { EXPECT_EQ(c.Language, "en"); }},
      {"unknown language", R"({"interface": {"language": "klingon"}})",
       [](const Config& c) { EXPECT_EQ(c.Language, "en"); }},
      {"launch mode", R"({"game": {"launch_mode": "storefront", "skyport_method": "teleport"}})",
       [](const Config& c) {
         // The two fields are repaired independently, each falling back to its own default.
         EXPECT_EQ(c.LaunchMode, "skyport");
         EXPECT_EQ(c.SkyportMethod, "connect");
       }},
      {"cache", R"({"servers": {"cache": "2d"}})", [](const Config& c) { EXPECT_EQ(c.CacheServers, "1d"); }},
      {"known cache", R"({"servers": {"cache": "none"}})", [](const Config& c) { EXPECT_EQ(c.CacheServers, "none"); }},
      {"negative rating limit", R"({"servers": {"rating_limit": -3}})",
       [](const Config& c) { EXPECT_EQ(c.RatingLimit, 0); }},
      {"huge rating limit", R"({"servers": {"rating_limit": 500000}})",
       [](const Config& c) { EXPECT_EQ(c.RatingLimit, 100000); }},
      {"unset scan refresh", R"({"interface": {"scan_refresh_ms": 0}})",
       [](const Config& c) { EXPECT_EQ(c.ScanRefreshMs, 250); }},
      {"low scan refresh", R"({"interface": {"scan_refresh_ms": 20}})",
       [](const Config& c) { EXPECT_EQ(c.ScanRefreshMs, 100); }},
      {"ranges", R"({"servers": {"concurrent_loads": 0}, "tabs": {"auto_update_interval_sec": 9999}})",
       [](const Config& c) {
         // Zero loads returns to the default of 50 instead of a lower bound, while 9999 seconds is
         // cut to the upper bound of 600.
         EXPECT_EQ(c.ConcurrentLoads, 50);
         EXPECT_EQ(c.AutoUpdateIntervalSec, 600);
       }},
      {"negative history", R"({"tabs": {"max_history_entries": -1}})",
       [](const Config& c) { EXPECT_EQ(c.MaxHistoryEntries, 500); }},
      {"no history limit", R"({"tabs": {"max_history_entries": 0}})",
       [](const Config& c) { EXPECT_EQ(c.MaxHistoryEntries, 0); }},
      {"window too wide", R"({"window": {"width": 20000, "height": 800}})",
       [](const Config& c) {
         // The size is kept or dropped as a pair: a height of 800 is fine by itself, yet the width
         // of 20000 discards both. A size of 0 stands for none and is left out of the file.
         EXPECT_EQ(c.WindowWidth, 0);
         EXPECT_EQ(c.WindowHeight, 0);
       }},
      {"window kept", R"({"window": {"width": 16384, "height": 0.5}})",
       [](const Config& c) {
         // 16384 is still accepted, and so is a height below one. Both values are exact in a
         // float, so comparing with == is sound.
         EXPECT_EQ(c.WindowWidth, 16384);
         EXPECT_EQ(c.WindowHeight, 0.5f);
       }},
      {"widths out of range",
       R"({"tabs": {"history": {"remember_widths": true, "column_widths": {"name": 30, "map": 150, "ping": 2000, "x": 2000.5}}}})",
       [](const Config& c) {
         // Column widths out of range are dropped, not clamped: 30 and 2000.5 vanish, while 150
         // and exactly 2000 stay.
         EXPECT_EQ(c.Widths("history"), (WidthMap{{"map", 150}, {"ping", 2000}}));
       }},
      {"widths not remembered", R"({"tabs": {"history": {"remember_widths": false, "column_widths": {"map": 150}}}})",
       [](const Config& c) { EXPECT_TRUE(c.ColumnWidths.empty()); }},
      {"widths all dropped", R"({"tabs": {"rating": {"remember_widths": true, "column_widths": {"map": 39.9}}}})",
       [](const Config& c) { EXPECT_TRUE(c.ColumnWidths.empty()); }},
      {"internet auto update", R"({"tabs": {"internet": {"auto_load": true, "auto_update": true}}})",
       [](const Config& c) {
         // The decoder accepts "auto_update" for the internet tab, but the value does not reach
         // the record; "auto_load" from the same object does.
         EXPECT_EQ(c.AutoLoad, TabSet{"internet"});
         EXPECT_TRUE(c.AutoUpdate.empty());
       }},
      {"empty sort column", R"({"tabs": {"rating": {"remember_sort": true, "sort": {"column": "", "desc": true}}}})",
       [](const Config& c) { EXPECT_FALSE(c.Sort("rating")); }},
      {"sort not remembered", R"({"tabs": {"rating": {"sort": {"column": "ping"}}}})",
       [](const Config& c) { EXPECT_FALSE(c.Sort("rating")); }},
      {"sort remembered", R"({"tabs": {"rating": {"remember_sort": true, "sort": {"column": "ping", "desc": true}}}})",
       [](const Config& c) {
         EXPECT_EQ(*c.Sort("rating"), (SortState{"ping", true}));
       }},
      {"quick address", R"({"servers": {"clear_quick_address": false}})",
       [](const Config& c) { EXPECT_TRUE(c.KeepQuickAddress); }},
      {"nulls keep values", R"({"game": {"launch_mode": null}, "interface": null, "window": {"width": null}})",
       [](const Config& c) {
         // A null for a member or a whole section leaves the defaults in place, so the start tab
         // is unaffected by "interface": null.
         EXPECT_EQ(c.LaunchMode, "skyport");
         EXPECT_EQ(c.StartTab, "internet");
       }},
      {"valid endpoint list", R"({"servers": {"master_servers": {"m.example.net:27010": "1", "h": 2, "x": null}}})",
       [](const Config& c) { EXPECT_EQ(c.CacheServers, "1d"); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    write(k.text);
    std::string log;
    const Config c = load(false, &log);
    // An empty log shows that the text was decoded and not replaced by defaults, which for many
    // rows would give the same record.
    EXPECT_EQ(log, "");
    k.check(c);
    EXPECT_EQ(read(), k.text);  // repairs reach the file only with the next save
    EXPECT_FALSE(Exists(file() + ".bak"));
  }
}

// Save writes from the record, not from the old text, so the repaired "1d" replaces "2d", and the
// server list and the unremembered widths disappear.
TEST_F(SettingsFile, RepairedValuesAreWrittenByTheNextSave) {
  write(R"({"servers": {"cache": "2d", "master_servers": {"m.example.net": ""}},
            "tabs": {"internet": {"auto_update": true, "remember_widths": false, "column_widths": {"map": 150}}}})");
  const Config c = load(false);
  ASSERT_EQ(c.Save(), nullptr);
  const std::string saved = read();
  EXPECT_THAT(saved, HasSubstr(R"("cache": "1d")"));
  EXPECT_THAT(saved, Not(HasSubstr("master_servers")));
  EXPECT_THAT(saved, Not(HasSubstr("column_widths")));
  // "remember_sort" must follow "auto_load" directly, which proves that the "auto_update" read for
  // the internet tab was not written back.
  EXPECT_THAT(saved, HasSubstr("\"internet\": {\n      \"auto_load\": false,\n      \"remember_sort\": false,"));
}

TEST_F(SettingsFile, SaveKeepsOnlyTheActiveModesLaunchFields) {
  Config c = load(false);
  // The executable and parameters are set while another launch mode is active. The record holds
  // the fields of both modes, and Save picks those of the current one.
  c.SetGameConfig("/games/dunmark/fornax3d", "-console");
  c.SetSkyportMethod("run");
  c.SetLaunchMode("skyport");
  ASSERT_EQ(c.Save(), nullptr);
  EXPECT_THAT(read(),
              HasSubstr("\"game\": {\n    \"launch_mode\": \"skyport\",\n    \"skyport_method\": \"run\"\n  },"));
  // Changing the mode alone brings "exe" and "params" into the file and takes "skyport_method"
  // out, with no need to set them again.
  c.SetLaunchMode("custom");
  ASSERT_EQ(c.Save(), nullptr);
  EXPECT_THAT(read(), HasSubstr("\"game\": {\n    \"launch_mode\": \"custom\",\n    \"exe\": "
                                "\"/games/dunmark/fornax3d\",\n    \"params\": \"-console\"\n  },"));
  EXPECT_EQ(c.SkyportMethod, "run");  // the record itself is untouched
}

TEST_F(SettingsFile, SaveWritesOnlyRememberedSortsAndWidths) {
  Config c = load(false);
  // Remembering is off on a first start, so whatever these two calls do to the record, nothing of
  // it may reach the file.
  c.SetSort("history", "ping", true);
  c.SetWidths("history", {{"ping", 60}});
  ASSERT_EQ(c.Save(), nullptr);
  EXPECT_THAT(read(), Not(HasSubstr("\"sort\"")));
  EXPECT_THAT(read(), Not(HasSubstr("column_widths")));
  c.SetRememberSort("history", true);
  c.SetRememberWidths("history", true);
  // Sort and widths are set again after the switches go on, so the check does not depend on the
  // earlier calls having stored anything.
  c.SetSort("history", "ping", true);
  // 1280.3f must be written as 1280.3; widened to a double it would read 1280.300048828125. "Name"
  // comes before "map" because upper-case letters sort first in byte order.
  c.SetWidths("history", {{"ping", 60.75f}, {"Name", 300}, {"map", 1280.3f}});
  ASSERT_EQ(c.Save(), nullptr);
  EXPECT_THAT(read(), HasSubstr(R"("history": {
      "auto_load": false,
      "auto_update": false,
      "remember_sort": true,
      "sort": {
        "column": "ping",
        "desc": true
      },
      "remember_widths": true,
      "column_widths": {
        "Name": 300,
        "map": 1280.3,
        "ping": 60.75
      }
    },)"));
}

// Saves a record, loads it back and saves it again. The field checks show what was lost; the final
// text comparison also covers fields not compared by name, such as the language.
TEST_F(SettingsFile, SavedRecordLoadsBackUnchanged) {
  Config c = load(false);
  c.SetLaunchMode("custom");
  c.SetGameConfig("C:\\Games\\<Dunmark> & co\\fornax3d.exe", "-game dunmark \"quoted\"");
  c.SetLanguage("en");
  c.SetStartTab("rating");
  c.SetTheme("sepia");
  c.SetFontSize("xlarge");
  c.SetCacheServers("3m");
  c.SetTab("favorites", {true, true});
  c.SetTab("players", {false, true});
  c.SetRatingLimit(40);
  c.SetRememberSort("internet", true);
  c.SetSort("internet", "players", true);
  c.SetRememberWidths("rating", true);
  // 40 is a width the loader keeps, while 39.9 is dropped in the repair cases.
  c.SetWidths("rating", {{"name", 333.3f}, {"score", 40}});
  c.KeepQuickAddress = true;
  c.Animations = true;
  c.SetWindowSize(1919.9f, 1080);
  c.SetAutoUpdateInterval(90);
  c.SetMaxHistoryEntries(0);
  c.SetConcurrentLoads(999);
  c.SetScanRefresh(125);
  ASSERT_EQ(c.Save(), nullptr);
  const std::string first = read();
  EXPECT_THAT(first, HasSubstr(R"("exe": "C:\\Games\\\u003cDunmark\u003e \u0026 co\\fornax3d.exe")"));
  EXPECT_THAT(first, HasSubstr("\"width\": 1919.9,\n    \"height\": 1080\n"));

  std::string log;
  Config back = load(false, &log);
  EXPECT_EQ(log, "");
  c.SkyportMethod = back.SkyportMethod;  // not written in "custom" mode
  EXPECT_EQ(back.LaunchMode, c.LaunchMode);
  EXPECT_EQ(back.GameExe, c.GameExe);
  EXPECT_EQ(back.AddParams, c.AddParams);
  EXPECT_EQ(back.StartTab, "rating");
  EXPECT_EQ(back.Theme, "sepia");
  EXPECT_EQ(back.FontSize, "xlarge");
  EXPECT_EQ(back.CacheServers, "3m");
  EXPECT_EQ(back.AutoLoad, c.AutoLoad);
  EXPECT_EQ(back.AutoUpdate, c.AutoUpdate);
  EXPECT_EQ(back.RatingLimit, 40);
  EXPECT_EQ(back.Sorts, c.Sorts);
  EXPECT_EQ(back.ColumnWidths, c.ColumnWidths);
  EXPECT_EQ(back.RememberSort, c.RememberSort);
  EXPECT_EQ(back.RememberWidths, c.RememberWidths);
  EXPECT_TRUE(back.KeepQuickAddress);
  EXPECT_TRUE(back.Animations);
  EXPECT_EQ(back.WindowWidth, 1919.9f);
  EXPECT_EQ(back.WindowHeight, 1080);
  EXPECT_EQ(back.AutoUpdateIntervalSec, 90);
  EXPECT_EQ(back.MaxHistoryEntries, 0);
  EXPECT_EQ(back.ConcurrentLoads, 999);
  EXPECT_EQ(back.ScanRefreshMs, 125);
  ASSERT_EQ(back.Save(), nullptr);
  EXPECT_EQ(read(), first);
}

// The file is valid and has all switches off, so the option alone causes the write. Four tabs get
// automatic updates and five automatic loading, as the internet tab has no update setting.
TEST_F(SettingsFile, EnableAutoSwitchesEveryTabOnAndWrites) {
  write(std::string(kFirstStart));
  const Config c = load(true);
  EXPECT_EQ(c.AutoLoad.size(), 5u);
  EXPECT_EQ(c.AutoUpdate, (TabSet{"favorites", "history", "players", "rating"}));
  const std::string saved = read();
  EXPECT_THAT(saved, HasSubstr("\"internet\": {\n      \"auto_load\": true,\n      \"remember_sort\""));
  EXPECT_THAT(saved, HasSubstr("\"players\": {\n      \"auto_load\": true,\n      \"auto_update\": true,"));
}

TEST_F(SettingsFile, EnableAutoOnAFirstStartToo) {
  const Config c = load(true);
  EXPECT_EQ(c.AutoLoad.size(), 5u);
  EXPECT_THAT(read(), HasSubstr("\"auto_update\": true"));
}

TEST_F(SettingsFile, FileWrittenByTheLauncherLoadsUnchanged) {
  const std::string fixture = Slurp(std::string(CONFIG_TESTDATA) + "/launcher_settings.json");
  // Stops here on an empty text, which would count as a damaged file and make the checks below
  // fail for a misleading reason.
  ASSERT_FALSE(fixture.empty());
  write(fixture);
  std::string log;
  const Config c = load(false, &log);
  EXPECT_EQ(log, "");
  EXPECT_EQ(read(), fixture);
  EXPECT_FALSE(Exists(file() + ".bak"));
  EXPECT_EQ(c.LaunchMode, "custom");
  EXPECT_EQ(c.GameExe, "C:\\Games & Mods\\Dunmark\\game\\fornax3d.exe");
  EXPECT_EQ(c.AddParams, "-game dunmark -console -log");
  // The method is loaded although the mode is "custom". The save below then drops it, which is why
  // the expected text is a second test file and not the first one.
  EXPECT_EQ(c.SkyportMethod, "rungameid");
  EXPECT_EQ(c.Theme, "sepia");
  EXPECT_EQ(c.WindowWidth, 1280.5f);
  EXPECT_EQ(*c.Sort("internet"), (SortState{"players", true}));
  EXPECT_EQ(c.Widths("internet"), (WidthMap{{"map", 150}, {"name", 320.5f}, {"ping", 64.25f}}));

  ASSERT_EQ(c.Save(), nullptr);
  EXPECT_EQ(read(), Slurp(std::string(CONFIG_TESTDATA) + "/launcher_settings_saved.json"));
}

TEST_F(SettingsFile, BytesThatAreNotUTF8CostOnlyThemselves) {
  // The bytes E4 and FF do not form valid UTF-8 here. Each becomes one U+FFFD in the record, and
  // the members around them load normally. The file keeps its original bytes, since this does not
  // count as damage.
  const std::string text =
      "{\"game\": {\"launch_mode\": \"custom\", \"exe\": \"C:\\\\Spiele\\\\\xE4\xFF.exe\"},"
      " \"interface\": {\"start_tab\": \"rating\"}}";
  write(text);
  std::string log;
  const Config c = load(false, &log);
  EXPECT_EQ(log, "");
  EXPECT_EQ(c.GameExe, "C:\\Spiele\\\uFFFD\uFFFD.exe");
  EXPECT_EQ(c.StartTab, "rating");
  EXPECT_EQ(read(), text);
  EXPECT_FALSE(Exists(file() + ".bak"));
}

// A file that cannot be read differs from a damaged one: its content is unknown, so it is neither
// moved aside nor overwritten with defaults.
TEST_F(SettingsFile, UnreadableFileKeepsTheDefaultsAndTheFile) {
  std::filesystem::create_directories(file());  // a folder where the file should be
  std::string log;
  const Config c = load(false, &log);
  EXPECT_THAT(log, HasSubstr("failed to read \"" + file() + "\": "));
  EXPECT_EQ(c.ConcurrentLoads, 50);
  EXPECT_TRUE(std::filesystem::is_directory(file()));

  // The option asks for a write even though reading failed. The folder in the file's place makes
  // that write fail too, which is logged and does not stop the program.
  load(true, &log);  // a write is needed now and fails
  EXPECT_THAT(log, HasSubstr("failed to write default config: "));
}

TEST_F(SettingsFile, DataFolderThatCannotBeMadeIsLogged) {
  // A plain file takes the name of the data folder, so creating the folder fails. Loading still
  // returns a usable record with the defaults.
  Spit(tmp_.path() + "/vantordata", "a file, not a folder");
  std::string log;
  const Config c = load(false, &log);
  EXPECT_THAT(log, HasSubstr("failed to create config dir \"" + store::Dir() + "\": "));
  EXPECT_EQ(c.StartTab, "internet");
}

TEST_F(SettingsFile, UnmarshalDecodesOverTheCurrentValues) {
  // "favorites" is in AutoLoad below without being named in the text, so this record starts with
  // it on. The argument therefore does not mean the same as enableAuto, where false gives an empty
  // set on a first start.
  Config c = defaultConfig(false);
  c.ConcurrentLoads = 7;
  ASSERT_EQ(c.UnmarshalJSON(R"({"servers": {"cache": "6h"}, "tabs": {"internet": null}})"), nullptr);
  EXPECT_EQ(c.ConcurrentLoads, 7);
  EXPECT_EQ(c.CacheServers, "6h");
  // For a tab, null removes the object and so switches its settings off, unlike null for a
  // section, which keeps the values.
  EXPECT_FALSE(c.AutoLoad.contains("internet"));  // its tab object is gone
  EXPECT_TRUE(c.AutoLoad.contains("favorites"));

  const Config before = c;
  // "cache" is valid and comes before the unknown "nope". Decoding straight into the record would
  // leave "1h" behind, so this shows that a failed call changes nothing.
  EXPECT_NE(c.UnmarshalJSON(R"({"servers": {"cache": "1h", "nope": 1}})"), nullptr);
  EXPECT_EQ(c.CacheServers, before.CacheServers);  // unchanged on failure
  const i18n::Error null = c.UnmarshalJSON("null");
  EXPECT_EQ(i18n::Message(null), "the file contains null instead of settings");
}

// MarshalJSON gives the same layout as Save but on one line, without spaces. The window has no
// size yet, so its object is empty.
TEST_F(SettingsFile, MarshalIsCompact) {
  const auto [text, err] = defaultConfig(true).MarshalJSON();
  ASSERT_EQ(err, nullptr);
  EXPECT_THAT(text, HasSubstr(R"({"game":{"launch_mode":"skyport","skyport_method":"connect"},"interface":{)"));
  EXPECT_THAT(text, HasSubstr(R"("window":{}})"));
}

// The early read must have no side effects, even on a file that LoadConfig would move aside. One
// capture spans all three reads, so a log line from any of them fails the test.
TEST_F(SettingsFile, SavedLanguageIsQuiet) {
  write(R"({"interface": {"language": "ENGLISH"}})");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(SavedLanguage(), "en");
  write(R"({"interface": {"language": "nowhere"}})");
  EXPECT_EQ(SavedLanguage(), i18n::SystemLang());
  // The theme has the wrong type, which spoils the whole decoding although the language is not
  // involved. The system language is the answer, and the file stays for LoadConfig to deal with.
  write(R"({"interface": {"theme": 1}})");
  EXPECT_EQ(SavedLanguage(), i18n::SystemLang());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(read(), R"({"interface": {"theme": 1}})");
  EXPECT_FALSE(Exists(file() + ".bak"));
}

TEST(SettingPaths, FortyNinePathsEachAcceptedByTheDecoder) {
  const auto kinds = settingKinds();
  // 4 paths for game, 6 for interface, 5 for servers, 2 for tabs, 2 for window and 6 for each of
  // the five tabs: 19 + 30 = 49. A new setting changes this number.
  EXPECT_EQ(kinds.size(), 49u);
  for (const auto& [path, kind] : kinds) {
    // Build a file that sets just this path to a value of its kind.
    std::string value;
    // The values need the right type, not a sensible content: "x" is no known theme or language,
    // yet decoding accepts it. The list is an object with endpoints as member names.
    switch (kind) {
      case SettingKind::Bool: value = "true"; break;
      case SettingKind::Int: value = "3"; break;
      case SettingKind::Number: value = "3.5"; break;
      case SettingKind::Text: value = "\"x\""; break;
      case SettingKind::List: value = "{\"a.example.net\": \"\"}"; break;
    }
    std::string json = value;
    std::string rest = path;
    std::vector<std::string> parts;
    // Cuts the path at its dots; the part after the last dot stays in rest and is added below.
    // "tabs.rating.sort.desc" gives tabs, rating, sort, then desc.
    for (size_t dot; (dot = rest.find('.')) != std::string::npos; rest = rest.substr(dot + 1))
      parts.push_back(rest.substr(0, dot));
    parts.push_back(rest);
    // Wraps from the last part outwards: true becomes {"desc": true}, then {"sort": {"desc":
    // true}}, and so on up to "tabs".
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) json = "{\"" + *it + "\": " + json + "}";
    Config c = defaultConfig(true);
    EXPECT_EQ(c.UnmarshalJSON(json), nullptr) << json;
  }
}

// A path must be complete and end at a single setting, so a bare "theme", the "sort" object and
// the free-form "column_widths" are refused. Letter case counts here, although member names in the
// file match in any case.
TEST(SettingPaths, IsSettingFlag) {
  EXPECT_TRUE(IsSettingFlag("interface.theme"));
  EXPECT_TRUE(IsSettingFlag("tabs.players.sort.desc"));
  EXPECT_TRUE(IsSettingFlag("servers.master_servers"));
  EXPECT_TRUE(IsSettingFlag("window.height"));
  EXPECT_FALSE(IsSettingFlag("tabs.players.column_widths"));
  EXPECT_FALSE(IsSettingFlag("tabs.players.sort"));
  EXPECT_FALSE(IsSettingFlag("theme"));
  EXPECT_FALSE(IsSettingFlag("enableAuto"));
  EXPECT_FALSE(IsSettingFlag("Interface.theme"));
}

}  // namespace
}  // namespace config
