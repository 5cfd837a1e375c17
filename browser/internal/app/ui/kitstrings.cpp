// The kit's own strings, replaced per language by the application.
#include "internal/app/ui/kitstrings.h"

#include <mutex>

namespace ui {
namespace {

// Looks up the kit's texts in a mutex-guarded table, falling back to two built-in names and then
// to the id itself.
struct Strings {
  std::mutex mu;
  std::map<std::string, std::string, std::less<>> map;
};

Strings& S() {
  static auto* s = new Strings;
  return *s;
}

}  // namespace

void SetKitStrings(std::map<std::string, std::string> strings) {
  std::lock_guard<std::mutex> lock(S().mu);
  // Replaces the whole table: ids left out or given empty text return to their fallback.
  S().map.clear();
  for (auto& [k, v] : strings)
    if (!v.empty()) S().map.emplace(k, std::move(v));
}

std::string KitString(std::string_view id) {
  std::lock_guard<std::mutex> lock(S().mu);
  auto it = S().map.find(id);
  if (it != S().map.end()) return it->second;
  if (id == "file.name") return "Name";
  if (id == "file.parent") return "Parent";
  return std::string(id);
}

}  // namespace ui
