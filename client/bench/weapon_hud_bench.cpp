// A frame of the weapon elements with the selection menu open, the history full, the custom crosshair with its
// outlines, night vision and the secondary numbers: its time, its allocations and the engine calls it makes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "core/bridge.h"
#include "core/spectator_state.h"
#include "hud/hud.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

void Send(const char* name, const uint8_t* bytes, size_t size) {
  uint8_t copy[64];
  std::memcpy(copy, bytes, size);
  QuietEngine().Message(name)(name, static_cast<int>(size), copy);
}
void Send(const char* name, std::initializer_list<uint8_t> bytes) { Send(name, bytes.begin(), bytes.size()); }
void Announce(const char* name, int type, int slot, int position, int id) {
  uint8_t m[64];
  const size_t n = std::strlen(name) + 1;
  std::memcpy(m, name, n);
  const uint8_t rest[] = {static_cast<uint8_t>(type),
                          static_cast<uint8_t>(type < 0 ? 255 : 90),
                          0xFF,
                          0xFF,
                          static_cast<uint8_t>(slot),
                          static_cast<uint8_t>(position),
                          static_cast<uint8_t>(id),
                          0};
  std::memcpy(m + n, rest, sizeof rest);
  Send("WeaponList", m, n + sizeof rest);
}

// The scene, set up once through the elements' own messages and commands.
void Scene() {
  static bool built = false;
  if (built) return;
  built = true;
  QuietEngine_StartHud();
  CHud& h = g_hud;
  g_bridge.buildNumber = 4500;
  g_client.screenInfo.height = 768;  // room for all twelve history rows
  h.m_sniperScope.Init();
  h.m_nvg.Init();
  h.m_ammo.Init();
  h.m_ammoSecondary.Init();
  h.m_ammo.VidInit();
  Announce("weapon_ak47", 2, 0, 0, 28);
  Announce("weapon_m4a1", 4, 0, 1, 22);
  Announce("weapon_usp", 6, 1, 0, 16);
  Announce("weapon_knife", 0xFF, 2, 0, 29);
  Announce("weapon_hegrenade", 12, 3, 0, 4);
  h.m_weaponBits = static_cast<int>((1u << 31) | (1u << 28) | (1u << 22) | (1u << 16) | (1u << 29) | (1u << 4));
  h.m_ammo.Think();
  Send("AmmoX", {2, 90});
  Send("CurWeapon", {1, 28, 30});
  g_client.time = 2.0f;
  for (int i = 0; i < kPickupHistoryRows; ++i) {
    if (i % 3) Send("AmmoPickup", {2, static_cast<uint8_t>(i + 1)});
    else Send("WeapPickup", {28});
  }
  Send("SecAmmoVal", {1, 5});
  Send("SecAmmoVal", {3, 150});
  Send("NVGToggle", {1});
  for (const char* on : {"xhair_enable", "xhair_dot", "xhair_pad"}) QuietEngine().Cvar(on, "1");
  QuietEngine().Command("slot1")();
  g_client.fov = 90;
  SpectatorState.mode = 4;  // in the eye of player 1: the crosshair is drawn
  SpectatorState.target = 1;

  QuietEngine_Start(kQuietRender);
  QuietEngine().countCalls = true;
  QuietEngine().time = 3.0f;  // what clientTime answers in the frames measured
  QuietEngine().clock = &QuietEngine().time;
}

void Frame(float time) {
  CHud& h = g_hud;
  h.m_sniperScope.Draw(time);
  h.m_nvg.Draw(time);
  h.m_ammo.Draw(time);
  h.m_ammoSecondary.Draw(time);
}

void BM_WeaponHudFrame(benchmark::State& state) {
  Scene();
  Frame(2.5f);  // warm
  const size_t allocations = AllocationCount();
  const long calls = QuietEngine().calls + QuietEngine().triangleCalls;
  for (auto _ : state) Frame(2.5f);
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(AllocationCount() - allocations), benchmark::Counter::kAvgIterations);
  state.counters["engine_calls"] =
      benchmark::Counter(static_cast<double>(QuietEngine().calls + QuietEngine().triangleCalls - calls),
                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WeaponHudFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
