// Team play: the camp stance, the quiet walking speed, nodes claimed by teammates and the hostage list and pauses.
#include <gtest/gtest.h>

#include <cstring>

#include "behaviour/bot.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "graph/graph.h"
#include "tests/behaviour/behaviour_fixture.h"
#include "tests/graph/graph_builders.h"

namespace bot::test {
namespace {

class TeamPlay : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    b_ = ReadyBot("Leader", 1);
    ASSERT_NE(b_, nullptr);
    b_->team = 1;
    b_->alive = true;
    ClientTable::instance().Clear();
  }
  void TearDown() override {
    ClientTable::instance().Clear();
    game().map_flags = 0;
    BehaviourTest::TearDown();
  }
  static void Place(Edict* e, float x, float y, float z) {
    float o[3] = {x, y, z};
    std::memcpy(e->v.origin, o, sizeof o);
  }
  static void Listed(Bot* b, int slot) {
    ClientEntry& entry = ClientTable::instance().entry(slot);
    entry.entity = b->entity;
    entry.flags = kClientUsed | kClientAlive;
    entry.team = entry.compare_team = b->team;
  }
  Edict* Hostage(float x, float health) {
    Edict* h = Make("hostage_entity");
    h->free = 0;
    Place(h, x, 0, 36);
    h->v.health = health;
    return h;
  }
  Bot* b_ = nullptr;
};

TEST_F(TeamPlay, CampStanceTable) {
  graph().nodes.clear();
  graph().nodes.push(MakeNode(0, 0, 0, 0));
  struct Case {
    int personality;
    int health;
    int stand, crouch;
    float fear, aggression;
    bool crouches;
  } cases[] = {
      {kPersonalityRusher, 50, 10, 4, 0.8f, 0.2f, true},   // crouching hides better and it is afraid
      {kPersonalityRusher, 50, 10, 4, 0.2f, 0.8f, false},  // not afraid
      {kPersonalityRusher, 50, 4, 4, 0.8f, 0.2f, false},   // crouching hides no better
      {kPersonalityNormal, 95, 10, 4, 0.8f, 0.2f, true},   // healthy: the Rusher's rule
      {kPersonalityNormal, 95, 10, 4, 0.2f, 0.8f, false},
      {kPersonalityNormal, 50, 4, 4, 0.2f, 0.8f, true},  // others: as soon as standing is seen as much
      {kPersonalityCareful, 89, 3, 4, 0.8f, 0.2f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.personality << " " << c.health << " " << c.stand << "/" << c.crouch);
    graph().nodes[0].visibleStand = static_cast<int16_t>(c.stand);
    graph().nodes[0].visibleCrouch = static_cast<int16_t>(c.crouch);
    b_->personality = c.personality;
    b_->health = c.health;
    b_->fear = c.fear;
    b_->aggression = c.aggression;
    b_->preferCrouch = !c.crouches;
    b_->ChooseCampStance(0);
    EXPECT_EQ(b_->preferCrouch, c.crouches);
  }
  b_->preferCrouch = true;
  b_->ChooseCampStance(5);  // no such node: unchanged
  EXPECT_TRUE(b_->preferCrouch);
}

