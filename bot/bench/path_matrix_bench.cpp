// The visibility rebuild slice with a constant-time trace; the path matrix against the plain triple loop on the same
// graph, all-pairs Dijkstra as the second anchor; the peak memory of a computation and its save.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graph/data_store.h"
#include "graph/graph.h"
#include "graph/path_planner.h"
#include "graph/vistable.h"
#include "tests/graph/graph_builders.h"
#include "tests/graph/matrix_reference.h"

namespace {

std::vector<bot::MatrixLink> Snapshot(int n) {
  bot::Graph& g = bot::graph();
  bot::test::RandomGeometricGraph(g, n, 21, 8192.0f);
  std::vector<bot::MatrixLink> links(static_cast<size_t>(n) * 8);
  for (int i = 0; i < n; ++i)
    for (int s = 0; s < 8; ++s) links[i * 8 + s] = {g.node(i).links[s].index, g.node(i).links[s].distance};
  return links;
}

void Relaxations(benchmark::State& state, int n) {
  state.counters["ns_per_relaxation"] =
      benchmark::Counter(static_cast<double>(n) * n * n * static_cast<double>(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FloydWarshall(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<bot::MatrixLink> links = Snapshot(n);
  std::vector<int32_t> entries(static_cast<size_t>(n) * n);
  for (auto _ : state) {
    bot::ComputeMatrix(links.data(), n, entries.data(), nullptr);
    benchmark::DoNotOptimize(entries.data());
  }
  Relaxations(state, n);
  if (n == 1254 && entries != bot::test::ReferenceMatrix(bot::graph())) state.SkipWithError("entries differ");
}
BENCHMARK(BM_FloydWarshall)->Arg(512)->Arg(1024)->Arg(1254)->Arg(2048)->Arg(2896)->Unit(benchmark::kMillisecond);

void BM_FloydWarshallReference(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Snapshot(n);
  for (auto _ : state) {
    std::vector<int32_t> m = bot::test::ReferenceMatrix(bot::graph());
    benchmark::DoNotOptimize(m.data());
  }
  Relaxations(state, n);
}
BENCHMARK(BM_FloydWarshallReference)->Arg(1254)->Unit(benchmark::kMillisecond);

void BM_AllPairsDijkstra(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Snapshot(n);
  bot::DijkstraPlanner& d = bot::planner().dijkstra;
  d.Resize(n);
  for (auto _ : state) {
    bot::DistanceRow row;
    for (int s = 0; s < n; ++s) d.Run(s, row, false);
    benchmark::DoNotOptimize(row.distances);
  }
}
BENCHMARK(BM_AllPairsDijkstra)->Arg(1254)->Unit(benchmark::kMillisecond);

// Slices of the visibility rebuild; the trace answers at once, so this is the table's own cost per frame.
void BM_VistableRebuildStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bot::test::GridGraph(bot::graph(), 40, n / 40, 64.0f);
  bot::Vistable& v = bot::Vistable::instance();
  v.traceSeam = [](const tstd::Vec3D& a, const tstd::Vec3D&) { return a.z > 0.0f ? 1.0f : 0.5f; };
  v.random.seed(1);
  v.data.clear();
  v.rebuilding = true;
  v.row = v.col = 0;
  v.nextReport = -1.0f;
  int64_t steps = 0, traces = 0, rows = 0, maxTraces = 0;
  for (auto _ : state) {
    const int32_t before = v.row;
    v.RebuildStep();
    ++steps;
    traces += v.tracesLastStep;
    if (v.tracesLastStep > maxTraces) maxTraces = v.tracesLastStep;
    if (v.row != before) ++rows;
    if (v.row >= n - 1) v.row = 0;  // never finish: finishing saves and prints
  }
  v.rebuilding = false;
  v.traceSeam = nullptr;
  state.counters["traces_per_frame"] = static_cast<double>(traces) / static_cast<double>(steps);
  state.counters["max_traces_per_frame"] = static_cast<double>(maxTraces);
  if (rows > 0) state.counters["frames_per_rebuild"] = static_cast<double>(steps) * n / static_cast<double>(rows);
}
BENCHMARK(BM_VistableRebuildStep)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Peak memory of one computation and its save, as the resident set grows over what it was before (the kernel's
// high-water mark is reset first). The counter gives the growth in bytes per n squared and in MiB.
int64_t StatusKiB(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + std::strlen(key));
  return -1;
}

void BM_MatrixPeakMemory(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<bot::MatrixLink> links = Snapshot(n);
  bot::graph().nodes.clear();
  std::string root = (std::filesystem::temp_directory_path() / ("trevin-peak-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(root);
  const tstd::String path((root + "/peak.pmx").c_str());
  double growth = 0.0;
  for (auto _ : state) {
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const int64_t before = StatusKiB("VmRSS:");
    {
      tstd::Array<int32_t> entries;
      entries.resize(static_cast<size_t>(n) * n);
      bot::ComputeMatrix(links.data(), n, entries.data(), nullptr);
      bot::DataStore::instance().SavePathmatrix(entries, n, path);
    }
    const int64_t peak = StatusKiB("VmHWM:");
    growth = static_cast<double>(peak - before) * 1024.0;
  }
  std::filesystem::remove_all(root);
  state.counters["bytes_per_n2"] = (growth - 1048576.0) / (static_cast<double>(n) * n);
  state.counters["MiB"] = growth / 1048576.0;
}
BENCHMARK(BM_MatrixPeakMemory)->Arg(1254)->Arg(2896)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
