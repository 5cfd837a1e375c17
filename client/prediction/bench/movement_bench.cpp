// Time per movement command on the 20-brush course world, against the same traces called bare on the world.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "prediction/move_internal.h"
#include "prediction/player_move.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/boxworld/course.h"

namespace {

using Setup = void (*)(PlayerMoveState& pm);

void Place(PlayerMoveState& pm, float x, float y, float z) {
  pm.origin[0] = x;
  pm.origin[1] = y;
  pm.origin[2] = z;
}

void Walking(PlayerMoveState& pm) {
  Place(pm, -100, 0, 36);
  pm.velocity[0] = 250;
  pm.groundEntity = 0;
  pm.flags = kFlOnGround;
  pm.command.forwardMove = 250;
  pm.command.buttons = kInForward;
}

void Air(PlayerMoveState& pm) {
  Place(pm, -100, 0, 200);
  pm.velocity[0] = 200;
  pm.velocity[2] = 100;
  pm.command.forwardMove = 250;
  pm.command.sideMove = 100;
}

void Swimming(PlayerMoveState& pm) {
  Place(pm, 736, 0, -60);
  pm.velocity[0] = 100;
  pm.waterLevel = 3;
  pm.waterType = kContentsWater;
  pm.command.forwardMove = 250;
  pm.command.upMove = 50;
}

void Ladder(PlayerMoveState& pm) {
  Place(pm, 976.6f, 0, 100);
  pm.moveType = kMoveFly;
  pm.velocity[2] = 200;
  pm.command.forwardMove = 250;
  pm.command.buttons = kInForward;
}

// The course world and a record set up for one kind of move; every command
// starts again from the same player state (the part of the record before the
// entity lists, and the command).
class CMoveBench {
 public:
  explicit CMoveBench(Setup setup) {
    PlayerMove_ResetModuleState();
    BuildCourse(world_);
    float start[3];
    CourseStart(start);
    pm_ = world_.NewPlayer(start);
    PlayerMove_Init(pm_.get());
    pm_->command.durationMs = kCourseMs;
    setup(*pm_);
    std::memcpy(snapshot_, pm_.get(), sizeof snapshot_);
    command_ = pm_->command;
    // Record what one command asks of the world.
    world_.recordTraces = true;
    Command();
    world_.recordTraces = false;
    traces = world_.traceCount;
    tests = world_.testCount;
    contents = world_.contentsCount;
  }

  void Command() {
    std::memcpy(static_cast<void*>(pm_.get()), snapshot_, sizeof snapshot_);
    pm_->command = command_;
    PlayerMove_Run(pm_.get(), 0);
  }

  CBoxWorld& World() { return world_; }
  int traces = 0, tests = 0, contents = 0;

 private:
  CBoxWorld world_;
  std::unique_ptr<PlayerMoveState> pm_;
  unsigned char snapshot_[offsetof(PlayerMoveState, physEntityCount)];
  MoveCommand command_{};
};

void BM_MoveCommand(benchmark::State& state, Setup setup) {
  CMoveBench bench(setup);
  const size_t allocations = AllocationCount();
  for (auto _ : state) {
    bench.Command();
    benchmark::ClobberMemory();
  }
  state.counters["traces"] = bench.traces;
  state.counters["tests"] = bench.tests;
  state.counters["contents"] = bench.contents;
  state.counters["queries"] = bench.World().recordedCount;
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(AllocationCount() - allocations), benchmark::Counter::kAvgIterations);
}

// The same queries of the world as one command (traces, position tests, contents), straight on the world.
void BM_BareTraces(benchmark::State& state, Setup setup) {
  CMoveBench bench(setup);
  CBoxWorld& world = bench.World();
  const int count = world.recordedCount;
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < count; ++i) sum += world.Replay(world.recorded[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["queries"] = count;
}

BENCHMARK_CAPTURE(BM_MoveCommand, walking, Walking);
BENCHMARK_CAPTURE(BM_BareTraces, walking, Walking);
BENCHMARK_CAPTURE(BM_MoveCommand, air, Air);
BENCHMARK_CAPTURE(BM_BareTraces, air, Air);
BENCHMARK_CAPTURE(BM_MoveCommand, swimming, Swimming);
BENCHMARK_CAPTURE(BM_BareTraces, swimming, Swimming);
BENCHMARK_CAPTURE(BM_MoveCommand, ladder, Ladder);
BENCHMARK_CAPTURE(BM_BareTraces, ladder, Ladder);

}  // namespace
