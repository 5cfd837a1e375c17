// Streamer-mode name replacement on 2 KiB with 128 names, against a plain search for each name; the chat echo.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "extensions/chat_ext.h"
#include "extensions/streamer.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

// Names of 3 to 31 bytes; every fourth current name is the one before it with one more byte.
std::string MakeName(int player, bool earlier) {
  std::string name = (earlier ? "old" : "Nick") + std::to_string(player);
  size_t length = 3 + (player * 7) % 29;
  while (name.size() < length) name += static_cast<char>('a' + (player + name.size()) % 26);
  name.resize(length);
  if (!earlier && player % 4 == 0) name = MakeName(player - 1, false) + "x";
  return name;
}

std::string g_names[65];

// Every slot named from g_names, player 1 the local one.
void NamePlayers() {
  for (int player = 1; player <= 64; ++player) QuietEngine().playerNames[player] = g_names[player].c_str();
}

struct World {
  World() {
    QuietEngine_StartHud();
    Streamer_RegisterCvars();
    QuietEngine().Cvar("orza_streamer_mode", "1");
    QuietEngine().Cvar("orza_streamer_names", "2");
    char scratch[16] = "warm";
    for (bool earlier : {true, false}) {
      for (int player = 1; player <= 64; ++player) g_names[player] = MakeName(player, earlier);
      NamePlayers();
      Streamer_ReplaceNames(scratch, sizeof scratch);  // notes the names; the first set becomes the earlier names
    }
    for (int player = 1; player <= 64; ++player) {
      names.push_back(MakeName(player, false));
      names.push_back(MakeName(player, true));
    }
    for (int i = 0; text.size() < 2047; ++i) {
      text += "^1" + names[(i * 13) % 128] + ": gg well played, see you next round \xE2\x82\xAC ";
    }
    text.resize(2047);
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
  if (std::strstr(buffer, "Nick") || std::strstr(buffer, "old")) state.SkipWithError("a name was left");
  state.counters["allocs_per_call"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StreamerReplaceNames);

// The plain way: look for each of the 128 names in the same text, without replacing.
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

// One frame's flush of a full queue of 32 chat lines with control bytes and colour codes.
void BM_ChatEchoFrame(benchmark::State& state) {
  TheWorld();
  const std::string line =
      "\x01*DEAD* \x03"
      "Nick12abc\x01 :  ^2gg well played \xE2\x82\xAC see you next round";
  for (auto _ : state) {
    for (int i = 0; i < 32; ++i) ChatEcho_QueueLine(nullptr, line.c_str(), 1 + i);
    ChatEcho_Frame();
  }
}
BENCHMARK(BM_ChatEchoFrame);

}  // namespace
