// The hooked message writes against the engine's own, and one whole server frame with 32 bots.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "behaviour/bot.h"
#include "behaviour/message_dispatch.h"
#include "behaviour/roster.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "server/hooks.h"
#include "server/server.h"
#include "tests/testengine/quiet_engine.h"

using namespace bot;

namespace {

// Compares message writes through the hook table with the same writes through the engine's own
// table, and times a whole server frame. Setup prepares the quiet engine, copies its table and
// lets the hooks overwrite entries in the copy, so q.table keeps the plain functions and both can
// be called side by side. It also fills the roster with 32 bots, which the frame benchmark runs.
// The write benchmarks make 60 writes per iteration, so their item rates can be compared directly.
test::QuietEngine& q = test::QuietEngine::instance();
int g_sink = 0;

// The engine's own write does a little work, so that it is not folded away.
__attribute__((noinline)) void EngineWriteByte(int v) { g_sink += v; }

struct Setup {
  Setup() {
    q.FillMessages(70);
    q.FillEntities(64);
    q.table.set<EngineSlot::WriteByte>(&EngineWriteByte);
    q.table.set<EngineSlot::IsDedicatedServer>(&test::QuietEngine::Dedicated);
    q.globals.max_clients = 32;
    q.globals.frame_time = 0.01f;
    q.Take();
    // The copy comes after the entries above are set and before the hooks are written: an entry
    // that is not hooked keeps the engine's function, and q.table itself stays unhooked.
    hooks = q.table;
    WriteEngineHooks(hooks);
    // Registered through the hooked entry, not q.table, so that the hook's own code sees the
    // message name.
    hooks.get<EngineSlot::RegUserMsg>()("Money", -1);
    for (int i = 1; i <= 32; ++i) {
      q.edicts[i].v.flags = kFlagFakeClient;
      q.edicts[i].v.health = 100.0f;
      bots.push_back(std::make_unique<Bot>(&q.edicts[i], 3, 0, -1, 0, true));
      Bot& b = *bots.back();
      b.thinkPeriod = 0.0f;
      roster().bots.push_back(b.node);
      // Edict numbers start at 1 and slots at 0, so edict 1 goes to slot 0 and edict 32 to slot
      // 31. The slot is a plain pointer; the unique_ptr in bots owns the object, which stays in
      // place when the vector grows.
      roster().slots[i - 1] = &b;
    }
  }
  EngineFunctions hooks{};
  std::vector<std::unique_ptr<Bot>> bots;
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_EngineWriteByte(benchmark::State& state) {
  // Called for its effect: setup() puts EngineWriteByte into q.table before the entry is read
  // below.
  auto write = setup().hooks.get<EngineSlot::WriteByte>();
  (void)write;
  auto own = q.table.get<EngineSlot::WriteByte>();
  // Hides the pointer's value from the optimizer, so the loop makes real indirect calls, as code
  // using the table would.
  benchmark::DoNotOptimize(own);
  for (auto _ : state) {
    for (int i = 0; i < 60; ++i) own(i);
  }
  state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_EngineWriteByte);

// No message is begun here, so this is the price of the hook when there is nothing to collect.
void BM_HookedWriteByteNotCollecting(benchmark::State& state) {
  auto write = setup().hooks.get<EngineSlot::WriteByte>();
  benchmark::DoNotOptimize(write);
  for (auto _ : state) {
    for (int i = 0; i < 60; ++i) write(i);
  }
  state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_HookedWriteByteNotCollecting);

// A whole 60-value message to a bot per iteration, against the same message
// through the engine's own entries.
void BM_EngineMessage(benchmark::State& state) {
  auto begin = q.table.get<EngineSlot::MessageBegin>();
  auto write = q.table.get<EngineSlot::WriteByte>();
  auto end = q.table.get<EngineSlot::MessageEnd>();
  benchmark::DoNotOptimize(write);
  for (auto _ : state) {
    begin(kMsgOne, 70, nullptr, &q.edicts[1]);
    for (int i = 0; i < 60; ++i) write(i);
    end();
  }
  state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_EngineMessage);

void BM_HookedMessageCollecting(benchmark::State& state) {
  Setup& s = setup();
  auto begin = s.hooks.get<EngineSlot::MessageBegin>();
  auto write = s.hooks.get<EngineSlot::WriteByte>();
  auto end = s.hooks.get<EngineSlot::MessageEnd>();
  benchmark::DoNotOptimize(write);
  for (auto _ : state) {
    // Edict 1 is the first bot made by Setup, so the message is addressed to a bot. The writes
    // must stay between begin and end.
    begin(kMsgOne, 70, nullptr, &q.edicts[1]);
    for (int i = 0; i < 60; ++i) write(i);
    end();
  }
  // Only the 60 writes count as items, so the cost of begin and end is spread over them.
  state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_HookedMessageCollecting);

void BM_ServerFrame32Bots(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    // Moves the clock on by 0.01 s before each frame, so 100 iterations make one simulated second;
    // with a frozen clock, work that waits for a later time would not come due.
    q.globals.time += q.globals.frame_time;
    server().BeforeFrame();
    server().AfterFrame();
  }
}
BENCHMARK(BM_ServerFrame32Bots)->Unit(benchmark::kMicrosecond);

}  // namespace
