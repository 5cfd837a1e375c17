// DataFolder: the plug-in's data folder (holding "conf" and "data") and what a map name may be in a path.
#pragma once

#include "engine/names.h"
#include "support/path.h"
#include "support/string.h"

namespace bot {

// Joins the non-empty path parts with the platform's separator.
template <class... P>
String JoinPathParts(const P&... parts) {
  String out;
  bool first = true;
  auto add = [&](tstd::StringRef part) {
    if (part.empty()) return;  // an empty game folder name must not make the path absolute
    if (!first) out.append(tstd::Path::kSeparatorText);
    out.append(part.data, part.length);
    first = false;
  };
  (add(tstd::StringRef(parts)), ...);
  return out;
}

class DataFolder {
 public:
  static DataFolder& instance();

  // Decides once whether the data folder follows the library's location.
  void DetectLibraryFolder();
  // The same from a given library path (tests).
  void DetectLibraryFolder(const String& libraryPath);
  // The file-system form of the data folder (holding "conf" and "data").
  const String& GetDataFolder();
  // The data folder relative to the game folder, for the engine's file loading.
  const String& GetDataFolderRelative();
  // Whether a map name may become part of a path; why not in reason.
  static bool IsSafeMapName(tstd::StringRef name, const char** reason = nullptr);

  bool useDefaultFolder = false;

  // Test use: forget the detected folders.
  void ForgetFolders();

  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

 private:
  DataFolder() = default;

  String libraryPath_;
  String folder_;
  String relative_;
  bool detected_ = false;
};

inline DataFolder& data_folder() { return DataFolder::instance(); }

}  // namespace bot
