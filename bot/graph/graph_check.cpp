// The graph check in its least form: node numbers, link targets in range and reachability from node 0.
#include "graph/graph.h"
#include "support/array.h"

namespace bot {

bool Graph::CheckIntegrity(bool /*teleportEditor*/, bool silent) const {
  const int32_t n = node_count();
  // An empty graph lacks every important point, which only a silent check does not ask for.
  if (n == 0) return silent;
  for (int32_t i = 0; i < n; ++i) {
    const Node& node = nodes[static_cast<size_t>(i)];
    if (node.number != i) return false;
    for (const Link& link : node.links)
      if (link.index != -1 && (!in_range(link.index) || link.index == i)) return false;
  }
  tstd::Array<uint8_t> seen;
  tstd::Array<int32_t> queue;
  if (!seen.resize(static_cast<size_t>(n)) || !queue.resize(static_cast<size_t>(n))) return false;
  for (int32_t i = 0; i < n; ++i) seen[static_cast<size_t>(i)] = 0;
  seen[0] = 1;
  queue[0] = 0;
  int32_t reached = 1;
  for (int32_t head = 0; head < reached; ++head) {
    int32_t u = queue[static_cast<size_t>(head)];
    for (const Link& link : nodes[static_cast<size_t>(u)].links) {
      if (link.index < 0 || seen[static_cast<size_t>(link.index)] != 0) continue;
      seen[static_cast<size_t>(link.index)] = 1;
      queue[static_cast<size_t>(reached++)] = link.index;
    }
  }
  return reached == n;
}

}  // namespace bot
