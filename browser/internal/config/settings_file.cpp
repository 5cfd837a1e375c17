// "Settings.json": layout conversion, strict decoding, repair, load and save.
#include "internal/config/settings_file.h"

#include <functional>
#include <initializer_list>
#include <span>

#include "internal/config/store/store.h"
#include "internal/utils/utf8.h"

namespace config {

namespace {

using store::JsonValue;

// One member of an object in the layout, with its reader.
struct member {
  // A view, not a copy: the text must outlive the member. The names used here are string literals
  // or names from tableDefs, which last for the whole program.
  std::string_view name;
  // Gets the value and its place in the document for error messages. The readers below hold
  // references to their targets, so a member must not be kept longer than the layout it fills.
  std::function<i18n::Error(const JsonValue&, std::string_view)> read;
};

// Reads an object whose every member must be one of fields; names match in
// any letter case and a repeated name is read again over the earlier value.
i18n::Error readMembers(const JsonValue& v, std::string_view where, std::span<const member> fields) {
  // The callback runs for each member of the object and hands it to the first field whose name
  // matches. A name without a field is an error, which is what makes the decoding strict and stops
  // a misspelt setting from being ignored.
  return store::ReadObject(v, where,
                           [&](std::string_view name, const JsonValue& item, std::string_view at) -> i18n::Error {
                             for (const member& f : fields)
                               if (store::EqualFold(name, f.name)) return f.read(item, at);
                             return store::UnknownMemberError(at);
                           });
}

// Lets callers write the fields in braces. The span points into the list's own storage, which
// lives until the end of the caller's full expression, so it must not be stored.
i18n::Error readMembers(const JsonValue& v, std::string_view where, std::initializer_list<member> fields) {
  return readMembers(v, where, std::span<const member>(fields.begin(), fields.size()));
}

// Binds a name to the variable it fills. The variable is captured by reference, so reading the
// member writes straight into the layout.
member text(std::string_view name, std::string& out) {
  return {name, [&out](const JsonValue& v, std::string_view at) { return store::ReadString(v, out, at); }};
}
// Takes the number without a range check; limits are applied later by normalize.
member integer(std::string_view name, int64_t& out) {
  return {name, [&out](const JsonValue& v, std::string_view at) { return store::ReadInt(v, out, at); }};
}
member boolean(std::string_view name, bool& out) {
  return {name, [&out](const JsonValue& v, std::string_view at) { return store::ReadBool(v, out, at); }};
}
member number(std::string_view name, float& out) {
  return {name, [&out](const JsonValue& v, std::string_view at) { return store::ReadFloat(v, out, at); }};
}
// A flag that may be absent; null makes it absent.
member optionalBool(std::string_view name, std::optional<bool>& out) {
  // Keeps three states apart: absent, false and true. Null is handled before ReadBool so that it
  // clears the flag, and the value goes through a local variable so that a failed read leaves the
  // old one in place.
  return {name, [&out](const JsonValue& v, std::string_view at) -> i18n::Error {
            if (v.IsNull()) {
              out.reset();
              return nullptr;
            }
            bool b = false;
            if (i18n::Error err = store::ReadBool(v, b, at)) return err;
            out = b;
            return nullptr;
          }};
}

// An optional object: null removes it; otherwise it is read over its current
// value, or over a fresh one when it was absent.
template <class T, class Read>
member optionalObject(std::string_view name, std::optional<T>& out, Read read) {
  // The reader is captured by value because the lambda outlives this call, the target by reference
  // because it has to be filled.
  return {name, [&out, read](const JsonValue& v, std::string_view at) -> i18n::Error {
            if (v.IsNull()) {
              out.reset();
              return nullptr;
            }
            // Checked before the object is created, so a value of the wrong type does not leave an
            // empty object behind.
            if (v.kind != JsonValue::Kind::Object) return store::TypeError(v, "object", at);
            // An existing object is kept and read over: {"desc": true} over a sort by "ping"
            // changes the direction and keeps the column.
            if (!out) out.emplace();
            return read(v, *out, at);
          }};
}

i18n::Error readSort(const JsonValue& v, sortFile& s, std::string_view where) {
  return readMembers(v, where, {text("column", s.column), boolean("desc", s.desc)});
}

// Column names are open, so readMembers does not fit here. The entries are merged into the map:
// {"name": 300} over {"name": 200, "map": 120} gives 300 and 120. Null empties it.
i18n::Error readWidths(const JsonValue& v, WidthMap& out, std::string_view where) {
  if (v.IsNull()) {
    out.clear();
    return nullptr;
  }
  return store::ReadObject(v, where,
                           [&](std::string_view name, const JsonValue& item, std::string_view at) -> i18n::Error {
                             float w = 0;  // a null width counts as 0
                             if (i18n::Error err = store::ReadFloat(item, w, at)) return err;
                             // A repeated key takes the last value. Keys are compared exactly
                             // here, so "Name" and "name" are two columns, unlike the fixed
                             // members of the layout.
                             out.insert_or_assign(std::string(name), w);
                             return nullptr;
                           });
}

// Accepts the same members for every tab, including flags the tab has no setting for; fromFile
// filters those through SetTab.
i18n::Error readTab(const JsonValue& v, tabFile& t, std::string_view where) {
  return readMembers(v, where,
                     {optionalBool("auto_load", t.autoLoad), optionalBool("auto_update", t.autoUpdate),
                      boolean("remember_sort", t.rememberSort), optionalObject("sort", t.sort, readSort),
                      boolean("remember_widths", t.rememberWidths),
                      member{"column_widths", [&t](const JsonValue& item, std::string_view at) {
                               return readWidths(item, t.columnWidths, at);
                             }}});
}

i18n::Error readTabs(const JsonValue& v, tabsFile& t, std::string_view where) {
  std::vector<member> fields{integer("auto_update_interval_sec", t.autoUpdateIntervalSec),
                             integer("max_history_entries", t.maxHistoryEntries)};
  // Position i in t.tabs belongs to row i of tableDefs here, in toFile, in fromFile and in
  // WriteJSON. A new row in the table therefore becomes readable without a change to this
  // function.
  for (size_t i = 0; i < tableDefs.size(); ++i) fields.push_back(optionalObject(tableDefs[i].Name, t.tabs[i], readTab));
  return readMembers(v, where, std::span<const member>(fields));
}

i18n::Error readServers(const JsonValue& v, serversFile& s, std::string_view where) {
  return readMembers(v, where,
                     {text("cache", s.cache), integer("concurrent_loads", s.concurrentLoads),
                      member{"master_servers",
                             [&s](const JsonValue& item, std::string_view) {
                               // The list must exist before it can decode the value. An error from
                               // it fails the whole read like one from any other member.
                               if (!s.masterServers) s.masterServers.emplace();
                               return s.masterServers->UnmarshalValue(item);
                             }},
                      integer("rating_limit", s.ratingLimit), boolean("clear_quick_address", s.clearQuickAddress)});
}

// tableDefOf answers an unknown name with a row whose Name is empty, so comparing the names finds
// the real tabs. The second test is needed because an empty name would equal that empty Name.
bool isTabName(std::string_view name) { return tableDefOf(name).Name == name && !name.empty(); }

}  // namespace

// Reads the document over the values already in f, so a section or member it does not name keeps
// its value. After an error f may be partly changed, and the caller has to discard it.
i18n::Error decodeFile(const JsonValue& v, fileLayout& f) {
  return readMembers(
      v, "",
      {member{"game",
              [&f](const JsonValue& s, std::string_view at) {
                return readMembers(
                    s, at,
                    {text("launch_mode", f.game.launchMode), text("skyport_method", f.game.skyportMethod),
                     text("exe", f.game.exe), text("params", f.game.params)});
              }},
       member{"interface",
              [&f](const JsonValue& s, std::string_view at) {
                interfaceFile& i = f.interface;
                return readMembers(s, at,
                                   {text("language", i.language), text("theme", i.theme), text("font_size", i.fontSize),
                                    text("start_tab", i.startTab), integer("scan_refresh_ms", i.scanRefreshMs),
                                    boolean("animations", i.animations)});
              }},
       member{"servers", [&f](const JsonValue& s, std::string_view at) { return readServers(s, f.servers, at); }},
       member{"tabs", [&f](const JsonValue& s, std::string_view at) { return readTabs(s, f.tabs, at); }},
       member{"window", [&f](const JsonValue& s, std::string_view at) {
                return readMembers(s, at, {number("width", f.window.width), number("height", f.window.height)});
              }}});
}

// Builds the layout through the readers Tab, Sort and Widths, so what they hide does not reach the
// file. Every tab gets an entry, which gives UnmarshalJSON a full set of current values to read
// over.
fileLayout toFile(const Config& c) {
  fileLayout f;
  // Filled by position: the order must follow the fields of the layout struct. Swapping two
  // strings would still compile and store them under the wrong names.
  f.game = {c.LaunchMode, c.SkyportMethod, c.GameExe, c.AddParams};
  f.interface = {c.Language, c.Theme, c.FontSize, c.StartTab, c.ScanRefreshMs, c.Animations};
  f.servers.cache = c.CacheServers;
  f.servers.concurrentLoads = c.ConcurrentLoads;
  f.servers.ratingLimit = c.RatingLimit;
  // The file stores the opposite of the record's flag; fromFile turns it back.
  f.servers.clearQuickAddress = !c.KeepQuickAddress;
  f.tabs.autoUpdateIntervalSec = c.AutoUpdateIntervalSec;
  f.tabs.maxHistoryEntries = c.MaxHistoryEntries;
  for (size_t i = 0; i < tableDefs.size(); ++i) {
    const tableDef& d = tableDefs[i];
    const TabSettings s = c.Tab(d.Name);
    tabFile t;
    // A flag the tab has no setting for stays absent and is not written, so "internet" has no
    // "auto_update" in the file.
    if (d.HasAutoLoad) t.autoLoad = s.AutoLoad;
    if (d.HasAutoUpdate) t.autoUpdate = s.AutoUpdate;
    t.rememberSort = c.RemembersSort(d.Name);
    if (auto sort = c.Sort(d.Name)) t.sort = sortFile{sort->Column, sort->Desc};
    t.rememberWidths = c.RemembersWidths(d.Name);
    t.columnWidths = c.Widths(d.Name);
    f.tabs.tabs[i] = std::move(t);
  }
  f.window = {c.WindowWidth, c.WindowHeight};
  return f;
}

// The counterpart of toFile. It replaces every setting but leaves path alone, since the file does
// not contain its own location.
void fromFile(Config& c, const fileLayout& f) {
  c.LaunchMode = f.game.launchMode;
  c.SkyportMethod = f.game.skyportMethod;
  c.GameExe = f.game.exe;
  c.AddParams = f.game.params;
  c.Language = f.interface.language;
  c.Theme = f.interface.theme;
  c.FontSize = f.interface.fontSize;
  c.StartTab = f.interface.startTab;
  c.ScanRefreshMs = f.interface.scanRefreshMs;
  c.Animations = f.interface.animations;
  c.CacheServers = f.servers.cache;
  c.ConcurrentLoads = f.servers.concurrentLoads;
  c.RatingLimit = f.servers.ratingLimit;
  c.KeepQuickAddress = !f.servers.clearQuickAddress;
  c.AutoUpdateIntervalSec = f.tabs.autoUpdateIntervalSec;
  c.MaxHistoryEntries = f.tabs.maxHistoryEntries;
  c.WindowWidth = f.window.width;
  c.WindowHeight = f.window.height;
  // The containers are emptied first, because the loop only adds. Without this a tab or sort that
  // the layout no longer has would keep its old state.
  c.AutoLoad.clear();
  c.AutoUpdate.clear();
  c.RememberSort.clear();
  c.RememberWidths.clear();
  c.Sorts.clear();
  c.ColumnWidths.clear();
  for (size_t i = 0; i < tableDefs.size(); ++i) {
    // A tab given as null in the file ends up here: its flags, sort and widths stay cleared.
    if (!f.tabs.tabs[i]) continue;
    const tabFile& t = *f.tabs.tabs[i];
    const std::string name(tableDefs[i].Name);
    // Absent flags count as false, and SetTab ignores a flag the tab has no setting for:
    // "auto_update": true under "internet" is read without error but not stored.
    c.SetTab(name, TabSettings{t.autoLoad.value_or(false), t.autoUpdate.value_or(false)});
    if (t.rememberSort) c.RememberSort.insert(name);
    if (t.rememberWidths) c.RememberWidths.insert(name);
    if (t.sort) c.SetSort(name, t.sort->column, t.sort->desc);
    // Stored without going through SetWidths; widths outside the accepted range are removed by
    // normalize.
    if (!t.columnWidths.empty()) c.ColumnWidths.insert_or_assign(name, t.columnWidths);
  }
}

void WriteJSON(store::JsonWriter& w, const fileLayout& f) {
  w.BeginObject();

  w.Key("game").BeginObject();
  w.Key("launch_mode").String(f.game.launchMode);
  // Empty strings are left out. Save relies on this to drop the fields of the launch mode not in
  // use, and a later load then keeps the defaults for them.
  if (!f.game.skyportMethod.empty()) w.Key("skyport_method").String(f.game.skyportMethod);
  if (!f.game.exe.empty()) w.Key("exe").String(f.game.exe);
  if (!f.game.params.empty()) w.Key("params").String(f.game.params);
  w.EndObject();

  const interfaceFile& i = f.interface;
  w.Key("interface").BeginObject();
  w.Key("language").String(i.language);
  w.Key("theme").String(i.theme);
  w.Key("font_size").String(i.fontSize);
  w.Key("start_tab").String(i.startTab);
  w.Key("scan_refresh_ms").Int(i.scanRefreshMs);
  w.Key("animations").Bool(i.animations);
  w.EndObject();

  // The endpoint list is read for compatibility and never written back.
  const serversFile& s = f.servers;
  w.Key("servers").BeginObject();
  w.Key("cache").String(s.cache);
  w.Key("concurrent_loads").Int(s.concurrentLoads);
  w.Key("rating_limit").Int(s.ratingLimit);
  w.Key("clear_quick_address").Bool(s.clearQuickAddress);
  w.EndObject();

  w.Key("tabs").BeginObject();
  w.Key("auto_update_interval_sec").Int(f.tabs.autoUpdateIntervalSec);
  w.Key("max_history_entries").Int(f.tabs.maxHistoryEntries);
  for (size_t n = 0; n < tableDefs.size(); ++n) {
    if (!f.tabs.tabs[n]) continue;
    const tabFile& t = *f.tabs.tabs[n];
    w.Key(tableDefs[n].Name).BeginObject();
    if (t.autoLoad) w.Key("auto_load").Bool(*t.autoLoad);
    if (t.autoUpdate) w.Key("auto_update").Bool(*t.autoUpdate);
    w.Key("remember_sort").Bool(t.rememberSort);
    if (t.sort) {
      w.Key("sort").BeginObject();
      w.Key("column").String(t.sort->column);
      w.Key("desc").Bool(t.sort->desc);
      w.EndObject();
    }
    w.Key("remember_widths").Bool(t.rememberWidths);
    if (!t.columnWidths.empty()) {
      w.Key("column_widths").BeginObject();
      for (const auto& [key, width] : t.columnWidths) w.Key(key).Float(width);  // byte order of the keys
      w.EndObject();
    }
    w.EndObject();
  }
  w.EndObject();

  w.Key("window").BeginObject();
  // Zero means that no size was saved, so the member is omitted and reads back as the default 0.
  if (f.window.width != 0) w.Key("width").Float(f.window.width);
  if (f.window.height != 0) w.Key("height").Float(f.window.height);
  w.EndObject();

  w.EndObject();
}

// Encodes the record as it stands, without the filtering Save does: fields of both launch modes
// and unremembered sorts and widths are included.
Config::Encoded Config::MarshalJSON() const {
  store::JsonWriter w(store::JsonWriter::Layout::Compact);
  WriteJSON(w, toFile(*this));
  store::JsonWriter::Result r = w.Finish();
  return Encoded{std::move(r.text), std::move(r.err)};
}

i18n::Error Config::UnmarshalJSON(std::string_view text) {
  // A stray byte that is not UTF-8 (a path the launcher could not convert)
  // must not cost the user every setting: it becomes U+FFFD.
  std::string repaired;
  // text is only a view, so the repaired string is declared outside the condition to stay alive
  // until parsing is done.
  if (!utils::ValidUTF8(text)) text = repaired = utils::ToValidUTF8(text);
  store::ParseResult parsed = store::ParseJSON(text);
  if (parsed.err) return parsed.err;
  if (parsed.value.IsNull()) return i18n::Errorf("err_settings_null");
  // Decoding works on a layout filled with the current values, and fromFile runs only after it
  // succeeded. So {"servers": {"rating_limit": 50}} changes just the limit, while an unknown
  // member further on would leave the record untouched.
  fileLayout f = toFile(*this);
  if (i18n::Error err = decodeFile(parsed.value, f)) return err;
  fromFile(*this, f);
  return nullptr;
}

void Config::normalize() {
  Language = i18n::NormalizeLang(Language);
  // The system language is the fallback when the stored code gives no usable one.
  if (Language.empty()) Language = i18n::SystemLang();
  StartTab = NormalizeTab(StartTab);
  Theme = NormalizeTheme(Theme);
  FontSize = NormalizeFontSize(FontSize);
  LaunchMode = NormalizeLaunchMode(LaunchMode);
  SkyportMethod = NormalizeSkyportMethod(SkyportMethod);
  // Single widths are removed first and the maps left empty after that. {"name": 20, "map": 120}
  // keeps "map"; {"name": 20} alone loses its whole tab entry.
  for (auto& [tab, widths] : ColumnWidths)
    std::erase_if(widths, [](const auto& kv) { return kv.second < 40 || kv.second > 2000; });
  std::erase_if(ColumnWidths, [](const auto& kv) { return kv.second.empty() || !isTabName(kv.first); });
  if (!CacheDurations().contains(CacheServers)) CacheServers = "1d";
  RatingLimit = NormalizeRatingLimit(RatingLimit);
  // The remember sets are cleaned before the sorts and widths are checked against them, so data
  // stored under an unknown tab name goes together with that name.
  std::erase_if(RememberSort, [](const std::string& n) { return !isTabName(n); });
  std::erase_if(RememberWidths, [](const std::string& n) { return !isTabName(n); });
  std::erase_if(Sorts, [this](const auto& kv) { return kv.second.Column.empty() || !RememberSort.contains(kv.first); });
  std::erase_if(ColumnWidths, [this](const auto& kv) { return !RememberWidths.contains(kv.first); });
  const auto outside = [](float v) { return v < 0 || v > 16384; };
  // One bad side discards both: 20000 by 700 becomes 0 by 0, because half a saved size is of no
  // use.
  if (outside(WindowWidth) || outside(WindowHeight)) WindowWidth = WindowHeight = 0;
  // Normalize treats 0 as not set: an interval of 0 becomes 30, while 5 is raised to 15. The
  // setter differs here, as it clamps 0 to 15.
  AutoUpdateIntervalSec = AutoUpdateIntervalRange.Normalize(AutoUpdateIntervalSec);
  ConcurrentLoads = ConcurrentLoadsRange.Normalize(ConcurrentLoads);
  ScanRefreshMs = ScanRefreshRange.Normalize(ScanRefreshMs);
  if (MaxHistoryEntries < 0) MaxHistoryEntries = 500;
}

i18n::Error Config::Save() const {
  // The filtering is done on a copy, so the running record keeps the fields of the other launch
  // mode and its unremembered sorts and widths until the program ends.
  Config c = Clone();
  if (c.LaunchMode == "custom") {
    c.SkyportMethod.clear();
  } else {
    c.GameExe.clear();
    c.AddParams.clear();
  }
  std::erase_if(c.Sorts, [&c](const auto& kv) { return !c.RememberSort.contains(kv.first); });
  std::erase_if(c.ColumnWidths, [&c](const auto& kv) { return !c.RememberWidths.contains(kv.first); });
  return store::SaveJSON(c.path, toFile(c));
}

std::string settingsPath() { return store::Path(SettingsFileName); }

loadResult loadFile(bool enableAuto) {
  // The defaults come first because they supply the path, and because members the file does not
  // name keep these values.
  loadResult out{defaultConfig(!enableAuto), false};
  const std::string& path = out.config.path;
  const std::string dir = store::Dir();
  // A failure is only logged; reading goes on and decides by its own result.
  if (i18n::Error err = store::MkdirAll(dir)) i18n::Logf("log_config_dir_failed", dir, err);
  store::ReadResult read = store::ReadFile(path);
  if (read.err) {
    if (store::IsNotExist(read.err)) {
      out.writeNeeded = true;
    } else {
      // The file exists but could not be read. The defaults are used, and writeNeeded stays false
      // so that this function does not ask for the file to be replaced.
      i18n::Logf("log_config_read_failed", path, read.err);
    }
    return out;
  }
  if (i18n::Error err = out.config.UnmarshalJSON(read.bytes)) {
    i18n::Logf("log_config_corrupted", path, err);
    // The backup has to come before the return, since the result asks the caller to write the
    // defaults to the same path.
    store::BackupCorrupted(path);
    return loadResult{defaultConfig(!enableAuto), true};
  }
  // Repairs do not set writeNeeded: they stay in memory until something else saves the record.
  out.config.normalize();
  return out;
}

Config LoadConfig(bool enableAuto) {
  loadResult r = loadFile(enableAuto);
  // Turns the flags on even where the file had them off, and saves that choice so the next start
  // keeps it.
  if (enableAuto) {
    r.config.SetAutoAll(true);
    r.writeNeeded = true;
  }
  if (r.writeNeeded) {
    // A failed write is logged and the loaded settings are used all the same.
    if (i18n::Error err = r.config.Save()) i18n::Logf("log_config_write_default_failed", err);
  }
  // A member of a local variable is not moved on return by itself; without std::move the whole
  // record would be copied.
  return std::move(r.config);
}

// Finds the interface language without side effects: it creates no directory, logs nothing, makes
// no backup and writes no file. A file that is missing, unreadable or malformed gives the system
// language.
std::string SavedLanguage() {
  Config c = defaultConfig(true);
  store::ReadResult read = store::ReadFile(c.path);
  if (read.err || c.UnmarshalJSON(read.bytes)) return i18n::SystemLang();
  std::string lang = i18n::NormalizeLang(c.Language);
  return lang.empty() ? i18n::SystemLang() : lang;
}

// Maps the dotted path of a setting to the kind of its value. The fixed part repeats by hand the
// names that decodeFile accepts, so a member added there needs a row here to be known.
std::map<std::string, SettingKind> settingKinds() {
  using K = SettingKind;
  std::map<std::string, SettingKind> kinds{
      {"game.launch_mode", K::Text},
      {"game.skyport_method", K::Text},
      {"game.exe", K::Text},
      {"game.params", K::Text},
      {"interface.language", K::Text},
      {"interface.theme", K::Text},
      {"interface.font_size", K::Text},
      {"interface.start_tab", K::Text},
      {"interface.scan_refresh_ms", K::Int},
      {"interface.animations", K::Bool},
      {"servers.cache", K::Text},
      {"servers.concurrent_loads", K::Int},
      {"servers.master_servers", K::List},
      {"servers.rating_limit", K::Int},
      {"servers.clear_quick_address", K::Bool},
      {"tabs.auto_update_interval_sec", K::Int},
      {"tabs.max_history_entries", K::Int},
      {"window.width", K::Number},
      {"window.height", K::Number},
  };
  for (const auto& d : tableDefs) {
    // Adds the rows of each tab, such as "tabs.internet.sort.desc". Both auto flags are listed for
    // every tab whatever its capabilities, just as readTab accepts them.
    const std::string tab = "tabs." + std::string(d.Name) + ".";
    for (const char* flag : {"auto_load", "auto_update", "remember_sort", "remember_widths"})
      kinds.emplace(tab + flag, K::Bool);
    kinds.emplace(tab + "sort.column", K::Text);
    kinds.emplace(tab + "sort.desc", K::Bool);
  }
  return kinds;
}

// The name must match in exact letter case, unlike member names in the file. The map is built anew
// on each call, which makes this unsuited to tight loops.
bool IsSettingFlag(std::string_view name) { return settingKinds().contains(std::string(name)); }

}  // namespace config
