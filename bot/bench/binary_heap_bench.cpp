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

// Shortest distances from node 0; stale entries are skipped on pop.
template <class Push, class Pop, class Empty>
int64_t search(std::vector<int32_t>& best, Push push, Pop pop, Empty empty) {
  const Grid& g = grid();
  std::fill(best.begin(), best.end(), INT32_MAX);
  best[0] = 0;
  push(0, 0);
  int64_t pops = 0;
  while (!empty()) {
    auto [d, node] = pop();
    ++pops;
    if (d > best[node]) continue;
    for (auto [to, cost] : g.links[node]) {
      int32_t nd = d + cost;
      if (nd < best[to]) {
        best[to] = nd;
        push(nd, to);
      }
    }
  }
  return pops;
}

void BM_Tstd_PathSearch(benchmark::State& state) {
  std::vector<int32_t> best(Grid::kNodes);
  int64_t pops = 0;
  for (auto _ : state) {
    tstd::BinaryHeap heap;
    pops = search(
        best, [&](int32_t p, int32_t id) { heap.push(p, id); },
        [&] {
          tstd::BinaryHeap::Entry e = heap.pop();
          return std::pair<int32_t, int32_t>(e.priority, e.id);
        },
        [&] { return heap.empty(); });
    benchmark::DoNotOptimize(best.data());
  }
  state.counters["pops"] = static_cast<double>(pops);
  state.SetItemsProcessed(state.iterations() * pops);
}

void BM_Std_PathSearch(benchmark::State& state) {
  std::vector<int32_t> best(Grid::kNodes);
  int64_t pops = 0;
  using Entry = std::pair<int32_t, int32_t>;
  for (auto _ : state) {
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    pops = search(
        best, [&](int32_t p, int32_t id) { heap.emplace(p, id); },
        [&] {
          Entry e = heap.top();
          heap.pop();
          return e;
        },
        [&] { return heap.empty(); });
    benchmark::DoNotOptimize(best.data());
  }
  state.counters["pops"] = static_cast<double>(pops);
  state.SetItemsProcessed(state.iterations() * pops);
}

// A planner keeps its heap between searches; only the entries go.
void BM_Tstd_PathSearchKeptHeap(benchmark::State& state) {
  std::vector<int32_t> best(Grid::kNodes);
  tstd::BinaryHeap heap;
  int64_t pops = 0;
  for (auto _ : state) {
    heap.clear();
    pops = search(
        best, [&](int32_t p, int32_t id) { heap.push(p, id); },
        [&] {
          tstd::BinaryHeap::Entry e = heap.pop();
          return std::pair<int32_t, int32_t>(e.priority, e.id);
        },
        [&] { return heap.empty(); });
    benchmark::DoNotOptimize(best.data());
  }
  state.SetItemsProcessed(state.iterations() * pops);
}

void BM_Std_PathSearchKeptHeap(benchmark::State& state) {
  std::vector<int32_t> best(Grid::kNodes);
  using Entry = std::pair<int32_t, int32_t>;
  std::vector<Entry> heap;
  int64_t pops = 0;
  for (auto _ : state) {
    heap.clear();
    pops = search(
        best,
        [&](int32_t p, int32_t id) {
          heap.emplace_back(p, id);
          std::push_heap(heap.begin(), heap.end(), std::greater<Entry>());
        },
        [&] {
          std::pop_heap(heap.begin(), heap.end(), std::greater<Entry>());
          Entry e = heap.back();
          heap.pop_back();
          return e;
        },
        [&] { return heap.empty(); });
    benchmark::DoNotOptimize(best.data());
  }
  state.SetItemsProcessed(state.iterations() * pops);
}

BENCHMARK(BM_Tstd_PathSearch);
BENCHMARK(BM_Std_PathSearch);
BENCHMARK(BM_Tstd_PathSearchKeptHeap);
BENCHMARK(BM_Std_PathSearchKeptHeap);

}  // namespace
