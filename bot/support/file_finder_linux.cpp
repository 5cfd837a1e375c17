// Linux folder listing for FileFinder.
#include <dirent.h>

#include <algorithm>

#include "support/file_finder.h"
#include "support/file_finder_state.h"

namespace tstd::detail {

void list_folder(const String& folder, StringRef pattern, Array<String>& names) {
  DIR* dir = ::opendir(folder.c_str());
  // An unreadable folder looks like one without matches.
  if (dir == nullptr) return;
  while (dirent* e = ::readdir(dir)) {
    StringRef name(e->d_name);
    // The name is copied because the directory entry may be overwritten by the next readdir.
    if (FileFinder::matches(pattern, name) && !names.push(String(name))) fatal_error("Array: reserve failed");
  }
  ::closedir(dir);
  // readdir promises no order. On an equal prefix the shorter name comes first, so "a" precedes
  // "a.txt".
  std::sort(names.begin(), names.end(), [](const String& a, const String& b) {
    size_t n = a.length() < b.length() ? a.length() : b.length();
    int c = std::memcmp(a.data(), b.data(), n);
    return c != 0 ? c < 0 : a.length() < b.length();
  });
}

}  // namespace tstd::detail
