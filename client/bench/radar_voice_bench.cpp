// One radar frame with 31 team mates, the bomb and 24 hostages, and eight speaker labels, its allocations counted.
#include <benchmark/benchmark.h>

#include <string>

#include "core/player_records.h"
#include "hud/hud.h"
#include "hud/voice_status.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

void BM_RadarAndEightSpeakers(benchmark::State& state, int side) {
  QuietEngine_StartHud();
  CHud& h = g_hud;
  static bool started = false;
  if (!started) {
    started = true;
    h.m_radar.Init();
    h.m_radar.VidInit();
  }
  h.m_weaponBits = static_cast<int>(1u << 31);
  g_client.time = 5.0f;
  // The fuzz engine's local player is entity 1; its side takes the 31 mates, the bomb (side 1) or the hostages.
  for (int p = 1; p <= 32; ++p) {
    HudPlayerRecord& r = g_hudPlayers[p];
    r = HudPlayerRecord{};
    r.teamNumber = static_cast<int16_t>(side);
    r.radarOrigin[0] = 40.0f * static_cast<float>(p);
    r.radarOrigin[1] = -25.0f * static_cast<float>(p);
    r.radarOrigin[2] = static_cast<float>((p % 3) * 150 - 150);
  }
  h.m_radar.m_bomb = RadarBombInfo{300.0f, 200.0f, 0.0f, 99999, 5.0f, 0.5f, 1, 1, 0};
  for (int id = 1; id <= 24; ++id)
    h.m_radar.m_hostages[id] = RadarHostageInfo{-30.0f * id, 20.0f * id, 0.0f, 0.5f, 5.0f, 0, 1, 99999};
  for (int p = 2; p <= 9; ++p) g_voiceStatusHud.UpdateSpeakerStatus(p, 1);
  // Far enough ahead that no blink toggles while timing.
  const float t = 5.25f;
  h.m_radar.Draw(t);
  g_voiceStatusHud.Draw(t);
  const size_t before = AllocationCount();
  for (auto _ : state) {
    h.m_radar.Draw(t);
    g_voiceStatusHud.Draw(t);
  }
  state.counters["allocations_per_frame"] =
      static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BM_RadarAndEightSpeakers, bomb_side, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RadarAndEightSpeakers, rescuing_side, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
