// Combat movement in the box world: approach or cover, strafing between walls, the pit beside the fighting ground,
// whether to charge and to engage, and the leader's cover call.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "tests/behaviour/behaviour_fixture.h"

namespace bot::test {
namespace {

class CombatMovementTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    E().cvars.Define("sv_gravity", "800");
    bot_ = ReadyBot("Fighter", 0);
    ASSERT_NE(bot_, nullptr);
    foe_ = ReadyBot("Foe", 1);
    ASSERT_NE(foe_, nullptr);
    bot_->thinkAllowed = foe_->thinkAllowed = false;
    for (Edict* e : {bot_->entity, foe_->entity}) {
      e->v.view_ofs[2] = 17.0f;
      e->v.flags |= kFlagOnGround;
      e->v.groundentity = game().world;
      e->v.movetype = kMoveWalk;
      e->v.health = 100.0f;
      e->v.fov = 90.0f;
    }
    Put(bot_->entity, 0, 0, 36);
    Put(foe_->entity, 600, 0, 36);
    foe_->entity->v.v_angle[1] = 180.0f;  // facing the bot
    bot_->viewAngles = tstd::Vec3D(0, 0, 0);
    bot_->entity->v.v_angle[0] = bot_->entity->v.v_angle[1] = 0.0f;
    bot_->entity->v.angles[1] = 0.0f;
    bot_->enemy = foe_->entity;
    bot_->senseFlags = kSenseSee;
    bot_->visibleParts = 2 | 4;
    bot_->health = 100.0f;
    bot_->aggression = 0.8f;
    bot_->fear = 0.2f;
    bot_->difficulty = 3;
    bot_->team = 0;
    foe_->team = 1;
    bot_->thinkInterval = 0.05f;
    bot_->currentWeaponType = kWeaponRifle;
    bot_->currentWeapon = 22;
    bot_->entity->v.weapons = (1 << 29) | (1 << 22);
    bot_->clipAmmo[22] = 30;
    Lay(*bot_, {{kTaskNormal, 0.0f, true}, {kTaskAttack, 90.0f, false}});
  }
  static void Put(Edict* e, float x, float y, float z) {
    e->v.origin[0] = x;
    e->v.origin[1] = y;
    e->v.origin[2] = z;
  }
  void Solid(float x0, float y0, float z0, float x1, float y1, float z1) {
    E().world.Add(Box{{x0, y0, z0}, {x1, y1, z1}});
    TraceCache::instance().Clear();
  }
  // Keeps the current fight style for the call (its timer runs).
  void HoldStyle(int style) {
    bot_->fightStyle = style;
    bot_->fightStyleTimer.set(5.0f);
  }

  Bot* bot_ = nullptr;
  Bot* foe_ = nullptr;
};

