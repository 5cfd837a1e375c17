// The enemy search: plug-in microseconds and traces per slow think with sixteen enemies (eight in view, eight behind
// a wall), with and without the engine's visible-set filter; the smoke line test over four clouds; the traces of
// each wall penetration mode through one 16-unit wall.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "behaviour/bot.h"
#include "bench/think_harness.h"
#include "console/config.h"
#include "console/weapon_table.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/round_state.h"
#include "engine/trace_cache.h"

using namespace bot;
using bot::bench::ThinkHarness;

namespace {

char g_strings[] = "\0Enemy";
long g_contents = 0;

// The visible set of the bot's room: leaf 1 only.
uint8_t g_set[8] = {0x02, 0, 0, 0, 0, 0, 0, 0};
uint8_t* FatSet(const float*) { return g_set; }
int Contents(const float* p) {
  ++g_contents;
  return test::QuietEngine::PointContents(p);
}

// A console variable held at a value for one benchmark; the harness has no engine to store it.
struct Setting {
  EngineVariableRecord record;
  const char* name;
  Setting(const char* variable, const char* text, float value)
      : record{variable, text, 0, value, nullptr, "", nullptr}, name(variable) {
    cv(name).bind(&record);
  }
  ~Setting() { cv(name).bind(nullptr); }
};

// One bot at the origin facing +x; a wall 16 units thick across the south-east.
Bot& Arena(ThinkHarness& h) {
  auto& side = ThinkHarness::side();
  if (side.globals.string_base == nullptr) side.globals.string_base = g_strings;
  side.table.set<EngineSlot::SetFatPVS>(&FatSet);
  side.table.set<EngineSlot::PointContents>(&Contents);
  side.world.Add({{300, -900, 0}, {316, -10, 256}});
  if (config().weapons.empty()) FillBuiltinWeapons(config().weapons);
  Bot& b = h.bot(0);
  b.ignoreEnemiesTimer.clear();  // the spawn's grace time
  b.team = 0;
  b.difficulty = 4;
  b.alive = true;
  b.entityVars->flags |= kFlagOnGround;
  b.entityVars->fov = 90.0f;
  b.entityVars->origin[0] = b.entityVars->origin[1] = 0.0f;
  b.entityVars->v_angle[0] = b.entityVars->v_angle[1] = 0.0f;
  b.UpdateBodyAngles();
  b.currentWeapon = 18;  // power 3
  b.currentWeaponType = kWeaponSniper;
  return b;
}

// Sixteen living enemies of the other team: eight in view to the north-east (leaf 1), each nearer than the one
// before it in the table so that every one is tested, and eight nearer still behind the wall (leaf 2, outside the
// bot's visible set), each of them tested and failing every body part.
void Enemies() {
  auto& side = ThinkHarness::side();
  ClientTable& table = ClientTable::instance();
  for (int i = 0; i < 16; ++i) {
    Edict& e = side.edicts[40 + i];
    e.free = 0;
    e.v.flags = kFlagClient;
    e.v.netname = 1;
    e.v.health = 100.0f;
    e.v.solid = 3;
    e.v.takedamage = 2.0f;
    e.v.movetype = kMoveWalk;
    const bool hidden = i >= 8;
    const float k = static_cast<float>(i % 8);
    e.v.origin[0] = hidden ? 400.0f - 10.0f * k : 990.0f - 70.0f * k;
    e.v.origin[1] = hidden ? -60.0f - 25.0f * k : 280.0f - 40.0f * k;
    e.v.origin[2] = 36.0f;
    e.headnode = -1;
    e.num_leafs = 1;
    e.leafnums[0] = hidden ? 2 : 1;
    ClientEntry& c = table.entry(10 + i);
    c.entity = &e;
    c.flags = kClientUsed | kClientAlive;
    c.team = c.compare_team = 1;
    c.origin = tstd::Vec3D(e.v.origin[0], e.v.origin[1], 36.0f);
  }
}

// A slow think with a full search each time: the enemy is dropped before it, so the keep timer never serves.
void BM_SlowThinkSixteenEnemies(benchmark::State& state) {
  ThinkHarness h(1);
  Bot& b = Arena(h);
  Enemies();
  const bool pvs = state.range(0) != 0;
  Setting filter("tn_use_engine_pvs_check", pvs ? "1" : "0", pvs ? 1.0f : 0.0f);
  auto& side = ThinkHarness::side();
  // The notice meters filled first, as after a few thinks facing the enemies.
  auto drop = [&] {
    side.globals.time += 0.1f;
    b.enemy = nullptr;
    b.enemyUpdateTimer.clear();
    b.senseFlags = 0;
  };
  for (int k = 0; k < 20; ++k) {
    drop();
    b.SlowThink();
  }
  const long traces_before = side.traces;
  int engaged = 0;
  for (auto _ : state) {
    drop();
    TraceCache::instance().Clear();  // the players move between slow thinks: no trace is answered twice
    const double engine_before = side.engine_seconds;
    const auto start = std::chrono::steady_clock::now();
    b.SlowThink();
    const double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(all - (side.engine_seconds - engine_before));
    engaged += b.enemy != nullptr ? 1 : 0;
  }
  if (engaged == 0) state.SkipWithError("no enemy engaged");
  state.counters["traces_per_slow_think"] =
      static_cast<double>(side.traces - traces_before) / static_cast<double>(state.iterations());
  ClientTable::instance().Clear();
}
BENCHMARK(BM_SlowThinkSixteenEnemies)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Four landed clouds along and beside the line.
void BM_SmokeBlocksLineFourClouds(benchmark::State& state) {
  ThinkHarness h(1);
  auto& side = ThinkHarness::side();
  GameState& g = GameState::instance();
  g.grenades.clear();
  for (int i = 0; i < 4; ++i) {
    Edict& e = side.edicts[30 + i];
    e.free = 0;
    e.v.flags = kFlagOnGround;
    g.grenades.push(
        ActiveGrenade{&e, kGrenadeSmoke, tstd::Vec3D(300.0f + 250.0f * static_cast<float>(i), 150.0f * (i % 2), 40)});
  }
  const tstd::Vec3D from(0, 0, 53), to(1500, 60, 36);
  int blocked = 0;
  for (auto _ : state) {
    const bool b = Bot::SmokeBlocksLine(from, to);
    benchmark::DoNotOptimize(b);
    blocked += b ? 1 : 0;
  }
  if (blocked == 0) state.SkipWithError("the clouds hid nothing");
  g.grenades.clear();
}
BENCHMARK(BM_SmokeBlocksLineFourClouds);

// Each penetration mode through the 16-unit wall at a hidden enemy: traces and point-contents queries per call.
void BM_PenetrationMode(benchmark::State& state) {
  ThinkHarness h(1);
  Bot& b = Arena(h);
  const int mode = static_cast<int>(state.range(0));
  const char* texts[] = {"0", "1", "2", "3", "4"};
  Setting walls("tn_shoots_thru_walls", texts[mode], static_cast<float>(mode));
  if (mode == 4) config().materials.push(TextureMaterial{'W', String("wood01")});
  auto& side = ThinkHarness::side();
  const tstd::Vec3D target(500, -200, 53);
  const long traces_before = side.traces, contents_before = g_contents;
  int passed = 0;
  for (auto _ : state) {
    TraceCache::instance().Clear();  // every trace asked of the engine
    const bool ok = b.IsPenetrableObstacle(target);
    benchmark::DoNotOptimize(ok);
    passed += ok ? 1 : 0;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["traces_per_call"] = static_cast<double>(side.traces - traces_before) / n;
  state.counters["contents_per_call"] = static_cast<double>(g_contents - contents_before) / n;
  state.counters["passed"] = passed / n;
  config().materials.clear();
}
BENCHMARK(BM_PenetrationMode)->DenseRange(1, 4);

}  // namespace
