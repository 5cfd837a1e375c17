// The data folder and file paths, and the one loader and saver shared by the graph, practice, vistable and matrix
// files.
#include "graph/data_store.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <type_traits>

#include "console/control.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "support/logger.h"
#include "support/net_platform.h"
#include "support/platform.h"
#include "support/ulz.h"

namespace bot {

namespace {

// One row per storage kind: where its file lives, which version it is written with, and which
// option bit its header must carry. BuildFilePath, LoadStorage and SaveStorage take their
// differences between kinds from here.
struct KindInfo {
  const char* name;  // in messages
  const char* folder;
  const char* extension;
  int32_t version;
  int32_t option;
  int32_t element;  // bytes per element
};

// Info uses the enum value as the index, so the rows must stand in the order of StorageKind's
// values; a row moved alone would give a kind another's folder and version. The element sizes are
// repeated as plain numbers in BodyNeeded (220, 4, and 12 within the 24) and in the practice size
// test of LoadStorage, so a change of layout touches all of them.
const KindInfo kKinds[] = {
    {"Vistable", "train", "vis", 5, OptionVistable, 1},     {"Logs", "logs", "txt", 0, 0, 1},
    {"Practice", "train", "prc", 6, OptionPractice, 12},    {"Graph", "graph", "graph", 2, OptionGraph, 220},
    {"Pathmatrix", "train", "pmx", 2, OptionPathmatrix, 4}, {"OldWaypoint", "owf", "owf", 0, 0, 1},
};

// There is no range check: the kind must have a row in the table.
const KindInfo& Info(StorageKind kind) { return kKinds[static_cast<int>(kind)]; }

// Bounds the search for a free name in SetAsideGraph, which logs an error and leaves the graph
// where it is once all these names are taken.
constexpr int kMaxAsideCopies = 999;  // set-aside copies of one map's refused graphs

// Decides whether failures of files other than the graph are logged while loading. A missing
// convar counts as off, and developer mode is enough by itself.
bool Verbose() {
  ConVar* debug = ConVarRegistry::instance().Find("debug");
  return (debug != nullptr && debug->int_value() >= 1) || game().IsDeveloperMode();
}

// The narrower test used when saving: developer mode alone does not turn it on.
bool DebugOn() {
  ConVar* debug = ConVarRegistry::instance().Find("debug");
  return debug != nullptr && debug->int_value() >= 1;
}

// Tests by opening for reading, so a file that exists but cannot be read counts as absent.
bool FileExists(const String& path) {
  tstd::File file(path, "rb");
  return file.is_open();
}

// Decoded body size in bytes for n nodes: exact for the graph, matrix and vistable, an upper limit
// for practice. A vistable row packs four entries to a byte and is rounded up: 10 nodes give (13 /
// 4) * 10 = 30 bytes. The parameter is 64-bit so that the squares are not computed in 32 bits.
int64_t BodyNeeded(StorageKind kind, int64_t n) {
  switch (kind) {
    case StorageKind::Graph: return n * 220;
    case StorageKind::Pathmatrix: return 4 * n * n;
    case StorageKind::Vistable: return ((n + 3) / 4) * n;
    default: return 24 * n * n;  // practice: at most two teams of n² entries
  }
}

}  // namespace

// Built on the first call and shared from then on, so the attempts counter and the seams hold for
// every caller.
DataStore& DataStore::instance() {
  static DataStore store;
  return store;
}

// An empty string means there is no usable path, and callers must test for it before touching the
// disk. Loading asks for the relative base; saving, deleting and setting aside ask for the full
// one.
String DataStore::BuildFilePath(StorageKind kind, bool relative, bool folderOnly) {
  DataFolder& folder = data_folder();
  const String& base = relative ? folder.GetDataFolderRelative() : folder.GetDataFolder();
  const KindInfo& info = Info(kind);
  // Logs are named by day, not by map, so this branch comes before the map name is looked at; it
  // also ignores folderOnly.
  if (kind == StorageKind::Logs) {
    char date[32] = {};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form fills a local struct instead of the buffer shared by the whole process.
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "L%d%m%Y", &local);
    String name;
    name.assignf("%s_%s.%s", "trevin", date, info.extension);
    return JoinPath(base.view(), "data", info.folder, name.view());
  }
  // A folder needs no map, so this works even when the map's name would be refused below.
  if (folderOnly) return JoinPath(base.view(), "data", info.folder);
  String map(game().MapName());
  const char* reason = nullptr;
  // The map name becomes part of a file path, so it is checked before it is joined. The logged
  // name is cut to 80 characters.
  if (!DataFolder::IsSafeMapName(map.view(), &reason)) {
    tstd::logger().error("No %s file for the map '%.80s': %s.", info.name, map.c_str(), reason);
    return String();
  }
  // One map gets one file whatever case its name comes in: "De_Dust" and "de_dust" both lead to
  // de_dust.graph, also where file names are case-sensitive.
  map.lowercase();
  String name;
  name.assignf("%s.%s", map.c_str(), info.extension);
  return JoinPath(base.view(), "data", info.folder, name.view());
}

