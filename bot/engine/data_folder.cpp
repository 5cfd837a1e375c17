// The data folder: where the library lies or the game folder's default, and what a map name may be in a path.
#include "engine/data_folder.h"

#include <cstring>

#include "engine/game.h"
#include "support/logger.h"
#include "support/platform.h"

namespace bot {

namespace {

// Works out where the plug-in's data lies and which map names may go into a path. Detection
// compares the end of the library's folder with addons/trevin/bin: a match places the data folder
// beside "bin", anything else selects the default under the game folder. Both folder forms are
// computed on first request and cached until ForgetFolders or a new detection clears them.
bool EndsWithComponents(tstd::StringRef folder, const char* const* names, int count) {
  size_t end = folder.length;
  // Compares from the last component backwards. Only the folder's letters are lowered, so the
  // given names must be lower case.
  for (int i = count - 1; i >= 0; --i) {
    while (end > 0 && tstd::Path::is_separator(folder.data[end - 1])) --end;
    size_t begin = end;
    while (begin > 0 && !tstd::Path::is_separator(folder.data[begin - 1])) --begin;
    size_t n = std::strlen(names[i]);
    if (end - begin != n) return false;
    for (size_t k = 0; k < n; ++k) {
      char c = folder.data[begin + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != names[i][k]) return false;
    }
    // The folder ran out before the names did: "trevin/bin" fails here for want of "addons".
    if (i > 0 && begin == 0) return false;
    end = begin;
  }
  return true;
}

}  // namespace

DataFolder& DataFolder::instance() {
  static DataFolder folder;
  return folder;
}

// Leaves useDefaultFolder as it is; the next GetDataFolder detects again and sets it.
void DataFolder::ForgetFolders() {
  detected_ = false;
  folder_.assign("");
  relative_.assign("");
  libraryPath_.assign("");
}

void DataFolder::DetectLibraryFolder() { DetectLibraryFolder(tstd::Platform::module_path()); }

void DataFolder::DetectLibraryFolder(const String& libraryPath) {
  ForgetFolders();
  detected_ = true;
  libraryPath_ = libraryPath;
  if (libraryPath_.empty()) {
    useDefaultFolder = true;
    return;
  }
  // Keeps the part up to and including the last separator, dropping the file name.
  size_t cut = libraryPath_.length();
  while (cut > 0 && !tstd::Path::is_separator(libraryPath_[cut - 1])) --cut;
  static const char* const kBin[] = {"addons", "trevin", "bin"};
  useDefaultFolder = !EndsWithComponents(tstd::StringRef(libraryPath_.c_str(), cut), kBin, 3);
}

const String& DataFolder::GetDataFolder() {
  if (!folder_.empty()) return folder_;
  if (!detected_) DetectLibraryFolder();
  if (useDefaultFolder) {
    folder_ = JoinPathParts(game().GameFolderName().view(), "addons", "trevin");
    return folder_;
  }
  // Detection picks the default for an empty path, so this is met only if useDefaultFolder was
  // changed afterwards.
  if (libraryPath_.empty()) tstd::logger().fatal_library_path();
  tstd::StringRef path = libraryPath_.view();
  if (!path.empty() && path[0] == '.') {
    // Strips leading dots and separators: "./game/addons" becomes "game/addons".
    size_t skip = 0;
    while (skip < path.length && (path[skip] == '.' || tstd::Path::is_separator(path[skip]))) ++skip;
    path = tstd::StringRef(path.data + skip, path.length - skip);
  }
  // Drop the file name and "bin".
  size_t end = path.length;
  // "game/addons/trevin/bin/lib.so" becomes "game/addons/trevin/bin", then "game/addons/trevin".
  for (int level = 0; level < 2; ++level) {
    while (end > 0 && !tstd::Path::is_separator(path.data[end - 1])) --end;
    if (end > 0) --end;
  }
  String folder(tstd::StringRef(path.data, end));
  folder_ = tstd::Path::native(folder.view());
  return folder_;
}

const String& DataFolder::GetDataFolderRelative() {
  if (!relative_.empty()) return relative_;
  const String& folder = GetDataFolder();
  if (useDefaultFolder) {
    relative_ = JoinPathParts("addons", "trevin");
    return relative_;
  }
  const String& game_folder = game().GameFolderName();
  // Takes the last occurrence, since a parent folder may bear the same name; an empty game folder
  // name counts as not found.
  size_t at = game_folder.empty() ? static_cast<size_t>(-1) : folder.rfind(game_folder.view());
  if (at == static_cast<size_t>(-1)) {
    // The library lies outside the game folder: the engine can only be given the usual place.
    relative_ = JoinPathParts("addons", "trevin");
    return relative_;
  }
  tstd::StringRef rest(folder.c_str() + at, folder.length() - at);
  // Skips the game folder's own component, so "game/addons/trevin" leaves "addons/trevin".
  size_t sep = 0;
  while (sep < rest.length && !tstd::Path::is_separator(rest[sep])) ++sep;
  relative_ = sep < rest.length ? String(tstd::StringRef(rest.data + sep + 1, rest.length - sep - 1)) : String();
  return relative_;
}

bool DataFolder::IsSafeMapName(tstd::StringRef name, const char** reason) {
  const char* why = nullptr;
  if (name.empty()) why = "it is empty";
  else if (name.length > 63) why = "it is longer than 63 bytes";
  else if (name.find("..") != static_cast<size_t>(-1)) why = "it holds \"..\"";
  else {
    for (size_t i = 0; i < name.length && why == nullptr; ++i) {
      // Unsigned, so bytes from 0x80 up are accepted rather than turning negative and passing for
      // control characters.
      unsigned char c = static_cast<unsigned char>(name[i]);
      if (c == '/' || c == '\\') why = "it holds a path separator";
      else if (c == '"' || c == ';') why = "it holds a quote or semicolon";
      else if (c < 0x20 || c == 0x7F) why = "it holds a control character";
    }
  }
  // An accepted name sets the reason to null.
  if (reason != nullptr) *reason = why;
  return why == nullptr;
}

}  // namespace bot
