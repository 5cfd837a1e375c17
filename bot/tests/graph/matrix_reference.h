// The path matrix computed by the plain triple loop, one entry at a time: the reference for tests and benchmarks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graph/data_store.h"
#include "graph/graph.h"

namespace bot::test {

// The matrix loops exactly as written down, one entry at a time.
inline std::vector<int32_t> ReferenceMatrix(const Graph& g) {
  const int n = g.node_count();
  std::vector<int32_t> m(static_cast<size_t>(n) * n, kMatrixNoPath);
  auto at = [&](int i, int j) -> int32_t& { return m[static_cast<size_t>(i) * n + j]; };
  auto dist = [&](int i, int j) { return at(i, j) >> 16; };
  for (int i = 0; i < n; ++i)
    for (const Link& l : g.node(i).links)
      if (l.index >= 0 && l.index < n)
        at(i, l.index) = static_cast<int32_t>((static_cast<uint32_t>(std::min(l.distance, 32765)) << 16) |
                                              static_cast<uint32_t>(l.index));
  for (int i = 0; i < n; ++i) at(i, i) = static_cast<int32_t>(static_cast<uint32_t>(at(i, i)) & 0xFFFFu);
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        int a = dist(i, k), b = dist(k, j);
        if (a >= 32766 || b >= 32766 || a + b >= 32766) continue;
        if (a + b < dist(i, j))
          at(i, j) =
              static_cast<int32_t>((static_cast<uint32_t>(a + b) << 16) | (static_cast<uint32_t>(at(i, k)) & 0xFFFFu));
      }
  return m;
}

}  // namespace bot::test
