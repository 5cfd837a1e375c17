// The browser's settings record with its defaults, choice lists, ranges and
// the tab capability table; the settings file lives in settings_file.h.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "internal/i18n/i18n.h"

namespace config {

// Tab names of the tab table. "players" is the players dialog: it has
// settings like a tab but is no page.
inline constexpr std::string_view TabInternet = "internet";
inline constexpr std::string_view TabFavorites = "favorites";
inline constexpr std::string_view TabHistory = "history";
inline constexpr std::string_view TabRating = "rating";
inline constexpr std::string_view TabPlayers = "players";

struct TabSettings {
  bool AutoLoad = false;
  bool AutoUpdate = false;
  bool operator==(const TabSettings&) const = default;
};

struct SortState {
  std::string Column;  // a column key of the tab; empty means no sort
  bool Desc = false;   // descending
  bool operator==(const SortState&) const = default;
};

struct IntRange {
  int64_t Min;
  int64_t Max;
  int64_t Default;

  constexpr int64_t Clamp(int64_t v) const { return v < Min ? Min : (v > Max ? Max : v); }
  constexpr bool Contains(int64_t v) const { return Min <= v && v <= Max; }
  // 0 stands for "not set" and gives the default.
  constexpr int64_t Normalize(int64_t v) const { return v == 0 ? Default : Clamp(v); }
  constexpr int64_t OrDefault(int64_t v) const { return Contains(v) ? v : Default; }
};

inline constexpr IntRange AutoUpdateIntervalRange{15, 600, 30};
inline constexpr IntRange ConcurrentLoadsRange{1, 1000, 50};
inline constexpr IntRange RatingLimitRange{1, 100000, 0};
inline constexpr IntRange ScanRefreshRange{100, 5000, 250};

// One row of the tab capability table.
struct tableDef {
  std::string_view Name;
  bool CanStart = false;       // may be the start tab
  bool HasAutoLoad = false;    // has an auto-load setting
  bool HasAutoUpdate = false;  // has an auto-update setting
};

inline constexpr std::array<tableDef, 5> tableDefs{{
    {TabInternet, true, true, false},
    {TabFavorites, true, true, true},
    {TabHistory, true, true, true},
    {TabRating, true, true, true},
    {TabPlayers, false, true, true},
}};

// The row of a name, or a row with every flag false.
tableDef tableDefOf(std::string_view name);

// Derived name lists, in table order.
const std::vector<std::string>& StartTabs();  // rows that may be the start tab
const std::vector<std::string>& AutoTabs();   // rows with an auto-load setting
const std::vector<std::string>& TabNames();   // every row

// How long the master-server answer is reused; the dialog labels each code
// with "cache_" + code.
inline constexpr std::array<std::string_view, 16> CacheCodes{"none", "15min", "30min", "1h", "6h", "12h", "1d", "3d",
                                                             "7d",   "14d",   "1m",    "3m", "6m", "1y",  "3y", "5y"};
// Code → duration; "none" is 0 (no caching).
const std::map<std::string, std::chrono::seconds, std::less<>>& CacheDurations();

// Font size names, labelled "font_" + name, with their text scales.
inline constexpr std::array<std::string_view, 7> FontSizes{"tiny",  "small",  "normal", "medium",
                                                           "large", "xlarge", "huge"};
inline constexpr std::array<float, 7> FontScales{0.8f, 0.9f, 1.0f, 1.1f, 1.2f, 1.35f, 1.5f};

inline constexpr std::array<std::string_view, 2> LaunchModes{"custom", "skyport"};
inline constexpr std::array<std::string_view, 4> SkyportMethods{"rungameid", "runspec", "run", "connect"};
// The rating page's "TOP" choices.
inline constexpr std::array<int64_t, 6> RatingPresets{10, 20, 30, 40, 50, 100};

std::string NormalizeTab(std::string_view name);
std::string NormalizeTheme(std::string_view key);
std::string NormalizeFontSize(std::string_view name);
std::string NormalizeLaunchMode(std::string_view mode);
std::string NormalizeSkyportMethod(std::string_view method);
int64_t NormalizeRatingLimit(int64_t n);
float FontScale(std::string_view name);

// Theme keys: the built-in ones in display order, then the user ones. Each
// registration keeps a copy and replaces the earlier list; both happen at
// start-up, before the settings are loaded.
void RegisterBuiltinThemes(const std::vector<std::string>& keys);
void RegisterUserThemes(const std::vector<std::string>& keys);
std::vector<std::string> AllThemes();

using TabSet = std::set<std::string, std::less<>>;
using WidthMap = std::map<std::string, float, std::less<>>;

// The settings record. The application keeps the live one under its own
// lock and hands out copies; a copy shares nothing with its source.
struct Config {
  std::string LaunchMode = "skyport";                         // "custom" or "skyport"
  std::string SkyportMethod = "connect";                      // one of SkyportMethods
  std::string GameExe;                                        // executable for "custom"
  std::string AddParams;                                      // extra parameters for "custom"
  std::string Language;                                       // interface language code
  std::string StartTab = "internet";                          // page shown at start
  std::string CacheServers = "1d";                            // one of CacheCodes
  TabSet AutoLoad;                                            // tabs that load when shown
  TabSet AutoUpdate;                                          // tabs refreshed on the interval
  int64_t RatingLimit = 100;                                  // rating page rows; 0 = all
  TabSet RememberSort;                                        // tabs whose sort is kept
  TabSet RememberWidths;                                      // tabs whose column widths are kept
  std::map<std::string, SortState, std::less<>> Sorts;        // kept sort per tab
  std::string Theme = "dark";                                 // theme key
  std::string FontSize = "normal";                            // one of FontSizes
  std::map<std::string, WidthMap, std::less<>> ColumnWidths;  // kept widths per tab
  bool KeepQuickAddress = false;                              // quick-connect text stays after use
  bool Animations = false;                                    // interface animations
  float WindowWidth = 0;                                      // saved window size; 0 = none
  float WindowHeight = 0;
  int64_t AutoUpdateIntervalSec = 30;  // auto-update interval
  int64_t MaxHistoryEntries = 500;     // history limit; 0 = none
  int64_t ConcurrentLoads = 50;        // queries at once during a scan
  int64_t ScanRefreshMs = 250;         // table redraw period during a scan
  std::string path;                    // full path of the settings file

