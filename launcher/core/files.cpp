// Folder creation walks the path one level at a time from its first
// separator, so a missing parent is made before its child.
#include "core/files.h"

#include <algorithm>

#include "platform/names.h"

namespace launcher {

std::int64_t file_size(Platform& platform, const std::string& path) {
  const auto a = platform.attributes(path);
  return a ? a->size : -1;
}

bool ensure_dir(Platform& platform, const std::string& path) {
  // A bare drive such as "C:" is accepted without a make_dir call, since a walk over "C:/a" passes
  // that prefix first.
  if (kDriveLetters && path.size() == 2 && path[1] == ':') return true;
  if (platform.make_dir(path) != MakeDirResult::failed) return true;
  // A failed creation still counts as success if attributes can be read, even when the path names
  // a plain file.
  return file_size(platform, path) >= 0;
}

std::string base_folder(const std::optional<std::string>& module_path) {
  if (!module_path) return ".";
  const auto cut = module_name_cut(*module_path);
  return cut == std::string::npos ? *module_path : module_path->substr(0, cut);
}

bool make_settings_folder(Platform& platform, const std::string& settings_path) {
  const auto cut = std::find_if(settings_path.rbegin(), settings_path.rend(), is_separator);
  // base() points one past the last separator, so stepping back drops it: "a/b/s.ini" gives "a/b".
  std::string folder(settings_path.begin(), cut == settings_path.rend() ? settings_path.begin() : cut.base() - 1);
  if (!folder.empty() && is_separator(folder.back())) folder.pop_back();
  std::replace(folder.begin(), folder.end(), kSeparator, '/');
  // Starting at 1 keeps a leading separator from yielding an empty prefix; "/a/b" makes "/a" here,
  // leaving "/a/b" for the final call.
  for (std::size_t i = 1; i < folder.size(); ++i) {
    if (folder[i] == '/' && !ensure_dir(platform, folder.substr(0, i))) return false;
  }
  return ensure_dir(platform, folder);
}

}  // namespace launcher
