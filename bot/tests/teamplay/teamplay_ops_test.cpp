// Team play through the scripted game: a weapon for a poor teammate, the bomb handed to a human, a goal from
// another module, a double-jump helper, the camp look point behind a wall and the radio count of enemies near.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "graph/path_planner.h"
#include "tests/behaviour/scripted_game_fixture.h"
#include "tests/graph/graph_builders.h"

namespace bot::test {
namespace {

constexpr int32_t kRifleBit = 1 << 22, kBombBit = 1 << 6;

class TeamPlayOps : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    LayMap("box -3000 -3000 -16 3000 3000 0 tex=floor\nbox 150 -20 0 170 20 200 tex=wall\n");
    E().mover.enabled = false;
    b_ = ReadyBot("Giver", 0);
    ASSERT_NE(b_, nullptr);
    b_->team = 0;
    b_->alive = true;
    Place(b_->entity, 0, 0, 36);
    b_->entity->v.view_ofs[2] = 17.0f;
    ClientTable::instance().Clear();
    Listed(b_->entity, 1, 0, true);
    graph().nodes.clear();
  }
  void TearDown() override {
    ClientTable::instance().Clear();
    graph().nodes.clear();
    ScriptedGameTest::TearDown();
  }
  static void Place(Edict* e, float x, float y, float z) {
    float o[3] = {x, y, z};
    std::memcpy(e->v.origin, o, sizeof o);
  }
  static void Listed(Edict* e, int slot, int team, bool isBot) {
    ClientEntry& entry = ClientTable::instance().entry(slot);
    entry.entity = e;
    entry.flags = kClientUsed | kClientAlive | (isBot ? kClientBot : 0);
    entry.team = entry.compare_team = team;
    entry.origin = tstd::Vec3D(e->v.origin[0], e->v.origin[1], e->v.origin[2]);
  }
  Edict* Human(int slot, int team, float x, float y) {
    Edict* p = Make("player");
    p->free = 0;
    p->v.health = 100.0f;
    p->v.deadflag = 0;
    Place(p, x, y, 36);
    Listed(p, slot, team, false);
    return p;
  }
  // How many of the bot's commands since the mark were the line.
  int Sent(const std::string& word, int from) const {
    int n = 0;
    std::vector<std::string> all = GameCommands();
    for (size_t i = static_cast<size_t>(from); i < all.size(); ++i)
      if (all[i].find("|" + word + "|") != std::string::npos) ++n;
    return n;
  }
  int Top() { return b_->tasks.empty() ? -1 : b_->GetCurrentTask().kind; }
  Bot* b_ = nullptr;
};

