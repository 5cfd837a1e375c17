// Enemy search: the visibility table, the notice meters, choosing and keeping an enemy, the kill tail and the
// shots through a wall, with a scripted human enemy in front of a bot facing +x.
#include <gtest/gtest.h>

#include "behaviour/bot.h"
#include "behaviour/client_table.h"
#include "console/config.h"
#include "console/convar.h"
#include "console/weapon_type.h"
#include "engine/roster.h"
#include "engine/round_state.h"
#include "graph/graph.h"
#include "tests/behaviour/behaviour_fixture.h"

namespace bot::test {
namespace {

class EnemySearchTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    cv("use_engine_pvs_check").SetFloat(0.0f);
    cv("notice_model").SetFloat(0.0f);
    cv("check_darkness").SetFloat(0.0f);  // the fixture's nodes have no measured light
    bot_ = ReadyBot("Watcher", 0);
    ASSERT_NE(bot_, nullptr);
    EntityVars& v = bot_->entity->v;
    v.origin[0] = v.origin[1] = 0.0f;
    v.origin[2] = 36.0f;
    v.view_ofs[2] = 17.0f;
    v.v_angle[0] = v.v_angle[1] = v.v_angle[2] = 0.0f;
    v.fov = 90.0f;
    v.flags |= kFlagOnGround;
    bot_->alive = true;
    bot_->team = 0;
    bot_->difficulty = 4;
    bot_->thinkAllowed = false;  // the tests call the search themselves
    roster().OnNewRound();       // no team call times left from another test
    bot_->thinkAllowed = false;
    bot_->UpdateBodyAngles();
  }
  void TearDown() override {
    for (const char* name : {"use_engine_pvs_check", "notice_model", "check_enemy_rendering",
                             "check_enemy_invincibility", "check_darkness", "radio_mode", "shoots_thru_walls"})
      cv(name).Revert();
    GameState::instance().grenades.clear();
    BehaviourTest::TearDown();
  }
  Edict* Enemy(const char* name, float x, float y) {
    Edict* e = E().ConnectHuman(name, "127.0.0.1");
    e->v.health = 100.0f;
    e->v.deadflag = 0;
    e->v.solid = 3;
    e->v.takedamage = 2.0f;
    e->v.movetype = kMoveWalk;
    e->v.rendermode = 0;
    Move(e, x, y);
    SetTeam(e, 1);
    return e;
  }
  void Move(Edict* e, float x, float y, float z = 36.0f) {
    e->v.origin[0] = x;
    e->v.origin[1] = y;
    e->v.origin[2] = z;
    ClientTable::instance().Refresh();
    for (int i = 1; i < ClientTable::kSlots; ++i)
      if (ClientTable::instance().entry(i).entity == e) ClientTable::instance().entry(i).team = 1;
    SetTeam(e, 1);
  }
  void Wall(float x, float thickness, float top = 200.0f) {
    E().world.Add(Box{{x, -300.0f, 0.0f}, {x + thickness, 300.0f, top}});
  }
  Bot* bot_ = nullptr;
};

