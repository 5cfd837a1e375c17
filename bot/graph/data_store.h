// DataStore: where the plug-in's data folder lies and the paths of its data files.
#pragma once

#include "engine/names.h"
#include "support/string.h"

namespace bot {

enum class DataKind : int { Log = 0, Graph, Practice, Vistable, Matrix };

class DataStore {
 public:
  static DataStore& instance();

  // Works out the data folder from the plug-in's own module path.
  void DetectLibraryFolder();
  // Absolute data folder (holding "conf" and "data"); ends the process when
  // none can be found.
  const String& GetDataFolder();
  // The path of a data file of a kind; for Log the day's log file.
  String BuildFilePath(DataKind kind);

 private:
  DataStore() = default;
  String folder_;
};

}  // namespace bot
