// Replies: PrintReply to the server console and to a client, counted for heap allocations; queueing beside them.
#include <benchmark/benchmark.h>

#include <cstring>

#include "behaviour/message_dispatch.h"
#include "console/control.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "support/counting_allocator_test.h"
#include "tests/testengine/quiet_engine.h"

using namespace bot;

namespace {

// Measures what one PrintReply costs on its different routes: to the server console, to a client
// and into the reply queue. Setup puts small counting functions in place of the engine's print and
// write entries, and Measure repeats a reply while counting heap allocations and the prints that
// arrive. The benchmarks share one Control object, so each sets the fields that choose its route
// and puts back those that would send a later benchmark elsewhere.
test::QuietEngine& q = test::QuietEngine::instance();
// Holds engine-style strings addressed by offset: "Player" starts at offset 1, the value given to
// netname in Setup.
char g_strings[64] = "\0Player";
size_t g_sink = 0;
size_t g_prints = 0;  // server prints and text messages written

// Walking the text with strlen stands in for the engine reading it, and noinline keeps this a real
// call.
__attribute__((noinline)) void ServerPrint(const char* text) {
  g_sink += std::strlen(text);
  ++g_prints;
}
// Adds to the sum but not to g_prints, so the bytes that frame a message are not taken for printed
// text.
void WriteByte(int v) { g_sink += static_cast<size_t>(v); }
__attribute__((noinline)) void WriteString(const char* text) {
  g_sink += std::strlen(text);
  ++g_prints;
}

struct Setup {
  Setup() {
    q.FillMessages(64);
    q.table.set<EngineSlot::ServerPrint>(&ServerPrint);
    q.table.set<EngineSlot::WriteByte>(&WriteByte);
    q.table.set<EngineSlot::WriteString>(&WriteString);
    q.globals.max_clients = 4;
    q.globals.max_entities = 8;
    q.globals.string_base = g_strings;
    q.Take();
    client = &q.edicts[1];
    client->v.flags = kFlagClient;
    client->v.netname = 1;
    MessageIds::instance().Register("TextMsg", 77);
  }
  Edict* client = nullptr;
};

// Built on the first call and then kept, so benchmarks can run in any order or be filtered without
// registering things twice.
Setup& setup() {
  static Setup s;
  return s;
}

// Runs the replies under the counting allocator and reports allocations per reply.
template <class F>
void Measure(benchmark::State& state, F&& reply) {
  // The count is global and outlives a run, so it starts again from zero for each measurement.
  g_prints = 0;
  tstd::testing_support::CountingAllocator counting;
  for (auto _ : state) reply();
  double n = static_cast<double>(state.iterations());
  // An average over the run: a single first-use allocation in 1000 replies shows as 0.001, not as
  // 1.
  state.counters["allocations_per_reply"] = benchmark::Counter(static_cast<double>(counting.allocations) / n);
  // What reached the engine: so a reply that printed nothing cannot pass for a fast one.
  state.counters["prints_per_reply"] = benchmark::Counter(static_cast<double>(g_prints) / n);
  state.SetItemsProcessed(state.iterations());
}

void BM_PrintReplyServerConsole(benchmark::State& state) {
  setup();
  Control& c = control();
  c.commandingClient = nullptr;
  Measure(state, [&] {
    c.PrintReply(
        "Bogus value for cvar '%s', min is '%.1f' and max is '%.1f', and we're got '%s', value reverted to "
        "default '%.1f'.",
        "tn_quota", 0.0, 32.0, "abc", 9.0);
  });
}
BENCHMARK(BM_PrintReplyServerConsole);

void BM_PrintReplyServerConsoleLong(benchmark::State& state) {
  setup();
  Control& c = control();
  c.commandingClient = nullptr;
  // Built before Measure starts, so its own allocation is not counted. It is 60 characters long;
  // five copies with the rest of the format make a reply of 321.
  static const String long_text(
      String(tstd::StringRef("0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMN")));
  Measure(state, [&] {
    c.PrintReply("Unknown command: %s %s %s %s %s", long_text, long_text, long_text, long_text, long_text);
  });
}
BENCHMARK(BM_PrintReplyServerConsoleLong);

void BM_PrintReplyClientCentreAndConsole(benchmark::State& state) {
  Control& c = control();
  c.commandingClient = setup().client;
  c.fromConsole = false;
  Measure(state, [&] { c.PrintReply("Player %s had gained full remote access to %s.", "Player", "Trevin"); });
  // Control is shared, so a client left here would receive the replies of later benchmarks.
  c.commandingClient = nullptr;
}
BENCHMARK(BM_PrintReplyClientCentreAndConsole);

void BM_PrintReplyClientThreePieces(benchmark::State& state) {
  Control& c = control();
  c.commandingClient = setup().client;
  c.fromConsole = true;
  static const char* text = nullptr;
  static char buffer[300];
  // Fills 299 characters and leaves the last byte for the terminator. prints_per_reply shows how
  // many writes this one text is split into.
  std::memset(buffer, 'a', 299);
  buffer[299] = '\0';
  text = buffer;
  Measure(state, [&] { c.PrintReply("%s", text); });
  c.commandingClient = nullptr;
  c.fromConsole = false;
}
BENCHMARK(BM_PrintReplyClientThreePieces);

// Queueing copies the text into the queue: the one place a reply allocates.
void BM_QueueReply(benchmark::State& state) {
  setup();
  Control& c = control();
  c.commandingClient = nullptr;
  c.queueReplies = true;
  // Room is made before the measurement so that growth of the queue is not charged to the replies;
  // clearing at 1000 keeps the length under the 1024 reserved.
  c.replies.reserve(1024);
  Measure(state, [&] {
    c.PrintReply("Node %d has been deleted and its paths were cleared.", 42);
    if (c.replies.length() >= 1000) c.replies.clear();
  });
  // Queueing must be switched off again, or later replies would pile up in the queue instead of
  // being printed.
  c.queueReplies = false;
  c.replies.clear();
}
BENCHMARK(BM_QueueReply);

}  // namespace

// Defines main for the whole benchmark program, so a second use in another file linked with it
// would fail at link time.
BENCHMARK_MAIN();
