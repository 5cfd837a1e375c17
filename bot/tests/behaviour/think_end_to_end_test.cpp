// Through the built plug-in: bots that joined send their commands at the frame-quantised think rate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/graph/graph_builders.h"
#include "tests/world_fixture.h"

namespace bot::test {
namespace {

using ThinkEndToEnd = WorldTest;

// Four bots join a running level through the quota variable; after a settling period, the engine
// log's RunPlayerMove entries are tallied by client over a fixed window.
TEST_F(ThinkEndToEnd, FourBotsAtAHundredFramesSendACommandEveryThirdFrame) {
  ServerTestWorld::Layout layout;
  layout.files.push_back({"dunmark/addons/trevin/data/graph/de_think.graph", BuildFile(GraphFile(LineOfNodes(8)))});
  ServerTestWorld& w = MakeWorld({}, layout);
  ASSERT_TRUE(w.StartStandalone());
  std::vector<LevelDriver::Spawn> spawns;
  // Four points of each kind, 64 units apart, so there are enough even if all four bots land on
  // one side.
  for (int i = 0; i < 4; ++i) spawns.push_back({"info_player_start", {64.0f * i, 0, 36}});
  for (int i = 0; i < 4; ++i) spawns.push_back({"info_player_deathmatch", {64.0f * i, 1024, 36}});
  EngineVariableRecord* quota = w.engine.cvars.Find("tn_quota");
  ASSERT_NE(quota, nullptr);
  w.engine.table()->get<EngineSlot::EngineSetVariableText>()(quota, "4");
  w.level.Start("de_think", spawns);
  FakeGameControl* game = w.Game();
  ASSERT_NE(game, nullptr);
  auto spawned = [&] {
    int n = 0;
    for (int i = 1; i <= 32; ++i) n += game->spawned[i];
    return n;
  };
  // Joining takes a varying number of frames, so this polls for at most 2000 (20 s); the assertion
  // below catches a timeout.
  for (int frame = 0; frame < 2000 && spawned() < 4; ++frame) w.level.Frames(1, 0.01f);
  ASSERT_EQ(spawned(), 4);
  w.level.Frames(50, 0.01f);
  w.engine.log.Mute("TraceLine");
  w.engine.log.Mute("TraceHull");
  size_t from = w.engine.log.Mark();
  w.level.Frames(900, 0.01f);
  std::vector<int> moves(33, 0);
  // stoi stops at the first non-digit, so each entry must begin with the client index.
  for (const std::string& args : w.engine.log.Args("RunPlayerMove", from)) moves[std::stoi(args)]++;
  int bots = 0;
  for (int i = 1; i <= 32; ++i) {
    if (game->spawned[i] == 0) continue;
    ++bots;
    // 900 frames of 10 ms with a 25 ms think period: a command every third frame.
    EXPECT_NEAR(moves[i], 300, 1) << "client " << i;
  }
  // Without this, skipped clients would go unnoticed.
  EXPECT_EQ(bots, 4);
  w.level.End();
  w.Unload();
}

}  // namespace
}  // namespace bot::test
