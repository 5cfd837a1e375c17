// The grenade decision at its worst: twelve nodes around the lost enemy, each tried by both trajectory tests and
// refused behind a wall; plug-in microseconds per call with engine traces taken off, and the traces each asks for.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "bench/think_harness.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"

using namespace bot;
using bot::bench::ThinkHarness;

namespace {

EngineVariableRecord g_gravity{"sv_gravity", "800", 0, 800.0f, nullptr, "", nullptr};

EngineVariableRecord* FindVariable(const char* name) {
  return name != nullptr && std::strcmp(name, "sv_gravity") == 0 ? &g_gravity : nullptr;
}

Node At(int32_t number, float x, float y) {
  Node n{};
  n.number = number;
  n.origin = tstd::Vec3D(x, y, 36.0f);
  for (Link& l : n.links) l.index = -1;
  return n;
}

void BM_CheckGrenadeThrowTwelveNodesRefused(benchmark::State& state) {
  ThinkHarness h(1);
  auto& side = ThinkHarness::side();
  side.table.set<EngineSlot::EngineFindVariable>(&FindVariable);
  game().ForgetEngineAnswers();
  if (ConVar* gravity = ConVarRegistry::instance().Find("sv_gravity")) gravity->bind(&g_gravity);
  // A wall to the ceiling between the bot and the enemy: no direct throw and no lob gets over it.
  side.world.Add({{200, -1024, 0}, {232, 1024, 4096}});
  Bot& b = h.bot(0);
  b.team = 0;
  b.entityVars->origin[0] = 0.0f;
  b.entityVars->origin[1] = 0.0f;
  b.entityVars->flags |= kFlagOnGround;
  b.entityVars->weapons = (1 << 4) | (1 << 22) | (1 << 29);
  b.entityVars->absmax[2] = 72.0f;
  b.aggression = 0.9f;
  b.fear = 0.1f;
  Edict& enemy = side.edicts[40];
  enemy.free = 0;
  enemy.v.flags = kFlagClient | kFlagOnGround;
  enemy.v.health = 100.0f;
  enemy.v.origin[0] = 600.0f;
  enemy.v.origin[2] = 36.0f;
  ClientEntry& c = ClientTable::instance().entry(20);
  c.entity = &enemy;
  c.flags = kClientUsed | kClientAlive;
  c.team = c.compare_team = 1;
  c.origin = tstd::Vec3D(600, 0, 36);
  Graph& g = graph();
  g.nodes.clear();
  for (int i = 0; i < 12; ++i)
    g.nodes.push(At(i, 520.0f + 15.0f * static_cast<float>(i % 4), -60.0f + 40.0f * (i / 4)));
  g.nodes.push(At(12, 0, 0));
  g.FillBuckets();
  g.InitNodeLists();
  b.currentNode = 12;
  long traces_before = side.traces;
  long started = 0;
  for (auto _ : state) {
    side.globals.time += 0.7f;
    b.grenadeCheckTimer.clear();
    b.tasks.clear();
    b.isThrowingGrenade = false;
    b.lastEnemy = &enemy;
    b.lastEnemyOrigin = tstd::Vec3D(600, 0, 36);
    b.enemySeenTime.stamp = side.globals.time - 2.0f;
    b.senseFlags = kSenseHear;
    TraceCache::instance().Clear();  // every call asks the engine afresh
    double engine_before = side.engine_seconds;
    auto start = std::chrono::steady_clock::now();
    b.CheckGrenadeThrow();
    double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(all - (side.engine_seconds - engine_before));
    if ((b.senseFlags & kSenseHe) != 0) ++started;
  }
  if (started > 0) state.SkipWithError("a throw got past the wall");
  state.counters["traces_per_call"] =
      static_cast<double>(side.traces - traces_before) / static_cast<double>(state.iterations());
  ClientTable::instance().Clear();
  g.nodes.clear();
  if (ConVar* gravity = ConVarRegistry::instance().Find("sv_gravity")) gravity->bind(nullptr);
}
BENCHMARK(BM_CheckGrenadeThrowTwelveNodesRefused)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
