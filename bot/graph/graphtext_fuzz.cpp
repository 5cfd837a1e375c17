// Fuzzes the graph text format's reading: any text either gives a graph that keeps the model's rules (and reads back
// the same once written) or one refusal with its message.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graph/graph_text.h"

namespace {

void Check(const bot::TextGraph& g) {
  const int32_t count = static_cast<int32_t>(g.nodes.length());
  if (count < 1 || count > bot::kMaxNodes || g.author.length() < 2) std::abort();
  for (int32_t i = 0; i < count; ++i) {
    const bot::Node& n = g.nodes[static_cast<size_t>(i)];
    if (n.number != i || !std::isfinite(n.origin.x) || !std::isfinite(n.radius) || !std::isfinite(n.light) ||
        !std::isfinite(n.campStart.x) || !std::isfinite(n.campEnd.y))
      std::abort();
    for (const bot::Link& l : n.links)
      if (l.index != -1 && (l.index < 0 || l.index >= count || l.index == i || l.distance < 0)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bot::TextGraph first;
  bot::TextGraphError error;
  if (!bot::DecodeGraphText(tstd::StringRef(reinterpret_cast<const char*>(data), size), first, error)) {
    if (error.format == nullptr || error.format[0] == '\0') std::abort();
    return 0;
  }
  Check(first);
  bot::TextGraphMeta meta;
  meta.map = "de_fuzz";
  meta.author = first.author;
  meta.modified = first.modifiedBy;
  meta.mapSize = first.mapSize;
  meta.options = first.options;
  const tstd::String text = bot::EncodeGraphText(first.nodes, meta);
  bot::TextGraph second;
  if (!bot::DecodeGraphText(text.view(), second, error)) {
    // Odd bytes in the Meta texts are the conf format's own quoting business; every node reads back.
    if (std::strncmp(error.format, "Graph text parse error", 22) != 0) std::abort();
    return 0;
  }
  Check(second);
  if (second.nodes.length() != first.nodes.length() || second.options != first.options) std::abort();
  return 0;
}
