// The think cycle's cost: one idle think, and 32 bots frame by frame at 100 and 1000 frames a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/think_harness.h"
#include "support/counting_allocator_test.h"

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

// 32 bots for 60 s of game time: mean, 99th percentile and worst plug-in milliseconds per frame.
void RunFrames(benchmark::State& state, float period, float frame_time) {
  TaskHandler normal = Bot::ReplaceTaskHandler(kTaskNormal, &Pace);
  for (auto _ : state) {
    ThinkHarness h(32);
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
  Bot::ReplaceTaskHandler(kTaskNormal, normal);
}

void BM_ThirtyTwoBots100Fps(benchmark::State& state) { RunFrames(state, -1.0f, 0.01f); }
BENCHMARK(BM_ThirtyTwoBots100Fps)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ThirtyTwoBotsPeriodZero1000Fps(benchmark::State& state) { RunFrames(state, 0.0f, 0.001f); }
BENCHMARK(BM_ThirtyTwoBotsPeriodZero1000Fps)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
