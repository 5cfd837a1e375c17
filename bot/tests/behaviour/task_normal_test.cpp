// The Normal task: the debug goal, the camping rules on arrival, planting, defending and delivering hostages,
// and reporting in.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/convar.h"
#include "engine/game_flags.h"
#include "tests/behaviour/navigation_fixture.h"

namespace bot::test {
namespace {

class TaskNormal : public NavigationTest {
 protected:
  void TearDown() override {
    cv("debug_goal").set(-1.0f);
    game().map_flags = 0;
    GameState::instance().bomb_planted = false;
    NavigationTest::TearDown();
  }
  // Node 1 under test between 0 and 2, each 300 apart.
  void Three(int32_t flags) { Lay({{-300, 0, 36, 0, 0, {1}}, {0, 0, 36, flags, 0, {0, 2}}, {300, 0, 36, 0, 0, {1}}}); }
  // The bot standing on node 1, which is its Normal task's goal, holding an m4a1.
  Bot* Arriving(const char* name, int team) {
    Bot* b = Placed(name, 0, 0, 36, team);
    b->entity->v.weapons = 1 << 22;
    b->currentWeapon = 22;
    b->currentWeaponType = kWeaponRifle;
    b->tasks.clear();
    b->GetCurrentTask().data = 1;
    GivePath(b, {1});
    return b;
  }
};

TEST_F(TaskNormal, TheDebugGoalStopsTheBotOnItsNode) {
  Three(0);
  Bot* b = Placed("Debugged", 10, 0, 36);
  ASSERT_NE(b, nullptr);
  cv("debug_goal").set(1.0f);
  b->SetCurrentNode(1);
  b->forwardSpeed = b->sideSpeed = 250.0f;
  b->movementChecks = b->terrainCheck = true;
  b->TaskNormal();
  EXPECT_FLOAT_EQ(b->forwardSpeed, 0.0f);
  EXPECT_FLOAT_EQ(b->sideSpeed, 0.0f);
  EXPECT_FALSE(b->movementChecks);
  EXPECT_EQ(b->goalNode, 1);
  EXPECT_EQ(b->GetCurrentTask().data, 1);
  // 30 units off it walks on, slowly.
  Put(b, 30, 0, 36);
  b->forwardSpeed = 250.0f;
  b->movementChecks = true;
  b->TaskNormal();
  EXPECT_FLOAT_EQ(b->forwardSpeed, 100.0f);
  EXPECT_TRUE(b->movementChecks);
  // Without a debug goal the bot chooses one.
  cv("debug_goal").set(-1.0f);
  b->tasks.clear();
  b->ClearPath();
  b->TaskNormal();
  EXPECT_TRUE(graph().in_range(b->GetCurrentTask().data));
}

TEST_F(TaskNormal, CampingOnArrivalFollowsItsRules) {
  struct Case {
    const char* name;
    int32_t flags;
    int team;
    std::function<void(Bot&)> setup;
    bool camps;
  };
  const float now = 100.0f;
  const Case cases[] = {
      {"a camp node", Camp, 0, nullptr, true},
      {"camped until 5 s ago", Camp, 0, [now](Bot& b) { b.campEndTime = now - 5.0f; }, false},
      {"camped until 11 s ago", Camp, 0, [now](Bot& b) { b.campEndTime = now - 11.0f; }, true},
      {"a terrorist with the bomb before the plant", Camp, 0,
       [](Bot& b) {
         game().map_flags = MapBomb;
         b.hasBomb = true;
       },
       false},
      {"a counter-terrorist on a terrorists' node", Camp | TerroristOnly, 1, nullptr, false},
      {"a terrorist on a counter-terrorists' node", Camp | CTOnly, 0, nullptr, false},
      {"a sniper node with a rifle", Camp | Sniper, 0, nullptr, false},
      {"a sniper node with a sniper rifle", Camp | Sniper, 0,
       [](Bot& b) {
         b.currentWeapon = 18;
         b.currentWeaponType = kWeaponSniper;
         b.entity->v.weapons = 1 << 18;
       },
       true},
      {"only a knife", Camp, 0,
       [](Bot& b) {
         b.entity->v.weapons = 1 << 29;
         b.currentWeapon = 29;
         b.currentWeaponType = kWeaponMelee;
       },
       false},
      {"a plain node", 0, 0, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game().map_flags = 0;
    Three(c.flags);
    E().globals()->time = now;
    GameState::instance().round_end = now + 100.0f;  // no hurry
    Bot* b = Arriving(("Camper" + std::to_string(&c - cases)).c_str(), c.team);
    ASSERT_NE(b, nullptr);
    if (c.setup) c.setup(*b);
    b->TaskNormal();
    EXPECT_EQ(KindsOf(*b), c.camps ? "Normal Camp" : "Normal");
    if (c.camps) {
      EXPECT_GE(b->campEndTime - now, 15.0f);
      EXPECT_LE(b->campEndTime - now, 45.0f);
      EXPECT_FLOAT_EQ(b->GetCurrentTask().time, b->campEndTime);
      EXPECT_FLOAT_EQ(b->forwardSpeed, 0.0f);
    }
    // Out of the way of the next case: a body far off stands on no node.
    Put(b, 5000.0f + 100.0f * static_cast<float>(&c - cases), 5000, 36);
    b->entity->v.health = 0.0f;
    b->alive = false;
    ClientTable::instance().Refresh();
  }
}

TEST_F(TaskNormal, ArrivalAtABombSitePlantsOrDefendsAndAtARescueNodeDelivers) {
  Three(Goal);
  game().map_flags = MapBomb;
  // The carrier plants.
  Bot* carrier = Arriving("Carrier", 0);
  carrier->hasBomb = true;
  carrier->inBombZone = true;
  carrier->TaskNormal();
  EXPECT_EQ(KindsOf(*carrier), "Normal PlantBomb");
  // A terrorist without it walks on: the site is the counter-terrorists' to defend.
  Bot* idle = Arriving("Idle", 0);
  Put(idle, 0, 0, 36);
  idle->inBombZone = true;
  idle->queuedRadio = -1;
  idle->TaskNormal();
  EXPECT_EQ(KindsOf(*idle), "Normal");
  EXPECT_NE(idle->queuedRadio, 74) << "no DefendingBombSite";
  // A counter-terrorist defends it: camp there after walking to a defend node.
  Bot* guard = Arriving("Guard", 1);
  Put(guard, 0, 0, 36);
  guard->inBombZone = true;
  guard->queuedRadio = -1;
  guard->aliveTeammates = 1;  // a teammate hears the call; the think would count it
  guard->TaskNormal();
  EXPECT_EQ(KindsOf(*guard), "Normal Camp MoveTo");
  EXPECT_TRUE(graph().in_range(guard->GetCurrentTask().data));
  EXPECT_EQ(guard->queuedRadio, 74) << "DefendingBombSite";
  // A counter-terrorist leading hostages into the rescue zone hands them over.
  roster().ResetForLevel();
  game().map_flags = MapHostage;
  Three(Rescue);
  Bot* leader = Arriving("Leader", 1);
  leader->hasHostages = true;
  leader->inRescueZone = true;
  leader->hostages.push(Make("hostage_entity"));
  leader->TaskNormal();
  EXPECT_TRUE(leader->hostages.empty());
}

TEST_F(TaskNormal, OneReportInHoldsBackEveryBotsNextOne) {
  Three(0);
  Bot* a = Placed("Reporter", 0, 0, 36, 0);
  Bot* b = Placed("Mate", 2000, 2000, 36, 0);
  Bot* c = Placed("Foe", -2000, 2000, 36, 1);
  ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
  GameState::instance().round_start = E().globals()->time - 30.0f;
  a->random.seed(2);
  a->aliveTeammates = 1;  // the mate hears the report; the think would count it
  bool reported = false;
  for (int i = 0; i < 400 && !reported; ++i) {
    a->queuedRadio = -1;
    a->TaskNormal();
    reported = a->queuedRadio == 16;
  }
  ASSERT_TRUE(reported) << "ReportTeam";
  for (Bot* bot : {a, b, c}) {
    float left = bot->reportTimer.remaining();
    EXPECT_GE(left, 5.0f);
    EXPECT_LT(left, 30.0f);
  }
  for (int i = 0; i < 200; ++i) {
    a->queuedRadio = -1;
    a->TaskNormal();
    EXPECT_NE(a->queuedRadio, 16);
  }
}

}  // namespace
}  // namespace bot::test