// The quota is left at zero. Of the callers here only DeleteMapFiles puts it back, and only when
// it keeps the graph.
void DataStore::RemoveAllBots() {
  if (!seams.removeAllBots.empty()) seams.removeAllBots();
  cv("quota").set(0.0f);
}

// The common end of a failed load. It returns false so that callers can return its result
// directly. A graph failure is always logged and also empties the live graph and removes the bots;
// for the other kinds only the file is closed, and the message appears only when verbose.
bool DataStore::ReportError(bool isGraph, bool verbose, tstd::MemFile& file, const String& message) {
  if (isGraph || verbose) tstd::logger().error("%s", message.c_str());
  if (isGraph) {
    RemoveAllBots();
    graph().Reset();
    // The refused file's bits must not travel into the next save.
    graph().header = StorageHeader{};
  }
  file.close();
  return false;
}

// Ends the load of a graph that was read but found bad. The file is closed before SetAsideGraph
// renames it, since some platforms do not let an open file be moved.
bool DataStore::RefuseGraph(bool verbose, tstd::MemFile& file, const String& message) {
  file.close();
  SetAsideGraph();
  return ReportError(true, verbose, file, message);
}

// One bad node refuses the whole graph. The stored number must equal the position in the array,
// and a NaN or infinity in any tested field fails. A link that points outside the graph is not a
// failure here: LoadStorage cuts it to -1 afterwards.
bool DataStore::IsSoundNode(const Node& n, size_t index, int32_t count) {
  auto finite = [](const tstd::Vec3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  if (n.number != static_cast<int32_t>(index) || !finite(n.origin) || !finite(n.campStart) || !finite(n.campEnd) ||
      !std::isfinite(n.radius) || !std::isfinite(n.light))
    return false;
  // A jump link's velocity becomes the bot's own; an empty slot's fields mean nothing.
  for (const Link& link : n.links)
    if (link.index >= 0 && link.index < count && !finite(link.velocity)) return false;
  return true;
}

// Tries to get a graph from elsewhere, first by download, then by importing the old format, and
// loads again from the start. This recurses through LoadGraph into LoadStorage; the attempts
// counter there ends it when a source reports success but the file still does not load.
bool DataStore::FallBack(tstd::Array<Node>& out, AuthorBlock* block, int32_t* options, bool verbose,
                         tstd::MemFile& file, const String& message, const String& path) {
  file.close();
  if (!seams.download.empty() && seams.download(Info(StorageKind::Graph).name, path))
    return LoadGraph(out, block, options);
  if (!seams.importOldFormat.empty() && seams.importOldFormat()) return LoadGraph(out, block, options);
  return ReportError(true, verbose, file, message);
}

void DataStore::SetAsideGraph() {
  // A damaged graph is kept as "<file>.bad" for its author; the other files were made for it and go.
  RemoveAllBots();
  String graph_path = BuildFilePath(StorageKind::Graph, false);
  if (!graph_path.empty() && FileExists(graph_path)) {
    // An earlier copy is never replaced: this one takes the first free of ".bad", ".bad2", ".bad3" ...
    const String native_from = tstd::Path::native(graph_path.view());
    bool moved = false;
    // Goes on to the next name only while the current one is taken. With ".bad" present the first
    // rename fails, the target exists, and the second round tries ".bad2". If the rename fails
    // though the target is absent, the cause is something else and further names would not help,
    // so the loop stops.
    for (int copy = 1; copy <= kMaxAsideCopies && !moved; ++copy) {
      String aside(graph_path);
      aside.append(".bad");
      if (copy > 1) aside.appendf("%d", copy);
      const String native_to = tstd::Path::native(aside.view());
      moved = tstd::detail::rename_new(native_from.c_str(), native_to.c_str());
      if (!moved && !tstd::detail::file_exists(native_to.c_str())) break;
    }
    if (!moved) tstd::logger().error("Unable to move %s aside.", graph_path.c_str());
  }
  // These are deleted rather than kept, as they can be computed again for another graph.
  for (StorageKind kind : {StorageKind::Practice, StorageKind::Vistable, StorageKind::Pathmatrix}) {
    String path = BuildFilePath(kind, false);
    if (!path.empty() && FileExists(path)) std::remove(tstd::Path::native(path.view()).c_str());
  }
  graph().Reset();
}

// Checks run from cheap to costly, and each one makes the next possible: path, open, magic, node
// count, version, options, sizes, then decompression and the nodes. For files other than the
// graph, the graph must already be loaded, because their node count is compared with it. On
// success the array holds the decoded body; on failure the result is false.
template <class T>
bool DataStore::LoadStorage(StorageKind kind, tstd::Array<T>& out, AuthorBlock* block, int32_t* options) {
  const KindInfo& info = Info(kind);
  const bool isGraph = kind == StorageKind::Graph;
  String path = BuildFilePath(kind, true);
  bool verbose = Verbose();
  tstd::MemFile file;
  String message;
  // The branch is chosen at compile time because FallBack takes an array of nodes and would not
  // compile for the other element types.
  auto fallback = [&]() -> bool {
    if constexpr (std::is_same_v<T, Node>) return FallBack(out, block, options, verbose, file, message, path);
    else return ReportError(isGraph, verbose, file, message);
  };
  // A graph file read and refused is moved out of the way of the analysis its refusal starts.
  auto refuse = [&]() -> bool {
    return isGraph ? RefuseGraph(verbose, file, message) : ReportError(false, verbose, file, message);
  };
  if (path.empty()) {
    message.assignf("Unable to open %s file for reading (filename: '%s').", info.name, path.c_str());
    if (isGraph) attempts = 0;
    return ReportError(isGraph, verbose, file, message);
  }
  bool opened = file.open(path.view());
  // Ends the recursion through FallBack. Starting from 0, the first load and one retry count 1 and
  // 2; a third entry makes it 3, resets the counter and gives up without asking the fallback
  // again.
  if (isGraph && ++attempts > 2) {
    attempts = 0;
    message.assignf("Unable to load %s (filename: '%s'). Giving up after repeated attempts.", info.name, path.c_str());
    return ReportError(true, verbose, file, message);
  }
  if (!opened) {
    message.assignf("Unable to open %s file for reading (filename: '%s').", info.name, path.c_str());
    // A graph that cannot be opened leaves nothing to set aside, so the other sources are tried at
    // once.
    if (isGraph) return fallback();
    return ReportError(false, verbose, file, message);
  }
  StorageHeader header{};
  size_t size = file.size();
  // A file shorter than the header is copied as far as it goes and the remaining fields stay zero.
  // From here on position is the offset of the next unread byte.
  size_t position = size < sizeof header ? size : sizeof header;
  std::memcpy(&header, file.data(), position);
  // Both magics are accepted for reading; SaveStorage writes only kStorageMagic.
  if (header.magic != kStorageMagic && header.magic != kStorageMagicOld) {
    message.assignf("Unable to read magic of %s (filename: '%s').", info.name, path.c_str());
    if (isGraph) {
      file.close();
      // The unusable file leaves its place before a fallback supplies a new one. A graph with a
      // wrong magic or node count still gets this second chance, while the later failures go
      // through refuse and end the load.
      SetAsideGraph();
      return fallback();
    }
    return ReportError(false, verbose, file, message);
  }
  // The other files index their data by node, so one made for a different number of nodes cannot
  // be matched to this graph.
  if (!isGraph && header.length != graph().node_count()) {
    message.assignf("Damaged %s (filename: '%s'). Mismatch number of nodes (got: '%d', need: '%d').", info.name,
                    path.c_str(), header.length, graph().node_count());
    return ReportError(false, verbose, file, message);
  }
  // Every size computed below depends on this count, so it is bounded first.
  if (header.length < kMinGraphNodes || header.length > kMaxNodes) {
    message.assignf("Damaged %s (filename: '%s'). Paths length is overflowed (got: '%d').", info.name, path.c_str(),
                    header.length);
    if (isGraph) {
      file.close();
      SetAsideGraph();
      return fallback();
    }
    return ReportError(false, verbose, file, message);
  }
  if (isGraph) {
    // A newer graph version brings only a message and an older one not even that; loading goes on
    // in both cases. The other kinds need the exact version.
    if (header.version > info.version)
      control().PrintReply(
          "Graph version mismatch %s (filename: '%s'). Version number differs (got: '%d', need: '%d') Please, "
          "upgrade %s.",
          info.name, path.c_str(), header.version, info.version, "Trevin");
    // Stored before the remaining checks. If one of them fails, ReportError clears it again.
    graph().header = header;
  } else if (header.version != info.version) {
    message.assignf("Damaged %s (filename: '%s'). Version number differs (got: '%d', need: '%d').", info.name,
                    path.c_str(), header.version, info.version);
    return ReportError(false, verbose, file, message);
  }
  // All bits of the kind's option must be set, which catches a file of another kind under this
  // name.
  if ((header.options & info.option) != info.option) {
    message.assignf("Incorrect storage format for %s (filename: '%s').", info.name, path.c_str());
    return refuse();
  }
  // Sizes are checked before anything is allocated: the body must be present and decode to exactly what
  // the node count makes.
  size_t left = size - position;
  if (header.compressedSize < 0 || static_cast<size_t>(header.compressedSize) > left) {
    message.assignf("Unable to read tstd::ULZ data for %s (filename: '%s').", info.name, path.c_str());
    return refuse();
  }
  int64_t need = BodyNeeded(kind, header.length);
  if (isGraph && header.uncompressedSize > need) {
    message.assignf("Damaged %s (filename: '%s'). Uncompressed size is too large (got: '%d', need: '%d').", info.name,
                    path.c_str(), header.uncompressedSize, static_cast<int32_t>(need));
    return refuse();
  }
  // Practice files vary in length, so any whole number of 12-byte entries up to the limit passes.
  // With 20 nodes the limit is 24 * 400 = 9600 bytes, or 800 entries: 600 bytes pass as 50
  // entries, 601 are refused. The other kinds must match to the byte.
  bool exact = kind == StorageKind::Practice ? header.uncompressedSize >= 0 && header.uncompressedSize % 12 == 0 &&
                                                   header.uncompressedSize <= need
                                             : header.uncompressedSize == need;
  if (!exact) {
    message.assignf("Damaged %s (filename: '%s'). Uncompressed size differs (got: '%d', need: '%d').", info.name,
                    path.c_str(), header.uncompressedSize, static_cast<int32_t>(need));
    return refuse();
  }
  size_t count = static_cast<size_t>(header.uncompressedSize) / sizeof(T);
  out.clear();
  // The size is exact, so decompression fills every element.
  if (!out.resize_for_overwrite(count)) tstd::fatal_error("Array: reserve failed");
  // An empty practice body is valid and has nothing to decode. Otherwise the decoder must return
  // exactly the promised size; any other result leaves elements unfilled, so the array is cleared.
  if (header.uncompressedSize > 0 &&
      tstd::ULZ::decompress(file.data() + position, header.compressedSize, reinterpret_cast<uint8_t*>(out.data()),
                            header.uncompressedSize) != header.uncompressedSize) {
    message.assignf("Unable to decompress tstd::ULZ data for %s (filename: '%s').", info.name, path.c_str());
    out.clear();
    return refuse();
  }
  position += static_cast<size_t>(header.compressedSize);
  if constexpr (std::is_same_v<T, Node>) {
    int32_t cleared = 0;
    for (size_t i = 0; i < out.length(); ++i) {
      Node& n = out[i];
      if (!IsSoundNode(n, i, header.length)) {
        message.assignf("Damaged %s (filename: '%s'). Node %d is invalid.", info.name, path.c_str(),
                        static_cast<int32_t>(i));
        out.clear();
        return refuse();
      }
      // -1 marks an empty slot. In a graph of 100 nodes a link to 99 stays, while 100 or -5
      // becomes -1, so that later code can use any link that is not -1 as an index. Such links are
      // counted and logged once, not refused.
      for (Link& link : n.links) {
        if (link.index < -1 || link.index >= header.length) {
          link.index = -1;
          ++cleared;
        }
      }
    }
    if (cleared > 0)
      tstd::logger().error("Cleared %d links to missing nodes in %s (filename: '%s').", cleared, info.name,
                           path.c_str());
  }
  if (options != nullptr) *options = header.options;
  if ((header.options & OptionAuthored) != 0 && block != nullptr) {
    // The author block may be cut short or absent. Only the bytes present are copied, and the rest
    // of the caller's block keeps what it held.
    size_t take = size - position < sizeof(AuthorBlock) ? size - position : sizeof(AuthorBlock);
    std::memcpy(block, file.data() + position, take);
    if (isGraph) {
      attempts = 0;
      AuthorBlock& kept = graph().authorBlock;
      // Zeroed first, so a text of at most 30 copied characters always ends in a NUL.
      kept = AuthorBlock{};
      const uint8_t* raw = file.data() + position;
      // Each text is read within its own 32 bytes: a missing NUL does not run into the next field.
      size_t authorLength = take >= 32 ? strnlen(reinterpret_cast<const char*>(raw), 30) : 0;
      if (take < 32) authorLength = strnlen(reinterpret_cast<const char*>(raw), take < 30 ? take : 30);
      std::memcpy(kept.author, raw, authorLength);
      // The size lies behind the 32 bytes of the author text, so it needs 36 bytes. It is copied
      // bytewise because the file position need not be aligned.
      if (take >= 36) std::memcpy(&kept.mapSize, raw + 32, 4);
      if (take < sizeof(AuthorBlock)) {
        std::strcpy(kept.modifiedBy, "(none)");
      } else {
        const char* second = reinterpret_cast<const char*>(raw + 36);
        size_t secondLength = strnlen(second, 30);
        bool same = true;  // the first 31 characters, as a bounded text comparison
        for (size_t k = 0; k < 31; ++k) {
          if (static_cast<char>(raw[k]) != second[k]) {
            same = false;
            break;
          }
          if (second[k] == '\0') break;
        }
        // The second name is kept only when it differs from the author's. "abc" and "abc" agree up
        // to the NUL, so modifiedBy stays empty; "abc" and "abd" part at the third character, so
        // "abd" is stored. With an empty author it is dropped too.
        if (authorLength > 0 && !same) std::memcpy(kept.modifiedBy, second, secondLength);
      }
    }
    position += take;
  }
  // Only the vistable uses bytes as elements. Behind its body stand four bytes for each node, two
  // for standing and two for crouching, and they go straight into the live graph's nodes. If the
  // file ends early, the missing counts become zero.
  if constexpr (std::is_same_v<T, uint8_t>) {
    tstd::Array<Node>& nodes = graph().nodes;
    for (size_t i = 0; i < nodes.length(); ++i) {
      uint8_t counts[4] = {};
      size_t take = size - position < 4 ? size - position : 4;
      std::memcpy(counts, file.data() + position, take);
      position += take;
      std::memcpy(&nodes[i].visibleStand, counts, 2);
      std::memcpy(&nodes[i].visibleCrouch, counts + 2, 2);
    }
  }
  out.shrink_to_fit();
  if (game().IsDeveloperMode())
    control().PrintReply("Loaded Bots %s data v%d (Memory: %.2fMB).", info.name, header.version,
                         static_cast<double>(out.length() * sizeof(T)) / 1048576.0);
  file.close();
  return true;
}

// The one load that can reach the fallbacks, and the target of their retry.
bool DataStore::LoadGraph(tstd::Array<Node>& out, AuthorBlock* block, int32_t* options) {
  return LoadStorage(StorageKind::Graph, out, block, options);
}
// Passing no author block means the tail of the file is not read as author text; the same holds
// for the two loads below.
bool DataStore::LoadPractice(tstd::Array<PracticeEntry>& out) {
  return LoadStorage(StorageKind::Practice, out, nullptr, nullptr);
}
// Besides filling the array, this overwrites the visibility counts of the loaded graph's nodes.
bool DataStore::LoadVistable(tstd::Array<uint8_t>& out) {
  return LoadStorage(StorageKind::Vistable, out, nullptr, nullptr);
}
bool DataStore::LoadPathmatrix(tstd::Array<int32_t>& out) {
  return LoadStorage(StorageKind::Pathmatrix, out, nullptr, nullptr);
}

// Builds the whole file in memory as header, packed body and tail, then writes it in one go. An
// empty given path means the current map's own file. The node count is passed in because it cannot
// be told from the body of every kind, and LoadStorage checks it later.
bool DataStore::SaveStorage(StorageKind kind, const uint8_t* body, size_t bytes, int32_t nodeCount,
                            int32_t extraOptions, const AuthorBlock* block, const String& given) {
  const KindInfo& info = Info(kind);
  const bool isGraph = kind == StorageKind::Graph;
  String path = given.empty() ? BuildFilePath(kind, false) : given;
  if (path.empty()) return false;
  if (bytes == 0) {
    if (isGraph || DebugOn())
      tstd::logger().error("Unable to save %s file. Empty data. (filename: '%s').", info.name, path.c_str());
    return false;
  }
  int32_t options = info.option | extraOptions;
  int32_t length = static_cast<int32_t>(bytes);
  tstd::Array<uint8_t> output;
  // The packer's worst case, which can exceed the input when the data does not shrink. The tail's
  // room is added on top.
  size_t bound = static_cast<size_t>(tstd::ULZ::bound(length));
  size_t extra = (kind == StorageKind::Vistable ? 4 * static_cast<size_t>(nodeCount) : 0) +
                 ((options & OptionAuthored) != 0 && block != nullptr ? sizeof(AuthorBlock) : 0);
  if (!output.resize(sizeof(StorageHeader) + bound + extra)) tstd::fatal_error("Array: reserve failed");
  // One per save: a thread-local one would be destroyed at thread exit, after the library may have unloaded.
  tstd::ULZ ulz;
  // The body is packed straight behind the space left for the header, which can only be filled in
  // once the packed size is known.
  int32_t packed = ulz.compress(body, length, output.data() + sizeof(StorageHeader), static_cast<int32_t>(bound));
  if (packed == 0) {
    tstd::logger().error("Unable to compress %s data (filename: '%s').", info.name, path.c_str());
    return false;
  }
  StorageHeader header{kStorageMagic, info.version, options, nodeCount, packed, length};
  std::memcpy(output.data(), &header, sizeof header);
  // The tail follows the packed bytes, not the reserved bound. If 800 bytes were reserved and 500
  // used, it starts after the 500, and the unused space at the end of the buffer is not written.
  size_t at = sizeof header + static_cast<size_t>(packed);
  if (kind == StorageKind::Vistable) {
    const tstd::Array<Node>& nodes = graph().nodes;
    for (int32_t i = 0; i < nodeCount; ++i) {
      if (static_cast<size_t>(i) < nodes.length()) {
        std::memcpy(output.data() + at, &nodes[static_cast<size_t>(i)].visibleStand, 2);
        std::memcpy(output.data() + at + 2, &nodes[static_cast<size_t>(i)].visibleCrouch, 2);
      }
      // Advances even for a node the graph does not have, so the table has four bytes for each
      // counted node, as LoadVistable reads it.
      at += 4;
    }
  }
  if ((options & OptionAuthored) != 0 && block != nullptr) {
    std::memcpy(output.data() + at, block, sizeof(AuthorBlock));
    at += sizeof(AuthorBlock);
  }
  // The old file stays until the new one is complete on disk.
  if (!tstd::write_file_replacing(path.view(), output.data(), at)) {
    tstd::logger().error("Unable to open %s file for writing (filename: '%s').", info.name, path.c_str());
    return false;
  }
  // Replies belong to the server thread; a worker's save is reported there by its owner.
  if (tstd::logger().on_server_thread() && (isGraph || DebugOn()))
    control().PrintReply("Successfully saved Bots %s data.", info.name);
  return true;
}

// Works on a copy, so the live nodes keep their own light and reserved values. The lower limit on
// nodes is the one LoadStorage applies, so a graph too small to be loaded is not written.
bool DataStore::SaveGraph(const tstd::Array<Node>& nodes, const AuthorBlock* block, int32_t extraOptions,
                          const String& path) {
  if (nodes.length() < static_cast<size_t>(kMinGraphNodes)) {
    control().PrintReply("Can't save graph data with less than %d nodes. Please add some more before saving.",
                         kMinGraphNodes);
    return false;
  }
  tstd::Array<Node> copy(nodes);
  // Every save measures the light again, where the node stands.
  const LightLevelInputs light = LightLevelInputs::Capture();
  for (size_t i = 0; i < copy.length(); ++i) {
    copy[i].reserved = 0.0f;
    copy[i].light = LightLevelAt(copy[i].origin, light);
  }
  return SaveStorage(StorageKind::Graph, reinterpret_cast<const uint8_t*>(copy.data()), copy.length() * sizeof(Node),
                     static_cast<int32_t>(copy.length()), extraOptions | OptionGraph, block, path);
}

// The number of entries varies, so the node count must come from the caller and equal the graph's
// when the file is loaded again.
bool DataStore::SavePractice(const tstd::Array<PracticeEntry>& entries, int32_t nodeCount, const String& path) {
  return SaveStorage(StorageKind::Practice, reinterpret_cast<const uint8_t*>(entries.data()),
                     entries.length() * sizeof(PracticeEntry), nodeCount, 0, nullptr, path);
}

// The bits come from the caller, but the visibility counts behind them are read from the live
// graph during the save, so both should describe the same nodes.
bool DataStore::SaveVistable(const tstd::Array<uint8_t>& bits, int32_t nodeCount, const String& path) {
  return SaveStorage(StorageKind::Vistable, bits.data(), bits.length(), nodeCount, 0, nullptr, path);
}

// Loading accepts only a full square: 100 nodes need 10000 values, or 40000 bytes.
bool DataStore::SavePathmatrix(const tstd::Array<int32_t>& matrix, int32_t nodeCount, const String& path) {
  return SaveStorage(StorageKind::Pathmatrix, reinterpret_cast<const uint8_t*>(matrix.data()),
                     matrix.length() * sizeof(int32_t), nodeCount, 0, nullptr, path);
}

// Removes the map's files and empties the graph in memory. Without keepGraph it ends there, with
// the quota at zero; with it the graph is read back from its file and the quota restored.
void DataStore::DeleteMapFiles(bool keepGraph, bool quiet) {
  RemoveAllBots();
  const StorageKind kinds[] = {StorageKind::Graph, StorageKind::Practice, StorageKind::Vistable,
                               StorageKind::Pathmatrix};
  for (StorageKind kind : kinds) {
    if (keepGraph && kind == StorageKind::Graph) continue;
    String path = BuildFilePath(kind, false);
    // BuildFilePath has already logged why there is no path.
    if (path.empty()) continue;
    if (!FileExists(path)) {
      if (!quiet) tstd::logger().error("Unable to open %s", path.c_str());
      continue;
    }
    std::remove(tstd::Path::native(path.view()).c_str());
    if (!quiet) control().PrintReply("tstd::File %s, has been deleted from the hard disk", path.c_str());
  }
  // Done even when the graph file is kept, so that the reload below starts from an empty graph.
  graph().Reset();
  if (keepGraph) {
    if (!seams.reloadGraph.empty()) seams.reloadGraph();
    else graph().LoadGraphData();
    ConVar& quota = cv("quota");
    // Undoes the zero set by RemoveAllBots. An unbound convar is given the number parsed from its
    // default text instead of being reverted.
    if (quota.bound()) quota.revert();
    else quota.set(tstd::StringRef(quota.default_text()).to_float());
  }
}

}  // namespace bot
