// The temporary-entity update over 1,000 mixed entities against a bare walk of the list, and V_CalcRefdef for the
// normal view with a full history and weapon lag and for the two-target chase pass; allocations counted.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "core/entry_points.h"
#include "core/input_state.h"
#include "core/spectator_state.h"
#include "core/view.h"
#include "hud/hud.h"
#include "prediction/fuzz/quiet_event_engine.h"
#include "tests/boxworld/alloc_counter.h"

namespace {

constexpr int kEntities = 1000;

// What the view asks of the engine beyond the event entries, answered plainly.
EntityRecord g_entities[8]{};
DynamicLight g_light{};
TraceResult g_trace{};
CvarRecord g_cvars[16]{};
const char* const kCvarNames[] = {"cl_weaponlag", "cl_vsmoothing", "spec_autodirector_internal",
                                  "cl_bobcycle",  "cl_bob",        "cl_bobup",
                                  "cl_waterdist", "cl_chasedist"};
const float kCvarValues[] = {1.0f, 0.05f, 1.0f, 0.8f, 0.01f, 0.5f, 4.0f, 112.0f};
int g_spectatorOnly = 0;

void GetViewAngles(float* angles) { angles[0] = angles[1] = angles[2] = 0.0f; }
EntityRecord* EntityByIndex(int index) { return index >= 0 && index < 8 ? &g_entities[index] : nullptr; }
EntityRecord* LocalPlayer() { return &g_entities[1]; }
void SparkShower(const float*, int, int, int) {}
void Trail(const float*, const float*, int) {}
DynamicLight* AllocDlight(int) { return &g_light; }
void CalcViewShake() {}
void ViewShake(float*, float*, float) {}
int WaterEntityAt(const float*) { return -1; }
TraceResult* TraceLine(const float* start, const float* end, int, int hull, int ignore) {
  g_trace = quiet_events::g_world->CountedTrace(start, end, hull, ignore);
  return &g_trace;
}
int SpectatorOnly() { return g_spectatorOnly; }
CvarRecord* FindCvar(const char* name) {
  for (size_t i = 0; i < sizeof kCvarNames / sizeof kCvarNames[0]; ++i)
    if (std::strcmp(name, kCvarNames[i]) == 0) return &g_cvars[i];
  return nullptr;
}
CvarRecord* RegisterCvar(const char* name, const char*, int) {
  CvarRecord* known = FindCvar(name);
  return known ? known : &g_cvars[15];
}
void SetCvarFloat(const char*, float) {}
void WeaponAnim(int, int) {}

CBoxWorld& World() {
  static CBoxWorld world;
  static bool built = [] {
    const float mins[3] = {-4096, -4096, -64}, maxs[3] = {4096, 4096, 0};
    world.AddBrush(mins, maxs);
    quiet_events::Install(&world);
    EngineFuncTable& t = g_bridge.engine;
    t.getViewAngles = GetViewAngles;
    t.entityByIndex = EntityByIndex;
    t.localPlayer = LocalPlayer;
    t.calcViewShake = CalcViewShake;
    t.viewShake = ViewShake;
    t.waterEntityAt = WaterEntityAt;
    t.traceLine = TraceLine;
    t.spectatorOnly = SpectatorOnly;
    t.findCvar = FindCvar;
    t.registerCvar = RegisterCvar;
    t.setCvarFloat = SetCvarFloat;
    t.weaponAnim = WeaponAnim;
    quiet_events::g_effectsApi.sparkShower = SparkShower;
    quiet_events::g_effectsApi.trail = Trail;
    quiet_events::g_effectsApi.allocDlight = AllocDlight;
    for (size_t i = 0; i < sizeof kCvarValues / sizeof kCvarValues[0]; ++i) {
      g_cvars[i].name = kCvarNames[i];
      g_cvars[i].value = kCvarValues[i];
    }
    View_Init();
    g_client.fov = 90;
    g_inputCvars.vSmoothing = &g_cvars[1];
    for (int i = 0; i < 8; ++i) g_entities[i].index = i;
    return true;
  }();
  (void)built;
  return world;
}

int g_accepted = 0;
int AddVisible(EntityRecord*) {
  ++g_accepted;
  return 1;
}
void HitSound(TempEntityRecord*, float) {}

// A thousand entities of mixed kinds, half of them falling onto the floor.
struct Pool {
  std::unique_ptr<TempEntityRecord[]> records{new TempEntityRecord[kEntities]()};
  TempEntityRecord* active = nullptr;
  TempEntityRecord* freeList = nullptr;

