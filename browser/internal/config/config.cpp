// The settings record: defaults, readers and validating setters.
#include <algorithm>
#include <cmath>

#include "internal/config/config.h"
#include "internal/config/settings_file.h"
#include "internal/i18n/i18n.h"

namespace config {

namespace {

// Holds the rules by which the settings record is changed and read. Setters clamp numbers,
// normalise names or ignore unusable values, while readers test again what may have been written
// to a field directly. The per-table methods share one pattern: sets hold the names switched on,
// and maps hold the stored sorts and widths. Here a name is added or removed; repeating either
// changes nothing.
void setFlag(TabSet& set, std::string_view name, bool on) {
  if (on) {
    set.emplace(name);
  } else if (auto it = set.find(name); it != set.end()) {
    set.erase(it);
  }
}

template <class Map>
void eraseKey(Map& m, std::string_view key) {
  if (auto it = m.find(key); it != m.end()) m.erase(it);
}

}  // namespace

Config defaultConfig(bool noAuto) {
  Config c;
  c.Language = i18n::SystemLang();
  c.path = settingsPath();
  // With noAuto both flags are off, otherwise both are on. SetTab drops the update flag for a
  // table that does not support it.
  for (const auto& name : AutoTabs()) c.SetTab(name, TabSettings{!noAuto, !noAuto});
  return c;
}

// A name left in a set counts only if the table supports that feature, so a stray entry reads as
// off.
TabSettings Config::Tab(std::string_view name) const {
  const tableDef d = tableDefOf(name);
  return TabSettings{d.HasAutoLoad && AutoLoad.contains(name), d.HasAutoUpdate && AutoUpdate.contains(name)};
}

bool Config::HasAutoUpdate(std::string_view name) const { return tableDefOf(name).HasAutoUpdate; }

// The limit must equal a preset exactly; a value between two presets does not allow automatic
// updates.
bool Config::RatingAutoUpdateAllowed() const {
  return std::find(RatingPresets.begin(), RatingPresets.end(), RatingLimit) != RatingPresets.end();
}

std::optional<SortState> Config::Sort(std::string_view name) const {
  auto it = Sorts.find(name);
  // An entry with an empty column counts as no sort at all, matching SetSort, which erases on an
  // empty column.
  if (it == Sorts.end() || it->second.Column.empty()) return std::nullopt;
  return it->second;
}

bool Config::RemembersSort(std::string_view name) const { return RememberSort.contains(name); }

bool Config::RemembersWidths(std::string_view name) const { return RememberWidths.contains(name); }

WidthMap Config::Widths(std::string_view name) const {
  auto it = ColumnWidths.find(name);
  return it == ColumnWidths.end() ? WidthMap{} : it->second;
}

std::chrono::milliseconds Config::ScanRefresh() const {
  return std::chrono::milliseconds(ScanRefreshRange.OrDefault(ScanRefreshMs));
}

// Every member owns its storage, so a plain copy is already deep.
Config Config::Clone() const { return *this; }

void Config::SetTab(std::string_view name, TabSettings s) {
  const tableDef d = tableDefOf(name);
  if (d.HasAutoLoad) setFlag(AutoLoad, name, s.AutoLoad);
  if (d.HasAutoUpdate) setFlag(AutoUpdate, name, s.AutoUpdate);
}

void Config::SetAutoAll(bool on) {
  for (const auto& name : AutoTabs()) SetTab(name, TabSettings{on, on});
}

void Config::SetSort(std::string_view name, std::string_view column, bool desc) {
  if (column.empty()) {
    eraseKey(Sorts, name);
    return;
  }
  Sorts.insert_or_assign(std::string(name), SortState{std::string(column), desc});
}

// Switching off also forgets the stored sort, so switching on again later starts without one.
void Config::SetRememberSort(std::string_view name, bool on) {
  setFlag(RememberSort, name, on);
  if (!on) eraseKey(Sorts, name);
}

void Config::SetRememberWidths(std::string_view name, bool on) {
  setFlag(RememberWidths, name, on);
  if (!on) eraseKey(ColumnWidths, name);
}

void Config::SetWidths(std::string_view name, const WidthMap& widths) {
  // A width that is not finite could never be written to the file and would
  // make every later save fail, so it is not kept.
  WidthMap kept;
  for (const auto& [key, w] : widths)
    if (std::isfinite(w)) kept.emplace(key, w);
  // Reached with no widths given or none finite; the entry is erased rather than stored empty.
  if (kept.empty()) {
    eraseKey(ColumnWidths, name);
    return;
  }
  // The new widths replace the old map and are not merged, so a column absent from the input loses
  // its width.
  ColumnWidths.insert_or_assign(std::string(name), std::move(kept));
}

void Config::SetWindowSize(float width, float height) {
  // Both sides are taken or neither: 1200 by 0 leaves the old size untouched. NaN fails the
  // comparison with zero, but infinity passes it and needs the finite check.
  if (width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height)) {
    WindowWidth = width;
    WindowHeight = height;
  }
}

void Config::SetAutoUpdateInterval(int64_t n) { AutoUpdateIntervalSec = AutoUpdateIntervalRange.Clamp(n); }
void Config::SetConcurrentLoads(int64_t n) { ConcurrentLoads = ConcurrentLoadsRange.Clamp(n); }
void Config::SetScanRefresh(int64_t n) { ScanRefreshMs = ScanRefreshRange.Clamp(n); }
// A negative count becomes 500, while 0 and any positive number are kept as given, with no upper
// limit.
void Config::SetMaxHistoryEntries(int64_t n) { MaxHistoryEntries = n < 0 ? 500 : n; }
void Config::SetRatingLimit(int64_t n) { RatingLimit = NormalizeRatingLimit(n); }

void Config::SetGameConfig(std::string_view exe, std::string_view params) {
  GameExe = exe;
  AddParams = params;
}

// Stored as given, like the cache code below; an unknown code is not replaced here.
void Config::SetLanguage(std::string_view code) { Language = code; }
void Config::SetStartTab(std::string_view name) { StartTab = NormalizeTab(name); }
void Config::SetCacheServers(std::string_view code) { CacheServers = code; }
// Depends on the themes registered so far: a key set before its registration is stored as "dark".
void Config::SetTheme(std::string_view key) { Theme = NormalizeTheme(key); }
void Config::SetFontSize(std::string_view name) { FontSize = NormalizeFontSize(name); }
void Config::SetLaunchMode(std::string_view mode) { LaunchMode = NormalizeLaunchMode(mode); }
void Config::SetSkyportMethod(std::string_view method) { SkyportMethod = NormalizeSkyportMethod(method); }

}  // namespace config
