// The think cycle's cost: one idle think, and 32 bots frame by frame at 100 and 1000 frames a second, pacing an
// empty room or running all their behaviour on a graph of three rooms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/think_harness.h"
#include "engine/client_table.h"
#include "graph/path_planner.h"
#include "graph/practice.h"
#include "graph/vistable.h"
#include "support/counting_allocator_test.h"
#include "tests/behaviour/task_seam.h"
#include "tests/behaviour/walk_fixtures.h"

using namespace bot;
using bot::bench::ThinkHarness;

namespace {

// The bots walk back and forth across the room, as a task handler would steer them.
void Pace(Bot& b) {
  tstd::Vec3D here = b.origin();
  if (b.destination.empty() || here.distance2d(b.destination) < 32.0f)
    b.destination = tstd::Vec3D(here.x < 0.0f ? 800.0f : -800.0f, here.y, here.z);
}

// Plug-in microseconds of one think of a bot with nothing to do, engine calls taken off; and the allocations
// made by the steady thinks.
void BM_IdleThink(benchmark::State& state) {
  ThinkHarness h(1);
  Bot& b = h.bot(0);
  auto& side = ThinkHarness::side();
  float now = 10.0f;
  for (int i = 0; i < 100; ++i) {  // the first buy step and the first checks
    now += 0.03f;
    side.globals.time = now;
    b.Update();
  }
  size_t allocations = 0;
  {
    tstd::testing_support::CountingAllocator counting;
    for (auto _ : state) {
      now += 0.03f;
      side.globals.time = now;
      double engine_before = side.engine_seconds;
      auto start = std::chrono::steady_clock::now();
      b.Update();
      double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.SetIterationTime(all - (side.engine_seconds - engine_before));
    }
    allocations = tstd::testing_support::CountingAllocator::allocations;
  }
  state.counters["allocations"] = static_cast<double>(allocations);
  state.counters["thinks"] = static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleThink)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The room split in three by two walls with a doorway each, and a grid graph over the rooms (every pair visible,
// practice empty, the path matrix built): the terrorists' room west, the counter-terrorists' east.
void LayThreeRooms() {
  test::BoxWorld& w = ThinkHarness::side().world;
  for (float x : {-352.0f, 320.0f}) {
    w.Add({{x, -1024, 0}, {x + 32, -64, 256}});
    w.Add({{x, 64, 0}, {x + 32, 1024, 256}});
  }
  std::vector<test::HandNode> nodes;
  const float xs[] = {-896, -704, -512, -336, -160, 0, 160, 336, 512, 704, 896};
  constexpr int kX = 11, kY = 8;
  int index[kX][kY];
  for (int x = 0; x < kX; ++x)
    for (int y = 0; y < kY; ++y) {
      const float py = -896.0f + 256.0f * static_cast<float>(y);
      index[x][y] = -1;
      if ((xs[x] == -336.0f || xs[x] == 336.0f) && py != -128.0f && py != 128.0f) continue;
      const int32_t flags = xs[x] < -352.0f ? TerroristOnly : xs[x] > 352.0f ? CTOnly : 0;
      index[x][y] = static_cast<int>(nodes.size());
      nodes.push_back({xs[x], py, 36.0f, flags, 32.0f});
    }
  for (int x = 0; x < kX; ++x)
    for (int y = 0; y < kY; ++y) {
      if (index[x][y] < 0) continue;
      const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const auto& step : d) {
        const int nx = x + step[0], ny = y + step[1];
        if (nx < 0 || ny < 0 || nx >= kX || ny >= kY || index[nx][ny] < 0) continue;
        nodes[static_cast<size_t>(index[x][y])].links.push_back(index[nx][ny]);
      }
    }
  test::LayHandGraph(graph(), nodes);
  Vistable& v = Vistable::instance();
  const int n = graph().node_count();
  v.nodeCount = n;
  v.rowBytes = (n + 3) / 4;
  v.data.clear();
  for (int64_t i = 0; i < v.rowBytes * n; ++i) v.data.push(0);
  v.rebuilding = false;
  practice().Reset();
  PathPlanner::instance().pool = nullptr;
  PathPlanner::instance().matrix.Rebuild();
}

// 32 bots for 60 s of game time: mean, 99th percentile and worst plug-in milliseconds per frame.
void RunFrames(benchmark::State& state, float period, float frame_time, bool rooms = false) {
  TaskHandler normal = rooms ? nullptr : test::ReplaceTaskHandler(kTaskNormal, &Pace);
  for (auto _ : state) {
    ThinkHarness h(32);
    if (rooms) {
      LayThreeRooms();
      for (size_t i = 0; i < h.size(); ++i) {
        Bot& b = h.bot(i);
        b.team = static_cast<int32_t>(i % 2);
        b.alive = true;
        b.buyingDone = true;
        b.entityVars->origin[0] = b.team == 0 ? -800.0f : 800.0f;
        b.entityVars->origin[1] = -880.0f + 110.0f * static_cast<float>(i / 2);
        // The game would have told each client its team.
        ClientEntry& e = ClientTable::instance().entry(static_cast<int>(i) + 1);
        e.entity = b.entity;
        e.team = e.compare_team = b.team;
        e.flags |= kClientUsed | kClientBot | kClientAlive;
      }
    }
    if (period >= 0.0f) h.SetThinkPeriod(period);
    int frames = static_cast<int>(60.0f / frame_time + 0.5f);
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(frames));
    long commands = ThinkHarness::side().commands, traces = ThinkHarness::side().traces;
    for (int i = 0; i < frames; ++i) ms.push_back(h.Frame(frame_time) * 1000.0);
    commands = ThinkHarness::side().commands - commands;
    traces = ThinkHarness::side().traces - traces;
    double sum = 0.0;
    for (double v : ms) sum += v;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
    state.counters["p99_ms"] = sorted[static_cast<size_t>(static_cast<double>(sorted.size()) * 0.99)];
    state.counters["max_ms"] = sorted.back();
    state.counters["commands_per_bot_s"] = static_cast<double>(commands) / 32.0 / 60.0;
    state.counters["traces_per_frame"] = static_cast<double>(traces) / static_cast<double>(frames);
  }
  if (!rooms) test::ReplaceTaskHandler(kTaskNormal, normal);
}

void BM_ThirtyTwoBots100Fps(benchmark::State& state) { RunFrames(state, -1.0f, 0.01f); }
BENCHMARK(BM_ThirtyTwoBots100Fps)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ThirtyTwoBotsPeriodZero1000Fps(benchmark::State& state) { RunFrames(state, 0.0f, 0.001f); }
BENCHMARK(BM_ThirtyTwoBotsPeriodZero1000Fps)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ThirtyTwoBotsThreeRooms100Fps(benchmark::State& state) { RunFrames(state, -1.0f, 0.01f, true); }
BENCHMARK(BM_ThirtyTwoBotsThreeRooms100Fps)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ThirtyTwoBotsThreeRoomsPeriodZero1000Fps(benchmark::State& state) { RunFrames(state, 0.0f, 0.001f, true); }
BENCHMARK(BM_ThirtyTwoBotsThreeRoomsPeriodZero1000Fps)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
