// Fuzzes the bot data file loader: the first byte picks the kind, the rest is the file, served through the memory-file
// loader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "engine/engine_api.h"
#include "graph/data_store.h"
#include "graph/graph.h"
#include "graph/path_planner.h"
#include "graph/practice.h"
#include "graph/vistable.h"
#include "support/file.h"

namespace {

const uint8_t* g_data = nullptr;
size_t g_size = 0;

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  // An engine with no entries: only the map name is known; files are never touched on disk.
  static bot::EngineFunctions table{};
  static char strings[] = "\0de_fuzz";
  static bot::EngineGlobals globals{};
  globals.string_base = strings;
  globals.map_name = 1;
  bot::engine().take(&table, &globals);
  bot::DataFolder::instance().DetectLibraryFolder(tstd::String("/nonexistent-fuzz/addons/trevin/bin/trevin_amd64.so"));
  tstd::MemFileLoader& loader = tstd::MemFileLoader::instance();
  loader.load = [](const char*, int32_t* length) -> uint8_t* {
    *length = static_cast<int32_t>(g_size);
    auto* copy = static_cast<uint8_t*>(std::malloc(g_size + 1));
    if (g_size > 0) std::memcpy(copy, g_data, g_size);
    return copy;
  };
  loader.release = [](uint8_t* data) { std::free(data); };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Setup();
  g_data = data + 1;
  g_size = size - 1;
  bot::DataStore& store = bot::DataStore::instance();
  store.attempts = 0;
  // The other kinds must match the graph's node count: take it from the file's header.
  int32_t length = 0;
  if (g_size >= 16) std::memcpy(&length, g_data + 12, 4);
  bot::Graph& graph = bot::graph();
  graph.nodes.clear();
  if (length > 0 && length <= 4096) graph.nodes.resize(static_cast<size_t>(length));
  switch (data[0] % 4) {
    case 0: {
      tstd::Array<bot::Node> nodes;
      bot::AuthorBlock block{};
      int32_t options = 0;
      if (store.LoadGraph(nodes, &block, &options)) {
        for (size_t i = 0; i < nodes.length(); ++i) {
          if (nodes[i].number != static_cast<int32_t>(i)) std::abort();
          for (const bot::Link& link : nodes[i].links)
            if (link.index < -1 || link.index >= static_cast<int32_t>(nodes.length())) std::abort();
        }
        if (std::strlen(graph.authorBlock.author) > 30 || std::strlen(graph.authorBlock.modifiedBy) > 30) std::abort();
        // What the matrix rebuild and the analysis ask of a loaded graph: the silent check and both marks, which
        // must agree with the plain scan; then the walk and jump tests between the first nodes' origins.
        graph.nodes.clear();
        for (size_t i = 0; i < nodes.length(); ++i) graph.nodes.push(nodes[i]);
        graph.CheckIntegrity(false, true);
        tstd::Array<uint8_t> from, to, scan;
        graph.MarkReachableFromStart(from);
        graph.MarkReachingStart(to);
        graph.MarkReachingStartByScan(scan);
        if (from.length() != nodes.length() || to.length() != nodes.length() || scan.length() != nodes.length())
          std::abort();
        if (!nodes.empty() && (from[0] != 1 || to[0] != 1)) std::abort();
        for (size_t i = 0; i < nodes.length(); ++i)
          if (to[i] != scan[i] || from[i] > 1) std::abort();
        const size_t pairs = nodes.length() < 6 ? nodes.length() : 6;
        for (size_t a = 0; a < pairs; ++a)
          for (size_t b = 0; b < pairs; ++b) {
            graph.IsNodeReachable(nodes[a].origin, nodes[b].origin, 45.0f);
            graph.IsJumpReachable(nodes[a].origin, nodes[b].origin);
          }
      }
      break;
    }
    case 1: {
      tstd::Array<bot::PracticeEntry> entries;
      store.LoadPractice(entries);
      bot::Practice& p = bot::practice();
      p.Load();
      for (int32_t i = 0; i < length && i < 64; ++i) p.GetDangerNode(i & 1, i, i);
      break;
    }
    case 2: {
      tstd::Array<uint8_t> bits;
      if (store.LoadVistable(bits) && bits.length() != static_cast<size_t>((length + 3) / 4 * length)) std::abort();
      bot::Vistable& v = bot::Vistable::instance();
      v.Prepare();
      for (int32_t i = 0; i < length && i < 64; ++i) v.CanSeeMutual(i, length - 1 - i, 3);
      v.rebuilding = false;
      break;
    }
    default: {
      tstd::Array<int32_t> matrix;
      if (store.LoadPathmatrix(matrix) && matrix.length() != static_cast<size_t>(length) * static_cast<size_t>(length))
        std::abort();
      // Small graphs: the owner loads the body (or computes), then walks between all pairs.
      if (length > 0 && length <= 64) {
        for (int32_t i = 0; i < length; ++i) {
          graph.nodes[static_cast<size_t>(i)].number = i;
          for (bot::Link& l : graph.nodes[static_cast<size_t>(i)].links) l.index = -1;
        }
        bot::PathPlanner& planner = bot::planner();
        planner.matrix.Rebuild();
        for (int32_t a = 0; a < length; ++a)
          for (int32_t b = 0; b < length; ++b) planner.WalkShortestPath(a, b, [](int32_t) { return true; });
      }
      break;
    }
  }
  graph.Reset();
  return 0;
}