TEST_F(EnemySearchTest, VisibilityTable) {
  Edict* e = Enemy("Target", 500, 0);
  EXPECT_TRUE(bot_->IsEnemyVisible(e));
  EXPECT_EQ(bot_->visibleParts, 4 | 2) << "origin and head";
  Move(e, -500, 0);
  EXPECT_FALSE(bot_->IsEnemyVisible(e)) << "behind the bot";
  Move(e, 500, 0);

  // Smoke between: only landed smoke with the checks at 2 hides.
  Edict* g = E().edicts.Allocate();
  g->v.classname = E().strings.Alloc("grenade");
  GameState::instance().grenades.push(ActiveGrenade{g, kGrenadeSmoke, tstd::Vec3D(250, 0, 50)});
  EXPECT_TRUE(bot_->IsEnemyVisible(e)) << "smoke still in flight";
  g->v.flags |= kFlagOnGround;
  EXPECT_FALSE(bot_->IsEnemyVisible(e)) << "landed smoke";
  cv("smoke_grenade_checks").SetFloat(1.0f);
  EXPECT_TRUE(bot_->IsEnemyVisible(e));
  cv("smoke_grenade_checks").Revert();
  GameState::instance().grenades.clear();

  e->v.flags |= kFlagNoTarget;
  EXPECT_FALSE(bot_->IsEnemyVisible(e));
  EXPECT_EQ(bot_->visibleParts, 0);
  e->v.flags &= ~kFlagNoTarget;

  // Rendering tricks count only with their check on.
  e->v.rendermode = 2;
  e->v.renderamt = 10.0f;
  EXPECT_TRUE(bot_->IsEnemyVisible(e));
  cv("check_enemy_rendering").SetFloat(1.0f);
  EXPECT_FALSE(bot_->IsEnemyVisible(e)) << "nearly transparent";
  e->v.weapons = 1 << 28;
  e->v.button = kButtonAttack;
  EXPECT_TRUE(bot_->IsEnemyVisible(e)) << "an armed enemy that fires shows";
  e->v.button = 0;
  e->v.weapons = 0;
  e->v.renderamt = 50.0f;
  EXPECT_FALSE(bot_->IsEnemyVisible(e)) << "dim and not firing";
  e->v.renderamt = 255.0f;
  EXPECT_TRUE(bot_->IsEnemyVisible(e));
  e->v.rendermode = 0;

  cv("check_enemy_invincibility").SetFloat(1.0f);
  e->v.takedamage = 0.0f;
  EXPECT_FALSE(bot_->IsEnemyVisible(e)) << "takes no damage";
  e->v.takedamage = 2.0f;
  e->v.flags |= kFlagGodMode;
  EXPECT_FALSE(bot_->IsEnemyVisible(e));
  e->v.flags &= ~kFlagGodMode;
  EXPECT_TRUE(bot_->IsEnemyVisible(e));
}

TEST_F(EnemySearchTest, BodyPartOrder) {
  Edict* e = Enemy("Target", 500, 0);
  // A low wall hides the origin (the line crosses x = 250 at z 44.5) but not the head (z 57).
  Wall(250, 8, 56);
  EXPECT_TRUE(bot_->IsEnemyVisible(e));
  EXPECT_EQ(bot_->visibleParts, 2);
  EXPECT_FLOAT_EQ(bot_->enemyAimPoint.z, 61.0f) << "the end of the line that found the head";
}

TEST_F(EnemySearchTest, SideFoundWhenOriginHeadAndFeetAreHidden) {
  Edict* e = Enemy("Target", 500, 0);
  // A narrow pillar in front of the enemy covers the centre line only.
  E().world.Add(Box{{480.0f, -5.0f, 0.0f}, {490.0f, 5.0f, 200.0f}});
  EXPECT_TRUE(bot_->IsEnemyVisible(e));
  EXPECT_EQ(bot_->visibleParts, 8);
  EXPECT_GT(bot_->enemyAimPoint.y, 0.0f) << "left first";
}

TEST_F(EnemySearchTest, DarknessHidesANewEnemyOnly) {
  cv("check_darkness").SetFloat(1.0f);
  graph().nodes.clear();
  Node n{};
  n.origin = tstd::Vec3D(500, 0, 36);
  n.light = 2.0f;
  for (Link& l : n.links) l.index = -1;
  graph().nodes.push(n);
  Edict* e = Enemy("Target", 500, 0);
  EXPECT_FALSE(bot_->IsEnemyVisible(e));
  bot_->enemy = e;
  EXPECT_TRUE(bot_->IsEnemyVisible(e)) << "the current enemy stays in sight";
  bot_->enemy = nullptr;
  Frame(0.2);
  e->v.effects |= kEffectDimLight;
  EXPECT_TRUE(bot_->IsEnemyVisible(e)) << "its flashlight shows it";
}