TEST_F(TeamPlayOps, AWeaponForATeammateNeeds2000AndRebuysInABuyZone) {
  Edict* mate = Human(2, 0, 440, 0);
  struct Case {
    const char* what;
    int money;
    float x;
    bool inBuyZone;
    bool drops;
  } cases[] = {{"1999 money", 1999, 440, true, false},
               {"2000 money, 440 away", 2000, 440, true, true},
               {"2000 money, 460 away", 2000, 460, true, false},
               {"out of a buy zone", 2000, 440, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place(mate, c.x, 0, 36);
    b_->money = c.money;
    b_->entity->v.weapons = kRifleBit | (1 << 29);
    b_->inBuyZone = c.inBuyZone;
    b_->buyingDone = true;
    b_->fastBuy = false;
    b_->messageQueue.clear();
    b_->pickupItem = mate;
    const int mark = fake_->command_count;
    b_->DropWeapon(mate, false);
    EXPECT_EQ(Sent("drop", mark), c.drops ? 1 : 0);
    if (!c.drops) {
      EXPECT_TRUE(b_->buyingDone);
      continue;
    }
    // It looks at the teammate and does not pick its gift up again.
    EXPECT_NE(b_->aimFlags & kAimEntity, 0u);
    EXPECT_NEAR(b_->lookAt.x, c.x, 0.01f);
    EXPECT_EQ(b_->pickupItem, nullptr);
    EXPECT_NEAR(b_->itemSearchTimer.remaining(), 5.0f, 0.01f);
    EXPECT_EQ(b_->buyingDone, !c.inBuyZone);
    EXPECT_EQ(b_->fastBuy, c.inBuyZone);
    bool rebuy = false;
    for (size_t i = 0; i < b_->messageQueue.length(); ++i) rebuy = rebuy || b_->messageQueue[i] == 100;
    EXPECT_EQ(rebuy, c.inBuyZone);
  }
  // A dead teammate gets nothing.
  mate->v.health = 0.0f;
  mate->v.deadflag = 2;
  b_->money = 5000;
  const int mark = fake_->command_count;
  b_->DropWeapon(mate, false);
  EXPECT_EQ(Sent("drop", mark), 0);
}

TEST_F(TeamPlayOps, TheBombGoesToTheFirstHumanTeammateWithin1024AtOnce) {
  b_->hasBomb = true;
  b_->entity->v.weapons = kBombBit | (1 << 29);
  b_->currentWeapon = 29;
  Human(2, 1, 200, 0);                  // of the other team
  Edict* far = Human(3, 0, 1100, 0);    // too far
  Edict* human = Human(4, 0, 0, 1000);  // the one
  Human(5, 0, 0, 300);                  // nearer, but later in the table
  Edict* backpack = Make("weaponbox", "models/w_backpack.mdl");
  backpack->free = 0;
  Edict* other = Make("weaponbox", "models/w_ak47.mdl");
  other->free = 0;
  const int mark = fake_->command_count;
  const int touches = fake_->touch_calls;
  b_->DonateC4ToHuman();
  EXPECT_EQ(Sent("weapon_c4", mark), 1);
  EXPECT_EQ(Sent("drop", mark), 1);
  EXPECT_NEAR(b_->itemSearchTimer.remaining(), 1.0f, 0.01f);
  // The game is told that the human touched the backpack, which lies on the ground.
  EXPECT_EQ(fake_->touch_calls, touches + 1);
  EXPECT_NE(backpack->v.flags & kFlagOnGround, 0);
  EXPECT_EQ(other->v.flags & kFlagOnGround, 0);

  // Already holding the bomb: just dropped. Nobody near, or no bomb: nothing at all.
  b_->currentWeapon = 6;
  const int held = fake_->command_count;
  b_->DonateC4ToHuman();
  EXPECT_EQ(Sent("weapon_c4", held), 0);
  EXPECT_EQ(Sent("drop", held), 1);
  ClientTable::instance().Clear();
  Listed(b_->entity, 1, 0, true);
  Listed(far, 3, 0, false);
  const int alone = fake_->command_count;
  b_->DonateC4ToHuman();
  b_->hasBomb = false;
  Listed(human, 4, 0, false);
  b_->DonateC4ToHuman();
  EXPECT_EQ(fake_->command_count, alone);
}

TEST_F(TeamPlayOps, AGoalFromAnotherModuleStartsMoveToTheNearestNode) {
  graph().nodes.push(MakeNode(0, 0, 0, 0));
  graph().nodes.push(MakeNode(1, 100, 0, 0));
  graph().nodes.push(MakeNode(2, 200, 0, 0));
  graph().FillBuckets();
  graph().InitNodeLists();
  b_->tasks.clear();
  b_->SetGoalOrigin(tstd::Vec3D(190, 30, 0));
  EXPECT_EQ(b_->goalNode, 2);
  EXPECT_NEAR(b_->moveToPosition.x, 190.0f, 0.01f);
  ASSERT_EQ(Top(), kTaskMoveTo);
  EXPECT_EQ(b_->GetCurrentTask().data, 2);
  EXPECT_NEAR(b_->GetCurrentTask().desire, 92.0f, 1e-4f);
  // Without a graph the task gets no node.
  graph().nodes.clear();
  b_->tasks.clear();
  b_->SetGoalOrigin(tstd::Vec3D(50, 0, 0));
  EXPECT_EQ(b_->goalNode, -1);
  ASSERT_EQ(Top(), kTaskMoveTo);
  EXPECT_EQ(b_->GetCurrentTask().data, -1);
}

TEST_F(TeamPlayOps, AHelpRequestStartsADoubleJumpAndATeamAnswer) {
  Edict* asker = Human(2, 0, 100, 0);
  config().chatLines[7].clear();
  b_->StartTask(kTaskCamp, 60.0f, -1, tstd::engine_time() + 20.0f, true);
  b_->doubleJumpStartNode = 5;
  b_->lastSaid = SaidLine();
  b_->AcceptHelpRequest(asker);
  ASSERT_EQ(Top(), kTaskDoubleJump);
  EXPECT_NEAR(b_->GetCurrentTask().desire, 99.0f, 1e-4f);
  EXPECT_EQ(b_->helpUser, asker);
  EXPECT_NEAR(b_->doubleJumpOrigin.x, 100.0f, 0.01f);
  EXPECT_EQ(b_->doubleJumpStartNode, -1);
  // The camp task is gone: the tasks were reset first.
  for (size_t i = 0; i < b_->tasks.length(); ++i) EXPECT_NE(b_->tasks[i].kind, kTaskCamp);
  const std::string answer = std::string("Ok ") + game().NetName(asker) + ", i will help you!";
  EXPECT_EQ(b_->lastSaid.text.c_str(), answer);
  EXPECT_TRUE(b_->lastSaid.teamOnly);
  // A player who left gets nothing.
  b_->tasks.clear();
  asker->free = 1;
  b_->AcceptHelpRequest(asker);
  EXPECT_NE(Top(), kTaskDoubleJump);
}

TEST_F(TeamPlayOps, TheCampLookPointBehindAWallIsTheNeighbourNearestTheThreat) {
  GridGraph(graph(), 5, 5, 100.0f);
  for (Node& n : graph().nodes) n.origin.z = 36.0f;
  PathPlanner::instance().matrix.Rebuild();
  b_->currentNode = 0;
  // The wall at x 150..170 hides the threat at (400, 0): the neighbour of node 0 toward it is node 1.
  tstd::Vec3D look = b_->GetCampLookPoint(tstd::Vec3D(400, 0, 36));
  EXPECT_NEAR(look.x, 100.0f, 0.01f);
  EXPECT_NEAR(look.y, 0.0f, 0.01f);
  // A wall more than 1024 units off: nothing to watch, though a neighbour leads toward the threat.
  graph().nodes.clear();
  graph().nodes.push(MakeNode(0, 0, 0, 36));
  graph().nodes.push(MakeNode(1, -1500, 0, 36));
  graph().nodes[0].links[0] = Link{{}, 1500, 0, 1};
  graph().nodes[1].links[0] = Link{{}, 1500, 0, 0};
  graph().FillBuckets();
  graph().InitNodeLists();
  LayMap("box -1120 -100 0 -1100 100 200 tex=wall\n");
  TraceCache::instance().Clear();
  look = b_->GetCampLookPoint(tstd::Vec3D(-1500, 0, 36));
  EXPECT_TRUE(look.empty());
  // The same wall 1000 units off: the neighbour is watched.
  LayMap("box -1020 -100 0 -1000 100 200 tex=wall\n");
  TraceCache::instance().Clear();
  look = b_->GetCampLookPoint(tstd::Vec3D(-1500, 0, 36));
  EXPECT_NEAR(look.x, -1500.0f, 0.01f);
}

TEST_F(TeamPlayOps, TheEnemyCountIsReportedUnlessTheTeamJustSaidIt) {
  b_->aliveTeammates = 1;
  cv("radio_mode").set(2.0f);
  Human(2, 1, 300, 0);
  Human(3, 1, 0, 500);
  Human(4, 1, 2000, 0);  // beyond 1024
  b_->queuedRadio = 0;
  b_->messageQueue.clear();
  b_->ReportEnemyCount();
  EXPECT_EQ(b_->queuedRadio, 56);  // two enemies
  EXPECT_FALSE(b_->messageQueue.empty());
  // The team said the same a second ago: not again.
  roster().teams[0].lastMessageKind = 56;
  roster().teams[0].lastMessageTime = tstd::engine_time() - 1.0f;
  b_->messageQueue.clear();
  b_->ReportEnemyCount();
  EXPECT_EQ(b_->queuedRadio, -1);
  EXPECT_TRUE(b_->messageQueue.empty());
  // Four seconds ago is long enough.
  roster().teams[0].lastMessageTime = tstd::engine_time() - 4.0f;
  b_->ReportEnemyCount();
  EXPECT_EQ(b_->queuedRadio, 56);
  roster().teams[0].lastMessageKind = -1;
}

}  // namespace
}  // namespace bot::test
