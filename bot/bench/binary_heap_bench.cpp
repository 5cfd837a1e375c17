// The 4-ary BinaryHeap against std::priority_queue under a path search over 4096 nodes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#include "support/binary_heap.h"

namespace {

// A 64 x 64 grid of nodes with eight links each and random link costs: the
// shape of a navigation graph's shortest-path search.
struct Grid {
  static constexpr int kSide = 64;
  static constexpr int kNodes = kSide * kSide;
  std::vector<std::pair<int32_t, int32_t>> links[kNodes];  // target, cost

  Grid() {
    std::mt19937 rng(3);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= kSide || ny >= kSide) continue;
            links[y * kSide + x].emplace_back(ny * kSide + nx, static_cast<int32_t>(10 + rng() % 90));
          }
  }
};

const Grid& grid() {
  static const Grid g;
  return g;
}

using Entry = std::pair<int32_t, int32_t>;

// The heaps under test behind one face: push, pop, empty, clear.
struct TstdHeap {
  tstd::BinaryHeap heap;
  void push(int32_t p, int32_t id) { heap.push(p, id); }
  Entry pop() {
    tstd::BinaryHeap::Entry e = heap.pop();
    return {e.priority, e.id};
  }
  bool empty() const { return heap.empty(); }
  void clear() { heap.clear(); }
};
struct StdQueue {
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
  void push(int32_t p, int32_t id) { heap.emplace(p, id); }
  Entry pop() {
    Entry e = heap.top();
    heap.pop();
    return e;
  }
  bool empty() const { return heap.empty(); }
  void clear() { heap = {}; }
};
// The standard heap algorithms over a vector that keeps its storage.
struct StdHeapVector {
  std::vector<Entry> heap;
  void push(int32_t p, int32_t id) {
    heap.emplace_back(p, id);
    std::push_heap(heap.begin(), heap.end(), std::greater<Entry>());
  }
  Entry pop() {
    std::pop_heap(heap.begin(), heap.end(), std::greater<Entry>());
    Entry e = heap.back();
    heap.pop_back();
    return e;
  }
  bool empty() const { return heap.empty(); }
  void clear() { heap.clear(); }
};

// Shortest distances from node 0; stale entries are skipped on pop.
template <class Heap>
int64_t search(std::vector<int32_t>& best, Heap& heap) {
  const Grid& g = grid();
  std::fill(best.begin(), best.end(), INT32_MAX);
  best[0] = 0;
  heap.push(0, 0);
  int64_t pops = 0;
  while (!heap.empty()) {
    auto [d, node] = heap.pop();
    ++pops;
    if (d > best[node]) continue;
    for (auto [to, cost] : g.links[node]) {
      int32_t nd = d + cost;
      if (nd < best[to]) {
        best[to] = nd;
        heap.push(nd, to);
      }
    }
  }
  return pops;
}

// A fresh heap per search, or one kept by the planner with only its entries
// dropped between searches.
template <class Heap, bool kKept>
void BM_PathSearch(benchmark::State& state) {
  std::vector<int32_t> best(Grid::kNodes);
  Heap kept;
  int64_t pops = 0;
  for (auto _ : state) {
    if constexpr (kKept) {
      kept.clear();
      pops = search(best, kept);
    } else {
      Heap fresh;
      pops = search(best, fresh);
    }
    benchmark::DoNotOptimize(best.data());
  }
  state.counters["pops"] = static_cast<double>(pops);
  state.SetItemsProcessed(state.iterations() * pops);
}

BENCHMARK(BM_PathSearch<TstdHeap, false>);
BENCHMARK(BM_PathSearch<StdQueue, false>);
BENCHMARK(BM_PathSearch<TstdHeap, true>);
BENCHMARK(BM_PathSearch<StdHeapVector, true>);

}  // namespace