TEST_F(EnemySearchTest, NoticeMeter) {
  Edict* e = Enemy("Target", 500, 0);
  bot_->visibleParts = 4 | 2;
  e->v.button = kButtonAttack;
  EXPECT_FALSE(bot_->NoticeEnemy(e)) << "the first sighting creates the meter";
  Frame(0.005);
  EXPECT_FALSE(bot_->NoticeEnemy(e));
  Frame(0.006);
  EXPECT_TRUE(bot_->NoticeEnemy(e)) << "a firing enemy after 0.011 s";

  // A still, distant enemy showing only its head: 12 / 11 x 0.8 x 0.6 x 1.15 = 0.6 a second.
  Edict* far = Enemy("Far", 2000, 0);
  bot_->visibleParts = 2;
  EXPECT_FALSE(bot_->NoticeEnemy(far));
  double waited = 0.0;
  while (!bot_->NoticeEnemy(far) && waited < 5.0) {
    Frame(0.1);
    waited += 0.1;
  }
  EXPECT_GT(waited, 1.5);
  EXPECT_LT(waited, 1.8);

  // A gap above one second restarts the meter.
  Frame(1.1);
  EXPECT_FALSE(bot_->NoticeEnemy(far));
  Frame(0.1);
  EXPECT_FALSE(bot_->NoticeEnemy(far));

  // The map empties once it holds more than 31 entries.
  for (int i = 0; i < 32; ++i) bot_->noticeMeters.push(Bot::NoticeMeter{1000 + i, 0.0f, 0.0f});
  EXPECT_FALSE(bot_->NoticeEnemy(far));
  EXPECT_EQ(bot_->noticeMeters.length(), 1u);
}

TEST_F(EnemySearchTest, NearerEnemyWinsFirstSlotOnATie) {
  Edict* a = Enemy("First", 500, 100);
  Edict* b = Enemy("Second", 500, -100);
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, a) << "tie: the first slot";
  EXPECT_NE(bot_->senseFlags & kSenseSee, 0u);
  EXPECT_NE(bot_->aimFlags & kAimEnemy, 0u);
  bot_->enemy = nullptr;
  bot_->enemyUpdateTimer.clear();
  Move(b, 400, -100);
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, b);
}

TEST_F(EnemySearchTest, EngagementAndKeepTimer) {
  Edict* e = Enemy("Target", 500, 0);
  bot_->reactionTime = 0.4f;
  bot_->currentWeaponType = kWeaponRifle;
  bot_->UpdateEnemy();
  ASSERT_EQ(bot_->enemy, e);
  EXPECT_NEAR(bot_->enemyReaction.remaining(), 0.4f, 0.01f);
  EXPECT_EQ(bot_->reactionTime, 0.0f);
  EXPECT_NEAR(bot_->enemyUpdateTimer.remaining(), 0.85f, 0.01f);
  EXPECT_EQ(bot_->lastEnemy, e);
  EXPECT_FLOAT_EQ(bot_->lastEnemyOrigin.x, 500.0f);
  // Kept without a full search: a nearer enemy appearing meanwhile is not taken.
  Enemy("Nearer", 300, 50);
  Frame(0.1);
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, e);
  bot_->currentWeaponType = kWeaponMelee;
  Frame(0.1);
  bot_->UpdateEnemy();
  EXPECT_NEAR(bot_->enemyUpdateTimer.remaining(), 1.25f, 0.01f) << "a knife keeps longer";
}

