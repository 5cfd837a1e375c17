// The light-level query over a graph's worth of points in a built BSP world, and the trace memo against box-world
// traces with the hit rate of a scripted scene.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_api.h"
#include "engine/game.h"
#include "engine/light_sampler.h"
#include "engine/round_state.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "support/timers.h"
#include "tests/testengine/quiet_engine.h"
#include "tests/testengine/world_model_builder.h"

// Every allocation of the process is counted, so a loop can show that it makes none. (The replaced operators pair
// malloc with free, which the compiler cannot see across the replacement.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> g_allocations{0};
}
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n > 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using bot::test::WorldLayout;
using bot::test::WorldModelBuilder;

// A 4096 x 4096 floor cut by a kd-tree of x and y planes, 11 levels deep (2047 nodes); each of its 2048 cells ends
// in a floor node at z = 0 with one lit surface: 4095 nodes in all.
struct LitWorld {
  WorldModelBuilder b{WorldLayout::B128};
  void* world = nullptr;
  std::vector<tstd::Vec3D> points;

  std::vector<WorldModelBuilder::NodeSpec> nodes = std::vector<WorldModelBuilder::NodeSpec>(4095);

  LitWorld() {
    rebuild();
    uint32_t seed = 26;
    for (int i = 0; i < 4096; ++i) {
      seed = seed * 1664525u + 1013904223u;
      float x = static_cast<float>(seed % 4000) - 2000.0f;
      seed = seed * 1664525u + 1013904223u;
      float y = static_cast<float>(seed % 4000) - 2000.0f;
      points.emplace_back(x, y, 40.0f);
    }
  }
  // Nodes are numbered in walk order, the root first, and added once all are known.
  void rebuild() {
    counter = 0;
    Fill(-2048, -2048, 2048, 2048, 0);
    for (const auto& n : nodes) b.AddNode(n);
    world = b.Build();
  }
  int counter = 0;
  int Fill(float x0, float y0, float x1, float y1, int depth) {
    int index = counter++;
    WorldModelBuilder::NodeSpec n;
    if (depth == 11) {
      int info = b.AddTexInfo({1, 0, 0, 0}, {0, 1, 0, 0});
      WorldModelBuilder::SurfaceSpec s;
      s.texinfo = info;
      s.mins[0] = static_cast<int16_t>(x0);
      s.mins[1] = static_cast<int16_t>(y0);
      s.extents[0] = static_cast<int16_t>(x1 - x0);
      s.extents[1] = static_cast<int16_t>(y1 - y0);
      s.styles[0] = 0;
      int w = (s.extents[0] >> 4) + 1, h = (s.extents[1] >> 4) + 1;
      s.samples.assign(static_cast<size_t>(3 * w * h), static_cast<uint8_t>((index * 7) % 90));
      n.plane = b.AddPlane(0, 0, 1, 0);
      n.front = WorldModelBuilder::Child::ToLeaf();
      n.back = WorldModelBuilder::Child::ToLeaf();
      n.first_surface = static_cast<uint16_t>(b.AddSurface(s));
      n.surface_count = 1;
      nodes[index] = n;
      return index;
    }
    bool split_x = depth % 2 == 0;
    float mid = split_x ? (x0 + x1) / 2 : (y0 + y1) / 2;
    n.plane = split_x ? b.AddPlane(1, 0, 0, mid) : b.AddPlane(0, 1, 0, mid);
    int front = split_x ? Fill(mid, y0, x1, y1, depth + 1) : Fill(x0, mid, x1, y1, depth + 1);
    int back = split_x ? Fill(x0, y0, mid, y1, depth + 1) : Fill(x0, y0, x1, mid, depth + 1);
    n.front = WorldModelBuilder::Child::ToNode(front);
    n.back = WorldModelBuilder::Child::ToNode(back);
    nodes[index] = n;
    return index;
  }
};

LitWorld& World() {
  static LitWorld w;
  return w;
}

