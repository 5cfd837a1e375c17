// The look-at choice and the reload check: plug-in microseconds per call with engine traces taken off, the
// traces each look-at step asks for, and the allocations of the steady calls.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/think_harness.h"
#include "console/config.h"
#include "console/weapon_table.h"
#include "engine/client_table.h"
#include "graph/graph.h"
#include "graph/practice.h"
#include "graph/vistable.h"
#include "support/counting_allocator_test.h"

using namespace bot;
using bot::bench::ThinkHarness;

namespace {

// A corridor of 16 nodes 128 apart along x, every node seeing every other, and a danger node off to the side
// with the team's practice damage; the bot stands at the first node with the corridor as its path.
void LayCorridor(Bot& b) {
  Graph& g = graph();
  g.nodes.clear();
  auto add = [&](float x, float y) {
    Node n{};
    n.number = g.node_count();
    n.origin = tstd::Vec3D(x, y, 36);
    n.radius = 32.0f;
    for (Link& l : n.links) l.index = -1;
    g.nodes.push(n);
  };
  for (int i = 0; i < 16; ++i) add(-800.0f + 128.0f * static_cast<float>(i), 0);
  add(0, 300);
  Vistable& vis = Vistable::instance();
  int n = g.node_count();
  vis.nodeCount = n;
  vis.rowBytes = (n + 3) / 4;
  vis.data.clear();
  for (int64_t i = 0; i < vis.rowBytes * n; ++i) vis.data.push(0);
  Practice& p = practice();
  p.Reset();
  p.highestDamage[0] = 1000;
  p.diagonal[0].dangerIndex = 16;
  p.SetDamage(0, 0, 16, 600);
  b.team = 0;
  b.entityVars->origin[0] = -800.0f;
  b.entityVars->origin[1] = 0.0f;
  b.entityVars->flags |= kFlagOnGround;
  b.SetCurrentNode(1);
  b.SetCurrentNode(0);
  b.path.clear();
  for (int i = 0; i < 16; ++i) b.path.push(i);
  b.destination = b.pathOrigin = g.node(0).origin;
  b.movementChecks = b.dangerLookAllowed = true;
  b.enemySeenTime.clear();
}

// Times calls of one operation, engine time off; the traces and allocations per call go into the counters.
template <class F>
void Measure(benchmark::State& state, F&& call) {
  auto& side = ThinkHarness::side();
  long traces_before = side.traces;
  size_t allocations = 0;
  {
    tstd::testing_support::CountingAllocator counting;
    for (auto _ : state) {
      side.globals.time += 0.025f;
      double engine_before = side.engine_seconds;
      auto start = std::chrono::steady_clock::now();
      call();
      double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.SetIterationTime(all - (side.engine_seconds - engine_before));
    }
    allocations = tstd::testing_support::CountingAllocator::allocations;
  }
  state.counters["allocations"] = static_cast<double>(allocations);
  state.counters["traces_per_call"] =
      static_cast<double>(side.traces - traces_before) / static_cast<double>(state.iterations());
}

// Walking: the path look two nodes ahead.
void BM_ChooseLookAtWalking(benchmark::State& state) {
  ThinkHarness h(1);
  Bot& b = h.bot(0);
  LayCorridor(b);
  Measure(state, [&] {
    b.aimFlags = kAimNav;
    b.pathLookAt = tstd::Vec3D();
    b.ChooseLookAt();
  });
}
BENCHMARK(BM_ChooseLookAtWalking)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A danger node picked again each call (both draws, the practice look-ups and the visibility test).
void BM_ChooseLookAtDanger(benchmark::State& state) {
  ThinkHarness h(1);
  Bot& b = h.bot(0);
  LayCorridor(b);
  roster().behaviourRoundFlag = true;
  b.aliveEnemies = 1;
  Measure(state, [&] {
    b.aimFlags = kAimNav;
    b.dangerLookTimer.clear();
    b.dangerRepickTimer.clear();
    b.ChooseLookAt();
  });
  if ((b.aimFlags & kAimDanger) == 0) state.SkipWithError("no danger look");
  roster().behaviourRoundFlag = false;
}
BENCHMARK(BM_ChooseLookAtDanger)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A prediction re-checked each call: the trace to the node, the visibility table and the enemy count.
void BM_ChooseLookAtPrediction(benchmark::State& state) {
  ThinkHarness h(1);
  Bot& b = h.bot(0);
  LayCorridor(b);
  Edict& enemy = ThinkHarness::side().edicts[40];
  enemy.v.health = 100.0f;
  enemy.v.origin[0] = 100.0f;
  ClientEntry& entry = ClientTable::instance().entry(10);
  entry.entity = &enemy;
  entry.flags = kClientUsed | kClientAlive;
  entry.team = entry.compare_team = 1;
  entry.origin = tstd::Vec3D(100, 0, 36);
  b.lastEnemy = &enemy;
  b.lastEnemyOrigin = entry.origin;
  Measure(state, [&] {
    b.aimFlags = kAimPredict;
    b.predictNode = 6;
    b.predictHops = 5;
    b.ChooseLookAt();
  });
  if (b.predictLookAt.empty()) state.SkipWithError("no prediction");
  entry = ClientEntry();
}
BENCHMARK(BM_ChooseLookAtPrediction)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The reload check walking both weapon classes and the weapon choice after them (nothing to reload).
void BM_CheckReload(benchmark::State& state) {
  ThinkHarness h(1);
  Bot& b = h.bot(0);
  FillBuiltinWeapons(config().weapons);
  config().weapon_properties[22].ammo_index = 4;
  config().weapon_properties[16].ammo_index = 6;
  b.entityVars->weapons = (1 << 29) | (1 << 16) | (1 << 22);
  b.currentWeapon = 22;
  b.currentWeaponType = kWeaponRifle;
  b.clipAmmo[22] = 30;
  b.clipAmmo[16] = 12;
  b.reserveAmmo[4] = 90;
  b.reserveAmmo[6] = 24;
  Measure(state, [&] {
    b.reloadState = 1;
    b.CheckReload();
  });
}
BENCHMARK(BM_CheckReload)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
