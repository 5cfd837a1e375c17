// Answers to the team's radio: following and its limit, holding, the orders that change fear, aggression and the
// MoveTo target, the report of the current task, the obey roll and a sender who left.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/weapon_type.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "graph/graph.h"
#include "tests/behaviour/scripted_game_fixture.h"
#include "tests/graph/graph_builders.h"

namespace bot::test {
namespace {

constexpr int kFollowMe = 5, kHoldPosition = 3, kGoGoGo = 11, kFallback = 12, kStormTheFront = 15, kReportTeam = 16,
              kAffirmative = 21, kNegative = 28, kDefusingC4 = 46, kNeedBackup = 23, kTakingFire = 6;

class Radio : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    LayMap("box -3000 -3000 -16 3000 3000 0 tex=floor\nbox 400 -3000 0 420 -200 300 tex=wall\n");
    b_ = ReadyBot("Listener", 1);
    ASSERT_NE(b_, nullptr);
    Setup(b_, 0, 0);
    sender_ = Make("player");
    sender_->free = 0;
    Put(sender_, 300, 0);
    sender_->v.health = 100.0f;
    sender_->v.movetype = kMoveWalk;
    sender_->v.view_ofs[2] = 17.0f;
  }
  static void Put(Edict* e, float x, float y) {
    float o[3] = {x, y, 36};
    std::memcpy(e->v.origin, o, sizeof o);
  }
  static void Setup(Bot* b, float x, float y) {
    b->team = 1;
    b->alive = true;
    Put(b->entity, x, y);
    b->entity->v.view_ofs[2] = 17.0f;
    b->radioObeyPercent = 100;
    // The sender is a living teammate; without one the bot says nothing at all.
    b->aliveTeammates = 1;
    b->tasks.clear();
    b->messageQueue.clear();
    b->queuedRadio = 0;
    b->enemySeenTime.clear();
  }
  // The message from the sender; answers the id the bot said, 0 for none.
  int Send(Bot* b, int id) {
    b->queuedRadio = 0;
    b->messageQueue.clear();
    b->radioSender = sender_;
    b->pendingRadio = id;
    b->RespondToRadio();
    EXPECT_EQ(b->pendingRadio, 0);
    return b->messageQueue.empty() ? 0 : b->queuedRadio;
  }
  int Top(Bot* b) { return b->tasks.empty() ? -1 : b->GetCurrentTask().kind; }
  Bot* b_ = nullptr;
  Edict* sender_ = nullptr;
};

TEST_F(Radio, FollowMeSeenUnseenAndTheFollowerLimit) {
  // Behind the wall the sender is not seen: no answer at all.
  Put(sender_, 600, -400);
  EXPECT_EQ(Send(b_, kFollowMe), 0);
  EXPECT_EQ(b_->followUser, nullptr);

  Put(sender_, 300, 0);
  EXPECT_EQ(Send(b_, kFollowMe), kAffirmative);
  EXPECT_EQ(b_->followUser, sender_);
  EXPECT_EQ(Top(b_), kTaskFollowUser);

  // One follower is the limit by default; a second bot is refused.
  Bot* second = ReadyBot("Second", 1);
  ASSERT_NE(second, nullptr);
  Setup(second, 0, 100);
  EXPECT_EQ(Send(second, kFollowMe), kNegative);
  EXPECT_EQ(second->followUser, nullptr);
  // With two allowed it follows too.
  cv("user_max_followers").set(2.0f);
  ASSERT_EQ(cv("user_max_followers").int_value(), 2);
  EXPECT_EQ(Send(second, kFollowMe), kAffirmative);
  EXPECT_EQ(second->followUser, sender_);
  cv("user_max_followers").set(1.0f);

  // HoldPosition from the one followed: the following ends, a long pause.
  EXPECT_EQ(Send(b_, kHoldPosition), kAffirmative);
  EXPECT_EQ(b_->followUser, nullptr);
  ASSERT_EQ(Top(b_), kTaskPause);
  const float left = b_->GetCurrentTask().time - tstd::engine_time();
  EXPECT_GE(left, 30.0f);
  EXPECT_LE(left, 60.0f);
}

