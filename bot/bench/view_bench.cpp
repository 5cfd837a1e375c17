// The bot's per-think services: a view step, a command line run, the movement probes and the walking point, with
// their allocations and the engine traces each one asks for.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/think_harness.h"
#include "engine/game_link.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "support/counting_allocator_test.h"

using namespace bot;
using bot::bench::ThinkHarness;

namespace {

// Counts the calls that reach RecordCommand. The counter outlives a single benchmark run, so
// BM_CommandLine sets it back to zero after reading it.
int g_commands = 0;
void RecordCommand(Edict*) { ++g_commands; }

// The harness with one bot, its game entry recording commands.
struct OneBot {
  // h has to stay declared before b and side: members are initialised in this order, and b is a
  // reference into the harness.
  ThinkHarness h{1};
  Bot& b = h.bot(0);
  test::QuietEngine& side = ThinkHarness::side();
  float now = 10.0f;
  OneBot() {
    GameLink& link = game_link();
    // With RecordCommand in the ClientCommand slot, a command the bot issues ends in the counter
    // instead of in a game's handler.
    link.entity_api.set<EntitySlot::ClientCommand>(&RecordCommand);
    link.tables = &link.own;
    b.entity->v.flags |= kFlagOnGround;
    b.entity->v.groundentity = game().world;
    b.team = 0;
  }
  // Moves the bench clock and the engine's time together. now starts at 10 but reaches the engine
  // globals only here, so the first Tick(0.03f) writes 10.03.
  void Tick(float dt) {
    now += dt;
    side.globals.time = now;
  }
};

// Reports the allocations the timed loop made and the engine traces per iteration.
struct Counting {
  // Create this after the benchmark's setup: the trace count is copied at construction, so traces
  // made earlier drop out of the difference. Being declared after OneBot, it is also destroyed
  // first, while the harness still exists.
  benchmark::State& state;
  long traces = ThinkHarness::side().traces;
  tstd::testing_support::CountingAllocator counting;
  explicit Counting(benchmark::State& s) : state(s) {}
  ~Counting() {
    // A destructor's body runs before its members are destroyed, so counting is still alive when
    // its total is read. The total covers the whole loop and is not divided, so a single stray
    // allocation stays visible.
    state.counters["allocations"] = static_cast<double>(tstd::testing_support::CountingAllocator::allocations);
    state.counters["traces_per_call"] = static_cast<double>(ThinkHarness::side().traces - traces) /
                                        static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
  }
};

void BM_ViewStep(benchmark::State& state) {
  OneBot w;
  float angle = 0.0f;
  Counting c(state);
  for (auto _ : state) {
    w.Tick(0.03f);
    angle += 7.0f;
    // The target circles the eyes in steps of 7 degrees, turned into radians by 0.0174533. After
    // scaling it lies 500 units out and 50 units up (0.1 * 500), so each view step has a new
    // direction to turn to.
    w.b.lookAt = w.b.eyes() + tstd::Vec3D(std::cos(angle * 0.0174533f), std::sin(angle * 0.0174533f), 0.1f) * 500.0f;
    w.b.UpdateViewAngles();
    benchmark::DoNotOptimize(w.b.entity->v.v_angle[1]);
  }
}
BENCHMARK(BM_ViewStep)->Unit(benchmark::kNanosecond);

void BM_CommandLine(benchmark::State& state) {
  OneBot w;
  Counting c(state);
  for (auto _ : state) w.b.IssueCommand("buy;menuselect 3;say \"good luck, have fun\"");
  // Average over the loop. The count is reset afterwards because the library may run the function
  // again with another iteration count.
  state.counters["commands_per_call"] = static_cast<double>(g_commands) / static_cast<double>(state.iterations());
  g_commands = 0;
}
BENCHMARK(BM_CommandLine)->Unit(benchmark::kNanosecond);

void BM_CommandInt(benchmark::State& state) {
  OneBot w;
  Counting c(state);
  int32_t i = 0;
  // The increment comes first and the mask second, so the argument runs 1, 2, up to 7, then 0, and
  // starts over.
  for (auto _ : state) w.b.IssueCommandInt("menuselect %d", ++i & 7);
}
BENCHMARK(BM_CommandInt)->Unit(benchmark::kNanosecond);

void BM_SayCommand(benchmark::State& state) {
  OneBot w;
  Counting c(state);
  // The text contains a ';', the character that separates the commands in BM_CommandLine, so this
  // run covers a chat text that holds a separator.
  for (auto _ : state) w.b.IssueSayCommand("Ok x;kill, i will help you!", true);
}
BENCHMARK(BM_SayCommand)->Unit(benchmark::kNanosecond);

// A bot walking along the room: each call starts somewhere new, so the trace memo serves nothing.
void BM_TraceMovementObstacle(benchmark::State& state) {
  OneBot w;
  // Argument 0 leaves the flags as they are and argument 1 adds ducking, which gives one standing
  // and one crouched run.
  w.b.entity->v.flags |= state.range(0) != 0 ? kFlagDucking : 0;
  float x = -700.0f;
  Counting c(state);
  for (auto _ : state) {
    x = x > 700.0f ? -700.0f : x + 0.37f;
    w.b.entity->v.origin[0] = x;
    benchmark::DoNotOptimize(w.b.TraceMovementObstacle(tstd::Vec3D(1, 0, 0)));
  }
}
BENCHMARK(BM_TraceMovementObstacle)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

void BM_DeadlyDrop(benchmark::State& state) {
  OneBot w;
  float x = -700.0f;
  Counting c(state);
  for (auto _ : state) {
    // Turns back at 500, not 700, because the tested point lies 200 units ahead: it reaches about
    // 700, the same end of the room as in the other walks.
    x = x > 500.0f ? -700.0f : x + 0.37f;
    w.b.entity->v.origin[0] = x;
    benchmark::DoNotOptimize(w.b.IsDeadlyDrop(tstd::Vec3D(x + 200.0f, 0, 36)));
  }
}
BENCHMARK(BM_DeadlyDrop)->Unit(benchmark::kNanosecond);

void BM_BlockedSides(benchmark::State& state) {
  OneBot w;
  float x = -700.0f;
  Counting c(state);
  for (auto _ : state) {
    x = x > 700.0f ? -700.0f : x + 0.37f;
    w.b.entity->v.origin[0] = x;
    // The || stops at the first blocked side: the right probe runs only when the left is free, and
    // the back probe only when both are. The traces per call therefore depend on where the bot
    // stands.
    benchmark::DoNotOptimize(w.b.IsBlockedLeft(40) || w.b.IsBlockedRight(40) || w.b.IsBlockedBack(40));
  }
}
BENCHMARK(BM_BlockedSides)->Unit(benchmark::kNanosecond);

// The walking point at a node of radius 64 in the middle of a path: five probed spots.
void BM_SetPathOrigin(benchmark::State& state) {
  OneBot w;
  Graph& g = graph();
  g.nodes.clear();
  Node n;
  n.origin = tstd::Vec3D(0, 0, 36);
  n.radius = static_cast<float>(state.range(0));
  // Two copies of the same node: node 0 is the current one and is moved in the loop, node 1 stays
  // at the origin as the next stop of the path.
  g.nodes.push(n);
  g.nodes.push(n);
  // Done before Counting exists, so an allocation made by the resize is not counted.
  w.b.path.nodes.resize(8);
  w.b.SetCurrentNode(0);
  float x = 0.0f;
  Counting c(state);
  for (auto _ : state) {
    x = x > 100.0f ? -100.0f : x + 0.37f;
    g.nodes[0].origin.x = x;
    // SetPathOrigin's previous result is overwritten and the path rebuilt before each call, so no
    // iteration starts from what the last one left. This refill is part of the measured time.
    w.b.pathOrigin = g.nodes[0].origin;
    w.b.path.clear();
    w.b.path.push(1);
    w.b.path.push(1);
    w.b.SetPathOrigin();
    benchmark::DoNotOptimize(w.b.pathOrigin.x);
  }
  // The graph is shared by the whole process, so the test nodes are removed again.
  g.nodes.clear();
}
BENCHMARK(BM_SetPathOrigin)->Arg(16)->Arg(64)->Unit(benchmark::kNanosecond);

}  // namespace
