// Listening with sixteen noisy enemies around the bot: plug-in microseconds per call with engine traces taken
// off, and the traces each call asks for.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "bench/think_harness.h"
#include "engine/client_table.h"

using namespace bot;
using bot::bench::ThinkHarness;

namespace {

// One name for every enemy; the engine's string table of the harness is this buffer.
char g_strings[] = "\0Noisy";

void BM_ListenForEnemies16(benchmark::State& state) {
  ThinkHarness h(1);
  Bot& b = h.bot(0);
  auto& side = ThinkHarness::side();
  // A table that is already set stays in place; offset 1 below then reads from that one.
  if (side.globals.string_base == nullptr) side.globals.string_base = g_strings;
  b.team = 0;
  b.entityVars->flags |= kFlagOnGround;
  b.currentWeapon = 16;
  b.currentWeaponType = 2;
  ClientTable& table = ClientTable::instance();
  for (int i = 0; i < 16; ++i) {
    Edict& e = side.edicts[40 + i];
    e.free = 0;
    e.v.flags = kFlagClient;
    e.v.netname = 1;
    e.v.health = 100.0f;
    // 0.3927 is about a sixteenth of a full turn in radians, so the enemies ring the bot while
    // their distance from the origin grows from 300 to 900.
    const float angle = static_cast<float>(i) * 0.3927f;
    e.v.origin[0] = std::cos(angle) * (300.0f + 40.0f * static_cast<float>(i));
    e.v.origin[1] = std::sin(angle) * (300.0f + 40.0f * static_cast<float>(i));
    e.v.origin[2] = 36.0f;
    ClientEntry& c = table.entry(10 + i);
    c.entity = &e;
    c.flags = kClientUsed | kClientAlive;
    c.team = c.compare_team = 1;
    c.origin = tstd::Vec3D(e.v.origin[0], e.v.origin[1], 36.0f);
    c.noise.position = c.origin;
    // Well above the farthest enemy's 900 units.
    c.noise.volume = 2000.0f;
    // Two kinds of noise are mixed: enemies 0, 3, 6, 9, 12 and 15 get 0x80, the other ten 0x400.
    c.noise.kinds = (i % 3 == 0) ? 0x80u : 0x400u;
  }
  long traces_before = side.traces;
  for (auto _ : state) {
    side.globals.time += 0.025f;
    for (int i = 0; i < 16; ++i) {
      ClientEntry& c = table.entry(10 + i);
      // Renewed before each call and outside the timed span. The clock moves 0.025 a call, so a
      // noise set once with this one-second window would be over after 40 calls.
      c.noise.startTime = side.globals.time;
      c.noise.endTime = side.globals.time + 1.0f;
    }
    // Forgets what the previous call found, so that each call starts without a known enemy.
    b.enemy = b.lastEnemy = nullptr;
    b.lastEnemyOrigin = tstd::Vec3D();
    double engine_before = side.engine_seconds;
    auto start = std::chrono::steady_clock::now();
    b.ListenForEnemies();
    double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(all - (side.engine_seconds - engine_before));
  }
  // Guards the figures: a run in which the bot heard nobody would not have timed the intended
  // work.
  if (b.heardEntity == nullptr) state.SkipWithError("nothing heard");
  state.counters["traces_per_call"] =
      static_cast<double>(side.traces - traces_before) / static_cast<double>(state.iterations());
  // The table is shared and its entries point at the harness's edicts, so the enemies must not
  // stay for a later benchmark.
  table.Clear();
}
BENCHMARK(BM_ListenForEnemies16)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
