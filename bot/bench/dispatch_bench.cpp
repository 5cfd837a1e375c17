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

using namespace bot;

namespace {

Edict g_edicts[64];
EngineGlobals g_globals{};
EngineFunctions g_table{};
int g_sink = 0;

__attribute__((noinline)) void EngineWriteByte(int v) { g_sink += v; }
void NoBegin(int, int, const float*, Edict*) {}
void NoEnd() {}
int Reg(const char*, int) { return 70; }
Edict* EntityAt(int index) { return index >= 0 && index < 64 ? &g_edicts[index] : nullptr; }
EngineVariableRecord* NoVariable(const char*) { return nullptr; }
int Dedicated() { return 1; }

struct Setup {
  Setup() {
    g_table.set<EngineSlot::WriteByte>(&EngineWriteByte);
    g_table.set<EngineSlot::MessageBegin>(&NoBegin);
    g_table.set<EngineSlot::MessageEnd>(&NoEnd);
    g_table.set<EngineSlot::RegUserMsg>(&Reg);
    g_table.set<EngineSlot::EntityOfEntIndex>(&EntityAt);
    g_table.set<EngineSlot::EngineFindVariable>(&NoVariable);
    g_table.set<EngineSlot::IsDedicatedServer>(&Dedicated);
    g_globals.max_clients = 32;
    g_globals.frame_time = 0.01f;
    engine().take(&g_table, &g_globals);
    tstd::set_engine_time_source(&g_globals.time);
    hooks = g_table;
    WriteEngineHooks(hooks);
    hooks.get<EngineSlot::RegUserMsg>()("Money", -1);
    game().world = &g_edicts[0];
    for (int i = 1; i <= 32; ++i) {
      g_edicts[i].v.flags = kFlagFakeClient;
      g_edicts[i].v.health = 100.0f;
      bots.push_back(std::make_unique<Bot>(&g_edicts[i], 3, 0, -1, 0, true));
      Bot& b = *bots.back();
      b.thinkPeriod = 0.0f;
      roster().bots.push_back(b.node);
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
  auto write = setup().hooks.get<EngineSlot::WriteByte>();
  (void)write;
  auto own = g_table.get<EngineSlot::WriteByte>();
  benchmark::DoNotOptimize(own);
  for (auto _ : state) {
    for (int i = 0; i < 60; ++i) own(i);
  }
  state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_EngineWriteByte);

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
  auto begin = g_table.get<EngineSlot::MessageBegin>();
  auto write = g_table.get<EngineSlot::WriteByte>();
  auto end = g_table.get<EngineSlot::MessageEnd>();
  benchmark::DoNotOptimize(write);
  for (auto _ : state) {
    begin(kMsgOne, 70, nullptr, &g_edicts[1]);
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
    begin(kMsgOne, 70, nullptr, &g_edicts[1]);
    for (int i = 0; i < 60; ++i) write(i);
    end();
  }
  state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_HookedMessageCollecting);

void BM_ServerFrame32Bots(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    g_globals.time += g_globals.frame_time;
    server().BeforeFrame();
    server().AfterFrame();
  }
}
BENCHMARK(BM_ServerFrame32Bots)->Unit(benchmark::kMicrosecond);

}  // namespace
