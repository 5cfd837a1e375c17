// Fixed vocabulary of the settings: tab table lookups, choice lists, the
// normalisers and the registered theme keys.
#include <algorithm>
#include <mutex>

#include "internal/config/config.h"

namespace config {

namespace {

// Answers which names the settings accept and what an unknown name becomes. Tab lists are filtered
// from tableDefs on first use and then shared by reference, and the normalisers check a value
// against its list and fall back to a default. Themes differ: their keys are registered at run
// time and guarded by a mutex, so until a key is registered NormalizeTheme turns it into "dark".
template <class Test>
std::vector<std::string> tableNames(Test test) {
  std::vector<std::string> out;
  for (const auto& row : tableDefs)
    if (test(row)) out.emplace_back(row.Name);
  return out;
}

template <class List>
bool listed(const List& list, std::string_view v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// Returns an owned string, so the result outlives the view passed in. The fallback is not checked
// against the list.
template <class List>
std::string inListOr(const List& list, std::string_view v, std::string_view fallback) {
  return std::string(listed(list, v) ? v : fallback);
}

struct themeKeys {
  std::mutex mu;
  std::vector<std::string> builtin;
  std::vector<std::string> user;
};

themeKeys& keys() {
  static auto* k = new themeKeys;  // never destroyed: read by late tasks
  return *k;
}

}  // namespace

// An unknown name yields a value-initialised row, not an error; callers read its flags without
// checking for a match.
tableDef tableDefOf(std::string_view name) {
  for (const auto& row : tableDefs)
    if (row.Name == name) return row;
  return tableDef{};
}

const std::vector<std::string>& StartTabs() {
  static const auto v = tableNames([](const tableDef& d) { return d.CanStart; });
  return v;
}

const std::vector<std::string>& AutoTabs() {
  static const auto v = tableNames([](const tableDef& d) { return d.HasAutoLoad; });
  return v;
}

const std::vector<std::string>& TabNames() {
  static const auto v = tableNames([](const tableDef&) { return true; });
  return v;
}

const std::map<std::string, std::chrono::seconds, std::less<>>& CacheDurations() {
  using std::chrono::hours;
  using std::chrono::minutes;
  // A month counts as 30 days and a year as 365, so "3y" is 1095 days. Minutes are spelled "min"
  // because "1m" is a month.
  static const std::map<std::string, std::chrono::seconds, std::less<>> m{
      {"none", std::chrono::seconds(0)},
      {"15min", minutes(15)},
      {"30min", minutes(30)},
      {"1h", hours(1)},
      {"6h", hours(6)},
      {"12h", hours(12)},
      {"1d", hours(24)},
      {"3d", hours(72)},
      {"7d", hours(24 * 7)},
      {"14d", hours(24 * 14)},
      {"1m", hours(24 * 30)},
      {"3m", hours(24 * 90)},
      {"6m", hours(24 * 180)},
      {"1y", hours(24 * 365)},
      {"3y", hours(24 * 1095)},
      {"5y", hours(24 * 1825)},
  };
  return m;
}

std::string NormalizeTab(std::string_view name) { return inListOr(StartTabs(), name, TabInternet); }

std::string NormalizeTheme(std::string_view key) {
  auto& k = keys();
  std::lock_guard lock(k.mu);
  return listed(k.builtin, key) || listed(k.user, key) ? std::string(key) : "dark";
}

std::string NormalizeFontSize(std::string_view name) { return inListOr(FontSizes, name, "normal"); }

std::string NormalizeLaunchMode(std::string_view mode) { return inListOr(LaunchModes, mode, "skyport"); }

std::string NormalizeSkyportMethod(std::string_view method) { return inListOr(SkyportMethods, method, "connect"); }

// Zero and below become 0 before the clamp, which could otherwise raise them to the range's lower
// bound.
int64_t NormalizeRatingLimit(int64_t n) { return n <= 0 ? 0 : RatingLimitRange.Clamp(n); }

// FontSizes and FontScales are matched by index and must keep the same order. An unknown name is
// normalised first and gets the scale of "normal".
float FontScale(std::string_view name) {
  const std::string n = NormalizeFontSize(name);
  for (size_t i = 0; i < FontSizes.size(); ++i)
    if (FontSizes[i] == n) return FontScales[i];
  return 1.0f;
}

void RegisterBuiltinThemes(const std::vector<std::string>& list) {
  auto& k = keys();
  std::lock_guard lock(k.mu);
  k.builtin = list;
}

// Replaces the previous user list as a whole, leaving the built-in keys alone.
void RegisterUserThemes(const std::vector<std::string>& list) {
  auto& k = keys();
  std::lock_guard lock(k.mu);
  k.user = list;
}

std::vector<std::string> AllThemes() {
  auto& k = keys();
  std::lock_guard lock(k.mu);
  std::vector<std::string> out = k.builtin;
  out.insert(out.end(), k.user.begin(), k.user.end());
  return out;
}

}  // namespace config
