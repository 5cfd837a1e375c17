// DataStore: the paths of the plug-in's data files, and the readers and writers of the four bot data files.
#pragma once

#include <cstdint>

#include "engine/data_folder.h"
#include "engine/names.h"
#include "graph/graph.h"
#include "support/array.h"
#include "support/file.h"
#include "support/lambda.h"
#include "support/path.h"
#include "support/string.h"

namespace bot {

enum class StorageKind : int32_t { Vistable = 0, Logs = 1, Practice = 2, Graph = 3, Pathmatrix = 4, OldWaypoint = 5 };
// The earlier name of the log kind, kept for the start-up.
enum class DataKind : int { Log = 0 };

enum StorageOption : int32_t {
  OptionPractice = 0x1,
  OptionPathmatrix = 0x2,
  OptionVistable = 0x4,
  OptionGraph = 0x8,
  OptionOfficial = 0x10,
  OptionRecovered = 0x20,
  OptionAuthored = 0x40,
  OptionAnalyzed = 0x80,
  OptionConverted = 0x100,
  OptionImported = 0x200,
};

// "TRVN" with the first letter in the most significant byte; "VAZI" is read as well.
constexpr int32_t kStorageMagic = 0x5452564E;
constexpr int32_t kStorageMagicOld = 0x495A4156;  // the bytes "VAZI"

// The Practice file's 12-byte element.
struct PracticeEntry {
  uint16_t team = 0;
  uint16_t start = 0;
  uint16_t goal = 0;
  uint16_t damage = 0;
  uint16_t value = 0;
  uint16_t dangerIndex = 0xFFFF;
};
static_assert(sizeof(PracticeEntry) == 12);

// The path-matrix element for a pair without a path.
constexpr int32_t kMatrixNoPath = static_cast<int32_t>((32766u << 16) | 0xFFFFu);

class DataStore {
 public:
  static DataStore& instance();

  // What the data files need of the roster, the graph database and the older format; filled by their owners.
  struct Seams {
    tstd::Lambda<void()> removeAllBots;  // every bot out (the quota is set to 0 here as well)
    tstd::Lambda<bool(const char* kindName, const String& path)> download;
    tstd::Lambda<bool()> importOldFormat;
    tstd::Lambda<void()> reloadGraph;  // loads the current map's graph again
  } seams;

  template <class... P>
  static String JoinPath(const P&... parts) {
    return JoinPathParts(parts...);
  }

  // The current map's file of a kind; empty when the map name cannot make a path.
  String BuildFilePath(StorageKind kind, bool relative, bool folderOnly = false);
  String BuildFilePath(DataKind) { return BuildFilePath(StorageKind::Logs, false); }

  bool LoadGraph(tstd::Array<Node>& out, AuthorBlock* block, int32_t* options);
  bool LoadPractice(tstd::Array<PracticeEntry>& out);
  bool LoadVistable(tstd::Array<uint8_t>& out);
  bool LoadPathmatrix(tstd::Array<int32_t>& out);

  // Savers write to path (empty: the current map's file) a header made for nodeCount graph nodes.
  bool SaveGraph(const tstd::Array<Node>& nodes, const AuthorBlock* block, int32_t extraOptions,
                 const String& path = String());
  bool SavePractice(const tstd::Array<PracticeEntry>& entries, int32_t nodeCount, const String& path = String());
  bool SaveVistable(const tstd::Array<uint8_t>& bits, int32_t nodeCount, const String& path = String());
  bool SavePathmatrix(const tstd::Array<int32_t>& matrix, int32_t nodeCount, const String& path = String());

  void DeleteMapFiles(bool keepGraph, bool quiet);
  // The loaders' common failure exit; always false.
  bool ReportError(bool isGraph, bool verbose, tstd::MemFile& file, const String& message);
  // Whether a node read from a file of count nodes is record `index` with only finite values, as the text import
  // demands.
  static bool IsSoundNode(const Node& node, size_t index, int32_t count);

  int32_t attempts = 0;

 private:
  DataStore() = default;
  template <class T>
  bool LoadStorage(StorageKind kind, tstd::Array<T>& out, AuthorBlock* block, int32_t* options);
  bool SaveStorage(StorageKind kind, const uint8_t* body, size_t bytes, int32_t nodeCount, int32_t extraOptions,
                   const AuthorBlock* block, const String& path);
  bool FallBack(tstd::Array<Node>& out, AuthorBlock* block, int32_t* options, bool verbose, tstd::MemFile& file,
                const String& message, const String& path);
  void RemoveAllBots();
  void SetAsideGraph();
  // A refused graph file is set aside before anything may write its path; always false.
  bool RefuseGraph(bool verbose, tstd::MemFile& file, const String& message);
};

}  // namespace bot
