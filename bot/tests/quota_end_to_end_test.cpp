// End to end through the built plug-in: the quota fills a level with bots that join teams and move, in both modes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/graph/graph_builders.h"
#include "tests/world_fixture.h"

namespace bot::test {
namespace {

class QuotaEndToEnd : public WorldTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetVariable(const char* name, const char* text) {
    ServerTestEngine& e = world().engine;
    EngineVariableRecord* r = e.cvars.Find(name);
    ASSERT_NE(r, nullptr) << name;
    e.table()->get<EngineSlot::EngineSetVariableText>()(r, text);
  }
};

TEST_P(QuotaEndToEnd, FiveBotsJoinTeamsAndMoveThroughAWholeLevel) {
  ServerTestWorld::Layout layout;
  // The map's graph: a chain of eight nodes along the spawns.
  layout.files.push_back({"dunmark/addons/trevin/data/graph/de_quota.graph", BuildFile(GraphFile(LineOfNodes(8)))});
  ServerTestWorld& w = MakeWorld({}, layout);
  if (GetParam()) {
    FakePluginHost::Options options;
    options.game_library = w.GameLibraryPath();
    ASSERT_TRUE(w.StartHosted(options));
  } else {
    ASSERT_TRUE(w.StartStandalone());
  }
  FakeGameControl* game = w.Game();
  ASSERT_NE(game, nullptr);
  std::vector<LevelDriver::Spawn> spawns;
  for (int i = 0; i < 4; ++i) spawns.push_back({"info_player_start", {64.0f * i, 0, 0}});
  for (int i = 0; i < 4; ++i) spawns.push_back({"info_player_deathmatch", {64.0f * i, 1024, 0}});
  SetVariable("tn_quota", "5");
  SetVariable("tn_join_delay", "0.5");
  w.level.Start("de_quota", spawns);
  std::vector<float> created_at;
  int created = 0;
  for (int frame = 0; frame < 600 && created < 5; ++frame) {
    w.level.Frames(1, 0.02f);
    int now = w.engine.log.Count("CreateFakeClient");
    for (; created < now; ++created) created_at.push_back(w.engine.globals()->time);
  }
  ASSERT_EQ(created, 5);
  // One quota step per 0.4 s: each bot about 0.4 s after the one before.
  for (size_t i = 1; i < created_at.size(); ++i)
    EXPECT_NEAR(created_at[i] - created_at[i - 1], 0.4f, 0.05f) << "bot " << i;

  size_t moves_from = w.engine.log.Mark();
  w.level.Frames(300, 0.02f);
  EXPECT_EQ(w.engine.log.Count("CreateFakeClient"), 5);  // the quota holds
  // Every bot answered the team menu and the class menu, and the game put it on a team.
  EXPECT_EQ(game->menuselect_calls, 10);
  int on_teams = 0, spawned = 0;
  for (int i = 1; i <= 32; ++i) {
    on_teams += game->client_team[i] != 0;
    spawned += game->spawned[i];
  }
  EXPECT_EQ(on_teams, 5);
  EXPECT_EQ(spawned, 5);
  // Movement commands at the think interval, for each bot, every few frames at least.
  std::vector<int> moves(33, 0);
  for (const std::string& args : w.engine.log.Args("RunPlayerMove", moves_from)) moves[std::stoi(args)]++;
  int moving = 0;
  for (int i = 1; i <= 32; ++i) {
    if (moves[i] == 0) continue;
    ++moving;
    EXPECT_GE(moves[i], 30) << "client " << i;
    EXPECT_LE(moves[i], 300) << "client " << i;
  }
  EXPECT_EQ(moving, 5);
  w.level.End();
  w.Unload();
}

INSTANTIATE_TEST_SUITE_P(Modes, QuotaEndToEnd, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Hosted" : "Standalone"; });

}  // namespace
}  // namespace bot::test