TEST_F(Radio, OrdersChangeFearAggressionAndTheTarget) {
  sender_->v.v_angle[1] = 90.0f;  // looking along +y
  b_->fear = 0.5f;
  b_->aggression = 0.5f;
  b_->StartTask(kTaskPause, 36.0f, -1, tstd::engine_time() + 20.0f, false);
  EXPECT_EQ(Send(b_, kGoGoGo), kAffirmative);
  EXPECT_NEAR(b_->fear, 0.3f, 1e-5f);
  ASSERT_EQ(Top(b_), kTaskMoveTo);
  EXPECT_NEAR(b_->moveToPosition.x, 300.0f, 0.5f);
  EXPECT_GE(b_->moveToPosition.y, 1023.0f);
  EXPECT_LE(b_->moveToPosition.y, 2049.0f);

  EXPECT_EQ(Send(b_, kFallback), 0);
  EXPECT_NEAR(b_->fear, 0.8f, 1e-5f);
  EXPECT_NEAR(b_->aggression, 0.0f, 1e-5f);

  b_->tasks.clear();
  EXPECT_EQ(Send(b_, kStormTheFront), kAffirmative);
  EXPECT_NEAR(b_->fear, 0.5f, 1e-5f);
  EXPECT_NEAR(b_->aggression, 0.3f, 1e-5f);
  EXPECT_EQ(Top(b_), kTaskMoveTo);

  // A sender 1024 or more away that the bot cannot see: the order is ignored.
  b_->tasks.clear();
  Put(sender_, 1500, -1500);
  EXPECT_EQ(Send(b_, kFallback), 0);
  EXPECT_NEAR(b_->fear, 0.5f, 1e-5f);
}

TEST_F(Radio, AFallbackWithoutALastEnemyPositionExpectsTheEnemyNearestTheSender) {
  Edict* far_one = E().ConnectHuman("FarFoe", "10.0.0.3");
  Edict* near_one = E().ConnectHuman("NearFoe", "10.0.0.4");
  for (Edict* e : {far_one, near_one}) {
    SetTeam(e, 0);
    e->v.health = 100.0f;
  }
  Put(far_one, 300, 2500);
  Put(near_one, 300, 900);
  ClientTable::instance().Refresh();
  b_->lastEnemy = nullptr;
  b_->lastEnemyOrigin = tstd::Vec3D();
  EXPECT_EQ(Send(b_, kFallback), 0);
  EXPECT_EQ(b_->lastEnemy, near_one);
  EXPECT_NEAR(b_->lastEnemyOrigin.y, 900.0f, 0.5f);
  // A position already known is kept.
  b_->lastEnemy = far_one;
  b_->lastEnemyOrigin = tstd::Vec3D(300, 2500, 36);
  Send(b_, kFallback);
  EXPECT_EQ(b_->lastEnemy, far_one);
}

TEST_F(Radio, ReportsAndDroppedMessagesWhileDefusing) {
  b_->StartTask(kTaskDefuseBomb, 90.0f, -1, 0.0f, true);
  EXPECT_EQ(Send(b_, kReportTeam), kDefusingC4);
  // Anything else is dropped while defusing, even with the sender in view.
  EXPECT_EQ(Send(b_, kFollowMe), 0);
  EXPECT_EQ(b_->followUser, nullptr);
}

TEST_F(Radio, TheRadioModeIsReadAsItsWholeNumber) {
  // A fighting bot reports its enemies by count with chatter (mode 2), as spotted by radio (mode 1), and is in
  // combat half of the time either way; 1.5 is mode 1 and 2.7 mode 2, as everywhere else.
  struct Case {
    const char* mode;
    int answer;
  };
  Edict* foe = E().ConnectHuman("Foe", "10.0.0.9");
  foe->v.health = 100.0f;
  Put(foe, 200, 100);
  SetTeam(foe, 0);
  for (const Case& c : {Case{"1", 22}, Case{"1.5", 22}, Case{"2", 55}, Case{"2.7", 55}}) {
    SCOPED_TRACE(c.mode);
    cv("radio_mode").set(c.mode);
    std::set<int> said;
    for (int i = 0; i < 40; ++i) {
      b_->tasks.clear();
      b_->StartTask(kTaskAttack, 90.0f, -1, 0.0f, false);
      said.insert(Send(b_, kReportTeam));
    }
    EXPECT_EQ(said, (std::set<int>{47 /* InCombat */, c.answer})) << "55 SpottedOneEnemy, 22 EnemySpotted";
  }
  cv("radio_mode").revert();
}

TEST_F(Radio, ObeyZeroNeverSaysNegative) {
  b_->radioObeyPercent = 0;
  for (int id : {kFollowMe, kGoGoGo, kTakingFire, kNeedBackup, kStormTheFront, 27 /* ShesGonnaBlow */}) {
    SCOPED_TRACE(id);
    b_->tasks.clear();
    b_->enemySeenTime.start();
    const int said = Send(b_, id);
    EXPECT_NE(said, kNegative);
    EXPECT_EQ(b_->followUser, nullptr);
  }
}