// 4096 light-level queries, as the graph's light task makes them.
void BM_LightLevels4096(benchmark::State& state) {
  LitWorld& w = World();
  bot::LightStyles::instance().ResetValues();
  bot::LightLevelInputs in;
  in.flags = 0;
  in.enabled = true;
  in.dedicated = false;
  in.world = w.world;
  long allocations = 0, hits = 0;
  for (auto _ : state) {
    long before = g_allocations.load();
    float sum = 0.0f;
    for (const tstd::Vec3D& p : w.points) {
      float level = bot::LightLevelAt(p, in);
      hits += level <= 100.0f ? 1 : 0;
      sum += level;
    }
    allocations += g_allocations.load() - before;
    benchmark::DoNotOptimize(sum);
  }
  state.counters["nodes"] = 4095;
  state.counters["allocs_per_run"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["hit_share"] = static_cast<double>(hits) / (static_cast<double>(state.iterations()) * 4096.0);
  state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_LightLevels4096)->Unit(benchmark::kMillisecond);

// ---- traces ----

bot::test::QuietEngine& q = bot::test::QuietEngine::instance();

void SetUpTraces() {
  static bool done = false;
  if (done) return;
  done = true;
  // A room with pillars on a 256-unit grid.
  for (int x = -1024; x <= 1024; x += 256)
    for (int y = -1024; y <= 1024; y += 256)
      q.world.Add({{static_cast<float>(x) - 16, static_cast<float>(y) - 16, 0},
                   {static_cast<float>(x) + 16, static_cast<float>(y) + 16, 128}});
  q.table.set<bot::EngineSlot::TraceLine>(&bot::test::QuietEngine::TraceLine);
  q.globals.time = 10.0f;
  q.Take();
}

// The engine's trace through the box world, without the memo.
void BM_BoxWorldTrace(benchmark::State& state) {
  SetUpTraces();
  const float a[3] = {-900, -900, 64}, b[3] = {900, 870, 64};
  bot::TraceResult r;
  for (auto _ : state) {
    q.world.Trace(a, b, 0, &q.edicts[0], r);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_BoxWorldTrace);

// The same trace answered from the memo: the entry sits in the middle of a full table.
void BM_TraceMemoHit(benchmark::State& state) {
  SetUpTraces();
  bot::TraceCache::instance().Clear();
  bot::TraceResult r;
  for (int i = 0; i < 64; ++i)
    bot::game().TraceLine(tstd::Vec3D(-900, static_cast<float>(i), 64), tstd::Vec3D(900, 870, 64), 0, nullptr, r);
  const tstd::Vec3D a(-900, -900, 64), b(900, 870, 64);
  bot::game().TraceLine(a, b, 0, nullptr, r);
  for (int i = 0; i < 63; ++i)
    bot::game().TraceLine(tstd::Vec3D(900, static_cast<float>(i), 64), tstd::Vec3D(-900, 870, 64), 0, nullptr, r);
  long before = q.traces;
  for (auto _ : state) {
    bot::game().TraceLine(a, b, 0, nullptr, r);
    benchmark::DoNotOptimize(r);
  }
  state.counters["engine_traces"] = static_cast<double>(q.traces - before);
}
BENCHMARK(BM_TraceMemoHit);

// A scripted scene: 16 bots at 60 frames a second for 10 s; half stand, half walk one unit a frame. Each frame
// every bot checks its enemy (the next bot) from its eyes three times (sighting, aiming, firing) and looks at two of
// four fixed spots. The hit rate is the share of these traces that the memo answered.
void BM_TraceMemoScene(benchmark::State& state) {
  SetUpTraces();
  const tstd::Vec3D spots[4] = {{-512, -512, 40}, {512, -512, 40}, {-512, 512, 40}, {512, 512, 40}};
  long calls = 0, engine = 0;
  for (auto _ : state) {
    bot::TraceCache::instance().Clear();
    long before = q.traces;
    std::vector<tstd::Vec3D> bots;
    for (int i = 0; i < 16; ++i) bots.emplace_back(-800.0f + 100.0f * static_cast<float>(i), 128.0f * (i % 4), 64.0f);
    bot::TraceResult r;
    for (int frame = 0; frame < 600; ++frame) {
      q.globals.time = 10.0f + static_cast<float>(frame) / 60.0f;
      for (int i = 0; i < 16; i += 2) bots[i].x += 1.0f;
      for (int i = 0; i < 16; ++i) {
        const tstd::Vec3D& enemy = bots[(i + 1) % 16];
        for (int k = 0; k < 3; ++k) {
          bot::game().TraceLine(bots[i], enemy, bot::kTraceIgnoreMonsters, nullptr, r);
          ++calls;
        }
        for (int k = 0; k < 2; ++k) {
          bot::game().TraceLine(bots[i], spots[(i + k) % 4], bot::kTraceIgnoreMonsters, nullptr, r);
          ++calls;
        }
      }
    }
    engine += q.traces - before;
  }
  state.counters["hit_rate"] = 1.0 - static_cast<double>(engine) / static_cast<double>(calls);
  state.counters["ns_per_trace"] =
      benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TraceMemoScene)->Unit(benchmark::kMillisecond);

}  // namespace
