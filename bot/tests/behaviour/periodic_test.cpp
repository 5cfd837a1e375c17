// The half-second duties: going for and defusing the planted bomb, the spawn actions and leaving by rotation.
#include <gtest/gtest.h>

#include <string>

#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/round_state.h"
#include "tests/behaviour/scripted_game_fixture.h"

namespace bot::test {
namespace {

class PeriodicTest : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    b_ = ReadyBot("Duty", 1);
    ASSERT_NE(b_, nullptr);
    b_->team = 1;
    b_->alive = true;
    b_->aliveTeammates = 2;
    b_->aliveEnemies = 2;
    fake_->command_count = 0;
    roster().teams[1].bombSiteKnown = false;
  }
  void TearDown() override {
    roster().teams[1].bombSiteKnown = false;
    GameState::instance().bomb_planted = false;
    cv("rotate_bots").revert();
    fake_->script_weapons = 0;
    for (FakeWeapons& w : fake_->weapons) w = FakeWeapons{};
    ScriptedGameTest::TearDown();
  }
  void PlantAt(float x) {
    GameState& s = GameState::instance();
    s.bomb_planted = true;
    s.bomb_position = tstd::Vec3D(x, 0.0f, 0.0f);
    s.plant_time = E().globals()->time;
  }
  void Place(float x) {
    b_->entity->v.origin[0] = x;
    b_->entity->v.origin[1] = 0.0f;
    b_->entity->v.origin[2] = 0.0f;
  }
  void Later(float seconds) { E().globals()->time += seconds; }
  Bot* b_ = nullptr;
};

TEST_F(PeriodicTest, ACounterTerroristWalksToTheBombWaitsAndDefuses) {
  PlantAt(500.0f);
  b_->knowsBombPlanted = true;
  Place(600.0f);
  Lay(*b_, {{kTaskNormal, 20.0f, true}});
  b_->UpdatePeriodic();
  ASSERT_EQ(KindsOf(*b_), "Normal MoveTo");
  EXPECT_FLOAT_EQ(b_->GetCurrentTask().desire, 50.0f);
  EXPECT_FLOAT_EQ(b_->moveToPosition.x, 500.0f);
  EXPECT_TRUE(b_->defuseStartTimer.time < 0.0f);
  // A second update does not stack another walk.
  b_->UpdatePeriodic();
  EXPECT_EQ(KindsOf(*b_), "Normal MoveTo");

  Place(590.0f);
  Lay(*b_, {{kTaskNormal, 20.0f, true}});
  b_->UpdatePeriodic();
  EXPECT_EQ(KindsOf(*b_), "Normal") << "it waits first";
  float wait = b_->defuseStartTimer.remaining();
  EXPECT_GE(wait, 2.0f - 1e-3f);
  EXPECT_LE(wait, 4.0f + 1e-3f);
  Later(wait - 0.2f);
  b_->UpdatePeriodic();
  EXPECT_EQ(KindsOf(*b_), "Normal");
  Later(0.3f);
  b_->UpdatePeriodic();
  ASSERT_EQ(KindsOf(*b_), "Normal DefuseBomb");
  EXPECT_FLOAT_EQ(b_->GetCurrentTask().desire, 88.0f);
  // Defusing: the wait is forgotten and nothing is pushed over it.
  b_->UpdatePeriodic();
  EXPECT_EQ(KindsOf(*b_), "Normal DefuseBomb");
  EXPECT_TRUE(b_->defuseStartTimer.time < 0.0f);
}