TEST_F(TeamPlay, WalkingSpeedTable) {
  EntityVars& v = b_->entity->v;
  v.maxspeed = 250.0f;
  v.weapons = 1 << 28;
  b_->currentWeaponType = 5;
  auto base = [&] {
    b_->tasks.clear();
    b_->aimFlags = 0;
    v.flags = kFlagOnGround;
    v.button = v.oldbuttons = 0;
    v.movetype = kMoveWalk;
    v.waterlevel = 0;
    b_->currentLinkFlags = 0;
    b_->currentNodeFlags = 0;
    b_->unstuckMoveTimer.clear();
    b_->nodeApproachTimer.clear();
    b_->aliveEnemies = 2;
  };
  base();
  EXPECT_FLOAT_EQ(b_->GetMoveSpeed(), 100.0f);
  struct Case {
    const char* what;
    void (*change)(Bot&);
  } cases[] = {
      {"seeking cover", [](Bot& b) { b.StartTask(kTaskSeekCover, 90.0f, -1, 0.0f, false); }},
      {"aiming at an enemy", [](Bot& b) { b.aimFlags = kAimEnemy; }},
      {"ducking", [](Bot& b) { b.entity->v.flags |= kFlagDucking; }},
      {"duck pressed", [](Bot& b) { b.entity->v.button = kButtonDuck; }},
      {"duck pressed before", [](Bot& b) { b.entity->v.oldbuttons = kButtonDuck; }},
      {"jump link", [](Bot& b) { b.currentLinkFlags = static_cast<uint16_t>(LinkFlag::Jump); }},
      {"ladder node", [](Bot& b) { b.currentNodeFlags = Ladder; }},
      {"on a ladder", [](Bot& b) { b.entity->v.movetype = kMoveFly; }},
      {"in water", [](Bot& b) { b.entity->v.waterlevel = 2; }},
      {"getting unstuck", [](Bot& b) { b.unstuckMoveTimer.set(1.0f); }},
      {"no enemy alive", [](Bot& b) { b.aliveEnemies = 0; }},
      {"approaching a node", [](Bot& b) { b.nodeApproachTimer.set(1.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    base();
    c.change(*b_);
    EXPECT_FLOAT_EQ(b_->GetMoveSpeed(), 250.0f);
  }
  base();
  v.waterlevel = 1;
  EXPECT_FLOAT_EQ(b_->GetMoveSpeed(), 100.0f);
}

TEST_F(TeamPlay, NodesClaimedByTeammates) {
  CorridorGraph(graph(), 6, 200.0f);
  Bot* mate = ReadyBot("Mate", 1);
  Bot* foe = ReadyBot("Foe", 0);
  ASSERT_NE(mate, nullptr);
  ASSERT_NE(foe, nullptr);
  mate->team = 1;
  foe->team = 0;
  mate->alive = foe->alive = true;
  Listed(b_, 1);
  Listed(mate, 2);
  Listed(foe, 3);

  Lay(*mate, {{kTaskNormal, 35, true}, {kTaskCamp, 60, true, 2}, {kTaskMoveTo, 70, true, 3}});
  mate->moveToPosition = tstd::Vec3D(790, 50, 0);  // 51 units from node 4
  Lay(*foe, {{kTaskCamp, 60, true, 5}});
  EXPECT_TRUE(b_->IsNodeTakenByTeammate(3));   // the current MoveTo
  EXPECT_TRUE(b_->IsNodeTakenByTeammate(2));   // a Camp below it
  EXPECT_TRUE(b_->IsNodeTakenByTeammate(4));   // near the MoveTo goal
  EXPECT_FALSE(b_->IsNodeTakenByTeammate(5));  // the other team's claim
  EXPECT_FALSE(b_->IsNodeTakenByTeammate(1));
  EXPECT_FALSE(b_->IsNodeTakenByTeammate(-1));
  EXPECT_FALSE(b_->IsNodeTakenByTeammate(99));
  // Its own claims are no teammate's.
  Lay(*b_, {{kTaskCamp, 60, true, 1}});
  EXPECT_FALSE(b_->IsNodeTakenByTeammate(1));
  // A second Camp deeper than the first of its kind does not count; a dead teammate claims nothing.
  Lay(*mate, {{kTaskCamp, 60, true, 2}, {kTaskCamp, 60, true, 1}, {kTaskNormal, 35, true}});
  EXPECT_TRUE(b_->IsNodeTakenByTeammate(2));
  EXPECT_FALSE(b_->IsNodeTakenByTeammate(1));
  mate->alive = false;
  EXPECT_FALSE(b_->IsNodeTakenByTeammate(2));
}

TEST_F(TeamPlay, HostageListAndPause) {
  game().map_flags = MapHostage;
  b_->personality = kPersonalityCareful;  // never in a hurry
  Place(b_->entity, 0, 0, 36);
  Edict* first = Hostage(800, 0.0f);   // dead, far: dropped
  Edict* second = Hostage(900, 0.0f);  // dead, far: dropped
  Edict* third = Hostage(500, 0.0f);   // dead but near
  b_->hostages.clear();
  b_->hostages.push(first);
  b_->hostages.push(second);
  b_->hostages.push(third);
  EXPECT_TRUE(b_->HasHostages());
  ASSERT_EQ(b_->hostages.length(), 1u);
  EXPECT_EQ(b_->hostages[0], third);
  third->v.origin[0] = 700;
  EXPECT_FALSE(b_->HasHostages());
  EXPECT_TRUE(b_->hostages.empty());

  // A living hostage 1200 away that the bot left behind: a short pause, and the 6 s window opens.
  Edict* living = Hostage(1200, 100.0f);
  b_->hostages.push(living);
  b_->hasHostages = false;
  b_->tasks.clear();
  b_->CheckHostagePause();
  ASSERT_FALSE(b_->tasks.empty());
  EXPECT_EQ(b_->GetCurrentTask().kind, kTaskPause);
  EXPECT_NEAR(b_->hostagePauseTimer.remaining(), 6.0f, 0.01f);
  const float pauseEnd = b_->GetCurrentTask().time;
  EXPECT_GE(pauseEnd, tstd::engine_time() + 0.5f);
  EXPECT_LE(pauseEnd, tstd::engine_time() + 1.0f);
  // Once the window closed no pause starts.
  b_->tasks.clear();
  Frames(130, 0.05);
  b_->CheckHostagePause();
  EXPECT_TRUE(b_->tasks.empty() || b_->GetCurrentTask().kind != kTaskPause);
  // Leading them again unsets the window.
  b_->hasHostages = true;
  b_->CheckHostagePause();
  EXPECT_LT(b_->hostagePauseTimer.time, 0.0f);
  // With the objectives ignored there are none to lead.
  b_->hostages.push(living);
  EXPECT_TRUE(b_->HasHostages());
  cv("ignore_objectives").set(1.0f);
  ASSERT_GT(cv("ignore_objectives").value(), 0.0f);
  EXPECT_FALSE(b_->HasHostages());
  cv("ignore_objectives").set(0.0f);
}

}  // namespace
}  // namespace bot::test
