// The item search over 64 interesting entities around a bot: plug-in microseconds per call with engine traces
// taken off, the traces each call asks for, and the heap allocations of the steady calls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "bench/think_harness.h"
#include "engine/convar.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "support/counting_allocator_test.h"

using namespace bot;
using bot::bench::ThinkHarness;

namespace {

// The harness's string table: offsets 1 "weaponbox", 11 the usp's world model.
char g_strings[] = "\0weaponbox\0models/w_usp.mdl";
constexpr EngineString kWeaponbox = 1, kUsp = 11;
constexpr int kItems = 64, kFirstItem = 40;

// 64 weaponboxes on a spiral within the pickup radius, each a usp, the pistol the bot already has: it wants none of
// them and so looks at every one, the search's longest path.
void LayItems() {
  auto& side = ThinkHarness::side();
  side.globals.string_base = g_strings;
  GameState& state = GameState::instance();
  state.interesting.clear();
  for (int i = 0; i < kItems; ++i) {
    Edict& e = side.edicts[kFirstItem + i];
    e = Edict{};
    e.v.classname = kWeaponbox;
    e.v.model = kUsp;
    const float angle = static_cast<float>(i) * 0.61f, r = 60.0f + 5.5f * static_cast<float>(i);
    e.v.origin[0] = -700.0f + std::cos(angle) * r;
    e.v.origin[1] = std::sin(angle) * r;
    e.v.origin[2] = 8.0f;
    state.interesting.push(InterestingEntity{&e, kInterestItem});
  }
  state.interesting_updated = side.globals.time;
}

void Measure(benchmark::State& state, Bot& b) {
  auto& side = ThinkHarness::side();
  long traces_before = side.traces;
  size_t allocations = 0;
  {
    tstd::testing_support::CountingAllocator counting;
    for (auto _ : state) {
      side.globals.time += 0.025f;
      b.pickupItem = nullptr;
      b.pickupType = 0;
      double engine_before = side.engine_seconds;
      auto start = std::chrono::steady_clock::now();
      b.FindPickupItem();
      double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.SetIterationTime(all - (side.engine_seconds - engine_before));
    }
    allocations = tstd::testing_support::CountingAllocator::allocations;
  }
  state.counters["allocations"] = static_cast<double>(allocations);
  state.counters["traces_per_call"] =
      static_cast<double>(side.traces - traces_before) / static_cast<double>(state.iterations());
}

Bot& Ready(ThinkHarness& h, uint32_t weapons) {
  Bot& b = h.bot(0);
  b.team = 1;
  b.entityVars->flags |= kFlagOnGround;
  b.entityVars->weapons = static_cast<int>(weapons);
  b.currentWeapon = 16;
  b.currentWeaponType = 2;
  b.senseFlags = 0;
  // Loaded guns: an empty hand would take anything.
  b.clipAmmo[16] = 12;
  b.clipAmmo[22] = 30;
  cv("pickup_best").set(1.0f);
  return b;
}

// Nothing worth taking: the whole list is searched.
void BM_FindPickupItem64None(benchmark::State& state) {
  ThinkHarness h(1);
  game().map_flags = MapBomb;
  Bot& b = Ready(h, (1u << 29) | (1u << 16) | (1u << 22));
  LayItems();
  Measure(state, b);
  if (b.pickupItem != nullptr) state.SkipWithError("took a usp it has");
  GameState::instance().interesting.clear();
}
BENCHMARK(BM_FindPickupItem64None)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
