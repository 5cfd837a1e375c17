// Fuzzes link pruning: small graphs from bytes through Graph::CleanUselessLinks on every node. No link may be made or
// retargeted, jump links and ladder-to-ladder links stay, and what reaches what stays as it was, since every removed
// link had another route.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/control.h"
#include "engine/engine.h"
#include "engine/engine_api.h"
#include "graph/graph.h"

namespace {

// Reachability between all pairs of a small graph.
std::vector<uint8_t> Closure(const bot::Graph& g) {
  const int32_t n = g.node_count();
  std::vector<uint8_t> reach(static_cast<size_t>(n) * static_cast<size_t>(n), 0);
  for (int32_t s = 0; s < n; ++s) {
    std::vector<int32_t> stack{s};
    while (!stack.empty()) {
      const int32_t u = stack.back();
      stack.pop_back();
      for (const bot::Link& l : g.node(u).links) {
        if (l.index < 0 || l.index >= n) continue;
        uint8_t& r = reach[static_cast<size_t>(s) * static_cast<size_t>(n) + static_cast<size_t>(l.index)];
        if (r == 0) {
          r = 1;
          stack.push_back(l.index);
        }
      }
    }
  }
  return reach;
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
  if (size < 1) return 0;
  size_t at = 0;
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  bot::Graph& g = bot::graph();
  g.nodes.clear();
  g.silent = true;
  const int32_t n = next() % 24 + 1;
  for (int32_t i = 0; i < n; ++i) {
    bot::Node node{};
    node.number = i;
    node.origin = tstd::Vec3D(static_cast<float>(static_cast<int8_t>(next())) * 8.0f,
                              static_cast<float>(static_cast<int8_t>(next())) * 8.0f, 0.0f);
    node.flags = (next() & 1) != 0 ? bot::Ladder : 0;
    for (bot::Link& l : node.links) {
      const uint8_t t = next();
      // Mostly real targets, some empty slots, some out of range and some the node itself.
      l.index = static_cast<int16_t>(t < 200 ? t % n : t < 230 ? -1 : t < 250 ? n + t : i);
      l.distance = next();
      l.flags = (next() & 7) == 0 ? static_cast<uint16_t>(bot::LinkFlag::Jump) : 0;
    }
    g.nodes.push(node);
  }
  for (int32_t i = 0; i < n; ++i) {
    const std::vector<bot::Node> before(g.nodes.begin(), g.nodes.end());
    const std::vector<uint8_t> reach = Closure(g);
    const int32_t removed = g.CleanUselessLinks(i);
    int32_t cleared = 0;
    for (int32_t k = 0; k < n; ++k)
      for (int s = 0; s < bot::kMaxNodeLinks; ++s) {
        const bot::Link& was = before[static_cast<size_t>(k)].links[s];
        const bot::Link& now = g.node(k).links[s];
        if (now.index == was.index) continue;
        if (now.index != -1) std::abort();  // a link made or retargeted
        if ((was.flags & static_cast<uint16_t>(bot::LinkFlag::Jump)) != 0) std::abort();
        if ((g.node(k).flags & bot::Ladder) != 0 && was.index >= 0 && was.index < n &&
            (g.node(was.index).flags & bot::Ladder) != 0)
          std::abort();
        ++cleared;
      }
    if (cleared != removed) std::abort();
    if (Closure(g) != reach) std::abort();
  }
  bot::control().replies.clear();
  g.nodes.clear();
  g.silent = false;
  return 0;
}