  void Fill() {
    static const int kKinds[] = {0x2 | 0x4 | 0x20, 0x8 | 0x1000 | 0x10, 0x100 | 0x10000, 0x1 | 0x80, 0x400 | 0x40};
    active = nullptr;
    for (int i = kEntities - 1; i >= 0; --i) {
      TempEntityRecord& t = records[i];
      t = TempEntityRecord{};
      const bool colliding = i % 2 == 0;
      t.flags = colliding ? (i % 4 == 0 ? 0x2 | 0x4 | 0x20 : 0x8 | 0x1000 | 0x10) : kKinds[2 + i % 3];
      t.dieTime = 1e9f;
      t.bounceFactor = 0.6f;
      t.lastFrame = 10.0f;
      t.entity.curState.frameRate = 10.0f;
      t.entity.origin[0] = static_cast<float>(i % 64) * 32.0f - 1024.0f;
      t.entity.origin[1] = static_cast<float>(i / 64) * 32.0f - 256.0f;
      t.entity.origin[2] = 8.0f + static_cast<float>(i % 7);
      t.entity.baseline.origin[0] = 30.0f;
      t.entity.baseline.origin[2] = colliding ? -300.0f : 5.0f;
      t.entity.baseline.angles[1] = 90.0f;
      t.next = active;
      active = &t;
    }
  }
};

void BM_TempEntUpdate(benchmark::State& state) {
  World();
  Pool pool;
  pool.Fill();
  float now = 100.0f;
  int frames = 0;
  const size_t allocations = AllocationCount();
  for (auto _ : state) {
    if (++frames % 64 == 0) pool.Fill();  // keep half of them colliding rather than resting
    now += 0.01f;
    HUD_TempEntUpdate(0.01, now, 800.0, &pool.freeList, &pool.active, AddVisible, HitSound);
  }
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(AllocationCount() - allocations), benchmark::Counter::kAvgIterations);
  state.counters["entities"] = kEntities;
}
BENCHMARK(BM_TempEntUpdate)->Unit(benchmark::kMicrosecond);

// The floor: the same list walked, each entity handed to the add-visible callback.
void BM_TempEntWalkFloor(benchmark::State& state) {
  Pool pool;
  pool.Fill();
  for (auto _ : state) {
    for (TempEntityRecord* t = pool.active; t; t = t->next) AddVisible(&t->entity);
    benchmark::DoNotOptimize(g_accepted);
  }
}
BENCHMARK(BM_TempEntWalkFloor)->Unit(benchmark::kMicrosecond);

ViewParams Params(float time) {
  static MovementSettings settings{};
  settings.rollAngle = 2.0f;
  settings.rollSpeed = 200.0f;
  settings.stepSize = 18.0f;
  ViewParams v{};
  v.frameTime = 0.01f;
  v.time = time;
  v.onGround = 1;
  v.health = 100;
  v.maxClients = 32;
  v.viewEntity = 1;
  v.maxEntities = 8;
  v.viewSize = 120.0f;
  v.smoothing = 1;
  v.movementVars = &settings;
  v.eyeOffset[2] = 17.0f;
  v.predictedVelocity[0] = 250.0f;
  return v;
}

void BM_CalcRefdefNormal(benchmark::State& state) {
  World();
  SpectatorState = SpectatorStateRecord{};
  g_spectatorOnly = 0;
  static ModelRecord gun{};
  quiet_events::g_viewModel.model = &gun;
  float now = 10.0f;
  for (int i = 0; i < 80; ++i) {  // a full history
    now += 0.01f;
    ViewParams p = Params(now);
    p.predictedOrigin[0] = now * 250.0f;
    V_CalcRefdef(&p);
  }
  const size_t allocations = AllocationCount();
  for (auto _ : state) {
    now += 0.01f;
    ViewParams p = Params(now);
    p.predictedOrigin[0] = now * 250.0f;
    p.commandAngles[1] = now * 10.0f;
    V_CalcRefdef(&p);
    benchmark::DoNotOptimize(p.eyeOrigin);
  }
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(AllocationCount() - allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CalcRefdefNormal);

void BM_CalcRefdefChaseTwoTargets(benchmark::State& state) {
  World();
  g_spectatorOnly = 1;
  SpectatorState = SpectatorStateRecord{};
  SpectatorState.mode = 1;
  SpectatorState.target = 2;
  SpectatorState.secondTarget = 3;
  for (int i : {2, 3}) {
    g_entities[i].player = 1;
    g_entities[i].curState.solid = 3;
  }
  g_entities[3].origin[0] = 300.0f;
  float now = 10.0f;
  const size_t allocations = AllocationCount();
  for (auto _ : state) {
    now += 0.01f;
    g_entities[3].origin[1] = static_cast<float>(static_cast<int>(now * 100.0f) % 400) - 200.0f;
    ViewParams p = Params(now);
    V_CalcRefdef(&p);
    benchmark::DoNotOptimize(p.eyeOrigin);
  }
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(AllocationCount() - allocations), benchmark::Counter::kAvgIterations);
  g_spectatorOnly = 0;
  SpectatorState = SpectatorStateRecord{};
}
BENCHMARK(BM_CalcRefdefChaseTwoTargets);

}  // namespace
