// The settings record: defaults, capability table, setters and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "internal/config/config.h"
#include "internal/config/endpoints.h"
#include "internal/i18n/test_support.h"

namespace config {
namespace {

// Pins how the four methods differ at and beyond the bounds. Clamp pulls a value to the nearest
// bound, Normalize does the same except that 0 means "not set", and OrDefault gives up an outside
// value altogether.
TEST(IntRange, ClampContainsNormalizeOrDefault) {
  struct Case {
    int64_t v, clamp;
    bool contains;
    int64_t normalize, orDefault;
  };
  const IntRange r = AutoUpdateIntervalRange;  // 15..600, default 30
  // The row for 5 separates the methods: Clamp and Normalize give 15, OrDefault gives 30. In this
  // table 0 is the one input where Clamp (15) and Normalize (30) disagree; 15 and 600 show that
  // both bounds belong to the range.
  for (const Case& c : {Case{0, 15, false, 30, 30}, Case{5, 15, false, 15, 30}, Case{15, 15, true, 15, 15},
                        Case{600, 600, true, 600, 600}, Case{601, 600, false, 600, 30}, Case{-7, 15, false, 15, 30}}) {
    EXPECT_EQ(r.Clamp(c.v), c.clamp) << c.v;
    EXPECT_EQ(r.Contains(c.v), c.contains) << c.v;
    EXPECT_EQ(r.Normalize(c.v), c.normalize) << c.v;
    EXPECT_EQ(r.OrDefault(c.v), c.orDefault) << c.v;
  }
}

TEST(TabTable, DerivedListsAndUnknownNames) {
  EXPECT_EQ(StartTabs(), (std::vector<std::string>{"internet", "favorites", "history", "rating"}));
  EXPECT_EQ(AutoTabs(), (std::vector<std::string>{"internet", "favorites", "history", "rating", "players"}));
  // Holds because every row of the table has an auto-load setting; a new row without one would
  // make the two lists differ.
  EXPECT_EQ(TabNames(), AutoTabs());
  const tableDef none = tableDefOf("settings");
  // The empty Name is how a caller tells an unknown tab from a real row, so it matters as much as
  // the cleared flags.
  EXPECT_TRUE(none.Name.empty());
  EXPECT_FALSE(none.CanStart || none.HasAutoLoad || none.HasAutoUpdate);
  EXPECT_FALSE(tableDefOf("Internet").HasAutoLoad);  // letter case counts
}

TEST(Defaults, AutoFlagsFollowNoAuto) {
  // The locale is fixed before the defaults are built, because the check below expects the
  // language "en" whatever machine runs the test.
  i18n::test::StartWithLocale("en_US.UTF-8");
  const Config on = defaultConfig(false);
  EXPECT_EQ(on.AutoLoad, (TabSet{"favorites", "history", "internet", "players", "rating"}));
  // "internet" is missing here since its table row has HasAutoUpdate false, although it does load
  // by itself.
  EXPECT_EQ(on.AutoUpdate, (TabSet{"favorites", "history", "players", "rating"}));
  const Config off = defaultConfig(true);
  EXPECT_TRUE(off.AutoLoad.empty());
  EXPECT_TRUE(off.AutoUpdate.empty());

  EXPECT_EQ(off.Language, "en");
  EXPECT_EQ(off.LaunchMode, "skyport");
  EXPECT_EQ(off.SkyportMethod, "connect");
  EXPECT_EQ(off.StartTab, "internet");
  EXPECT_EQ(off.CacheServers, "1d");
  EXPECT_EQ(off.RatingLimit, 100);
  EXPECT_EQ(off.Theme, "dark");
  EXPECT_EQ(off.FontSize, "normal");
  EXPECT_EQ(off.AutoUpdateIntervalSec, 30);
  EXPECT_EQ(off.MaxHistoryEntries, 500);
  EXPECT_EQ(off.ConcurrentLoads, 50);
  EXPECT_EQ(off.ScanRefreshMs, 250);
  EXPECT_FALSE(off.KeepQuickAddress);
  EXPECT_FALSE(off.Animations);
  EXPECT_EQ(off.WindowWidth, 0);
  // Only the end of the path is compared, which keeps the test independent of the directory in
  // front of it.
  EXPECT_TRUE(off.path.ends_with("/vantordata/Settings.json")) << off.path;
}

// The sets AutoLoad and AutoUpdate are public, so a flag can get in without SetTab. The test
// checks that the table is consulted both when a flag is stored and when it is read back.
TEST(Tabs, CapabilitiesDecideWhatIsStored) {
  Config c = defaultConfig(true);
  c.SetTab("internet", {true, true});
  EXPECT_EQ(c.AutoLoad, TabSet{"internet"});
  EXPECT_TRUE(c.AutoUpdate.empty());
  c.AutoUpdate.insert("internet");  // put there by other means
  EXPECT_EQ(c.Tab("internet"), (TabSettings{true, false}));
  EXPECT_FALSE(c.HasAutoUpdate("internet"));
  // True although AutoUpdate does not hold "players" at this point: HasAutoUpdate tells whether
  // the tab has the setting, not whether it is switched on.
  EXPECT_TRUE(c.HasAutoUpdate("players"));

  const Config before = c;
  c.SetTab("settings", {true, true});
  EXPECT_EQ(c.AutoLoad, before.AutoLoad);
  EXPECT_EQ(c.AutoUpdate, before.AutoUpdate);
  EXPECT_EQ(c.Tab("settings"), (TabSettings{false, false}));
  EXPECT_FALSE(c.HasAutoUpdate("settings"));

  c.SetTab("history", {true, true});
  // SetTab replaces both flags instead of adding to them, so auto-load has to go while auto-update
  // stays.
  c.SetTab("history", {false, true});
  EXPECT_EQ(c.Tab("history"), (TabSettings{false, true}));
  EXPECT_FALSE(c.AutoLoad.contains("history"));  // cleared flags are removed

  c.SetAutoAll(true);
  EXPECT_EQ(c.AutoLoad.size(), 5u);
  // Four tabs are added by the call and the stray "internet" makes five; by the table alone the
  // count would be 4.
  EXPECT_EQ(c.AutoUpdate.size(), 5u);  // "internet" was already there
  c.SetAutoAll(false);
  EXPECT_TRUE(c.AutoLoad.empty());
  EXPECT_EQ(c.AutoUpdate, TabSet{"internet"});  // no setting to clear
}

// A sort and the flag to remember it are stored apart. SetSort works without the flag, but
// switching the flag off throws the sort away, and switching it on again starts with none.
TEST(Sorts, RememberAndStoredSort) {
  Config c = defaultConfig(true);
  c.SetSort("history", "ping", true);  // stored though the tab does not remember
  ASSERT_TRUE(c.Sort("history"));
  EXPECT_EQ(*c.Sort("history"), (SortState{"ping", true}));
  c.SetRememberSort("history", true);
  EXPECT_TRUE(c.RemembersSort("history"));
  c.SetRememberSort("history", false);
  EXPECT_FALSE(c.Sort("history"));
  c.SetRememberSort("history", true);
  EXPECT_FALSE(c.Sort("history"));  // not brought back

  // Written straight into the map, past SetSort, to show that the reader itself treats an empty
  // column as no sort, even with Desc set.
  c.Sorts["rating"] = SortState{"", true};
  EXPECT_FALSE(c.Sort("rating"));
  c.SetSort("favorites", "name", false);
  // An empty column is the way to remove a stored sort; the entry must vanish from the map, not
  // stay with an empty name.
  c.SetSort("favorites", "", false);
  EXPECT_FALSE(c.Sorts.contains("favorites"));
}

TEST(Widths, CopiesAndRemovals) {
  Config c = defaultConfig(true);
  c.SetWidths("internet", {{"name", 300}, {"map", 120}});
  // Widths returns a map of its own, so the change to the copy must leave the stored 300 alone.
  WidthMap copy = c.Widths("internet");
  copy["name"] = 1;
  EXPECT_EQ(c.Widths("internet").at("name"), 300);
  EXPECT_TRUE(c.Widths("history").empty());

  // Setting an empty map erases the tab's entry, which keeps the map free of tabs without widths.
  c.SetWidths("internet", {});
  EXPECT_FALSE(c.ColumnWidths.contains("internet"));

  // 5000 is kept while the program runs, but normalize drops widths outside 40 to 2000 when a file
  // is loaded.
  c.SetWidths("rating", {{"name", 5000}});  // no range check here
  EXPECT_EQ(c.Widths("rating").at("name"), 5000);
  c.SetRememberWidths("rating", true);
  c.SetRememberWidths("rating", false);
  EXPECT_FALSE(c.ColumnWidths.contains("rating"));
  EXPECT_FALSE(c.RemembersWidths("rating"));

  // A width no file can hold is never kept, so it cannot break later saves.
  c.SetWidths("history", {{"name", std::numeric_limits<float>::quiet_NaN()}, {"map", 90}});
  // Only the bad entry is skipped and the good one beside it survives. When nothing is left, as
  // with the lone infinity below, the tab gets no entry at all.
  EXPECT_EQ(c.Widths("history"), (WidthMap{{"map", 90}}));
  c.SetWidths("favorites", {{"name", std::numeric_limits<float>::infinity()}});
  EXPECT_FALSE(c.ColumnWidths.contains("favorites"));
}

TEST(Setters, NumbersAreClampedOrNormalised) {
  Config c = defaultConfig(true);
  struct Case {
    // Pointers to the setter and to its field let one loop run every row; a row must pair a setter
    // with the field it writes.
    void (Config::*set)(int64_t);
    int64_t Config::*field;
    int64_t in, want;
  };
  // Zero is treated differently by field: it stays 0 for the rating limit and the history limit,
  // but becomes the lower bound 15 for the interval, not its default 30. The history limit has no
  // upper bound, and a negative one turns into 500.
  const Case cases[] = {
      {&Config::SetRatingLimit, &Config::RatingLimit, -5, 0},
      {&Config::SetRatingLimit, &Config::RatingLimit, 0, 0},
      {&Config::SetRatingLimit, &Config::RatingLimit, 7, 7},
      {&Config::SetRatingLimit, &Config::RatingLimit, 250000, 100000},
      {&Config::SetAutoUpdateInterval, &Config::AutoUpdateIntervalSec, 0, 15},
      {&Config::SetAutoUpdateInterval, &Config::AutoUpdateIntervalSec, 5, 15},
      {&Config::SetAutoUpdateInterval, &Config::AutoUpdateIntervalSec, 1000, 600},
      {&Config::SetConcurrentLoads, &Config::ConcurrentLoads, 0, 1},
      {&Config::SetConcurrentLoads, &Config::ConcurrentLoads, 5000, 1000},
      {&Config::SetScanRefresh, &Config::ScanRefreshMs, 50, 100},
      {&Config::SetScanRefresh, &Config::ScanRefreshMs, 9000, 5000},
      {&Config::SetMaxHistoryEntries, &Config::MaxHistoryEntries, -1, 500},
      {&Config::SetMaxHistoryEntries, &Config::MaxHistoryEntries, 0, 0},
      {&Config::SetMaxHistoryEntries, &Config::MaxHistoryEntries, 1000000, 1000000},
  };
  for (const Case& k : cases) {
    (c.*k.set)(k.in);
    EXPECT_EQ(c.*k.field, k.want) << "input " << k.in;
  }
}

TEST(Setters, RatingAutoUpdateOnlyForPresets) {
  Config c = defaultConfig(true);
  // Only the values in RatingPresets qualify. 25 lies between the presets 20 and 30 and is
  // refused, as is 0, which stands for all rows.
  for (auto [limit, allowed] : {std::pair{50, true}, {100, true}, {10, true}, {0, false}, {7, false}, {25, false}}) {
    c.SetRatingLimit(limit);
    EXPECT_EQ(c.RatingAutoUpdateAllowed(), allowed) << limit;
  }
}

TEST(Setters, ScanRefreshFallsBackOutsideItsRange) {
  Config c = defaultConfig(true);
  // The field is written directly because SetScanRefresh would raise 20 to 100. The reader does
  // not clamp: it returns the default 250 for a value outside the range, and accepts the upper
  // bound 5000 itself.
  c.ScanRefreshMs = 20;
  EXPECT_EQ(c.ScanRefresh(), std::chrono::milliseconds(250));
  c.ScanRefreshMs = 5000;
  EXPECT_EQ(c.ScanRefresh(), std::chrono::milliseconds(5000));
}

TEST(Setters, WindowSizeNeedsTwoPositiveFiniteValues) {
  Config c = defaultConfig(true);
  // Sets the size that each later call must leave alone. Every one of those has one unusable
  // value, and the good half must not be stored by itself.
  c.SetWindowSize(1024, 768);
  c.SetWindowSize(0, 700);
  c.SetWindowSize(800, -1);
  c.SetWindowSize(std::numeric_limits<float>::infinity(), 700);
  // NaN compares false with everything, so a plain "not positive" test would let it through; this
  // row guards the finite check.
  c.SetWindowSize(std::nanf(""), 700);
  EXPECT_EQ(c.WindowWidth, 1024);
  EXPECT_EQ(c.WindowHeight, 768);
}

TEST(Setters, ChoicesFallBackToTheirDefaults) {
  Config c = defaultConfig(true);
  struct Case {
    void (Config::*set)(std::string_view);
    std::string Config::*field;
    const char* in;
    const char* want;
  };
  // Choices match in exact letter case, so "Large" and "Custom" fall back. "players" is a known
  // tab but may not be the start tab. The language is stored as given.
  const Case cases[] = {
      {&Config::SetStartTab, &Config::StartTab, "players", "internet"},
      {&Config::SetStartTab, &Config::StartTab, "rating", "rating"},
      {&Config::SetFontSize, &Config::FontSize, "Large", "normal"},
      {&Config::SetFontSize, &Config::FontSize, "huge", "huge"},
      {&Config::SetLaunchMode, &Config::LaunchMode, "Custom", "skyport"},
      {&Config::SetLaunchMode, &Config::LaunchMode, "custom", "custom"},
      {&Config::SetSkyportMethod, &Config::SkyportMethod, "runspec", "runspec"},
      {&Config::SetSkyportMethod, &Config::SkyportMethod, "open", "connect"},
      {&Config::SetCacheServers, &Config::CacheServers, "2d", "2d"},  // unchecked until the next load
      {&Config::SetLanguage, &Config::Language, "xx", "xx"},
  };
  for (const Case& k : cases) {
    (c.*k.set)(k.in);
    EXPECT_EQ(c.*k.field, k.want) << k.in;
  }
  // Spaces around the executable and the parameters are kept exactly as passed.
  c.SetGameConfig(" /opt/game ", "-x ");
  EXPECT_EQ(c.GameExe, " /opt/game ");
  EXPECT_EQ(c.AddParams, "-x ");
}

TEST(Themes, OnlyRegisteredKeysAreKept) {
  RegisterBuiltinThemes({"dark", "light", "sepia"});
  RegisterUserThemes({"custom:ocean"});
  EXPECT_EQ(AllThemes(), (std::vector<std::string>{"dark", "light", "sepia", "custom:ocean"}));
  Config c = defaultConfig(true);
  c.SetTheme("custom:ocean");
  EXPECT_EQ(c.Theme, "custom:ocean");
  // An unregistered key falls back to "dark", not to the theme that was set before the call.
  c.SetTheme("custom:forest");
  EXPECT_EQ(c.Theme, "dark");
  c.SetTheme("Sepia");
  EXPECT_EQ(c.Theme, "dark");
  // Replacing the user list must not touch the built-in one, which is why "sepia" is still
  // accepted below.
  RegisterUserThemes({});  // a new registration replaces the old list
  EXPECT_EQ(NormalizeTheme("custom:ocean"), "dark");
  EXPECT_EQ(NormalizeTheme("sepia"), "sepia");
}

TEST(Choices, ScalesAndDurations) {
  EXPECT_EQ(FontScale("Large"), 1.0f);
  EXPECT_EQ(FontScale("tiny"), 0.8f);
  EXPECT_EQ(FontScale("xlarge"), 1.35f);
  EXPECT_EQ(FontScale("huge"), 1.5f);
  // The equal size together with the loop below proves that both hold the same codes, so neither
  // list can gain a code alone.
  EXPECT_EQ(CacheDurations().size(), CacheCodes.size());
  for (auto code : CacheCodes) EXPECT_TRUE(CacheDurations().contains(code)) << code;
  EXPECT_EQ(CacheDurations().at("none"), std::chrono::seconds(0));
  EXPECT_EQ(CacheDurations().at("15min"), std::chrono::minutes(15));
  // "1m" is a month of 30 days, not a minute, and "5y" is 5 times 365 days, or 1825, without leap
  // days.
  EXPECT_EQ(CacheDurations().at("1m"), std::chrono::hours(24 * 30));
  EXPECT_EQ(CacheDurations().at("5y"), std::chrono::hours(24 * 1825));
  EXPECT_EQ(NormalizeRatingLimit(-1), 0);
  EXPECT_EQ(NormalizeRatingLimit(1), 1);
}

TEST(Clone, SharesNothingWithItsSource) {
  Config a = defaultConfig(false);
  a.SetRememberSort("internet", true);
  a.SetSort("internet", "ping", false);
  a.SetRememberWidths("internet", true);
  a.SetWidths("internet", {{"name", 300}});
  Config b = a.Clone();
  // Changes nested and flat containers of the copy in turn; each check below would fail if the
  // copy shared that container with its source.
  b.ColumnWidths["internet"]["name"] = 10;
  b.Sorts["internet"].Desc = true;
  b.AutoLoad.clear();
  b.RememberSort.insert("rating");
  EXPECT_EQ(a.Widths("internet").at("name"), 300);
  EXPECT_FALSE(a.Sort("internet")->Desc);
  EXPECT_EQ(a.AutoLoad.size(), 5u);
  EXPECT_FALSE(a.RemembersSort("rating"));
}

}  // namespace
}  // namespace config

namespace config {
namespace {

// The built-in lists are placeholders: nothing may name a real host, and no
// usage report may leave the machine unless a receiver is configured.
TEST(Endpoints, OnlyReservedNamesAndNoReportReceiver) {
  // Looks for the reserved part anywhere in the address, so ports, schemes and paths need no
  // parsing: "master1.example.net:27010" matches on ".example.net".
  const auto reserved = [](const std::string& addr) {
    for (const char* host : {".example.com", ".example.net", ".example.org", "192.0.2."})
      if (addr.find(host) != std::string::npos) return true;
    return false;
  };
  for (const queue::List& list : {DefaultMasterServers(), DefaultSortUrls(), DefaultRatingUrls()}) {
    // Without this an empty list would pass, because the loop below would have nothing to check.
    EXPECT_FALSE(list.Entries.empty());
    for (const auto& e : list.Entries) EXPECT_TRUE(reserved(e.Addr)) << e.Addr;
  }
  EXPECT_TRUE(DefaultMetricsUrls().Entries.empty());
  // The two entries with group "1" form the first group; the numeric address and the web mirror
  // have groups of their own.
  EXPECT_EQ(DefaultMasterServers().Groups().front().size(), 2u);  // raced together first
}

}  // namespace
}  // namespace config