TEST_F(CombatMovementTest, TheApproachValueDecidesAdvanceHoldOrCover) {
  Solid(-2000, -2000, -16, 2000, 2000, 0);
  struct Case {
    const char* name;
    int type;
    float health;
    float forward;  // x maxspeed
    bool cover;
  } cases[] = {
      {"a rifleman at health 100, aggression 0.8 (a = 80) advances", kWeaponRifle, 100, 1.0f, false},
      {"a sniper holds (a = 49)", kWeaponSniper, 100, 0.0f, false},
      {"at health 40 (a = 32) it holds", kWeaponRifle, 40, 0.0f, false},
      {"at health 20 (a = 16) it backs off into cover", kWeaponRifle, 20, -1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(*bot_, {{kTaskNormal, 0.0f, true}, {kTaskAttack, 90.0f, false}});
    bot_->seekCoverTimer.clear();
    bot_->currentWeaponType = c.type;
    bot_->health = c.health;
    HoldStyle(0);  // no style: only the approach speaks
    bot_->forwardSpeed = 0.0f;
    bot_->AttackMovement();
    EXPECT_EQ(bot_->forwardSpeed, c.forward * 250.0f);
    EXPECT_EQ(bot_->GetCurrentTask().kind == kTaskSeekCover, c.cover);
  }
  // A running cover timer keeps the hurt bot fighting.
  Lay(*bot_, {{kTaskNormal, 0.0f, true}, {kTaskAttack, 90.0f, false}});
  bot_->seekCoverTimer.set(3.0f);
  bot_->AttackMovement();
  EXPECT_EQ(bot_->GetCurrentTask().kind, kTaskAttack);
  // Every fight style stops a gun's advance.
  for (int style : {1, 2}) {
    bot_->health = 100.0f;
    HoldStyle(style);
    bot_->strafeTimer.set(1.0f);
    bot_->AttackMovement();
    EXPECT_EQ(bot_->forwardSpeed, 0.0f) << style;
  }
}

TEST_F(CombatMovementTest, StrafingBetweenTwoWalls) {
  Solid(-2000, -2000, -16, 2000, 2000, 0);
  Solid(-2000, 40, 0, 2000, 60, 200);  // the left wall (+y)
  HoldStyle(1);
  bot_->strafeTimer.set(1.0f);
  bot_->strafeDirection = 1;
  bot_->strafeStartTime.start();
  bot_->AttackMovement();
  // Left is blocked: it turns right.
  EXPECT_EQ(bot_->strafeDirection, 2);
  EXPECT_EQ(bot_->sideSpeed, 250.0f);
  // Both sides blocked: no movement for 3 s.
  Solid(-2000, -60, 0, 2000, -40, 200);  // the right wall
  bot_->AttackMovement();
  EXPECT_EQ(bot_->forwardSpeed, 0.0f);
  EXPECT_EQ(bot_->sideSpeed, 0.0f);
  EXPECT_EQ(bot_->strafeDirection, 0);
  EXPECT_NEAR(bot_->strafeTimer.remaining(), 3.0f, 0.01f);
}

TEST_F(CombatMovementTest, AStrafeThatDoesNotMoveSwapsSides) {
  Solid(-2000, -2000, -16, 2000, 2000, 0);
  HoldStyle(1);
  bot_->strafeTimer.set(1.0f);
  bot_->strafeDirection = 2;
  bot_->strafeStartTime.start();
  bot_->strafeStartOrigin = bot_->origin();
  bot_->entity->v.velocity[1] = -100.0f;  // pushing, but not getting anywhere
  Frame(0.3);
  bot_->strafeTimer.set(1.0f);
  bot_->AttackMovement();
  EXPECT_EQ(bot_->strafeDirection, 1);
  EXPECT_EQ(bot_->sideSpeed, -250.0f);
  // Moved 5 units since the strafe began: it keeps its side.
  bot_->strafeStartTime.stamp = tstd::engine_time() - 0.3f;
  bot_->strafeStartOrigin = bot_->origin() + tstd::Vec3D(0, 5, 0);
  bot_->AttackMovement();
  EXPECT_EQ(bot_->strafeDirection, 1);
}

TEST_F(CombatMovementTest, ThePitOrTheLedgeBesideTheFightingGroundIsNeverEntered) {
  struct Case {
    const char* name;
    bool trench;  // ground again beyond it; else the ground ends at a ledge
  };
  for (const Case& c : {Case{"a 600-unit trench from 20 to 44", true}, Case{"a 500-unit ledge at 20", false}}) {
    SCOPED_TRACE(c.name);
    // Ground on the right (-y) and up to 20 units left of the bot.
    E().world.Clear();
    Solid(-2000, -2000, -16, 2000, 20, 0);
    if (c.trench) {
      Solid(-2000, 20, -616, 2000, 44, -600);
      Solid(-2000, 44, -16, 2000, 2000, 0);
    } else {
      Solid(-2000, 20, -516, 2000, 2000, -500);
    }
    HoldStyle(1);
    bot_->strafeTimer.set(1.0f);
    bot_->strafeDirection = 1;  // left, toward the drop
    bot_->strafeStartTime.start();
    bot_->strafeStartOrigin = bot_->origin();
    bot_->AttackMovement();
    EXPECT_GT(bot_->sideSpeed, 0.0f);  // turned away from the drop
    // Strafing right on solid ground is left alone.
    bot_->strafeDirection = 2;
    bot_->AttackMovement();
    EXPECT_EQ(bot_->sideSpeed, 250.0f);
  }
}

TEST_F(CombatMovementTest, ChargingAndEngaging) {
  // A fast enemy is always charged; a slow one by a calm bot almost never (f = 0, at least 0.1 of 100).
  bot_->aggression = bot_->fear = 0.5f;
  foe_->entity->v.velocity[0] = 210.0f;
  int fast = 0, slow = 0;
  for (int i = 0; i < 200; ++i) fast += bot_->ShouldCharge(600.0f) ? 1 : 0;
  foe_->entity->v.velocity[0] = 0.0f;
  for (int i = 0; i < 200; ++i) slow += bot_->ShouldCharge(600.0f) ? 1 : 0;
  EXPECT_EQ(fast, 200);
  EXPECT_LE(slow, 3);
  // On a ladder never.
  foe_->entity->v.velocity[0] = 210.0f;
  bot_->entity->v.movetype = kMoveFly;
  EXPECT_FALSE(bot_->ShouldCharge(600.0f));
  bot_->entity->v.movetype = kMoveWalk;

  // The answer is kept for 0.75 s; without a graph no path makes up for a failed charge roll.
  foe_->entity->v.velocity[0] = 0.0f;
  bot_->engageTimer.clear();
  graph().nodes.clear();
  EXPECT_FALSE(bot_->CanEngageEnemy());
  foe_->entity->v.velocity[0] = 210.0f;
  EXPECT_FALSE(bot_->CanEngageEnemy());
  Frame(0.8);
  bot_->nodeTime.clear();
  EXPECT_TRUE(bot_->CanEngageEnemy());
  EXPECT_GE(bot_->nodeTime.stamp, 0.0f);
  // Never while suspecting, in cover or camping, with a knife at range, or outside the view cone.
  struct Case {
    const char* name;
    int task;
    uint32_t sense;
    int type;
    float view_yaw;
  } refusals[] = {
      {"suspecting", kTaskAttack, kSenseSee | kSenseSuspect, kWeaponRifle, 0},
      {"seeking cover", kTaskSeekCover, kSenseSee, kWeaponRifle, 0},
      {"camping", kTaskCamp, kSenseSee, kWeaponRifle, 0},
      {"a knife at 600", kTaskAttack, kSenseSee, kWeaponMelee, 0},
      {"looking away", kTaskAttack, kSenseSee, kWeaponRifle, 180},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.name);
    Lay(*bot_, {{kTaskNormal, 0.0f, true}, {c.task, 90.0f, false}});
    bot_->senseFlags = c.sense;
    bot_->currentWeaponType = c.type;
    bot_->entity->v.v_angle[1] = c.view_yaw;
    bot_->entity->v.angles[1] = c.view_yaw;
    bot_->engageTimer.clear();
    EXPECT_FALSE(bot_->CanEngageEnemy());
  }
  // An invalid enemy (freed during the think) is refused without being read.
  bot_->enemy = nullptr;
  EXPECT_FALSE(bot_->CanEngageEnemy());
}