  // Readers.
  TabSettings Tab(std::string_view name) const;
  bool HasAutoUpdate(std::string_view name) const;
  bool RatingAutoUpdateAllowed() const;
  std::optional<SortState> Sort(std::string_view name) const;
  bool RemembersSort(std::string_view name) const;
  bool RemembersWidths(std::string_view name) const;
  WidthMap Widths(std::string_view name) const;
  std::chrono::milliseconds ScanRefresh() const;
  Config Clone() const;

  // Setters.
  void SetTab(std::string_view name, TabSettings s);
  void SetAutoAll(bool on);
  void SetSort(std::string_view name, std::string_view column, bool desc);
  void SetRememberSort(std::string_view name, bool on);
  void SetRememberWidths(std::string_view name, bool on);
  void SetWidths(std::string_view name, const WidthMap& widths);
  void SetWindowSize(float width, float height);
  void SetAutoUpdateInterval(int64_t n);
  void SetConcurrentLoads(int64_t n);
  void SetScanRefresh(int64_t n);
  void SetMaxHistoryEntries(int64_t n);
  void SetRatingLimit(int64_t n);
  void SetGameConfig(std::string_view exe, std::string_view params);
  void SetLanguage(std::string_view code);
  void SetStartTab(std::string_view name);
  void SetCacheServers(std::string_view code);
  void SetTheme(std::string_view key);
  void SetFontSize(std::string_view name);
  void SetLaunchMode(std::string_view mode);
  void SetSkyportMethod(std::string_view method);

  // The settings file (settings_file.cpp).
  // Writes a copy holding only the launch fields of the active mode and only
  // the sorts and widths its tabs remember, to path.
  i18n::Error Save() const;
  // The file form, compact.
  struct Encoded {
    std::string text;
    i18n::Error err;
  };
  Encoded MarshalJSON() const;
  // Strict decoding over the current values: members the text does not name
  // keep them; a member the layout does not have, a value of the wrong type,
  // malformed text or a bare null is an error, and the record is unchanged.
  i18n::Error UnmarshalJSON(std::string_view text);
  // Repairs loaded values: choices outside their lists fall back to their
  // defaults, numbers are clamped, unremembered sorts and widths dropped.
  void normalize();
};

// The defaults; with noAuto false every tab loads by itself and every tab
// that can auto-update does.
Config defaultConfig(bool noAuto);

}  // namespace config
