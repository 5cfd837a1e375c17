// The temporary-entity update over 1,000 mixed entities against a bare walk of the list, and V_CalcRefdef for the
// normal view with a full history and weapon lag and for the two-target chase pass; allocations counted.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "core/bridge.h"
#include "core/entry_points.h"
#include "core/input_state.h"
#include "core/spectator_state.h"
#include "core/view.h"
#include "hud/hud.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

// Times the temporary-entity update and the view calculation on a quiet engine that World()
// prepares on its first call, and reports allocations per iteration. Pool builds the linked list
// of records that both list benchmarks use, the plain walk showing what the list and the callback
// cost alone. The view benchmarks pass a fresh ViewParams from Params() on each iteration, with a
// clock stepping 0.01 s. They share the engine, the entities and SpectatorState, so each sets its
// spectator state before timing.
constexpr int kEntities = 1000;

// Eight entities; the view's variables as a player sets them.
EntityRecord g_entities[8]{};
const char* const kCvars[][2] = {{"cl_weaponlag", "1"},  {"cl_vsmoothing", "0.05"}, {"spec_autodirector_internal", "1"},
                                 {"cl_bobcycle", "0.8"}, {"cl_bob", "0.01"},        {"cl_bobup", "0.5"},
                                 {"cl_waterdist", "4"},  {"cl_chasedist", "112"}};

CBoxWorld& World() {
  static CBoxWorld world;
  // The initialiser of a static local runs once, so benchmarks can call World() freely; the
  // returned true just gives the variable a value.
  static bool built = [] {
    const float mins[3] = {-4096, -4096, -64}, maxs[3] = {4096, 4096, 0};
    world.AddBrush(mins, maxs);
    QuietEngine_StartEvents(&world);
    CQuietEngine& e = QuietEngine();
    e.entities = g_entities;
    e.entityCount = 8;
    for (const auto& c : kCvars) e.Cvar(c[0], c[1]);
    View_Init();
    g_client.fov = 90;
    g_inputCvars.vSmoothing = Engine().findCvar("cl_vsmoothing");
    for (int i = 0; i < 8; ++i) g_entities[i].index = i;
    return true;
  }();
  (void)built;
  return world;
}

int g_accepted = 0;
// Counts instead of drawing, so the callback costs the same in the update and in the bare walk.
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

  // Records are pushed at the head from the last index down, so the finished list runs in array
  // order, record 0 first. Every record is reset, which undoes the movement of earlier frames.
  void Fill() {
    static const int kKinds[] = {0x2 | 0x4 | 0x20, 0x8 | 0x1000 | 0x10, 0x100 | 0x10000, 0x1 | 0x80, 0x400 | 0x40};
    active = nullptr;
    for (int i = kEntities - 1; i >= 0; --i) {
      TempEntityRecord& t = records[i];
      t = TempEntityRecord{};
      const bool colliding = i % 2 == 0;
      // Even records alternate between the two colliding masks; odd ones take entries 2 to 4 of
      // kKinds, so i = 1 picks entry 3 and i = 3 entry 2.
      t.flags = colliding ? (i % 4 == 0 ? 0x2 | 0x4 | 0x20 : 0x8 | 0x1000 | 0x10) : kKinds[2 + i % 3];
      // Far beyond the benchmark's clock, which starts at 100, so records do not reach their die
      // time and the list keeps its length.
      t.dieTime = 1e9f;
      t.bounceFactor = 0.6f;
      t.lastFrame = 10.0f;
      t.entity.curState.frameRate = 10.0f;
      // Rows of 64, 32 units apart: record 65 lies at x = -992, y = -224.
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
    // The refill happens inside the timed loop, so one iteration in 64 also pays for rebuilding
    // the list.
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
  // The walk touches nothing of the engine, so World() is not needed here.
  Pool pool;
  pool.Fill();
  for (auto _ : state) {
    for (TempEntityRecord* t = pool.active; t; t = t->next) AddVisible(&t->entity);
    benchmark::DoNotOptimize(g_accepted);
  }
}
BENCHMARK(BM_TempEntWalkFloor)->Unit(benchmark::kMicrosecond);

ViewParams Params(float time) {
  // Static because the returned ViewParams holds a pointer to it, which must stay valid after the
  // return.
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
  QuietEngine().spectatorOnly = 0;
  // Static because the engine's view model still points to it after the benchmark returns.
  static ModelRecord gun{};
  QuietEngine().viewModel.model = &gun;
  float now = 10.0f;
  for (int i = 0; i < 80; ++i) {  // a full history
    now += 0.01f;
    ViewParams p = Params(now);
    // Each 0.01 s step moves 2.5 units, in agreement with the velocity of 250 set by Params().
    p.predictedOrigin[0] = now * 250.0f;
    V_CalcRefdef(&p);
  }
  const size_t allocations = AllocationCount();
  for (auto _ : state) {
    now += 0.01f;
    ViewParams p = Params(now);
    p.predictedOrigin[0] = now * 250.0f;
    // Turns the view 0.1 degree a frame, so that the angles keep changing for the weapon lag.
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
  QuietEngine().spectatorOnly = 1;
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
    // Sweeps the second target between -200 and 199, so the line between the two targets keeps
    // turning: a clock of 10.5 gives 1050 % 400 - 200 = 50.
    g_entities[3].origin[1] = static_cast<float>(static_cast<int>(now * 100.0f) % 400) - 200.0f;
    ViewParams p = Params(now);
    V_CalcRefdef(&p);
    benchmark::DoNotOptimize(p.eyeOrigin);
  }
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(AllocationCount() - allocations), benchmark::Counter::kAvgIterations);
  // The state outlives this benchmark, so spectating is switched off again for whatever runs next
  // in the process.
  QuietEngine().spectatorOnly = 0;
  SpectatorState = SpectatorStateRecord{};
}
BENCHMARK(BM_CalcRefdefChaseTwoTargets);

}  // namespace