TEST_F(Radio, ASenderWhoLeftGetsNothing) {
  sender_->free = 1;
  EXPECT_EQ(Send(b_, kFollowMe), 0);
  EXPECT_EQ(b_->followUser, nullptr);
  b_->radioSender = nullptr;
  b_->pendingRadio = kGoGoGo;
  b_->RespondToRadio();
  EXPECT_EQ(b_->pendingRadio, 0);
  EXPECT_TRUE(b_->messageQueue.empty());
}

TEST_F(Radio, RegroupSendsACounterTerroristToThePlantedBombWithItsKnife) {
  GameState& state = GameState::instance();
  struct Case {
    const char* what;
    int team;
    bool planted;
    int enemies;
    int weaponType;
    bool goes;
  } cases[] = {{"CT, bomb planted, nobody left", 1, true, 0, kWeaponRifle, true},
               {"a terrorist", 0, true, 0, kWeaponRifle, false},
               {"not planted", 1, false, 0, kWeaponRifle, false},
               {"an enemy alive", 1, true, 1, kWeaponRifle, false},
               {"the knife already out", 1, true, 0, kWeaponMelee, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Setup(b_, 0, 0);
    b_->team = c.team;
    state.bomb_planted = c.planted;
    state.bomb_position = tstd::Vec3D(800, 0, 0);
    b_->aliveEnemies = c.enemies;
    b_->currentWeaponType = c.weaponType;
    b_->moveToPosition = tstd::Vec3D();
    const int mark = fake_->command_count;
    EXPECT_EQ(Send(b_, 4 /* RegroupTeam */), c.goes ? kAffirmative : 0);
    EXPECT_EQ(Top(b_) == kTaskMoveTo, c.goes);
    EXPECT_EQ(b_->moveToPosition.x, c.goes ? 800.0f : 0.0f);
    bool knife = false;
    std::vector<std::string> all = GameCommands();
    for (size_t i = static_cast<size_t>(mark); i < all.size(); ++i)
      knife = knife || all[i].find("weapon_knife") != std::string::npos;
    EXPECT_EQ(knife, c.goes);
  }
  state.bomb_planted = false;
  state.bomb_position = tstd::Vec3D();
}

TEST_F(Radio, SectorClearFromACounterTerroristBotMarksTheSitesNearIt) {
  GameState& state = GameState::instance();
  state.bomb_planted = true;
  graph().nodes.clear();
  graph().nodes.push(MakeNode(0, 1000, 0, 36));
  graph().nodes.push(MakeNode(1, 1600, 0, 36));
  graph().nodes.push(MakeNode(2, 3000, 0, 36));
  graph().nodes.push(MakeNode(3, 1200, 0, 36));  // not a goal
  for (int i : {0, 1, 2}) graph().nodes[static_cast<size_t>(i)].flags |= Goal;
  graph().FillBuckets();
  graph().InitNodeLists();
  graph().searchedGoals.clear();
  Bot* reporter = ReadyBot("Reporter", 1);
  ASSERT_NE(reporter, nullptr);
  Setup(reporter, 900, 0);
  ClientTable::instance().Clear();
  ClientEntry& entry = ClientTable::instance().entry(5);
  entry.entity = reporter->entity;
  entry.flags = kClientUsed | kClientAlive | kClientBot;
  entry.team = entry.compare_team = 1;
  const ClientEntry entry_copy = entry;
  Edict* human = sender_;

  // From a human nothing happens.
  b_->tasks.clear();
  b_->StartTask(kTaskNormal, 20.0f, 3, 0.0f, true);
  EXPECT_EQ(Send(b_, 24), 0);
  EXPECT_TRUE(graph().searchedGoals.empty());

  // From the bot: the listener heading for a node within 1024 of the nearest site drops it; both sites near are
  // searched now, the far one not.
  sender_ = reporter->entity;
  EXPECT_EQ(Send(b_, 24), kAffirmative);
  EXPECT_EQ(b_->GetCurrentTask().data, -1);
  EXPECT_TRUE(graph().IsSearchedGoal(0));
  EXPECT_TRUE(graph().IsSearchedGoal(1));
  EXPECT_FALSE(graph().IsSearchedGoal(2));
  EXPECT_FALSE(graph().IsSearchedGoal(3));
  // Another report within half a second is not taken.
  graph().searchedGoals.clear();
  EXPECT_EQ(Send(b_, 24), 0);
  EXPECT_TRUE(graph().searchedGoals.empty());
  // Later it is; a bot heading elsewhere keeps its node.
  Frames(6, 0.1);
  // The frames' own upkeep knows neither bot's team in this world: both are set again.
  Setup(b_, 0, 0);
  ClientTable::instance().Clear();
  ClientTable::instance().entry(5) = entry_copy;
  b_->StartTask(kTaskNormal, 20.0f, 2, 0.0f, true);
  EXPECT_EQ(Send(b_, 24), 0);
  EXPECT_EQ(b_->GetCurrentTask().data, 2);
  EXPECT_TRUE(graph().IsSearchedGoal(0));
  sender_ = human;
  state.bomb_planted = false;
  graph().searchedGoals.clear();
  graph().nodes.clear();
  ClientTable::instance().Clear();
}

TEST_F(Radio, ChatterOnACampTaskKeepsToTheTeamsQuietTimes) {
  roster().teams[1] = TeamState{};
  b_->cooperation = 1.0f;  // chance 90
  b_->inEscapeZone = true;
  auto said = [&](int tries) {
    for (int i = 0; i < tries; ++i) {
      b_->messageQueue.clear();
      b_->queuedRadio = 0;
      b_->aliveTeammates = 1;  // the frames' own count finds none in this world
      b_->ChatterOnTask(kTaskCamp);
      if (!b_->messageQueue.empty()) return b_->queuedRadio;
    }
    return 0;
  };
  // Seeing an enemy, or hurt a second ago: nothing.
  b_->senseFlags = kSenseSee;
  EXPECT_EQ(said(60), 0);
  b_->senseFlags = 0;
  b_->damageTime = tstd::engine_time() - 1.0f;
  EXPECT_EQ(said(60), 0);
  b_->damageTime = 0.0f;
  // The team's last calls lie long back.
  roster().teams[1].lastCampMessageTime = roster().teams[1].lastMessageTime = tstd::engine_time() - 10.0f;
  // A CT camping in the escape zone says he guards it, and the team keeps quiet for two seconds after.
  EXPECT_EQ(said(60), 64);
  EXPECT_NEAR(roster().teams[1].lastCampMessageTime, tstd::engine_time(), 1e-4f);
  EXPECT_EQ(said(100), 0);
  // Other tasks say nothing.
  roster().teams[1].lastCampMessageTime = roster().teams[1].lastMessageTime = tstd::engine_time() - 10.0f;
  for (int i = 0; i < 40; ++i) {
    b_->messageQueue.clear();
    b_->ChatterOnTask(kTaskHunt);
    EXPECT_TRUE(b_->messageQueue.empty());
  }
  b_->inEscapeZone = false;
  roster().teams[1] = TeamState{};
}

TEST_F(Radio, ChatterOnSightWarnsOfTheBomberAndTheSniperWhenAlone) {
  ClientTable::instance().Clear();
  Edict* foe = Make("player");
  foe->free = 0;
  foe->v.health = 100.0f;
  Put(foe, 600, 0);
  b_->enemy = foe;
  b_->senseFlags = kSenseSee;
  b_->cooperation = 1.0f;
  auto said = [&](int tries) {
    for (int i = 0; i < tries; ++i) {
      b_->messageQueue.clear();
      b_->queuedRadio = 0;
      b_->ChatterOnSight();
      if (!b_->messageQueue.empty()) return b_->queuedRadio;
    }
    return 0;
  };
  struct Case {
    const char* what;
    int32_t weapons;
    bool mateNear;
    int id;
  } cases[] = {{"the bomb carrier", 1 << 6, false, 34},
               {"a sniper rifle", 1 << 18, false, 59},
               {"a rifle", 1 << 22, false, 0},
               {"the bomb carrier, a teammate near", 1 << 6, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    foe->v.weapons = c.weapons;
    ClientTable::instance().Clear();
    if (c.mateNear) {
      ClientEntry& mate = ClientTable::instance().entry(7);
      mate.entity = sender_;
      mate.flags = kClientUsed | kClientAlive;
      mate.team = mate.compare_team = 1;
      mate.origin = tstd::Vec3D(300, 0, 36);
    }
    EXPECT_EQ(said(40), c.id);
  }
  // The round's request for the bomb search is answered once by a CT who knows of the plant.
  ClientTable::instance().Clear();
  b_->senseFlags = 0;
  GameState::instance().bomb_planted = true;
  b_->knowsBombPlanted = true;
  roster().roundEventFlags |= 4u;
  EXPECT_EQ(said(1), 83);
  EXPECT_EQ(roster().roundEventFlags & 4u, 0u);
  EXPECT_EQ(said(5), 0);
  GameState::instance().bomb_planted = false;
  roster().roundEventFlags = 6;
}

}  // namespace
}  // namespace bot::test
