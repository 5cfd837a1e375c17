// The tables of loaded themes: built-in loading, user theme files, names.
#include "internal/theme/registry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "internal/config/config.h"
#include "internal/config/store/store.h"
#include "internal/i18n/text.h"
#include "internal/theme/parse.h"
#include "internal/theme/theme.h"

namespace theme {

namespace {

// Keeps the loaded themes in one process-wide registry and answers lookups by key. Built-in files
// are loaded once, dark and light first, because every other theme is parsed on top of those two
// palettes. User files come later under keys with this prefix, which sets them apart from built-in
// ones, and a reload replaces them. Loaders hold the registry's mutex exclusively and lookups
// share it; each finished load hands its list of keys to the config package.
constexpr std::string_view kUserPrefix = "custom:";

struct loadProblem {
  std::string file;  // file name as found in the folder
  i18n::Error err;
};

// All members are read and written under mu. The maps share the same keys, and std::less<> lets
// them be searched with a string_view without building a string.
struct registry {
  std::shared_mutex mu;
  bases base;
  std::map<std::string, palette, std::less<>> themes;
  std::map<std::string, std::map<std::string, std::string>, std::less<>> names;
  std::map<std::string, int64_t, std::less<>> orders;
  // Collects across loads until LogLoadProblems() takes the entries out.
  std::vector<loadProblem> problems;
};

registry& reg() {
  static auto* r = new registry;  // never destroyed: read until the very end
  return *r;
}

std::once_flag builtinOnce;

std::string_view fileName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The extension from the last dot of the name, dot included, or empty.
std::string_view extension(std::string_view name) {
  // "sea.tar.json" gives ".json". A name that is nothing but ".json" is all extension and leaves
  // an empty stem.
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

[[noreturn]] void builtinBad(std::string_view path, const i18n::Error& err) {
  i18n::Logf("log_builtin_theme_bad", path, err);
  std::exit(1);
}

// Does not return on failure: a missing path and a file that fails to parse both end in
// builtinBad(), so callers can use the result without checking err.
parsedTheme mustParseBuiltin(std::span<const EmbeddedFile> files, std::string_view path, const bases& base) {
  for (const auto& f : files) {
    if (f.path != path) continue;
    parsedTheme t = parseTheme(f.data, base);
    if (t.err) builtinBad(path, t.err);
    return t;
  }
  builtinBad(path, i18n::NewError("file not found"));
}

// Replaces an existing entry of the same key. The names are moved out of t, so callers must not
// use them afterwards.
void enter(registry& r, const std::string& key, parsedTheme&& t) {
  r.themes.insert_or_assign(key, t.colors);
  r.names.insert_or_assign(key, std::move(t.names));
}

}  // namespace

void loadBuiltins(std::span<const EmbeddedFile> files) {
  registry& r = reg();
  std::unique_lock lock(r.mu);
  struct builtinTheme {
    std::string key;
    int64_t order;
  };
  std::vector<builtinTheme> list;
  // The order matters: each result is stored as a base before the next file is parsed. dark.json
  // and light.json themselves start from default-constructed palettes.
  for (std::string_view variant : {"dark", "light"}) {
    const std::string key(variant);
    parsedTheme t = mustParseBuiltin(files, "themes/" + key + "/" + key + ".json", r.base);
    (variant == "dark" ? r.base.dark : r.base.light) = t.colors;
    r.orders.insert_or_assign(key, t.order);
    list.push_back({key, t.order});
    enter(r, key, std::move(t));
  }
  for (const auto& f : files) {  // already in path order
    const std::string_view name = fileName(f.path);
    // The length test keeps the substr offset from wrapping below zero. "sea.json" has 8
    // characters, so its key is the first 3, "sea".
    if (name.size() < 5 || name.substr(name.size() - 5) != ".json") continue;
    const std::string key(name.substr(0, name.size() - 5));
    // Both were entered above as the bases; parsing them again would list them twice.
    if (key == "dark" || key == "light") continue;
    parsedTheme t = parseTheme(f.data, r.base);
    if (t.err) builtinBad(f.path, t.err);
    r.orders.insert_or_assign(key, t.order);
    list.push_back({key, t.order});
    enter(r, key, std::move(t));
  }
  // Themes with equal order values are sorted by key, so the registered list does not depend on
  // where the files sit in the folders.
  std::stable_sort(list.begin(), list.end(), [](const builtinTheme& a, const builtinTheme& b) {
    return a.order != b.order ? a.order < b.order : a.key < b.key;
  });
  std::vector<std::string> keys;
  for (auto& t : list) keys.push_back(std::move(t.key));
  // Runs with the registry locked. The mutex is not recursive, so nothing called from here may
  // come back through a lookup such as IsLight().
  config::RegisterBuiltinThemes(keys);
}

void LoadBuiltinThemes() {
  // Concurrent first callers wait until the load has finished, so none of them sees a half-filled
  // registry.
  std::call_once(builtinOnce, [] { loadBuiltins(EmbeddedThemes()); });
}

void LoadUserThemes(const std::string& folder) {
  // User themes are parsed against the base palettes, which must exist by then.
  LoadBuiltinThemes();
  namespace fs = std::filesystem;
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  // An error while opening or advancing ends the loop and stays in ec, so a partly read folder is
  // treated below like an unreadable one.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  registry& r = reg();
  std::unique_lock lock(r.mu);
  // A second load replaces the user themes of the first.
  std::erase_if(r.themes, [](const auto& kv) { return kv.first.starts_with(kUserPrefix); });
  std::erase_if(r.names, [](const auto& kv) { return kv.first.starts_with(kUserPrefix); });
  std::vector<std::string> keys;
  if (ec) {
    // Registers an empty list, so the keys of an earlier load do not outlive their palettes.
    config::RegisterUserThemes(keys);
    return;
  }
  // Directory order is unspecified. Sorting fixes which of two clashing files wins: "Sea.json"
  // comes before "sea.json", so the second is the duplicate.
  std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return a.path().filename().string() < b.path().filename().string();
  });
  for (const auto& e : entries) {
    const std::string name = e.path().filename().string();
    std::error_code typeErr;
    // Links are not followed here, so a link to a folder passes this test and is judged by its
    // extension and by the read.
    if (e.symlink_status(typeErr).type() == fs::file_type::directory) continue;
    const std::string_view ext = extension(name);
    if (i18n::text::Lower(ext) != ".json") continue;
    auto [bytes, readErr] = store::ReadFile(e.path().string());
    if (readErr) {
      r.problems.push_back({name, readErr});
      continue;
    }
    parsedTheme t = parseTheme(bytes, r.base);
    if (t.err) {
      r.problems.push_back({name, t.err});
      continue;
    }
    // "Sea.JSON" becomes "custom:sea". ext keeps the dot, so subtracting its length leaves just
    // the stem.
    const std::string key = std::string(kUserPrefix) + i18n::text::Lower(name.substr(0, name.size() - ext.size()));
    // Earlier user themes were erased above, so a clash comes from a file of this same load; the
    // first one stays.
    if (r.themes.contains(key)) {
      r.problems.push_back({name, themeError("err_theme_duplicate")});
      continue;
    }
    enter(r, key, std::move(t));
    keys.push_back(key);
  }
  config::RegisterUserThemes(keys);
}

