// Nearest-node search with buckets against the full scan, and data file load and save against ULZ alone on the same
// bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_api.h"
#include "engine/light_sampler.h"
#include "engine/round_state.h"
#include "graph/data_store.h"
#include "graph/graph.h"
#include "graph/graph_text.h"
#include "graph/vistable.h"
#include "support/conf.h"
#include "support/file.h"
#include "support/ulz.h"
#include "tests/graph/graph_builders.h"
#include "tests/testengine/world_model_builder.h"

namespace {

// Times nearest-node queries, data file saves and loads, text export and import, and light
// sampling, mostly on one random graph held in the global bot::graph(). NearNodeQueries fills that
// graph on its first call, so benchmarks that need only the graph call it and drop the result.
// World() must run before any file work, because it makes the temporary folder and points the
// engine and the data folder at it. UlzAlone runs the codec without file work, to show how much of
// a save or load is compression.
constexpr int kNodes = 4096;

// The static initialiser runs once, so the graph is built by the first caller and later calls just
// copy the query list. Fixed seeds give the same graph and queries on each run. A query lies up to
// 20 units from a node in x and in y, at the node's own height.
std::vector<tstd::Vec3D> NearNodeQueries() {
  static std::vector<tstd::Vec3D> queries = [] {
    bot::Graph& g = bot::graph();
    bot::test::RandomGeometricGraph(g, kNodes, 11);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> jitter(-20, 20);
    std::vector<tstd::Vec3D> q;
    // The count must stay a power of two: the loops wrap their index with & 1023, so query 1024 is
    // query 0 again.
    for (int i = 0; i < 1024; ++i)
      q.push_back(g.node(static_cast<int32_t>(rng() % kNodes)).origin + tstd::Vec3D(jitter(rng), jitter(rng), 0));
    return q;
  }();
  return queries;
}

void BM_FindNearestNodeBucket(benchmark::State& state) {
  std::vector<tstd::Vec3D> q = NearNodeQueries();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bot::graph().FindNearestNode(q[i++ & 1023]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindNearestNodeBucket);

void BM_FindNearestNodeByScan(benchmark::State& state) {
  std::vector<tstd::Vec3D> q = NearNodeQueries();
  size_t i = 0;
  // The queries are the ones the bucket benchmark uses, so the two times per item compare
  // directly. The huge distance keeps the limit from shutting out nodes.
  for (auto _ : state) benchmark::DoNotOptimize(bot::graph().FindNearestNodeByScan(q[i++ & 1023], 9999999.0f, -1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindNearestNodeByScan);

// A small distance with no node inside it: the bucket is searched, then every node.
void BM_FindNearestNodeFallback(benchmark::State& state) {
  std::vector<tstd::Vec3D> q = NearNodeQueries();
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(bot::graph().FindNearestNode(q[i++ & 1023] + tstd::Vec3D(0, 0, 5000), 64.0f));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindNearestNodeFallback);

// Files in a temporary folder read straight from disk; the map name comes from a table-less engine.
struct FileWorld {
  std::string root;
  FileWorld() {
    // The process id keeps two runs at the same time out of each other's folder, which the
    // destructor deletes whole.
    root = (std::filesystem::temp_directory_path() / ("trevin-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(root + "/addons/trevin/data/graph");
    std::filesystem::create_directories(root + "/addons/trevin/data/train");
    // Relative paths now resolve inside the temporary folder. Going on after a failure would leave
    // them pointing at the caller's directory, hence the abort.
    if (chdir(root.c_str()) != 0) std::abort();
    // The tables and the string block are static because the engine gets their addresses and is
    // used long after this constructor returns.
    static bot::EngineFunctions table{};
    static char strings[] = "\0de_bench";
    static bot::EngineGlobals globals{};
    globals.string_base = strings;
    // The name is an offset from string_base: 1 steps over the leading NUL and lands on
    // "de_bench".
    globals.map_name = 1;
    bot::engine().take(&table, &globals);
    // Only the path of a library is given, no such file is created; the data folders made above
    // sit beside its bin folder.
    bot::DataFolder::instance().DetectLibraryFolder(
        tstd::String((root + "/addons/trevin/bin/trevin_amd64.so").c_str()));
    // The two hooks belong together: a buffer from load_from_disk has to go back through
    // release_from_disk.
    tstd::MemFileLoader& loader = tstd::MemFileLoader::instance();
    loader.load = [](const char* path, int32_t* length) { return tstd::MemFileLoader::load_from_disk(path, length); };
    loader.release = [](uint8_t* data) { tstd::MemFileLoader::release_from_disk(data); };
  }
  ~FileWorld() { std::filesystem::remove_all(root); }
};

// Built on the first call and destroyed at program exit, so the files last through all the
// benchmarks that share them.
FileWorld& World() {
  static FileWorld world;
  return world;
}

// Each entry packs two numbers: a value below 4000 in the high 16 bits and one below n in the low
// 16. For example 1500 and 7 give 1500 * 65536 + 7 = 98304007. The halves stay apart only while n
// is at most 65536, and 3999 in the high half still leaves the sign bit clear.
tstd::Array<int32_t> Matrix(int n) {
  tstd::Array<int32_t> m;
  m.resize(static_cast<size_t>(n) * n);
  std::mt19937 rng(5);
  for (size_t i = 0; i < m.length(); ++i) m[i] = static_cast<int32_t>(((rng() % 4000) << 16) | (rng() % n));
  return m;
}

void BM_GraphSave(benchmark::State& state) {
  World();
  NearNodeQueries();
  tstd::Array<bot::Node> nodes(bot::graph().nodes);
  for (auto _ : state) benchmark::DoNotOptimize(bot::DataStore::instance().SaveGraph(nodes, nullptr, 0));
}
BENCHMARK(BM_GraphSave)->Unit(benchmark::kMillisecond);

void BM_GraphLoad(benchmark::State& state) {
  World();
  NearNodeQueries();
  tstd::Array<bot::Node> nodes(bot::graph().nodes);
  // Saved once outside the timing, so the loop has a file to read.
  bot::DataStore::instance().SaveGraph(nodes, nullptr, 0);
  tstd::Array<bot::Node> out;
  for (auto _ : state) {
    // The counter outlives a call, so it is cleared to let each load start as a first attempt.
    bot::DataStore::instance().attempts = 0;
    benchmark::DoNotOptimize(bot::DataStore::instance().LoadGraph(out, nullptr, nullptr));
  }
}
BENCHMARK(BM_GraphLoad)->Unit(benchmark::kMillisecond);

void BM_MatrixSave(benchmark::State& state) {
  World();
  tstd::Array<int32_t> m = Matrix(1254);
  for (auto _ : state) benchmark::DoNotOptimize(bot::DataStore::instance().SavePathmatrix(m, 1254));
}
BENCHMARK(BM_MatrixSave)->Unit(benchmark::kMillisecond);

void BM_MatrixLoad(benchmark::State& state) {
  World();
  tstd::Array<int32_t> m = Matrix(1254);
  bot::DataStore::instance().SavePathmatrix(m, 1254);
  bot::graph().nodes.resize(1254);
  tstd::Array<int32_t> out;
  for (auto _ : state) benchmark::DoNotOptimize(bot::DataStore::instance().LoadPathmatrix(out));
  bot::graph().nodes.clear();
}
BENCHMARK(BM_MatrixLoad)->Unit(benchmark::kMillisecond);

// The whole graph load of a 4096-node map with its visibility table and practice files, as the server thread runs it
// at a level start (the matrix is over the memory limit, so Dijkstra serves; the load checks the graph).
void BM_LoadGraphData(benchmark::State& state) {
  World();
  NearNodeQueries();
  bot::Graph& g = bot::graph();
  const int32_t n = g.node_count();
  bot::DataStore& store = bot::DataStore::instance();
  // The graph, the visibility table and the practice file are all written before the loop, since
  // LoadGraphData takes no input but what it finds on disk.
  store.SaveGraph(g.nodes, nullptr, 0);
  tstd::Array<uint8_t> table;
  // Four nodes share a byte, and a row is rounded up to whole bytes: 5 nodes need 2 bytes, 4096
  // need 1024, which makes 4 MiB for the full table.
  table.resize(static_cast<size_t>((n + 3) / 4) * static_cast<size_t>(n));
  std::mt19937 rng(9);
  // The mask leaves 16 possible byte values, so the table packs better than fully random bytes
  // would.
  for (uint8_t& b : table) b = static_cast<uint8_t>(rng() & 0x0F);
  store.SaveVistable(table, n);
  tstd::Array<bot::PracticeEntry> practice;
  for (int i = 0; i < 20000; ++i)
    practice.push(bot::PracticeEntry{static_cast<uint16_t>(i & 1), static_cast<uint16_t>(rng() % n),
                                     static_cast<uint16_t>(rng() % n), static_cast<uint16_t>(rng() % 3000), 0, 0xFFFF});
  store.SavePractice(practice, n);
  for (auto _ : state) benchmark::DoNotOptimize(g.LoadGraphData());
  // The loop discards the results, so this is what shows that the files were really used; it sees
  // the state after the last iteration.
  if (g.node_count() != n || bot::Vistable::instance().rebuilding) state.SkipWithError("the files did not load");
  // Copied before Reset, which clears the graph.
  tstd::Array<bot::Node> kept(g.nodes);
  g.Reset();
  g.nodes = kept;  // the other benchmarks go on with the same graph
}
BENCHMARK(BM_LoadGraphData)->Unit(benchmark::kMillisecond);

// The text format of a 4096-node graph: export (document, text, file) and import (file, parse, checks, apply) against
// the conf reader alone on the same text.
void BM_ExportText(benchmark::State& state) {
  World();
  NearNodeQueries();
  for (auto _ : state) benchmark::DoNotOptimize(bot::graph().ExportText());
}
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond);

void BM_ImportText(benchmark::State& state) {
  World();
  NearNodeQueries();
  bot::Graph& g = bot::graph();
  tstd::Array<bot::Node> kept(g.nodes);
  // SkipWithError does not return. It makes the loop below run no iterations, while the code after
  // the loop still executes and puts the graph back.
  if (!g.ExportText()) state.SkipWithError("no export");
  const tstd::String path = g.TextGraphPath(true);
  for (auto _ : state) benchmark::DoNotOptimize(g.ImportText(path));
  if (g.node_count() != kNodes) state.SkipWithError("the text did not import");
  // The order matters: the buckets and node lists are made from the nodes, so the saved nodes must
  // be back before they are rebuilt.
  g.Reset();
  g.nodes = kept;
  g.FillBuckets();
  g.InitNodeLists();
}
BENCHMARK(BM_ImportText)->Unit(benchmark::kMillisecond);

void BM_ConfLoadOfTheGraphText(benchmark::State& state) {
  World();
  NearNodeQueries();
  bot::Graph& g = bot::graph();
  if (!g.ExportText()) state.SkipWithError("no export");
  tstd::MemFile file;
  if (!file.open(g.TextGraphPath(true).view())) state.SkipWithError("no text");
  // The text is copied out once, so the loop measures parsing without any file access.
  const tstd::String text(file.text());
  for (auto _ : state) {
    // A new document for each pass keeps earlier content out of the parse; its destruction is part
    // of the measured time.
    tstd::ConfDocument doc;
    benchmark::DoNotOptimize(doc.load(text.view(), "graph text"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.length()));
}
BENCHMARK(BM_ConfLoadOfTheGraphText)->Unit(benchmark::kMillisecond);

// The light task over 4096 nodes on a lit floor: the worker's part (sampling a copy of the origins).
void BM_LightLevels(benchmark::State& state) {
  NearNodeQueries();
  bot::test::WorldModelBuilder b(bot::test::WorldLayout::A112);
  // The texture axes are plain x and y, so texture coordinates equal world coordinates.
  const int info = b.AddTexInfo({1, 0, 0, 0}, {0, 1, 0, 0});
  bot::test::WorldModelBuilder::SurfaceSpec s;
  s.texinfo = info;
  s.mins[0] = s.mins[1] = -8192;
  s.extents[0] = s.extents[1] = 16384;
  // One light sample covers 16 units, and both edges count: 16384 / 16 + 1 = 1025 a side, with
  // three colour bytes each.
  s.samples.assign(3 * 1025 * 1025, 60);
  b.AddSurface(s);
  // A level floor at z = -300; the single node below splits on it and has leaves on both sides.
  const int plane = b.AddPlane(0, 0, 1, -300);
  b.AddNode(
      {plane, bot::test::WorldModelBuilder::Child::ToLeaf(), bot::test::WorldModelBuilder::Child::ToLeaf(), 0, 1});
  b.SetLightData(true);
  bot::LightLevelInputs in;
  in.enabled = true;
  in.dedicated = true;  // the software-renderer layout the builder lays out
  in.world = b.Build();
  bot::LightStyles::instance().set_value(0, 256);
  bot::Graph& g = bot::graph();
  int64_t measured = 0;
  for (auto _ : state) {
    // One iteration samples the whole graph, so the reported time is per graph and not per node.
    for (const bot::Node& node : g.nodes) {
      const float level = bot::LightLevelAt(node.origin + tstd::Vec3D(0, 0, 16.0f), in);
      // Counts the usable levels over all iterations. If it stays zero, the samples missed the
      // floor and the time would be that of an early exit.
      measured += level <= 100.0f;
      benchmark::DoNotOptimize(level);
    }
  }
  if (measured == 0) state.SkipWithError("nothing was lit");
  state.counters["nodes"] = static_cast<double>(g.node_count());
}
BENCHMARK(BM_LightLevels)->Unit(benchmark::kMillisecond);

// ULZ alone on the same bodies: compression for the saves, decompression for the loads.
void UlzAlone(benchmark::State& state, const uint8_t* body, int32_t n, bool compress) {
  tstd::ULZ ulz;
  std::vector<uint8_t> packed(static_cast<size_t>(tstd::ULZ::bound(n)));
  // Packed once before the timing, because the decompression loop needs the data and its packed
  // length m. The buffer has the worst-case size from bound, so data that does not shrink still
  // fits.
  int32_t m = ulz.compress(body, n, packed.data(), static_cast<int32_t>(packed.size()));
  std::vector<uint8_t> back(static_cast<size_t>(n));
  for (auto _ : state) {
    if (compress) benchmark::DoNotOptimize(ulz.compress(body, n, packed.data(), static_cast<int32_t>(packed.size())));
    else benchmark::DoNotOptimize(tstd::ULZ::decompress(packed.data(), m, back.data(), n));
  }
}

void BM_UlzGraphCompress(benchmark::State& state) {
  NearNodeQueries();
  UlzAlone(state, reinterpret_cast<const uint8_t*>(bot::graph().nodes.data()), kNodes * 220, true);
}
BENCHMARK(BM_UlzGraphCompress)->Unit(benchmark::kMillisecond);
void BM_UlzGraphDecompress(benchmark::State& state) {
  NearNodeQueries();
  UlzAlone(state, reinterpret_cast<const uint8_t*>(bot::graph().nodes.data()), kNodes * 220, false);
}
BENCHMARK(BM_UlzGraphDecompress)->Unit(benchmark::kMillisecond);
// The body is the whole matrix as raw bytes: 1254 * 1254 entries of 4 bytes, 6290064 in all, the
// same content the matrix save gets.
void BM_UlzMatrixCompress(benchmark::State& state) {
  tstd::Array<int32_t> m = Matrix(1254);
  UlzAlone(state, reinterpret_cast<const uint8_t*>(m.data()), 1254 * 1254 * 4, true);
}
BENCHMARK(BM_UlzMatrixCompress)->Unit(benchmark::kMillisecond);
void BM_UlzMatrixDecompress(benchmark::State& state) {
  tstd::Array<int32_t> m = Matrix(1254);
  UlzAlone(state, reinterpret_cast<const uint8_t*>(m.data()), 1254 * 1254 * 4, false);
}
BENCHMARK(BM_UlzMatrixDecompress)->Unit(benchmark::kMillisecond);

}  // namespace
