// A whole scripted level through the built plug-in, stand-alone and hosted: the same calls in both modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/graph/graph_builders.h"
#include "tests/world_fixture.h"

namespace bot::test {
namespace {

class Level : public WorldTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool Hosted() const { return GetParam(); }
  ServerTestWorld& Started(EngineProfile profile = {}) {
    ServerTestWorld& w = MakeWorld(std::move(profile));
    if (Hosted()) {
      FakePluginHost::Options options;
      options.game_library = w.GameLibraryPath();
      EXPECT_TRUE(w.StartHosted(options));
    } else {
      EXPECT_TRUE(w.StartStandalone());
    }
    return w;
  }
};

const std::vector<LevelDriver::Spawn> kSpawns = {{"info_player_start", {0, 0, 0}},
                                                 {"info_player_start", {64, 0, 0}},
                                                 {"info_player_deathmatch", {512, 0, 0}},
                                                 {"info_player_deathmatch", {576, 0, 0}},
                                                 {"func_bomb_target", {256, 256, 0}}};

// The engine calls of one scripted level, from the first spawn to the level's end.
std::vector<std::string> ScriptedLevel(ServerTestWorld& w, FakeGameControl** game) {
  size_t mark = w.engine.log.Mark();
  w.level.Start("de_scripted", kSpawns);
  w.level.Frames(200, 0.02f);
  w.level.End();
  *game = w.Game();
  std::vector<std::string> calls;
  // Each world has its own folder, and messages may name files in it.
  const std::string root = w.Root();
  for (size_t i = mark; i < w.engine.log.All().size(); ++i) {
    std::string call = w.engine.log.All()[i].entry + "(" + w.engine.log.All()[i].args + ")";
    for (size_t at = call.find(root); at != std::string::npos; at = call.find(root, at))
      call.replace(at, root.size(), "<root>");
    calls.push_back(call);
  }
  return calls;
}

TEST(LevelModes, AScriptedLevelMakesTheSameCallsStandaloneAndHosted) {
  std::vector<std::string> calls[2];
  int frames[2] = {0, 0}, spawns[2] = {0, 0};
  for (int hosted = 0; hosted < 2; ++hosted) {
    auto w = std::make_unique<ServerTestWorld>();
    w->engine.OnTrap([](int slot) { ADD_FAILURE() << "engine slot " << slot << " was called"; });
    // With a graph the level starts no map analysis, whose slices follow the wall clock and would differ.
    ServerTestWorld::Layout layout;
    layout.files.push_back(
        {"dunmark/addons/trevin/data/graph/de_scripted.graph", BuildFile(GraphFile(LineOfNodes(8)))});
    w->Lay(layout);
    if (hosted == 1) {
      FakePluginHost::Options options;
      options.game_library = w->GameLibraryPath();
      ASSERT_TRUE(w->StartHosted(options));
    } else {
      ASSERT_TRUE(w->StartStandalone());
    }
    FakeGameControl* game = nullptr;
    calls[hosted] = ScriptedLevel(*w, &game);
    ASSERT_NE(game, nullptr);
    frames[hosted] = game->start_frame_calls;
    spawns[hosted] = game->spawn_calls;
  }
  // Only a hosted server (or ReGameLib) detects the game modes from the server's variables.
  std::vector<std::string> hosted_without_modes;
  for (const std::string& c : calls[1]) {
    bool mode_lookup = false;
    for (const char* name : {"dkdm_active", "redm_active", "dkdm_version", "mp_freeforall", "zp_delay", "zp_on"})
      mode_lookup = mode_lookup || c == std::string("EngineFindVariable(\"") + name + "\")";
    if (!mode_lookup) hosted_without_modes.push_back(c);
  }
  EXPECT_EQ(calls[1].size(), hosted_without_modes.size() + 6);
  EXPECT_EQ(calls[0], hosted_without_modes);
  EXPECT_EQ(frames[0], 200);
  EXPECT_EQ(frames[1], 200);
  EXPECT_EQ(spawns[0], 6);  // the world and five entities
  EXPECT_EQ(spawns[1], 6);
  // The first spawn's precaches, once, as engine-owned copies.
  int precaches = 0;
  for (const std::string& c : calls[0]) precaches += c.rfind("Precache", 0) == 0;
  EXPECT_EQ(precaches, 5);
}

TEST_P(Level, TheLevelStartHidesSpawnPointsAndTheLevelEndAllowsLightStyles) {
  ServerTestWorld& w = Started();
  w.level.Start("de_scripted", kSpawns);
  Edict* spawn = w.engine.edicts.At(33);
  EXPECT_EQ(spawn->v.rendermode, 4);
  EXPECT_FLOAT_EQ(spawn->v.renderamt, 127.0f);
  EXPECT_EQ(spawn->v.effects & 0x80, 0x80);
  w.level.Frames(10, 0.004f);
  w.level.End();
  // The next level's styles reach the engine in both modes.
  size_t mark = w.engine.log.Mark();
  w.engine.table()->get<EngineSlot::LightStyle>()(0, "abc");
  EXPECT_EQ(w.engine.log.Count("LightStyle", mark), 1);
}

TEST_P(Level, MessagesToBotsNeverReachTheirConsoles) {
  ServerTestWorld& w = Started();
  w.level.Start("de_scripted", kSpawns);
  Edict* human = w.engine.ConnectHuman("Human", "10.0.0.3");
  Edict* fake = w.engine.CreateFakeClient("Fake");
  // What the game sees as the engine's table in this mode.
  FakeGameControl* game = w.Game();
  ASSERT_NE(game, nullptr);
  EngineFunctions* seen = game->engine_table;
  size_t mark = w.engine.log.Mark();
  seen->get<EngineSlot::EngineClientCommand>()(fake, "say %s\n", "hello");
  seen->get<EngineSlot::EngineClientCommand>()(human, "echo %s\n", "50% off");
  seen->get<EngineSlot::ClientPrintf>()(fake, 2, "hello\n");
  seen->get<EngineSlot::ClientPrintf>()(human, 2, "hello\n");
  int hi = w.engine.edicts.IndexOf(human);
  EXPECT_EQ(w.engine.log.Args("EngineClientCommand", mark),
            std::vector<std::string>{std::to_string(hi) + ", \"echo 50% off\n\""});
  EXPECT_EQ(w.engine.log.Count("ClientPrintf", mark), 1);
  w.level.End();
}

TEST(LevelModes, HostedTheHostIsAskedForMessageNumbersOnce) {
  auto w = std::make_unique<ServerTestWorld>();
  w->engine.OnTrap([](int slot) { ADD_FAILURE() << "engine slot " << slot << " was called"; });
  w->Lay({});
  FakePluginHost::Options options;
  options.game_library = w->GameLibraryPath();
  ASSERT_TRUE(w->StartHosted(options));
  // The game registered two messages through the host; the plug-in saw them after the engine.
  EXPECT_EQ(w->host->user_msg_queries, 0);
  int money = w->engine.messages.Register("Money", -1);  // registered before the plug-in could see it
  auto begin = w->host->relay_engine.get<EngineSlot::MessageBegin>();
  auto end = w->host->relay_engine.get<EngineSlot::MessageEnd>();
  begin(kMsgAll, money, nullptr, nullptr);
  end();
  EXPECT_EQ(w->host->user_msg_queries, 0);  // numbers were known already: not asked
  w->Unload();

  // A plug-in that saw no registration at all asks once, at the first message.
  auto fresh = std::make_unique<ServerTestWorld>();
  fresh->engine.OnTrap([](int slot) { ADD_FAILURE() << "engine slot " << slot << " was called"; });
  fresh->Lay({});
  FakePluginHost::Options bare;
  ASSERT_TRUE(fresh->StartHosted(bare));
  int text = fresh->engine.messages.Register("TextMsg", -1);
  auto b2 = fresh->host->relay_engine.get<EngineSlot::MessageBegin>();
  auto e2 = fresh->host->relay_engine.get<EngineSlot::MessageEnd>();
  b2(kMsgAll, text, nullptr, nullptr);
  e2();
  int asked = fresh->host->user_msg_queries;
  EXPECT_EQ(asked, 25);  // every name of the dispatcher, once
  b2(kMsgAll, text, nullptr, nullptr);
  e2();
  EXPECT_EQ(fresh->host->user_msg_queries, asked);
}

INSTANTIATE_TEST_SUITE_P(Modes, Level, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Hosted" : "Standalone"; });

}  // namespace
}  // namespace bot::test
