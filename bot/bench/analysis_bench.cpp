// The map analysis per frame against its slice, with the slice clock injected: every engine trace counts 2 us, the
// engine's cost on a real map. For a 512-unit and a 2048-unit room: frames and CPU to the finishing step and the
// largest growth frame's modelled work, with the slice checked before each expansion only and also between probes,
// against the largest single expansion and probe (measured with one of them a frame). Then phase 4 (repair, save,
// reload) as one frame, the repair and the reaching marks alone, and one simplification step.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/edict.h"
#include "engine/engine.h"
#include "engine/engine_api.h"
#include "engine/game.h"
#include "engine/trace_cache.h"
#include "graph/data_store.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"
#include "support/file.h"
#include "support/timers.h"
#include "tests/testengine/quiet_engine.h"

namespace {

constexpr int64_t kNanosPerTrace = 2000;
constexpr double kSliceMs = 4.0;  // the variable's default

bot::test::QuietEngine& q = bot::test::QuietEngine::instance();
int64_t g_nanosPerTrace = kNanosPerTrace;

bot::EngineVariableRecord g_gravity{"sv_gravity", "800", 0, 800.0f, nullptr, "", nullptr};
bot::EngineVariableRecord g_step{"sv_stepsize", "18", 0, 18.0f, nullptr, "", nullptr};
bot::EngineVariableRecord* FindVariable(const char* name) {
  if (std::strcmp(name, "sv_gravity") == 0) return &g_gravity;
  if (std::strcmp(name, "sv_stepsize") == 0) return &g_step;
  return nullptr;
}
int64_t TraceClock() { return static_cast<int64_t>(q.world.traces) * g_nanosPerTrace; }

void Engine() {
  static bool done = [] {
    q.FillTraces();
    q.table.set<bot::EngineSlot::EngineFindVariable>(&FindVariable);
    q.globals.time = 10.0f;
    q.Take();
    return true;
  }();
  (void)done;
}

// A square room of the given side with walls, and one seed in its middle; the analysis started on it.
void StartRoom(float side) {
  const float h = side * 0.5f;
  q.world.Clear();
  q.world.Add({{-h - 50, -h - 50, -100}, {h + 50, h + 50, 0}});
  q.world.Add({{-h - 50, -h - 50, 0}, {-h, h + 50, 200}});
  q.world.Add({{h, -h - 50, 0}, {h + 50, h + 50, 200}});
  q.world.Add({{-h, -h - 50, 0}, {h, -h, 200}});
  q.world.Add({{-h, h, 0}, {h, h + 50, 200}});
  bot::TraceCache::instance().Clear();
  bot::Graph& g = bot::graph();
  g.Reset();
  g.nodes.clear();
  bot::GraphAnalyze& a = bot::GraphAnalyze::instance();
  a.Reset();
  a.readCounter = &TraceClock;
  a.counterFrequency = 1000000000;
  a.Start();
  a.seeded = true;
  bot::Node seed{};
  seed.origin = tstd::Vec3D(1, 1, 36);
  for (bot::Link& l : seed.links) l.index = -1;
  g.nodes.push(seed);
}

struct Run {
  int frames = 0;
  int64_t largestTraces = 0;  // the busiest growth frame
  double cpuMs = 0;
};

// Frames until the analysis reaches its finishing step (saving is left out).
Run Analyse(float side, int64_t nanosPerTrace, bool betweenProbes) {
  g_nanosPerTrace = nanosPerTrace;
  StartRoom(side);
  bot::GraphAnalyze& a = bot::GraphAnalyze::instance();
  a.checkBetweenProbes = betweenProbes;
  q.globals.time += 3.01f;
  Run r;
  const auto start = std::chrono::steady_clock::now();
  while (a.running && a.phase != 4 && r.frames < 200000) {
    q.globals.time += 0.01f;
    q.globals.frame_time = 0.01f;
    const bool growing = a.phase == 0;
    const int before = q.world.traces;
    a.Update();
    ++r.frames;
    if (growing) r.largestTraces = std::max<int64_t>(r.largestTraces, q.world.traces - before);
  }
  r.cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return r;
}

void BM_AnalysisFramesAgainstTheSlice(benchmark::State& state) {
  Engine();
  const float side = static_cast<float>(state.range(0));
  Run expansionsOnly, sliced, oneExpansion, oneProbe;
  for (auto _ : state) {
    // The slice checked before each expansion only, and also between probes.
    expansionsOnly = Analyse(side, kNanosPerTrace, false);
    sliced = Analyse(side, kNanosPerTrace, true);
    // A second of clock per trace: each frame makes exactly one expansion, or one probe.
    oneExpansion = Analyse(side, 1000000000, false);
    oneProbe = Analyse(side, 1000000000, true);
  }
  const double traceMs = static_cast<double>(kNanosPerTrace) * 1e-6;
  state.counters["nodes"] = bot::graph().node_count();
  state.counters["slice_ms"] = kSliceMs;
  state.counters["frames_expansion_check"] = expansionsOnly.frames;
  state.counters["cpu_ms_expansion_check"] = expansionsOnly.cpuMs;
  state.counters["largest_frame_ms_expansion_check"] = static_cast<double>(expansionsOnly.largestTraces) * traceMs;
  state.counters["frames_probe_check"] = sliced.frames;
  state.counters["cpu_ms_probe_check"] = sliced.cpuMs;
  state.counters["largest_frame_ms_probe_check"] = static_cast<double>(sliced.largestTraces) * traceMs;
  state.counters["largest_expansion_ms"] = static_cast<double>(oneExpansion.largestTraces) * traceMs;
  state.counters["largest_probe_ms"] = static_cast<double>(oneProbe.largestTraces) * traceMs;
  bot::GraphAnalyze::instance().Reset();
  bot::GraphAnalyze::instance().readCounter = &bot::GraphAnalyze::SteadyCounter;
  bot::GraphAnalyze::instance().checkBetweenProbes = true;
}
BENCHMARK(BM_AnalysisFramesAgainstTheSlice)->Arg(512)->Arg(2048)->Iterations(1)->Unit(benchmark::kMillisecond);

// A square grid of nodes 64 apart at standing height over one floor, each linked both ways to its four neighbours;
// every tenth node (when asked) keeps its incoming links but loses its way out, so the repair must relink it.
void Grid(int nodes, bool oneWayTenth) {
  const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(nodes))));
  const float extent = static_cast<float>(side) * 64.0f;
  q.world.Clear();
  q.world.Add({{-100, -100, -100}, {extent + 100, extent + 100, 0}});
  bot::TraceCache::instance().Clear();
  bot::Graph& g = bot::graph();
  g.Reset();
  g.nodes.clear();
  g.silent = true;
  for (int i = 0; i < side * side; ++i) {
    bot::Node n{};
    n.number = i;
    n.origin =
        tstd::Vec3D(static_cast<float>(i % side) * 64.0f + 32.0f, static_cast<float>(i / side) * 64.0f + 32.0f, 36.0f);
    for (bot::Link& l : n.links) l.index = -1;
    g.nodes.push(n);
  }
  for (int i = 0; i < side * side; ++i) {
    const int x = i % side, y = i / side;
    int slot = 0;
    auto link = [&](int to) {
      g.nodes[static_cast<size_t>(i)].links[slot++] = bot::Link{{}, 64, 0, static_cast<int16_t>(to)};
    };
    if (oneWayTenth && i % 10 == 5) continue;
    if (x > 0) link(i - 1);
    if (x + 1 < side) link(i + 1);
    if (y > 0) link(i - side);
    if (y + 1 < side) link(i + side);
  }
}