TEST_F(PeriodicTest, NobodyGoesForABombATeammateDefuses) {
  PlantAt(500.0f);
  b_->knowsBombPlanted = true;
  Place(900.0f);
  Bot* mate = ReadyBot("Defuser", 1);
  ASSERT_NE(mate, nullptr);
  mate->team = 1;
  mate->alive = true;
  mate->entity->v.origin[0] = 560.0f;
  ClientTable::instance().Refresh();  // the frame's refresh: the table holds the defuser where he now kneels
  Lay(*mate, {{kTaskNormal, 20.0f, true}, {kTaskDefuseBomb, 88.0f, true}});
  Lay(*b_, {{kTaskNormal, 20.0f, true}});
  b_->UpdatePeriodic();
  // Instead it guards: a camp at a defend node, walked to first.
  ASSERT_EQ(KindsOf(*b_), "Normal Camp MoveTo");
  const Task& camp = b_->tasks[1];
  EXPECT_FLOAT_EQ(camp.desire, 37.0f);
  EXPECT_GE(camp.data, 0);
  EXPECT_EQ(b_->GetCurrentTask().data, camp.data);
  EXPECT_GE(camp.time - E().globals()->time, 8.0f - 1e-3f);
  EXPECT_LE(camp.time - E().globals()->time, 16.0f + 1e-3f);
  EXPECT_GE(b_->bombReactionTimer.remaining(), 5.0f - 1e-3f);
  mate->alive = false;
  Lay(*b_, {{kTaskNormal, 20.0f, true}});
  b_->UpdatePeriodic();
  EXPECT_EQ(KindsOf(*b_), "Normal MoveTo") << "a dead defuser handles nothing";
}

TEST_F(PeriodicTest, OneThatRanFromTheBombIsNotSentBack) {
  PlantAt(500.0f);
  b_->knowsBombPlanted = true;
  Place(1900.0f);  // 1400 units off: within the duty's reach
  b_->escapingBomb = true;
  Lay(*b_, {{kTaskNormal, 20.0f, true}, {kTaskCamp, 37.0f, true}});
  b_->UpdatePeriodic();
  EXPECT_EQ(KindsOf(*b_), "Normal Camp") << "the camp after the escape stands";
  b_->escapingBomb = false;
  b_->UpdatePeriodic();
  EXPECT_EQ(KindsOf(*b_), "Normal MoveTo");
}

TEST_F(PeriodicTest, WhoKnowsWhereTheBombIs) {
  b_->knowsBombPlanted = true;
  b_->UpdatePeriodic();
  EXPECT_FALSE(b_->knowsBombPlanted) << "no bomb planted";
  PlantAt(3000.0f);
  Place(0.0f);
  b_->UpdatePeriodic();
  EXPECT_FALSE(b_->knowsBombPlanted) << "far and unheard";
  EXPECT_EQ(KindsOf(*b_), "Normal");
  roster().teams[1].bombSiteKnown = true;
  b_->UpdatePeriodic();
  EXPECT_TRUE(b_->knowsBombPlanted) << "a teammate learnt it";
  Bot* t = ReadyBot("Planter", 0);
  ASSERT_NE(t, nullptr);
  t->team = 0;
  t->UpdatePeriodic();
  EXPECT_TRUE(t->knowsBombPlanted);
}

TEST_F(PeriodicTest, TheSpawnWeaponStepSelectsByTheRules) {
  game().map_flags = MapBomb;
  config().weapon_properties[4].name = "weapon_hegrenade";
  config().weapon_properties[29].name = "weapon_knife";
  b_->difficulty = 3;
  b_->currentWeapon = 16;
  b_->roundStartTime.stamp = E().globals()->time - 8.0f;
  int he = 0, knife = 0;
  for (int seed = 1; seed <= 60; ++seed) {
    b_->random.seed(static_cast<uint64_t>(seed));
    b_->spawnWeaponPending = true;
    b_->entity->v.weapons = (1u << 4) | (1u << 16) | (1u << 29);
    fake_->command_count = 0;
    b_->CheckSpawnActions();
    EXPECT_FALSE(b_->spawnWeaponPending);
    for (const std::string& c : GameCommands()) {
      he += c.find("weapon_hegrenade") != std::string::npos ? 1 : 0;
      knife += c.find("weapon_knife") != std::string::npos ? 1 : 0;
    }
  }
  EXPECT_EQ(he + knife, 60);
  EXPECT_GT(he, 0);
  EXPECT_GT(knife, he);
  // Too soon after the round start: nothing yet.
  b_->roundStartTime.stamp = E().globals()->time - 4.0f;
  b_->spawnWeaponPending = true;
  b_->CheckSpawnActions();
  EXPECT_TRUE(b_->spawnWeaponPending);
  game().map_flags = 0;
}

