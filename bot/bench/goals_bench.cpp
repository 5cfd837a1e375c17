// Goal choice under load: the round-start frame in which 10 or 32 bots choose goals and plan at once on a 4096-node
// grid (matrix ready and not), and 32 bots roaming a two-site map with the Normal task, engine time taken off.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/think_harness.h"
#include "graph/graph.h"
#include "graph/path_planner.h"
#include "graph/practice.h"
#include "graph/vistable.h"
#include "tests/graph/graph_builders.h"

using namespace bot;
using bot::bench::ThinkHarness;

namespace {

void Prepare(bool matrix) {
  Graph& g = graph();
  g.FillBuckets();
  g.InitNodeLists();
  Vistable& v = Vistable::instance();
  v.nodeCount = g.node_count();
  v.rowBytes = (v.nodeCount + 3) / 4;
  v.data.clear();
  for (int64_t i = 0; i < v.rowBytes * v.nodeCount; ++i) v.data.push(0);
  v.rebuilding = false;
  practice().Reset();
  PathPlanner& p = PathPlanner::instance();
  p.pool = nullptr;
  p.dijkstra.Resize(g.node_count());
  p.matrix.Rebuild();
  if (!matrix) p.matrix.valid = false;
}

// The 4096-node grid, 30 apart, centred in the room, with goal, camp and team nodes along its edges.
void Grid() {
  test::GridGraph(graph(), 64, 64, 30.0f);
  for (Node& n : graph().nodes) {
    n.origin = n.origin - tstd::Vec3D(945.0f, 945.0f, -36.0f);
    int x = n.number % 64, y = n.number / 64;
    if (x == 0) n.flags = TerroristOnly;
    else if (x == 63) n.flags = CTOnly;
    else if (y == 0 || y == 63) n.flags = Goal;
    else if ((x * 7 + y * 3) % 97 == 0) n.flags = Camp;
  }
}

// One round-start frame per iteration: every bot has a fresh Normal task and no path, and runs it once.
void RoundStart(benchmark::State& state, int bots, bool matrix) {
  Grid();
  Prepare(matrix);
  ThinkHarness h(bots);
  auto& side = ThinkHarness::side();
  float now = 10.0f;
  std::vector<double> ms;
  for (auto _ : state) {
    now += 1.0f;
    side.globals.time = now;
    for (size_t i = 0; i < h.size(); ++i) {
      Bot& b = h.bot(i);
      b.tasks.clear();
      b.GetCurrentTask();
      b.ClearPath();
      b.currentNode = -1;
      b.recentGoals.clear();
    }
    double engine_before = side.engine_seconds;
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < h.size(); ++i) h.bot(i).TaskNormal();
    double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double own = all - (side.engine_seconds - engine_before);
    ms.push_back(own * 1000.0);
    state.SetIterationTime(own);
  }
  std::sort(ms.begin(), ms.end());
  state.counters["worst_frame_ms"] = ms.empty() ? 0.0 : ms.back();
  PathPlanner::instance().matrix.valid = false;
}

void BM_RoundStart10BotsMatrix(benchmark::State& state) { RoundStart(state, 10, true); }
void BM_RoundStart10BotsNoMatrix(benchmark::State& state) { RoundStart(state, 10, false); }
void BM_RoundStart32BotsMatrix(benchmark::State& state) { RoundStart(state, 32, true); }
void BM_RoundStart32BotsNoMatrix(benchmark::State& state) { RoundStart(state, 32, false); }
BENCHMARK(BM_RoundStart10BotsMatrix)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundStart10BotsNoMatrix)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundStart32BotsMatrix)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundStart32BotsNoMatrix)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// A two-site map of 60 nodes (10 x 6, 180 apart) centred in the room: goal nodes in two eastern corners.
void TwoSites() {
  Graph& g = graph();
  g.nodes.clear();
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      Node n = test::MakeNode(y * 10 + x, -810.0f + 180.0f * x, -450.0f + 180.0f * y, 36.0f);
      if (x >= 8 && (y <= 1 || y >= 4)) n.flags = Goal;
      else if (x == 0) n.flags = TerroristOnly;
      else if (x == 9) n.flags = CTOnly;
      else if ((x == 3 && y == 5) || (x == 6 && y == 0)) n.flags = Camp;
      n.radius = 32.0f;
      g.nodes.push(n);
    }
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      Node& n = g.nodes[static_cast<size_t>(y * 10 + x)];
      int slot = 0;
      auto link = [&](int nx, int ny) {
        if (nx < 0 || ny < 0 || nx >= 10 || ny >= 6) return;
        n.links[slot].index = static_cast<int16_t>(ny * 10 + nx);
        n.links[slot++].distance = 180;
      };
      link(x + 1, y), link(x - 1, y), link(x, y + 1), link(x, y - 1);
    }
}

// The harness's 32 bots roam for 60 s at 100 frames a second with the Normal task.
void BM_ThirtyTwoBotsRoaming(benchmark::State& state) {
  TwoSites();
  Prepare(true);
  game().map_flags = 0;
  for (auto _ : state) {
    ThinkHarness h(32);
    std::vector<double> ms;
    const int frames = 6000;
    ms.reserve(frames);
    long traces = ThinkHarness::side().traces;
    for (int i = 0; i < frames; ++i) ms.push_back(h.Frame(0.01f) * 1000.0);
    traces = ThinkHarness::side().traces - traces;
    double sum = 0.0;
    for (double v : ms) sum += v;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
    state.counters["p99_ms"] = sorted[static_cast<size_t>(static_cast<double>(sorted.size()) * 0.99)];
    state.counters["max_ms"] = sorted.back();
    state.counters["traces_per_frame"] = static_cast<double>(traces) / frames;
    long goals = 0;
    for (size_t i = 0; i < h.size(); ++i) goals += static_cast<long>(h.bot(i).recentGoals.length());
    state.counters["recent_goals_total"] = static_cast<double>(goals);
  }
}
BENCHMARK(BM_ThirtyTwoBotsRoaming)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