// The repair of phase 4 in one frame: a grid where one node in ten cannot return.
void BM_RepairInOneFrame(benchmark::State& state) {
  Engine();
  for (auto _ : state) {
    state.PauseTiming();
    Grid(static_cast<int>(state.range(0)), true);
    state.ResumeTiming();
    benchmark::DoNotOptimize(bot::GraphAnalyze::instance().Repair());
  }
  state.counters["nodes"] = bot::graph().node_count();
  state.counters["relinked"] = bot::GraphAnalyze::instance().relinked;
}
BENCHMARK(BM_RepairInOneFrame)->Arg(1000)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(3);

// The marks towards node 0 as the repair takes them (five times a repair): links turned round once per call, against
// scanning every node's links for each dequeued node.
void BM_RepairReachingMarks(benchmark::State& state) {
  Engine();
  Grid(static_cast<int>(state.range(0)), true);
  tstd::Array<uint8_t> marks;
  const bool scan = state.range(1) != 0;
  for (auto _ : state)
    for (int k = 0; k < 5; ++k) {
      if (scan) bot::graph().MarkReachingStartByScan(marks);
      else bot::graph().MarkReachingStart(marks);
      benchmark::DoNotOptimize(marks.data());
    }
}
BENCHMARK(BM_RepairReachingMarks)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Phase 4's files: a temporary game folder read straight from disk, the map named "de_bench".
struct FileWorld {
  std::string root;
  FileWorld() {
    root = (std::filesystem::temp_directory_path() / ("trevin-analysis-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(root + "/addons/trevin/data/graph");
    std::filesystem::create_directories(root + "/addons/trevin/data/train");
    if (chdir(root.c_str()) != 0) std::abort();
    static char strings[] = "\0de_bench";
    q.globals.string_base = strings;
    q.globals.map_name = 1;
    bot::DataFolder::instance().DetectLibraryFolder(
        tstd::String((root + "/addons/trevin/bin/trevin_amd64.so").c_str()));
    tstd::MemFileLoader& loader = tstd::MemFileLoader::instance();
    loader.load = [](const char* path, int32_t* length) { return tstd::MemFileLoader::load_from_disk(path, length); };
    loader.release = [](uint8_t* data) { tstd::MemFileLoader::release_from_disk(data); };
  }
  ~FileWorld() { std::filesystem::remove_all(root); }
  // A fresh analysis has no files of the map yet: nothing saved by an earlier run may serve the load.
  void Empty() const {
    for (const char* folder : {"/addons/trevin/data/graph", "/addons/trevin/data/train"}) {
      std::filesystem::remove_all(root + folder);
      std::filesystem::create_directories(root + folder);
    }
  }
};

// Phase 4 as the analyser runs it in one frame: the repair, the save and the load again as the map's graph, on a grid
// where one node in ten cannot return; the second argument 1 marks the nodes reaching node 0 by scanning every
// node's links for each dequeued node, the yardstick of the reverse links.
void BM_RepairSaveReloadFrame(benchmark::State& state) {
  Engine();
  static FileWorld files;
  bot::Graph& g = bot::graph();
  g.reachingByScan = state.range(1) != 0;
  bool ok = true;
  double repairMs = 0, saveMs = 0, loadMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Grid(static_cast<int>(state.range(0)), true);
    files.Empty();
    bot::DataStore::instance().attempts = 0;
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    ok = bot::GraphAnalyze::instance().Repair() && ok;
    const auto t1 = std::chrono::steady_clock::now();
    ok = g.SaveGraphData() && ok;
    const auto t2 = std::chrono::steady_clock::now();
    ok = g.LoadGraphData() && ok;
    const auto t3 = std::chrono::steady_clock::now();
    repairMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    saveMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    loadMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
  }
  g.reachingByScan = false;
  if (!ok) state.SkipWithError("the repaired graph did not save and load");
  const double n = static_cast<double>(state.iterations());
  state.counters["nodes"] = g.node_count();
  state.counters["repair_ms"] = repairMs / n;
  state.counters["save_ms"] = saveMs / n;
  state.counters["load_ms"] = loadMs / n;
}
BENCHMARK(BM_RepairSaveReloadFrame)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// One step of phase 1 on a 4096-node grid: the three passes until the first change.
void BM_SimplificationStep(benchmark::State& state) {
  Engine();
  bot::GraphAnalyze& a = bot::GraphAnalyze::instance();
  for (auto _ : state) {
    state.PauseTiming();
    Grid(4096, false);
    std::memset(a.bypassed, 0, sizeof a.bypassed);
    state.ResumeTiming();
    benchmark::DoNotOptimize(a.BypassCollinearNode() || a.MergeCloseNodes() || a.DropIsolatedNode());
  }
}
BENCHMARK(BM_SimplificationStep)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