TEST_F(EnemySearchTest, SpottedCallRateLimit) {
  cv("radio_mode").SetFloat(2.0f);
  Edict* a = Enemy("A", 500, 0);
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemyCountReports, 1);
  // A second new enemy within 2 s of the call makes none.
  Move(a, -500, 0);
  Enemy("B", 500, 50);
  Frame(1.0);
  bot_->enemyUpdateTimer.clear();
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemyCountReports, 1);
  cv("radio_mode").SetFloat(1.0f);
  Frame(2.1);
  bot_->enemy = nullptr;
  bot_->aliveTeammates = 1;  // chatter is only pushed with someone to hear it
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemyCountReports, 1);
  EXPECT_EQ(bot_->queuedRadio, 22) << "mode 1 pushes the chatter event";
}

TEST_F(EnemySearchTest, KillTail) {
  Edict* e = Enemy("Target", 500, 0);
  bot_->aggression = 0.1f;
  bot_->UpdateEnemy();
  ASSERT_EQ(bot_->enemy, e);
  e->v.health = 0.0f;
  e->v.deadflag = 2;
  ClientTable::instance().Refresh();
  Frame(0.05);
  EXPECT_TRUE(bot_->LookupEnemies()) << "keeps firing briefly";
  EXPECT_EQ(bot_->enemy, nullptr);
  EXPECT_EQ(bot_->lastEnemy, e);
  EXPECT_NEAR(bot_->keepFiringTimer.remaining(), 0.15f, 0.01f);
  EXPECT_NE(bot_->senseFlags & kSenseSuspect, 0u);

  // An enemy last seen half a second before it died leaves no tail once the timer has run out.
  e->v.health = 100.0f;
  e->v.deadflag = 0;
  ClientTable::instance().Refresh();
  Frame(0.3);
  bot_->enemy = e;
  bot_->enemySeenTime.stamp = static_cast<float>(clock_) - 0.5f;
  e->v.health = 0.0f;
  e->v.deadflag = 2;
  Move(e, -500, 0);
  EXPECT_FALSE(bot_->LookupEnemies());

  // A sniper never keeps firing at the body.
  bot_->enemy = e;
  bot_->enemySeenTime.start();
  bot_->currentWeaponType = kWeaponSniper;
  EXPECT_FALSE(bot_->LookupEnemies());
}

TEST_F(EnemySearchTest, KeepsAHiddenEnemyThroughAWallByRoll) {
  cv("shoots_thru_walls").SetFloat(1.0f);
  bot_->currentWeapon = 18;  // power 3
  DifficultyTweaks tweaks = *bot_->difficultyData;
  tweaks.seenThruWallChance = 100;
  bot_->difficultyData = &tweaks;
  Edict* e = Enemy("Target", 500, 0);
  Wall(300, 16);
  // A chance of 100 is first narrowed to [25, 100]: about 62 of 100 rolls keep the hidden enemy.
  int kept = 0;
  for (int trial = 0; trial < 60; ++trial) {
    Frame(0.3);
    bot_->enemy = e;
    bot_->senseFlags |= kSenseSee;
    bot_->enemyUpdateTimer.clear();
    bot_->wallShotTimer.clear();
    bot_->wallShotRollTimer.clear();
    bot_->penetrationCacheTimer.clear();
    bot_->aimFlags = 0;
    if (!bot_->LookupEnemies()) {
      EXPECT_EQ(bot_->lastEnemy, e);
      continue;
    }
    ++kept;
    EXPECT_EQ(bot_->enemy, e);
    EXPECT_NE(bot_->aimFlags & kAimLast, 0u);
    EXPECT_GE(bot_->wallShotTimer.remaining(), 0.99f);
    EXPECT_LE(bot_->wallShotTimer.remaining(), 1.51f);
    EXPECT_GE(bot_->wallShotRollTimer.remaining(), 0.74f);
    // While the wall shot runs the enemy stays without a roll.
    Frame(0.1);
    EXPECT_TRUE(bot_->LookupEnemies());
  }
  EXPECT_GT(kept, 20);
  EXPECT_LT(kept, 55);
  bot_->difficultyData = nullptr;
}

}  // namespace
}  // namespace bot::test