TEST_F(CombatMovementTest, ALeaderAloneSaysNothingWhenItSeeksCover) {
  cv("radio_mode").SetFloat(2.0f);
  ClientTable::instance().Refresh();
  bot_->messageQueue.clear();
  bot_->coverCallTimer.clear();
  bot_->CallSeekingCover();
  EXPECT_TRUE(bot_->messageQueue.empty());
  EXPECT_GE(bot_->coverCallTimer.remaining(), 14.9f);
  EXPECT_LE(bot_->coverCallTimer.remaining(), 30.1f);
  // A teammate in sight hears the fallback call; within the timer nothing more is said.
  Bot* mate = ReadyBot("Mate", 0);
  ASSERT_NE(mate, nullptr);
  mate->thinkAllowed = false;
  Put(mate->entity, -200, 0, 36);
  mate->entity->v.health = 100.0f;
  bot_->aliveTeammates = 1;
  ClientTable::instance().Refresh();
  bot_->CallSeekingCover();
  EXPECT_TRUE(bot_->messageQueue.empty());
  bot_->coverCallTimer.clear();
  bot_->CallSeekingCover();
  ASSERT_FALSE(bot_->messageQueue.empty());
  EXPECT_EQ(bot_->queuedRadio, 12);
}

}  // namespace
}  // namespace bot::test
