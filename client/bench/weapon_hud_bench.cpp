// A frame of the weapon elements with the selection menu open, the history full, the custom crosshair with its
// outlines, night vision and the secondary numbers: its time, its allocations and the engine calls it makes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "core/bridge.h"
#include "core/spectator_state.h"
#include "fuzz/fuzz_engine.h"
#include "hud/hud.h"
#include "tests/boxworld/alloc_counter.h"

namespace {

size_t g_calls = 0;  // engine calls of the frames measured
DynamicLight g_light{};

void SetSprite(SpriteHandle, int, int, int) { ++g_calls; }
void DrawSpriteAdditive(int, int, int, const HudSpriteRect*) { ++g_calls; }
void DrawSprite(int, int, int, const HudSpriteRect*) { ++g_calls; }
void FillRect(int, int, int, int, int, int, int, int) { ++g_calls; }
void FillRectBlend(int, int, int, int, int, int, int, int) { ++g_calls; }
int DrawCharacter(int, int, int, int, int, int) {
  ++g_calls;
  return 8;
}
float ClientTime() {
  ++g_calls;
  return 3.0f;
}
int SpectatorOnly() {
  ++g_calls;
  return 0;
}
int32_t RandomLong(int32_t low, int32_t) {
  ++g_calls;
  return low;
}
CvarFloatFn g_cvarFloat = nullptr;
float CvarFloat(const char* name) {
  ++g_calls;
  return g_cvarFloat(name);
}
DynamicLight* AllocDlight(int) {
  ++g_calls;
  return &g_light;
}
void SelectRenderMode(int) { ++g_calls; }
void SetColor(float, float, float, float) { ++g_calls; }
void SetColorBytes(uint8_t, uint8_t, uint8_t, uint8_t) { ++g_calls; }
void SetBrightness(float) { ++g_calls; }
void SetCulling(int) { ++g_calls; }
void BeginPrimitive(int) { ++g_calls; }
void EndPrimitive() { ++g_calls; }
void SetTexCoord(float, float) { ++g_calls; }
void Vertex(float, float, float) { ++g_calls; }
void SelectTextureUnit(int) { ++g_calls; }
void BindTexture(int, int) { ++g_calls; }
TriangleApi g_tri{};
EffectsApi g_effects{};

void Send(const char* name, const uint8_t* bytes, size_t size) {
  uint8_t copy[64];
  std::memcpy(copy, bytes, size);
  FuzzEngine_Message(name)(name, static_cast<int>(size), copy);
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
  FuzzEngine_Start();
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
  for (const char* on : {"xhair_enable", "xhair_dot", "xhair_pad"}) SetCvarForFuzz(on, "1");
  FuzzEngine_Command("slot1")();
  g_client.fov = 90;
  SpectatorState.mode = 4;  // in the eye of player 1: the crosshair is drawn
  SpectatorState.target = 1;

  EngineFuncTable& t = g_bridge.engine;
  t.setSprite = SetSprite;
  t.drawSpriteAdditive = DrawSpriteAdditive;
  t.drawSprite = DrawSprite;
  t.fillRect = FillRect;
  t.fillRectBlend = FillRectBlend;
  t.drawCharacter = DrawCharacter;
  t.clientTime = ClientTime;
  t.spectatorOnly = SpectatorOnly;
  t.randomLong = RandomLong;
  g_cvarFloat = t.cvarFloat;
  t.cvarFloat = CvarFloat;
  g_effects = *t.effectsApi;
  g_effects.allocDlight = AllocDlight;
  t.effectsApi = &g_effects;
  g_tri = *t.triangleApi;
  g_tri.selectRenderMode = SelectRenderMode;
  g_tri.setColor = SetColor;
  g_tri.setColorBytes = SetColorBytes;
  g_tri.setBrightness = SetBrightness;
  g_tri.setCulling = SetCulling;
  g_tri.beginPrimitive = BeginPrimitive;
  g_tri.endPrimitive = EndPrimitive;
  g_tri.setTexCoord = SetTexCoord;
  g_tri.vertexFromFloats = Vertex;
  t.triangleApi = &g_tri;
  g_bridge.render.selectTextureUnit = SelectTextureUnit;
  g_bridge.render.bindTexture = BindTexture;
  g_bridge.renderHeld = true;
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
  g_calls = 0;
  for (auto _ : state) Frame(2.5f);
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(AllocationCount() - allocations), benchmark::Counter::kAvgIterations);
  state.counters["engine_calls"] = benchmark::Counter(static_cast<double>(g_calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WeaponHudFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
