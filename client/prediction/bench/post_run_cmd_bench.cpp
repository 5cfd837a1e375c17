// Per-call time of the weapon prediction's step with a weapon firing, against copying one record.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/entry_points.h"
#include "prediction/weapon_world.h"
#include "tests/quietengine/quiet_engine.h"
#include "tests/weapon_test_classes.h"

namespace {

CTestRifle g_rifle;

PredictedState FiringRecord() {
  PredictedState s{};
  s.client.health = 100.0f;
  s.client.viewModel = 7;
  s.client.fov = 90.0f;
  s.client.flags = 512;
  s.client.weaponId = CTestRifle::kId;
  s.client.iuser[2] = 1 | 2;
  s.client.vuser[3][0] = 2.0f;
  s.client.vuser[3][1] = 90.0f;
  for (int i = 0; i < kWeaponIds; ++i) s.weapons[i].id = i;
  s.weapons[CTestRifle::kId].clip = 30;
  s.weapons[CTestRifle::kId].primaryReady = -0.5f;
  return s;
}

void Start() {
  static bool started = [] {
    QuietEngine_Start();
    QuietEngine().localPlayer = 0;   // no local entity, as the step meets it in the fuzz target
    QuietEngine().worldAxes = true;  // the events the step plays need no real aim
    InitClientWeapons();
    PrepWeaponEntity(&g_rifle, LocalPlayerObject());
    return true;
  }();
  (void)started;
}

void BM_PostRunCmdFiring(benchmark::State& state) {
  Start();
  PredictedState before = FiringRecord();
  PredictedState after = before;
  MoveCommand command{};
  command.durationMs = 16;
  command.buttons = 1;
  uint32_t seed = 1;
  for (auto _ : state) {
    HUD_PostRunCmd(&before, &after, &command, 1, 10.0, seed++);
    benchmark::DoNotOptimize(after);
  }
  if (g_rifle.fired == 0) state.SkipWithError("the rifle never fired");
}
BENCHMARK(BM_PostRunCmdFiring);

void BM_CopyPredictedState(benchmark::State& state) {
  PredictedState from = FiringRecord();
  PredictedState to{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(from);
    std::memcpy(&to, &from, sizeof to);
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyPredictedState);

}  // namespace
