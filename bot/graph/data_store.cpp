// The data folder: the parent of the folder that holds the plug-in's module.
#include "graph/data_store.h"

#include <ctime>

#include "support/logger.h"
#include "support/path.h"
#include "support/platform.h"

namespace bot {

DataStore& DataStore::instance() {
  static DataStore store;
  return store;
}

void DataStore::DetectLibraryFolder() {
  String path = tstd::Platform::module_path();
  // <data folder>/bin/<module>: two levels up.
  for (int level = 0; level < 2; ++level) {
    size_t cut = path.length();
    while (cut > 0 && !tstd::Path::is_separator(path[cut - 1])) --cut;
    if (cut == 0) {
      path.assign("");
      break;
    }
    path.set_length(cut - 1);
  }
  folder_ = std::move(path);
}

const String& DataStore::GetDataFolder() {
  if (folder_.empty()) DetectLibraryFolder();
  if (folder_.empty()) tstd::logger().fatal_library_path();
  return folder_;
}

String DataStore::BuildFilePath(DataKind kind) {
  String path(GetDataFolder());
  if (kind == DataKind::Log) {
    char date[32] = {};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "L%d%m%Y", &local);
    path.appendf("%sdata%slogs%s%s_%s.%s", tstd::Path::kSeparatorText, tstd::Path::kSeparatorText,
                 tstd::Path::kSeparatorText, "trevin", date, "txt");
  }
  return path;
}

}  // namespace bot
