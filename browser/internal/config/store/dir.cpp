// The data folder's place, found once per process.
#include <mutex>

#include "internal/config/store/files_internal.h"

namespace store {

namespace {

// Places the data folder beside the executable, or relative to the working directory when the
// executable's path is unknown. The search runs at most once, and later calls copy the stored
// string under the mutex. SetBaseDir replaces the result, and the other paths are joined to
// whatever Dir gives at that moment.
constexpr std::string_view kFolder = "vantordata";

struct DirState {
  std::once_flag once;
  std::mutex mu;
  std::string dir;
};

DirState& state() {
  static auto* s = new DirState;  // never destroyed, like the store lock
  return *s;
}

std::string join(std::string_view base, std::string_view name) {
  std::string out(base);
  if (!out.empty() && out.back() != kPathSeparator) out += kPathSeparator;
  out += name;
  return out;
}

}  // namespace

std::string Dir() {
  DirState& s = state();
  std::call_once(s.once, [&] {
    std::string dir(kFolder);
    if (std::optional<std::string> exe = executablePath()) {
      const size_t slash = exe->find_last_of(kPathSeparator);
      if (slash != std::string::npos) dir = join(exe->substr(0, slash == 0 ? 1 : slash), kFolder);
    }
    std::lock_guard lock(s.mu);
    s.dir = std::move(dir);
  });
  std::lock_guard lock(s.mu);
  return s.dir;
}

void SetBaseDir(std::string_view base) {
  DirState& s = state();
  // Uses up the one search, so that a later first call of Dir cannot overwrite the base set here.
  std::call_once(s.once, [] {});
  std::lock_guard lock(s.mu);
  s.dir = join(base, kFolder);
}

std::string Path(std::string_view name) { return join(Dir(), name); }
std::string UserTranslationsDir() { return Path("translations"); }
std::string UserThemesDir() { return Path("themes"); }

}  // namespace store
