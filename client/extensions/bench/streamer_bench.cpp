// Streamer mode's name replacement on 2 KiB with a full server, against a plain search for each name; the chat echo.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "extensions/chat_ext.h"
#include "extensions/streamer.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/streamer_world.h"

namespace {

struct World {
  World() {
    text = BuildStreamerWorld(TestEngine());
    for (int player = 1; player <= 64; ++player) {
      names.push_back(StreamerWorldName(player, false));
      names.push_back(StreamerWorldName(player, true));
    }
    TestEngine().log.enabled = false;
  }
  std::string text;
  std::vector<std::string> names;
};

World& TheWorld() {
  static World world;
  return world;
}

void BM_StreamerReplaceNames(benchmark::State& state) {
  World& world = TheWorld();
  char buffer[2048];
  size_t allocations = 0;
  for (auto _ : state) {
    std::memcpy(buffer, world.text.c_str(), world.text.size() + 1);
    const size_t before = AllocationCount();
    Streamer_ReplaceNames(buffer, sizeof buffer);
    allocations += AllocationCount() - before;
    benchmark::DoNotOptimize(buffer);
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StreamerReplaceNames);

// The plain way: look for each of the 128 names in the same text.
void BM_PlainPerNameSearch(benchmark::State& state) {
  World& world = TheWorld();
  char buffer[2048];
  for (auto _ : state) {
    std::memcpy(buffer, world.text.c_str(), world.text.size() + 1);
    int found = 0;
    for (const std::string& name : world.names) {
      for (const char* at = buffer; (at = std::strstr(at, name.c_str())); at += name.size()) ++found;
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PlainPerNameSearch);

// One frame's flush of a full chat queue, each line with control bytes and colour codes.
void BM_ChatEchoFrame(benchmark::State& state) {
  TheWorld();
  const std::string line = "\x01*DEAD* \x03Nick12abc\x01 :  ^2gg well played \xE2\x82\xAC and see you next round";
  for (auto _ : state) {
    for (int i = 0; i < 32; ++i) ChatEcho_QueueLine(nullptr, line.c_str(), 1 + i);
    ChatEcho_Frame();
  }
}
BENCHMARK(BM_ChatEchoFrame);

}  // namespace
