// Five hundred levels, each with a load and an unload of the built plug-in, in a process of its own that then ends:
// every unload really takes the library away, no thread of it stays, and the process's end does not crash.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "own_process.h"
#include "tests/server_test_world.h"

namespace bot::test {
namespace {

using namespace std::chrono_literals;

constexpr int kCycles = 500;

size_t Threads() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

bool Mapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(path) != std::string::npos;
}

const std::vector<LevelDriver::Spawn> kSpawns = {{"info_player_start", {0, 0, 0}},
                                                 {"info_player_deathmatch", {512, 0, 0}}};

// One server's life: the plug-in loaded, a level without a graph (so its start asks the graph database and
// begins an analysis on the workers), the level's end and the unload.
void OneLevel(bool hosted, std::string* plugin) {
  auto w = std::make_unique<ServerTestWorld>();
  w->engine.OnTrap([](int slot) { ADD_FAILURE() << "engine slot " << slot << " was called"; });
  w->Lay({});
  *plugin = w->PluginPath();
  if (hosted) {
    FakePluginHost::Options options;
    options.game_library = w->GameLibraryPath();
    ASSERT_TRUE(w->StartHosted(options));
  } else {
    ASSERT_TRUE(w->StartStandalone());
  }
  w->level.Start("de_cycle", kSpawns);
  w->level.Frames(3, 0.02f);
  w->level.End();
}

// The cycles, run in the child.
void Cycles(bool hosted) {
  const size_t threads = Threads();
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    std::string plugin;
    OneLevel(hosted, &plugin);
    if (::testing::Test::HasFatalFailure()) return;
    // An unload the loader put off would leave the library and its exit work for the process's end.
    ASSERT_FALSE(Mapped(plugin)) << "the unload left the library mapped";
    ASSERT_EQ(Threads(), threads) << "a thread of the plug-in outlived its unload";
  }
}

// One level whose look-ups outlive their limit: the unload comes while the abandoned look-up's thread still runs
// and holds the library, which the loader then takes away only at the process's end.
void UnloadDuringAStuckLookup() {
  const size_t threads = Threads();
  std::string plugin;
  OneLevel(false, &plugin);
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (Threads() != threads && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(Threads(), threads) << "the abandoned look-up never ended";
}

class UnloadExitInOwnProcess : public ::testing::TestWithParam<bool> {};

TEST_P(UnloadExitInOwnProcess, FiveHundredLevelsThenTheProcessEndsCleanly) {
  // Far above what the cycles take on a loaded machine; a hang is ended and reported.
  if (testenv::RanInOwnProcess(600s)) return;
  Cycles(GetParam());
}

TEST(UnloadExitInOwnProcess, AnUnloadWhileALookupIsStuckStillEndsCleanly) {
  // Past the three seconds a download's look-up may take. The sanitizer runtime accepts a library before it.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  if (testenv::RanInOwnProcess(
          600s, {std::string("LD_PRELOAD=") + TREVIN_SLOW_LOOKUP, "TREVIN_SLOW_LOOKUP_MS=3500",
                 std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? std::string(sanitizer) + ":" : "") +
                     "verify_asan_link_order=0"}))
    return;
  UnloadDuringAStuckLookup();
}

INSTANTIATE_TEST_SUITE_P(Modes, UnloadExitInOwnProcess, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Hosted" : "Standalone"; });

}  // namespace
}  // namespace bot::test
