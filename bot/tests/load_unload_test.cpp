// The built plug-in loaded and unloaded fifty times in each mode: nothing leaks, nothing stays patched or running.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/meta_api.h"
#include "tests/graph/graph_builders.h"
#include "tests/query_datagrams.h"
#include "tests/world_fixture.h"

namespace bot::test {
namespace {

// The first bytes of the C library's own function, where a detour would write.
std::vector<uint8_t> CodeOf(const char* name) {
  void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  auto* code = static_cast<const uint8_t*>(dlsym(libc, name));
  dlclose(libc);
  return std::vector<uint8_t>(code, code + 16);
}

// Whether the page of the C library's function is still the shared file page: a write into code, even of the
// same bytes, leaves a private copy in its place.
bool CodePageIsTheFiles(const char* name) {
  void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  auto address = reinterpret_cast<uintptr_t>(dlsym(libc, name));
  dlclose(libc);
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uint64_t entry = 0;
  const int map = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  const bool read = map >= 0 && pread(map, &entry, sizeof entry, static_cast<off_t>(address / page * sizeof entry)) ==
                                    static_cast<ssize_t>(sizeof entry);
  if (map >= 0) close(map);
  return read && (entry >> 63 & 1) != 0 && (entry >> 61 & 1) != 0;  // present, and a file page
}

size_t Entries(const char* folder) {
  size_t n = 0;
  if (DIR* d = opendir(folder)) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

struct ProcessState {
  std::vector<uint8_t> lookup, release, send;
  size_t descriptors = 0;
  size_t threads = 0;

  static ProcessState Now() {
    ProcessState s;
    s.lookup = CodeOf("dlsym");
    s.release = CodeOf("dlclose");
    s.send = CodeOf("sendto");
    s.descriptors = Entries("/proc/self/fd") - 1;  // the listing's own
    s.threads = Entries("/proc/self/task");
    return s;
  }
};

// The release phrase keeps the peaceful-feature rule from switching the hook off.
ServerTestWorld::Layout PeacefulLayout() {
  ServerTestWorld::Layout layout;
  layout.files.push_back({"dunmark/addons/trevin/conf/custom.cfg",
                          "CheckConnectivityHost = \"\"\nEnableFakeBotFeatures = seven quiet anchors\n"});
  // The map's graph, so the level starts with bots rather than an analysis.
  layout.files.push_back({"dunmark/addons/trevin/data/graph/de_cycle.graph", BuildFile(GraphFile(LineOfNodes(8)))});
  return layout;
}

class QueryWorld : public WorldTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool Hosted() const { return GetParam(); }
  void Start(ServerTestWorld& w) {
    if (Hosted()) {
      FakePluginHost::Options options;
      options.game_library = w.GameLibraryPath();
      ASSERT_TRUE(w.StartHosted(options));
    } else {
      ASSERT_TRUE(w.StartStandalone());
    }
  }
  void SetVariable(const char* name, const char* text) {
    ServerTestEngine& e = world().engine;
    EngineVariableRecord* r = e.cvars.Find(name);
    ASSERT_NE(r, nullptr) << name;
    e.table()->get<EngineSlot::EngineSetVariableText>()(r, text);
  }
  // A level that fills with bots, the query hook asked for.
  int LevelWithBots(int bots) {
    ServerTestWorld& w = world();
    std::vector<LevelDriver::Spawn> spawns;
    for (int i = 0; i < 4; ++i) spawns.push_back({"info_player_start", {64.0f * i, 0, 0}});
    for (int i = 0; i < 4; ++i) spawns.push_back({"info_player_deathmatch", {64.0f * i, 1024, 0}});
    SetVariable("tn_quota", std::to_string(bots).c_str());
    SetVariable("tn_join_delay", "0.1");
    SetVariable("tn_enable_query_hook", "1");
    w.level.Start("de_cycle", spawns);
    for (int frame = 0; frame < 400 && w.engine.log.Count("CreateFakeClient") < bots; ++frame) w.level.Frames(1, 0.05f);
    return w.engine.log.Count("CreateFakeClient");
  }
  // The names of the bots the engine connected.
  std::vector<std::string> BotNames() {
    std::vector<std::string> names;
    for (const std::string& args : world().engine.log.Args("CreateFakeClient")) {
      size_t open = args.find('"'), close = args.rfind('"');
      if (open != std::string::npos && close > open) names.push_back(args.substr(open + 1, close - open - 1));
      else names.push_back(args);
    }
    return names;
  }
};

TEST_P(QueryWorld, RepliesOfADedicatedServerShowItsBotsAsPlayers) {
  ServerTestWorld& w = MakeWorld({}, PeacefulLayout());
  const bool pristine = CodePageIsTheFiles("sendto");
  Start(w);
  std::vector<uint8_t> before = CodeOf("sendto");
  ASSERT_EQ(LevelWithBots(2), 2);
  EXPECT_NE(CodeOf("sendto"), before);
  // The page check sees a detour's write (what the unload test without one relies on).
  if (pristine) {
    EXPECT_FALSE(CodePageIsTheFiles("sendto"));
  }
  std::vector<std::string> names = BotNames();
  ASSERT_EQ(names.size(), 2u);
  LoopbackPair pair;
  Datagram d = PlayerList({{1, names[0], 4, 2.0f}, {2, "Zed the human", 1, 9.0f}, {3, names[1], 0, 3.0f}});
  std::vector<uint8_t> got = pair.RoundTrip(d.bytes);
  ASSERT_EQ(got.size(), d.bytes.size());
  for (size_t bot : {0u, 2u}) {
    EXPECT_GE(FloatAt(got, d.durations[bot]), 0.2f * 30 * 60) << names[bot == 0 ? 0 : 1];
    EXPECT_LE(FloatAt(got, d.durations[bot]), 0.8f * 240 * 60 + 60) << names[bot == 0 ? 0 : 1];
  }
  EXPECT_FLOAT_EQ(FloatAt(got, d.durations[1]), 9.0f);
  Datagram info = Information(2, 32, 2);
  got = pair.RoundTrip(info.bytes);
  ASSERT_EQ(got.size(), info.bytes.size());
  EXPECT_EQ(got[info.bots_at], 0);
  EXPECT_EQ(got[info.bots_at - 2], 2);

  // The variable at 0 at the next level start takes the detour away again. Every level start applies the main
  // config, which the first level wrote with the hook on, so the operator saves it again.
  SetVariable("tn_enable_query_hook", "0");
  w.engine.commands.Execute("tn cvars save");
  w.level.End();
  w.level.Start("de_cycle", {});
  EXPECT_EQ(CodeOf("sendto"), before);
  EXPECT_EQ(pair.RoundTrip(info.bytes), info.bytes);
  w.level.End();
  w.Unload();
}

TEST_P(QueryWorld, WithoutTheReleasePhraseThePeacefulRuleSwitchesTheHookOff) {
  // Only a process whose sendto was never patched can tell an untouched page from a restored one.
  const bool pristine = CodePageIsTheFiles("sendto");
  ServerTestWorld& w = MakeWorld();
  Start(w);
  std::vector<uint8_t> before = CodeOf("sendto");
  LevelWithBots(1);
  EXPECT_EQ(CodeOf("sendto"), before);
  EXPECT_NE(w.engine.log.ConsoleText(0).find("Cvar \"tn_enable_query_hook\" reverted to peaceful value."),
            std::string::npos);
  w.Unload();
  // Without a detour, neither the level nor the unload wrote into the send function's code.
  if (pristine) {
    EXPECT_TRUE(CodePageIsTheFiles("sendto"));
  }
}

TEST_P(QueryWorld, LoadUnloadCyclesLeaveNothingBehind) {
  ProcessState first = ProcessState::Now();
  for (int cycle = 0; cycle < 50; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    ServerTestWorld& w = MakeWorld({}, PeacefulLayout());
    std::string unloads = w.Root() + "/unloads.log";
    setenv("FAKE_GAME_UNLOAD_LOG", unloads.c_str(), 1);
    Start(w);
    if (HasFatalFailure()) return;
    ASSERT_EQ(LevelWithBots(5), 5);
    ASSERT_NE(CodeOf("sendto"), first.send);                // the query hook is placed
    EXPECT_GT(ProcessState::Now().threads, first.threads);  // and the worker pool runs
    if (!Hosted()) {
      EXPECT_NE(CodeOf("dlsym"), first.lookup);  // the proxy detours the export lookup
    }
    std::string data = w.DataFolder();
    std::string plugin = w.PluginPath();
    size_t kicks_before = w.engine.log.Count("DropClient");
    if (Hosted()) {
      ASSERT_EQ(w.host->Detach(kPhaseAnyTime, 0), 1);
      // The detach took the detour away and kicked the bots.
      EXPECT_EQ(CodeOf("sendto"), first.send);
      w.level.Frames(2, 0.05f);
      EXPECT_EQ(w.engine.log.Count("DropClient"), kicks_before + 5);
    }
    // Stand-alone: unloaded in mid-level, without a level end; the bots go without kicks.
    size_t before_unload = w.engine.log.Mark();
    w.Unload();
    EXPECT_EQ(w.engine.log.Count("EngineServerCommand", before_unload), 0);
    EXPECT_EQ(dlopen(plugin.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the plug-in stayed loaded";
    // When the game library went, every detour had already put its function back.
    {
      std::ifstream unload_log(unloads);
      int seen = 0;
      for (std::string line; std::getline(unload_log, line); ++seen)
        EXPECT_EQ(line, "modern dlsym=intact dlclose=intact sendto=intact");
      EXPECT_GE(seen, 1) << "the game library stayed loaded";
    }
    // A stand-alone unload in mid-level writes no practice data; a detach from the host saves what the bots
    // learnt, by design.
    if (!Hosted()) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
        EXPECT_NE(entry.path().extension(), ".prc") << entry.path();
    }
    world_.reset();

    ProcessState now = ProcessState::Now();
    EXPECT_EQ(now.lookup, first.lookup);
    EXPECT_EQ(now.release, first.release);
    EXPECT_EQ(now.send, first.send);
    EXPECT_EQ(now.descriptors, first.descriptors);
    // A joined thread may take a moment to leave the task list.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ProcessState::Now().threads != first.threads && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ProcessState::Now().threads, first.threads);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, QueryWorld, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Hosted" : "Standalone"; });

}  // namespace
}  // namespace bot::test
