// Fuzzes the older waypoint format's reading: any bytes either give nodes that keep the model's rules or nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "graph/old_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool fixCamp = (data[0] & 1) != 0;
  tstd::Array<bot::Node> nodes;
  tstd::String author;
  if (!bot::DecodeOldFormat(data + 1, size - 1, "de_test", fixCamp, nodes, author)) return 0;
  if (nodes.empty() || nodes.length() > static_cast<size_t>(bot::kMaxNodes) || author.length() > 32) std::abort();
  for (size_t i = 0; i < nodes.length(); ++i) {
    const bot::Node& n = nodes[i];
    if (n.number != static_cast<int32_t>(i) || !std::isfinite(n.origin.x) || !std::isfinite(n.origin.y) ||
        !std::isfinite(n.origin.z))
      std::abort();
    for (const bot::Link& l : n.links)
      if (l.index < -1 || l.index >= static_cast<int32_t>(nodes.length())) std::abort();
  }
  // What was read is written back as a header and one record per node.
  if (bot::EncodeOldFormat(nodes, "de_test", author.view()).length() != 80 + 204 * nodes.length()) std::abort();
  return 0;
}
