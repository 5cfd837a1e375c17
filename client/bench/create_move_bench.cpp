// CL_CreateMove once a frame: every button held, with and without look and move events.
#include <benchmark/benchmark.h>

#include "core/entry_points.h"
#include "core/input.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

// The input started on the quiet engine, with no local entity, engine build 4554 and every button held.
void StartInput() {
  static bool started = false;
  if (started) return;
  started = true;
  CQuietEngine& e = QuietEngine();
  e.localPlayer = 0;
  e.commandArgs[1] = "1";
  e.Cvar("host_ver", "4554");
  Initialize(&e.table, kEngineTableVersion);
  Input_Init();
  for (int i = 0; i < e.commandCount; ++i)
    if (e.commands[i].name[0] == '+') e.commands[i].handler();
}

void BM_CreateMoveEveryButtonHeld(benchmark::State& state) {
  StartInput();
  MoveCommand command{};
  for (auto _ : state) {
    CL_CreateMove(0.01f, &command, 1);
    benchmark::DoNotOptimize(command);
  }
}
BENCHMARK(BM_CreateMoveEveryButtonHeld);

void BM_CreateMoveWithLookAndMoveEvents(benchmark::State& state) {
  StartInput();
  MoveCommand command{};
  for (auto _ : state) {
    IN_ClientLookEvent(0.5f, -0.25f);
    IN_ClientMoveEvent(0.8f, -0.95f);
    CL_CreateMove(0.01f, &command, 1);
    benchmark::DoNotOptimize(command);
  }
}
BENCHMARK(BM_CreateMoveWithLookAndMoveEvents);

}  // namespace
