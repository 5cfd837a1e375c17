// Fuzzes the cleanup of damaged graphs: misnumbered nodes, dangling, self and jump links and camps without an end
// through the breakdown, the repair, the dead-node erasure and the fix. Nothing may read outside the node array, the
// graph's silent flag must be back off, and after the fix no link dangles or points to its own node.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/control.h"
#include "engine/engine.h"
#include "engine/engine_api.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"

namespace {

void CheckLinks(const bot::Graph& g) {
  for (int32_t i = 0; i < g.node_count(); ++i)
    for (const bot::Link& l : g.node(i).links)
      if (l.index != -1 && (l.index == i || !g.in_range(l.index))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    static bot::EngineFunctions table{};
    static bot::EngineGlobals globals{};
    bot::engine().take(&table, &globals);
    return true;
  }();
  (void)ready;
  if (size < 2) return 0;
  size_t at = 0;
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  bot::Graph& g = bot::graph();
  bot::GraphAnalyze& a = bot::GraphAnalyze::instance();
  g.nodes.clear();
  g.silent = false;
  // Mostly small graphs; the first byte's top bit asks for a full-size one.
  const uint8_t shape = next();
  const int32_t n = (shape & 0x80) != 0 ? bot::kMaxNodes : shape % 40 + 1;
  for (int32_t i = 0; i < n; ++i) {
    bot::Node node{};
    const uint8_t kind = next();
    node.number = (kind & 0x0F) == 0 ? i + static_cast<int8_t>(next()) : i;
    node.origin = tstd::Vec3D(static_cast<float>(static_cast<int8_t>(next())) * 12.0f,
                              static_cast<float>(static_cast<int8_t>(next())) * 12.0f, 36.0f);
    node.flags = (kind & 0x30) == 0x30 ? bot::Camp : (kind & 0x30) == 0x20 ? bot::Goal : 0;
    if ((kind & 0x40) != 0) node.campEnd = tstd::Vec3D(0, 45, 0);
    for (bot::Link& l : node.links) {
      const uint8_t t = next();
      l.index = static_cast<int16_t>(t < 180 ? t % n : t < 225 ? -1 : t < 245 ? n + t * 40 : t < 250 ? -2 - t : i);
      l.distance = next();
      l.flags = (t & 7) == 0 ? static_cast<uint16_t>(bot::LinkFlag::Jump) : 0;
    }
    g.nodes.push(node);
  }
  switch (next() % 4) {
    case 0: a.SanityBreakdown(); break;
    case 1: a.Repair(); break;
    case 2:
      std::memset(a.bypassed, 0, sizeof a.bypassed);
      a.EraseDeadNodes();
      break;
    default: break;
  }
  if (g.silent) std::abort();
  a.FixGraph();
  if (g.silent) std::abort();
  CheckLinks(g);
  bot::control().replies.clear();
  g.nodes.clear();
  return 0;
}