TEST_F(PeriodicTest, TheSilencerChoiceReachesTheGameOnTheNextMovementStep) {
  // A usp with its silencer on: the choice keeps it on about a third of the rounds and takes it off otherwise. A
  // press the choice makes reaches the game as one Fire2 on the next movement step; a choice to keep it presses
  // nothing.
  fake_->script_weapons = 1;
  for (FakeWeapons& w : fake_->weapons) w = FakeWeapons{};
  fake_->give_weapon(b_->entity, 16, 12, 24, 1);
  ASSERT_TRUE(TickUntil([&] { return b_->currentWeapon == 16; }, 1.0));
  b_->thinkAllowed = false;  // the updates still drop unheld buttons, as a think does
  FakeWeapons& w = fake_->weapons[b_->index + 1];
  int kept = 0;
  const int rounds = 40;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    // The last command of the round before went out with Fire2 released, or the next press would be no press.
    ASSERT_TRUE(TickUntil([&] { return (w.buttons & kButtonAttack2) == 0; }, 0.5));
    w.silencer[16] = 1;
    b_->entity->v.weaponanim = 0;
    b_->roundStartTime.stamp = E().globals()->time - 5.0f;
    b_->secondaryModePending = true;
    const int before = w.fire2_presses;
    b_->CheckSpawnActions();
    EXPECT_FALSE(b_->secondaryModePending);
    Ticks(5, 0.01);
    EXPECT_FALSE(b_->secondaryPressPending);
    const int presses = w.fire2_presses - before;
    EXPECT_LE(presses, 1);
    EXPECT_EQ(w.silencer[16] != 0, presses == 0) << "a press takes it off, none keeps it";
    kept += w.silencer[16] != 0 ? 1 : 0;
  }
  EXPECT_GT(kept, 0) << "some rounds keep the silencer on";
  EXPECT_LT(kept, rounds) << "some take it off";
}

TEST_F(PeriodicTest, NobodyToFollowMeansNoFollowingAndNoWord) {
  b_->chatterPlayedCount = 0;
  b_->messageQueue.clear();
  Lay(*b_, {{kTaskNormal, 20.0f, true}});
  b_->FindUserToFollow();
  EXPECT_EQ(b_->followUser, nullptr);
  EXPECT_EQ(KindsOf(*b_), "Normal");
  EXPECT_TRUE(b_->messageQueue.empty());
}

TEST_F(PeriodicTest, ABotWhoseStayRanOutLeavesThroughOneKick) {
  for (const char* name : {"Plain", "Bad\"; quit; \"", "Semi;colon"}) {
    Bot* b = ReadyBot(name, 0);
    ASSERT_NE(b, nullptr);
    // The name as the game holds it, unfiltered (a rename after joining).
    b->entity->v.netname = E().strings.Alloc(name);
    cv("rotate_bots").set(0.0f);
    b->stayTimer.set(-1.0f);
    b->UpdatePeriodic();
    EXPECT_FALSE(b->leavingByRotation) << "rotation is off";
    cv("rotate_bots").set(1.0f);
    const size_t mark = E().log.Args("EngineServerCommand").size();
    b->UpdatePeriodic();
    EXPECT_TRUE(b->leavingByRotation);
    std::vector<std::string> sent = E().log.Args("EngineServerCommand");
    ASSERT_EQ(sent.size(), mark + 1) << name;
    const std::string& kick = sent.back();
    EXPECT_NE(kick.find("kick "), std::string::npos) << kick;
    EXPECT_EQ(kick.find(';'), std::string::npos) << kick;
    EXPECT_EQ(kick.find("quit"), std::string::npos) << kick;
    if (std::string(name) == "Plain") {
      EXPECT_NE(kick.find("kick \"Plain\""), std::string::npos) << kick;
    }
  }
}

}  // namespace
}  // namespace bot::test
