// Per-call time of the weapon step with one real class of each family firing (the grenade pulling its pin).
#include <benchmark/benchmark.h>

#include "core/entry_points.h"
#include "prediction/weapon_world.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

PredictedState Holding(int id, int clip) {
  PredictedState s{};
  s.client.health = 100.0f;
  s.client.viewModel = 7;
  s.client.fov = 90.0f;
  s.client.flags = 512;
  s.client.weaponId = id;
  s.client.iuser[2] = 1 | 2;
  s.client.vuser[3][0] = 1.0f;
  s.client.vuser[3][1] = 90.0f;
  for (int i = 0; i < 4; ++i) s.client.ammo[i] = 90;
  for (int v = 1; v <= 2; ++v)
    for (int i = 0; i < 3; ++i) s.client.vuser[v][i] = 90.0f;
  for (int i = 0; i < kWeaponIds; ++i) s.weapons[i].id = i;
  s.weapons[id].clip = clip;
  s.weapons[id].primaryReady = -0.5f;
  s.weapons[id].throwRelease = -1.0f;
  return s;
}

// The same command each time from the same record: every call fires (or pulls the pin) again.
void BM_ClassFiring(benchmark::State& state) {
  static bool started = [] {
    QuietEngine_Start();
    QuietEngine().localPlayer = 0;   // no local entity, as the step meets it in the fuzz target
    QuietEngine().worldAxes = true;  // the events the step plays need no real aim
    InitClientWeapons();
    return true;
  }();
  (void)started;
  const int id = static_cast<int>(state.range(0));
  PredictedState before = Holding(id, id == 4 || id == 29 ? -1 : 5);
  PredictedState after = before;
  MoveCommand command{};
  command.durationMs = 16;
  command.buttons = 1;
  uint32_t seed = 1;
  const int events = QuietEngine().events, animations = QuietEngine().animations;
  for (auto _ : state) {
    HUD_PostRunCmd(&before, &after, &command, 1, 10.0, seed++);
    benchmark::DoNotOptimize(after);
  }
  if (QuietEngine().events == events && QuietEngine().animations == animations)
    state.SkipWithError("the weapon never acted");
}
// M4A1 (automatic), USP (pistol), AWP (sniper rifle), M3 (shotgun), knife, high-explosive grenade.
BENCHMARK(BM_ClassFiring)->ArgName("id")->Arg(22)->Arg(16)->Arg(18)->Arg(21)->Arg(29)->Arg(4);

}  // namespace
