// Ten bots walking a 64-unit corridor from both ends with door handling, stuck handling and teammate avoidance on:
// the plug-in's cost per think (engine calls taken off) and the engine traces each walking think asks for.
#include <benchmark/benchmark.h>

#include "bench/think_harness.h"
#include "engine/game_flags.h"
#include "graph/graph.h"
#include "graph/path_planner.h"
#include "graph/practice.h"
#include "graph/vistable.h"
#include "tests/behaviour/task_seam.h"
#include "tests/graph/graph_builders.h"

using namespace bot;
using bot::bench::ThinkHarness;

namespace {

// Lays a straight line of nodes between two walls, swaps the normal task's handler for one that
// walks bots end to end, and times the harness frames. The handler counts its own runs in
// g_thinks, so the summed frame time and traces can be divided into a cost per walking think. The
// handler and the door flag are global state, so both are put back at the end.
constexpr int kNodes = 13;  // x = -900 .. 900 every 150 units along y = 0
long g_thinks = 0;

void LayCorridorGraph() {
  Graph& g = graph();
  test::CorridorGraph(g, kNodes, 150.0f);
  for (Node& n : g.nodes) n.origin = n.origin + tstd::Vec3D(-900.0f, 0.0f, 36.0f);
  // Runs after the shift, so that the buckets are filled from the final origins.
  g.FillBuckets();
  Vistable& v = Vistable::instance();
  v.nodeCount = g.node_count();
  // Four nodes share a byte and the division rounds up: 13 nodes need (13 + 3) / 4 = 4 bytes a
  // row, 52 in all.
  v.rowBytes = (v.nodeCount + 3) / 4;
  v.data.clear();
  for (int64_t i = 0; i < v.rowBytes * v.nodeCount; ++i) v.data.push(0);
  v.rebuilding = false;
  practice().Reset();
  PathPlanner::instance().pool = nullptr;
  PathPlanner::instance().matrix.Rebuild();
}

// Each bot walks to the far end and back, facing where it walks.
void WalkEnds(Bot& b) {
  ++g_thinks;
  Graph& g = graph();
  if (b.currentNode == -1) b.SetCurrentNode(g.FindNearestNode(b.origin(), 9999999.0f, -1));
  // A reference into the task, so the chosen end is kept from one think to the next.
  int32_t& goal = b.GetCurrentTask().data;
  // Negative means no goal yet: a bot starting at x = -950 heads for node 12, one at 950 for node
  // 0.
  if (goal < 0) goal = b.origin().x < 0.0f ? kNodes - 1 : 0;
  if (b.currentNode == goal) goal = goal == 0 ? kNodes - 1 : 0;
  if (b.path.empty()) b.FindPath(b.currentNode, goal, kPathFast);
  b.Navigate();
  tstd::Vec3D to = b.destination - b.origin();
  if (to.length2d() > 1.0f) {
    tstd::Vec3D angles = to.to_angles();
    angles.normalize_angles();
    b.entityVars->v_angle[0] = 0.0f;
    b.entityVars->v_angle[1] = angles.y;
  }
}

void CorridorWalk(benchmark::State& state) {
  ThinkHarness h(10);
  auto& side = ThinkHarness::side();
  side.world.Add({{-900, 32, 0}, {900, 1024, 256}});
  side.world.Add({{-900, -1024, 0}, {900, -32, 256}});
  LayCorridorGraph();
  game().map_flags |= MapDoors;
  TaskHandler saved = test::ReplaceTaskHandler(kTaskNormal, &WalkEnds);
  h.SetThinkPeriod(0.025f);
  for (size_t i = 0; i < h.size(); ++i) {
    Bot& b = h.bot(i);
    const bool west = i % 2 == 0;
    // Bots queue outwards 20 units apart: bot 0 at -950, bot 2 at -970, bot 9 at 1030.
    b.entityVars->origin[0] = (west ? -950.0f : 950.0f) + (west ? -1.0f : 1.0f) * 20.0f * static_cast<float>(i / 2);
    b.entityVars->origin[1] = 0.0f;
    b.tasks.clear();
    b.GetCurrentTask();
  }
  double seconds = 0.0;
  long traces = side.traces;
  g_thinks = 0;
  for (auto _ : state) {
    double own = h.Frame(0.025f);
    seconds += own;
    state.SetIterationTime(own);
  }
  // At least 1, so the divisions hold even if no handler ran.
  const double thinks = static_cast<double>(g_thinks > 0 ? g_thinks : 1);
  state.counters["us_per_think"] = seconds * 1e6 / thinks;
  state.counters["traces_per_think"] = static_cast<double>(side.traces - traces) / thinks;
  test::ReplaceTaskHandler(kTaskNormal, saved);
  game().map_flags &= ~static_cast<uint32_t>(MapDoors);
}
BENCHMARK(CorridorWalk)->UseManualTime()->Iterations(4000);

}  // namespace
