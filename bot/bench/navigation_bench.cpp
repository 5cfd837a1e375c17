// The plug-in's cost of one navigation step of a walking bot, engine calls taken off: on a 12-node corridor and on
// a 4096-node grid.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/think_harness.h"
#include "graph/graph.h"
#include "graph/path_planner.h"
#include "graph/practice.h"
#include "graph/vistable.h"
#include "tests/graph/graph_builders.h"

using namespace bot;
using bot::bench::ThinkHarness;

namespace {

// Every pair visible, practice loaded and empty, the matrix built inline.
void Prepare() {
  Graph& g = graph();
  Vistable& v = Vistable::instance();
  v.nodeCount = g.node_count();
  v.rowBytes = (v.nodeCount + 3) / 4;
  v.data.clear();
  for (int64_t i = 0; i < v.rowBytes * v.nodeCount; ++i) v.data.push(0);
  v.rebuilding = false;
  practice().Reset();
  PathPlanner::instance().pool = nullptr;
  PathPlanner::instance().matrix.Rebuild();
}

// Moves the graph's nodes so that it lies centred in the harness's room.
void Centre(float shift) {
  for (Node& n : graph().nodes) n.origin = n.origin - tstd::Vec3D(shift, shift, -36.0f);
  graph().FillBuckets();
}

void Walk(benchmark::State& state, int32_t goalA, int32_t goalB) {
  ThinkHarness h(1);
  Bot& b = h.bot(0);
  auto& side = ThinkHarness::side();
  b.tasks.clear();
  b.GetCurrentTask();
  float now = 10.0f;
  int32_t goal = goalA;
  long steps = 0, arrivals = 0;
  for (auto _ : state) {
    now += 0.025f;
    side.globals.time = now;
    if (b.path.empty() || b.currentNode == goal) {
      // A fresh leg between the two far corners, from the node the bot stands on.
      goal = goal == goalA ? goalB : goalA;
      int32_t from = goal == goalA ? goalB : goalA;
      tstd::Vec3D o = graph().node(from).origin;
      b.entityVars->origin[0] = o.x, b.entityVars->origin[1] = o.y, b.entityVars->origin[2] = o.z;
      b.currentNode = -1;
      b.SetCurrentNode(from);
      b.GetCurrentTask().data = goal;
      b.pathSearchDeadline.clear();
      b.FindPath(from, goal, kPathFast);
      ++arrivals;
    }
    // The mover's part: 6.25 units (250 units a second for one think) toward where the bot steers.
    tstd::Vec3D here = b.origin();
    tstd::Vec3D to = b.destination - here;
    float d = to.length();
    if (d > 0.01f) {
      tstd::Vec3D step = to * (std::fmin(6.25f, d) / d);
      b.entityVars->origin[0] += step.x, b.entityVars->origin[1] += step.y;
      b.entityVars->velocity[0] = step.x / 0.025f, b.entityVars->velocity[1] = step.y / 0.025f;
    }
    b.entityVars->flags |= kFlagOnGround;
    double engine_before = side.engine_seconds;
    auto start = std::chrono::steady_clock::now();
    b.Navigate();
    double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(all - (side.engine_seconds - engine_before));
    ++steps;
  }
  state.counters["legs"] = static_cast<double>(arrivals);
  state.counters["traces_per_step"] = static_cast<double>(side.traces) / static_cast<double>(steps > 0 ? steps : 1);
}

void BM_NavigateCorridor(benchmark::State& state) {
  test::CorridorGraph(graph(), 12, 128.0f);
  Centre(704.0f);
  Prepare();
  ThinkHarness::side().traces = 0;
  Walk(state, 0, 11);
}
BENCHMARK(BM_NavigateCorridor)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_NavigateGrid4096(benchmark::State& state) {
  test::GridGraph(graph(), 64, 64, 30.0f);
  Centre(945.0f);
  Prepare();
  ThinkHarness::side().traces = 0;
  Walk(state, 0, 4095);
}
BENCHMARK(BM_NavigateGrid4096)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
