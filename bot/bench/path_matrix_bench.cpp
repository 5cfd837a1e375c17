// The path matrix against the plain triple loop on the same graph, all-pairs Dijkstra as the second anchor.
#include <benchmark/benchmark.h>

#include <vector>

#include "graph/graph.h"
#include "graph/path_planner.h"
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

}  // namespace
