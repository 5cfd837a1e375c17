// The marks towards node 0 by the plain scan against the links turned round once, the graph check at 4096 nodes, and
// the walk and jump tests over a box-world floor with the engine traces each one costs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "engine/edict.h"
#include "engine/engine.h"
#include "engine/engine_api.h"
#include "engine/game.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "support/timers.h"
#include "tests/graph/graph_builders.h"
#include "tests/testengine/quiet_engine.h"

namespace {

constexpr int kSide = 64;  // 64 x 64 = 4096 nodes

bot::test::QuietEngine& q = bot::test::QuietEngine::instance();

bot::EngineVariableRecord g_gravity{"sv_gravity", "800", 0, 800.0f, nullptr, "", nullptr};
bot::EngineVariableRecord* FindVariable(const char* name) {
  return std::strcmp(name, "sv_gravity") == 0 ? &g_gravity : nullptr;
}

void Engine() {
  static bool done = [] {
    q.FillTraces();
    q.table.set<bot::EngineSlot::EngineFindVariable>(&FindVariable);
    q.globals.time = 10.0f;
    q.Take();
    q.world.Add({{-100, -100, -100}, {4000, 4000, 0}});
    q.world.Add({{500, -100, 0}, {520, 4000, 30}});  // a kerb to step over
    return true;
  }();
  (void)done;
}

// The full grid, linked to its four neighbours both ways, with the points a loud check asks for.
void Grid() {
  bot::Graph& g = bot::graph();
  if (g.node_count() == kSide * kSide) return;
  bot::test::GridGraph(g, kSide, kSide, 48.0f);
  g.nodes[0].flags = bot::TerroristOnly;
  g.nodes[1].flags = bot::CTOnly;
  g.nodes[2].flags = bot::Goal;
}

void BM_MarkReachingStartScan(benchmark::State& state) {
  Grid();
  tstd::Array<uint8_t> marks;
  for (auto _ : state) {
    bot::graph().MarkReachingStartByScan(marks);
    benchmark::DoNotOptimize(marks.data());
  }
}
BENCHMARK(BM_MarkReachingStartScan)->Unit(benchmark::kMillisecond);

void BM_MarkReachingStartReverseLinks(benchmark::State& state) {
  Grid();
  tstd::Array<uint8_t> marks;
  for (auto _ : state) {
    bot::graph().MarkReachingStart(marks);
    benchmark::DoNotOptimize(marks.data());
  }
}
BENCHMARK(BM_MarkReachingStartReverseLinks)->Unit(benchmark::kMillisecond);

void BM_MarkReachableFromStart(benchmark::State& state) {
  Grid();
  tstd::Array<uint8_t> marks;
  for (auto _ : state) {
    bot::graph().MarkReachableFromStart(marks);
    benchmark::DoNotOptimize(marks.data());
  }
}
BENCHMARK(BM_MarkReachableFromStart)->Unit(benchmark::kMillisecond);

// The check as the matrix rebuild runs it (silent) and as the editor runs it; both walk every node and both marks.
void BM_CheckIntegrity(benchmark::State& state) {
  Engine();
  Grid();
  for (auto _ : state) benchmark::DoNotOptimize(bot::graph().CheckIntegrity(false, state.range(0) != 0));
}
BENCHMARK(BM_CheckIntegrity)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Walk tests between points up to 250 apart on the floor, some across the kerb; engine traces counted per test
// with the memo emptied each time, as a new pair would find it.
void BM_IsNodeReachable(benchmark::State& state) {
  Engine();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(0, 1000), step(-170, 170);
  std::vector<std::pair<tstd::Vec3D, tstd::Vec3D>> pairs;
  for (int i = 0; i < 256; ++i) {
    tstd::Vec3D a(coord(rng), coord(rng), 36);
    pairs.push_back({a, a + tstd::Vec3D(step(rng), step(rng), 0)});
  }
  size_t i = 0;
  const int before = q.world.traces;
  for (auto _ : state) {
    bot::TraceCache::instance().Clear();
    const auto& p = pairs[i++ & 255];
    benchmark::DoNotOptimize(bot::graph().IsNodeReachable(p.first, p.second, 45.0f));
  }
  state.counters["traces_per_test"] =
      benchmark::Counter(static_cast<double>(q.world.traces - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_IsNodeReachable);

void BM_IsJumpReachable(benchmark::State& state) {
  Engine();
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> coord(0, 1000), step(-120, 120), rise(-60, 40);
  std::vector<std::pair<tstd::Vec3D, tstd::Vec3D>> pairs;
  for (int i = 0; i < 256; ++i) {
    tstd::Vec3D a(coord(rng), coord(rng), 36);
    pairs.push_back({a, a + tstd::Vec3D(step(rng), step(rng), rise(rng))});
  }
  size_t i = 0;
  const int before = q.world.traces;
  for (auto _ : state) {
    bot::TraceCache::instance().Clear();
    const auto& p = pairs[i++ & 255];
    benchmark::DoNotOptimize(bot::graph().IsJumpReachable(p.first, p.second));
  }
  state.counters["traces_per_test"] =
      benchmark::Counter(static_cast<double>(q.world.traces - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_IsJumpReachable);

}  // namespace