void LogLoadProblems() {
  registry& r = reg();
  std::vector<loadProblem> problems;
  {
    std::unique_lock lock(r.mu);
    // Takes the entries and empties the list in one step, so the logging below runs without the
    // lock and each problem is reported once.
    problems.swap(r.problems);
  }
  for (const auto& p : problems) i18n::Logf("log_user_theme_bad", p.file, p.err);
}

bool IsLight(std::string_view key) {
  LoadBuiltinThemes();
  registry& r = reg();
  std::shared_lock lock(r.mu);
  // The key is looked up exactly as given, without the normalising that New() does; an unknown key
  // counts as not light.
  auto it = r.themes.find(key);
  return it != r.themes.end() && it->second.variant == Variant::Light;
}

std::string DisplayName(std::string_view key) {
  LoadBuiltinThemes();
  registry& r = reg();
  std::shared_lock lock(r.mu);
  auto it = r.names.find(key);
  if (it != r.names.end() && !it->second.empty()) {
    const auto& names = it->second;
    const std::string lang = i18n::Lang();
    for (const std::string& code : {lang, i18n::Base(lang), std::string("en")}) {
      auto n = names.find(code);
      if (n != names.end() && !n->second.empty()) return n->second;
    }
    // The map is sorted by code, so with only "fr" and "de" present this is the "de" name.
    return names.begin()->second;
  }
  if (key.starts_with(kUserPrefix)) key.remove_prefix(kUserPrefix.size());
  return std::string(key);
}

Theme New(std::string_view key, std::string_view fontSize) {
  LoadBuiltinThemes();
  const std::string k = config::NormalizeTheme(key);
  registry& r = reg();
  std::shared_lock lock(r.mu);
  auto it = r.themes.find(k);
  // Theme stores its own copy of the palette, so it stays valid after the lock is released and
  // after a reload erases the entry.
  return Theme(it != r.themes.end() ? it->second : r.base.dark, config::FontScale(fontSize));
}

}  // namespace theme
