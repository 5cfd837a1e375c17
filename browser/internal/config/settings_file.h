// "Settings.json": the file layout, loading with validation and repair,
// saving, the early language read and the list of settings paths.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "internal/config/config.h"
#include "internal/config/store/json_reader.h"
#include "internal/config/store/json_writer.h"
#include "internal/i18n/i18n.h"
#include "internal/utils/queue/list.h"

namespace config {

// The file's name in the data folder.
inline constexpr std::string_view SettingsFileName = "Settings.json";
// Its full path.
std::string settingsPath();

// The record for this run: the file read, checked and repaired, written
// when it was missing or damaged or when enableAuto (the "-enableAuto"
// option) switches every automatic load and update on.
Config LoadConfig(bool enableAuto);

// The language stored in the file, or SystemLang when there is none or the
// file cannot be read; quiet: nothing is logged, moved or written.
std::string SavedLanguage();

// The kind of value a settings path names.
enum class SettingKind { Bool, Int, Number, Text, List };
// Every settings path ("interface.theme", "tabs.rating.sort.desc", ...).
std::map<std::string, SettingKind> settingKinds();
// True when name is one of the settings paths (exact, letter case included).
bool IsSettingFlag(std::string_view name);

// The file layout, members in file order. Scalars that the file does not
// name keep the value they had before decoding.
struct gameFile {
  std::string launchMode;     // "launch_mode"
  std::string skyportMethod;  // "skyport_method", omitted when empty
  std::string exe;            // "exe", omitted when empty
  std::string params;         // "params", omitted when empty
};

struct interfaceFile {
  std::string language;       // "language"
  std::string theme;          // "theme"
  std::string fontSize;       // "font_size"
  std::string startTab;       // "start_tab"
  int64_t scanRefreshMs = 0;  // "scan_refresh_ms"
  bool animations = false;    // "animations"
};

struct serversFile {
  std::string cache;                         // "cache"
  int64_t concurrentLoads = 0;               // "concurrent_loads"
  std::optional<queue::List> masterServers;  // "master_servers": read, never written
  int64_t ratingLimit = 0;                   // "rating_limit"
  bool clearQuickAddress = false;            // "clear_quick_address"
};

struct sortFile {
  std::string column;  // "column"
  bool desc = false;   // "desc"
};

struct tabFile {
  std::optional<bool> autoLoad;    // "auto_load": present when the tab has the setting
  std::optional<bool> autoUpdate;  // "auto_update": likewise
  bool rememberSort = false;       // "remember_sort"
  std::optional<sortFile> sort;    // "sort"
  bool rememberWidths = false;     // "remember_widths"
  WidthMap columnWidths;           // "column_widths", omitted when empty
};

struct tabsFile {
  int64_t autoUpdateIntervalSec = 0;  // "auto_update_interval_sec"
  int64_t maxHistoryEntries = 0;      // "max_history_entries"
  // One per row of the tab table, in table order; absent after a null.
  std::array<std::optional<tabFile>, tableDefs.size()> tabs;
};

struct windowFile {
  float width = 0;   // "width", omitted when 0
  float height = 0;  // "height", omitted when 0
};

struct fileLayout {
  gameFile game;
  interfaceFile interface;
  serversFile servers;
  tabsFile tabs;
  windowFile window;
};

fileLayout toFile(const Config& c);
void fromFile(Config& c, const fileLayout& f);
// The layout in the file's text form (store::SaveJSON finds it).
void WriteJSON(store::JsonWriter& w, const fileLayout& f);
// Strict decoding of a parsed file into f: any member the layout does not
// have is an error.
i18n::Error decodeFile(const store::JsonValue& v, fileLayout& f);

struct loadResult {
  Config config;
  bool writeNeeded = false;
};
loadResult loadFile(bool enableAuto);

}  // namespace config
