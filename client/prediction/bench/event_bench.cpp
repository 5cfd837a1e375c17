// The nine-pellet shotgun event on the 20-brush course world, against the same traces called bare on the world.
#include <benchmark/benchmark.h>

#include "tests/boxworld/course.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

CBoxWorld& World() {
  static CBoxWorld world;
  static bool built = [] {
    BuildCourse(world);
    QuietEngine_StartEvents(&world);
    return true;
  }();
  (void)built;
  return world;
}

// Another player's M3 shot from the course's start, along the course past its stairs and pillars.
EventArgs ShotgunArgs() {
  EventArgs args{};
  args.entityIndex = 2;
  args.origin[2] = 36;
  args.angles[0] = 5;
  args.angles[1] = 10;
  return args;
}

void BM_ShotgunEvent(benchmark::State& state) {
  CBoxWorld& world = World();
  EventHandlerFn m3 = QuietEngine().EventHandler("events/m3.sc");
  const int tracesBefore = world.traceCount, contentsBefore = world.contentsCount;
  int64_t events = 0;
  for (auto _ : state) {
    EventArgs args = ShotgunArgs();
    m3(&args);
    ++events;
  }
  state.counters["traces_per_event"] =
      static_cast<double>(world.traceCount - tracesBefore) / static_cast<double>(events ? events : 1);
  state.counters["contents_per_event"] =
      static_cast<double>(world.contentsCount - contentsBefore) / static_cast<double>(events ? events : 1);
}
BENCHMARK(BM_ShotgunEvent);

// The world queries of one such event, recorded once, then answered bare.
void BM_ShotgunTracesBare(benchmark::State& state) {
  CBoxWorld& world = World();
  EventHandlerFn m3 = QuietEngine().EventHandler("events/m3.sc");
  world.recordTraces = true;
  world.recordedCount = 0;
  EventArgs args = ShotgunArgs();
  m3(&args);
  world.recordTraces = false;
  const int count = world.recordedCount;
  float sink = 0;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) sink += world.Replay(world.recorded[i]);
    benchmark::DoNotOptimize(sink);
  }
  state.counters["queries"] = count;
}
BENCHMARK(BM_ShotgunTracesBare);

}  // namespace
