// The bots' A* search against a plain one (std::priority_queue, every record reset per search) on the same seeded
// graphs and queries, per path type; the worst cases: an unreachable goal and the pop budget.
#include <benchmark/benchmark.h>

#include <cmath>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#include "graph/astar_planner.h"
#include "graph/graph.h"
#include "graph/path_heuristics.h"
#include "graph/path_planner.h"
#include "graph/practice.h"
#include "tests/graph/graph_builders.h"

namespace {

// Times the planner's A* and a plain reference search over the same global graph. Prepare builds
// that graph and 256 start and goal pairs, which the two ordinary benchmarks walk in the same
// order, starting again at the first after the last. Each search adds its heap pops to a total
// that PopsPerSecond turns into a rate and a mean. The worst-case benchmark ignores the pairs,
// cuts links in the shared graph and must put them back, because Prepare does not rebuild a graph
// of unchanged size.
struct Queries {
  std::vector<std::pair<int, int>> pairs;
};

// One seeded graph per size, built once.
Queries& Prepare(int n) {
  // Only the last size is remembered: going from 1254 to 4096 and back builds again, and the fixed
  // seeds repeat the same pairs.
  static int built = -1;
  static Queries q;
  if (built != n) {
    bot::test::RandomGeometricGraph(bot::graph(), n, 77, 8192.0f);
    bot::practice().Reset();
    std::mt19937 rng(5);
    q.pairs.clear();
    for (int i = 0; i < 256; ++i)
      q.pairs.push_back({static_cast<int>(rng() % static_cast<unsigned>(n)), static_cast<int>(rng() % n)});
    built = n;
  }
  return q;
}

const bot::PlannerHeuristic* ByType(int type) {
  switch (type) {
    case 1: return &bot::Heuristics::optimal;
    case 2: return &bot::Heuristics::safe;
    case 3: return &bot::Heuristics::diversity;
    // Type 0 in the benchmark arguments lands here, as would any number outside 1 to 3.
    default: return &bot::Heuristics::fast;
  }
}

void PopsPerSecond(benchmark::State& state, int64_t pops) {
  // The library divides this total by the measured time; the next counter is a plain mean per
  // iteration.
  state.counters["pops_per_second"] = benchmark::Counter(static_cast<double>(pops), benchmark::Counter::kIsRate);
  state.counters["pops_per_search"] =
      static_cast<double>(pops) / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
}

void BM_AStar(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  Queries& q = Prepare(n);
  // Made outside the timed loop, so its construction is not measured and one planner serves all
  // the searches.
  bot::AStarPlanner planner(n);
  planner.heuristic = ByType(type);
  size_t at = 0;
  int64_t pops = 0, length = 0;
  // The callback counts its calls and never refuses; the sum is handed to DoNotOptimize at the end
  // so the counting stays.
  tstd::Lambda<bool(int32_t)> count = [&length](int32_t) {
    ++length;
    return true;
  };
  for (auto _ : state) {
    const auto& pair = q.pairs[at++ % q.pairs.size()];
    benchmark::DoNotOptimize(planner.Search(0, pair.first, pair.second, count));
    pops += planner.lastPops;
  }
  PopsPerSecond(state, pops);
  benchmark::DoNotOptimize(length);
}
BENCHMARK(BM_AStar)
    ->ArgNames({"type", "n"})
    ->Args({0, 1254})
    ->Args({0, 4096})
    ->Args({1, 1254})
    ->Args({2, 1254})
    ->Args({3, 1254})
    ->Args({1, 4096})
    ->Args({2, 4096})
    ->Args({3, 4096})
    ->Unit(benchmark::kMicrosecond);

// The same search written plainly: a binary heap of the standard library, every record reset per search.
struct Reference {
  std::vector<float> g, f;
  std::vector<int> parent;
  std::vector<char> state;  // 0 new, 1 open, 2 closed
  // Runs on across searches, unlike the vectors, which are reset at the start of each.
  int64_t pops = 0;
  int Search(const bot::PlannerHeuristic& h, int start, int goal, float penalty) {
    const bot::Graph& gr = bot::graph();
    const int n = gr.node_count();
    // This writes all n records even for a short path, the cost the comparison is meant to show.
    g.assign(n, 0.0f), f.assign(n, 0.0f), parent.assign(n, -1), state.assign(n, 0);
    using Entry = std::pair<float, int>;
    // std::greater puts the smallest f on top; equal values go by the lower node number.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    g[start] = h.EdgeCost(0, start, -1, 0);
    f[start] = g[start] + h.Estimate(start, goal);
    state[start] = 1;
    open.push({f[start], start});
    while (!open.empty()) {
      const int u = open.top().second;
      open.pop();
      ++pops;
      // An improved node is pushed again and its old entry stays in the heap. That entry surfaces
      // after the node is closed and is skipped, yet it counts as a pop.
      if (state[u] == 2) continue;
      state[u] = 2;
      // Tested on the pop, not when a link first reaches the goal, so a cheaper way found in
      // between still counts.
      if (u == goal) return 0;
      const bot::Node& node = gr.node(u);
      // The start has no parent, hence no incoming direction to compare with.
      const bool turns = penalty > 0.0f && parent[u] >= 0;
      tstd::Vec3D in;
      if (turns) in = (node.origin - gr.node(parent[u]).origin).normalize2d();
      for (const bot::Link& l : node.links) {
        const int t = l.index;
        if (t < 0 || t >= n) continue;
        const float c = h.EdgeCost(0, t, u, l.distance);
        float gn = g[u] + c;
        if (turns && c < bot::kRefusedCost) {
          float d = in.dot((gr.node(t).origin - node.origin).normalize2d());
          // Rounding can push the dot product of two unit vectors just past 1 or -1.
          d = d < -1.0f ? -1.0f : (d > 1.0f ? 1.0f : d);
          // Only turns sharper than a right angle pay. With c = 100, penalty 0.5 and d = -0.5 the
          // addition is 1.5 * 100 * 0.5 = 75; a full reversal adds 100.
          if (d < 0.0f) gn += (1.0f - d) * c * penalty;
        }
        const float fn = gn + h.Estimate(t, goal);
        // A closed node with a lower f is opened again, since the turn penalty depends on the
        // parent and a later way in can be cheaper.
        if (state[t] == 0 || fn < f[t]) {
          g[t] = gn, f[t] = fn, parent[t] = u, state[t] = 1;
          open.push({fn, t});
        }
      }
    }
    return 1;
  }
};

void BM_AStarReference(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Queries& q = Prepare(n);
  Reference r;
  size_t at = 0;
  for (auto _ : state) {
    const auto& pair = q.pairs[at++ % q.pairs.size()];
    benchmark::DoNotOptimize(r.Search(bot::Heuristics::fast, pair.first, pair.second, 0.5f));
  }
  PopsPerSecond(state, r.pops);
}
BENCHMARK(BM_AStarReference)->Arg(1254)->Arg(4096)->Unit(benchmark::kMicrosecond);

// Every step back is cheaper, so nothing settles: the search runs into its pop budget.
struct NeverSettles : bot::PlannerHeuristic {
  // The start costs 0 and each further step -1, so going to a neighbour and back lowers a node's
  // cost by 2 each time.
  float EdgeCost(int32_t, int32_t, int32_t parent, int32_t) const override { return parent == -1 ? 0.0f : -1.0f; }
  float Estimate(int32_t, int32_t) const override { return 0.0f; }
};

// The goal is an island no link reaches: the fast search empties its heap; the other runs into the budget.
void BM_AStarWorstCase(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool budget = state.range(1) != 0;
  Prepare(n);
  bot::Graph& g = bot::graph();
  const int island = n - 1;
  // The copy is needed because the next run with the same n gets this graph from Prepare as it
  // stands. The loop below cuts the last node's links in both directions.
  std::vector<bot::Node> saved(g.nodes.begin(), g.nodes.end());
  for (bot::Node& node : g.nodes)
    for (bot::Link& l : node.links)
      if (l.index == island || &node == &g.nodes[island]) l.index = -1;
  static const NeverSettles never;
  bot::AStarPlanner planner(n);
  // The cast gives both branches one pointer type, which the conditional needs.
  planner.heuristic = budget ? static_cast<const bot::PlannerHeuristic*>(&never) : &bot::Heuristics::fast;
  int64_t pops = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(planner.Search(0, 0, island, [](int32_t) { return true; }));
    pops += planner.lastPops;
  }
  for (size_t i = 0; i < saved.size(); ++i) g.nodes[i] = saved[i];
  // This flag sits on the global planner, not the local one, so it would outlast this benchmark.
  bot::planner().useShortestPath = false;
  PopsPerSecond(state, pops);
}
BENCHMARK(BM_AStarWorstCase)
    ->ArgNames({"n", "budget"})
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
