// One overview frame: 64 players tracked with icons, poles and names over a 48-frame picture, allocations and
// triangle calls counted.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/bridge.h"
#include "core/director_camera.h"
#include "core/pending.h"
#include "core/spectator_state.h"
#include "hud/hud.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

// Times a full overview frame for 64 players standing in a grid. Setup gives the quiet engine the
// overview description and the picture's frame count before the two load calls, then sets the
// cvars and spectator state. A frame tracks all the players, draws the scene and then the
// spectator HUD. One frame runs before the counters are read, so first-frame work stays out of the
// averages.
void BM_OverviewFrame64(benchmark::State& state) {
  QuietEngine_StartHud();
  CHud& h = g_hud;
  CHudSpectator& spec = h.m_spectator;
  static bool started = false;
  if (!started) {
    started = true;
    spec.Init();
    spec.VidInit();
    QuietEngine().offScreenEvery = 0;  // every player in view, spread over the screen
    QuietEngine().countCalls = true;
  }
  QuietEngine().SetPlayers(true);
  QuietEngine().mapImageFrames = 48;
  static const char kFile[] = "global { zoom 1.5 origin 0 0 0 }\nlayer { image overviews/de_bench.bmp height 64 }\n";
  // The size leaves out the terminating zero that sizeof counts.
  QuietEngine().SetFile(reinterpret_cast<const uint8_t*>(kFile), sizeof kFile - 1);
  spec.LoadOverview();
  spec.LoadOverviewImage();
  QuietEngine().Cvar("spec_pip_internal", "0");
  QuietEngine().Cvar("spec_drawnames_internal", "1");
  QuietEngine().Cvar("spec_autodirector_internal", "0");
  spec.m_lastAutoDirector = 0.0f;
  SpectatorState.mode = 6;
  SpectatorState.target = 1;
  OverviewViewPass = 0;

  // Static, so the entity addresses given to TrackOverviewEntity stay valid after the function
  // returns.
  static EntityRecord players[64];
  for (int i = 0; i < 64; ++i) {
    EntityRecord& e = players[i];
    e = EntityRecord{};
    e.index = i + 1;
    e.player = 1;
    e.curState.solid = 3;
    // An 8 by 8 grid 400 units apart: i = 0 stands at (-1600, -1600) and i = 63 at (1200, 1200).
    // Heights cycle through 0 to 120 in steps of 30.
    e.origin[0] = static_cast<float>((i % 8) * 400 - 1600);
    e.origin[1] = static_cast<float>((i / 8) * 400 - 1600);
    e.origin[2] = static_cast<float>(i % 5) * 30.0f;
    e.angles[1] = static_cast<float>(i * 11);
  }
  g_client.time = 5.0f;
  auto frame = [&] {
    for (EntityRecord& e : players) TrackOverviewEntity(1, &e, "models/player.mdl");
    DrawOverviewScene();
    spec.Draw(g_client.time);
  };
  frame();
  // Read after the untimed frame and subtracted at the end, since the engine's count runs on
  // across calls.
  const long triangleCalls = QuietEngine().triangleCalls;
  const size_t before = AllocationCount();
  for (auto _ : state) frame();
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocations_per_frame"] = static_cast<double>(AllocationCount() - before) / frames;
  state.counters["triangle_calls_per_frame"] =
      static_cast<double>(QuietEngine().triangleCalls - triangleCalls) / frames;
}
BENCHMARK(BM_OverviewFrame64)->Unit(benchmark::kMicrosecond);

}  // namespace
