// The combat task handlers: the end of Attack, cover seeking without cover, the blinded bot's chances and the
// grenade throws' cancels.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/game.h"
#include "engine/round_state.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "tests/behaviour/behaviour_fixture.h"

namespace bot::test {
namespace {

class CombatTasksTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    bot_ = ReadyBot("Fighter", 0);
    ASSERT_NE(bot_, nullptr);
    foe_ = ReadyBot("Foe", 1);
    ASSERT_NE(foe_, nullptr);
    bot_->thinkAllowed = foe_->thinkAllowed = false;
    bot_->team = 0;
    for (Edict* e : {bot_->entity, foe_->entity}) {
      e->v.view_ofs[2] = 17.0f;
      e->v.movetype = kMoveWalk;
      e->v.health = 100.0f;
    }
    Put(bot_->entity, 0, 0, 36);
    Put(foe_->entity, 600, 0, 36);
  }
  static void Put(Edict* e, float x, float y, float z) {
    e->v.origin[0] = x;
    e->v.origin[1] = y;
    e->v.origin[2] = z;
  }
  void Top(int kind, int data = -1, float time = 0.0f) {
    Lay(*bot_, {{kTaskNormal, 0.0f, true}});
    bot_->tasks.push_back(Task{Bot::TaskTableRow(kind).handler, kind, 90.0f, data, time, false});
  }
  Bot* bot_ = nullptr;
  Bot* foe_ = nullptr;
};

TEST_F(CombatTasksTest, AttackEndsWhenTheEnemyIsLostOrItsEntityFreed) {
  Top(kTaskAttack);
  bot_->enemy = nullptr;
  bot_->lastEnemyOrigin = tstd::Vec3D(300, 20, 36);
  bot_->RunCurrentTask();
  EXPECT_EQ(bot_->GetCurrentTask().kind, kTaskNormal);
  EXPECT_EQ(bot_->destination.x, 300.0f);
  EXPECT_EQ(bot_->destination.y, 20.0f);
  // The enemy's entity freed in the middle of the fight: the task ends without moving toward it.
  Top(kTaskAttack);
  bot_->enemy = foe_->entity;
  foe_->entity->free = 1;
  bot_->forwardSpeed = 7.0f;
  bot_->RunCurrentTask();
  foe_->entity->free = 0;
  EXPECT_EQ(bot_->GetCurrentTask().kind, kTaskNormal);
  EXPECT_EQ(bot_->forwardSpeed, 7.0f);
  // A living enemy keeps a healthy bot fighting; a badly hurt one turns to cover from its attack movement.
  bot_->health = 100.0f;
  bot_->aggression = 0.8f;
  Top(kTaskAttack);
  bot_->enemy = foe_->entity;
  bot_->senseFlags = kSenseSee;
  bot_->RunCurrentTask();
  EXPECT_EQ(bot_->GetCurrentTask().kind, kTaskAttack);
  bot_->health = 20.0f;
  bot_->seekCoverTimer.clear();
  bot_->RunCurrentTask();
  EXPECT_EQ(bot_->GetCurrentTask().kind, kTaskSeekCover);
}

TEST_F(CombatTasksTest, SeekCoverWithoutCoverStillArmsItsTimer) {
  graph().nodes.clear();
  for (Edict* last : {static_cast<Edict*>(nullptr), foe_->entity}) {
    SCOPED_TRACE(last == nullptr ? "no enemy remembered" : "no cover node");
    Top(kTaskSeekCover);
    bot_->lastEnemy = last;
    bot_->lastEnemyOrigin = tstd::Vec3D(600, 0, 36);
    bot_->seekCoverTimer.clear();
    bot_->RunCurrentTask();
    EXPECT_EQ(bot_->GetCurrentTask().kind, kTaskNormal);
    EXPECT_GE(bot_->seekCoverTimer.remaining(), 2.99f);
    EXPECT_LT(bot_->seekCoverTimer.remaining(), 6.0f);
    EXPECT_EQ(bot_->previousGoal, -1);
  }
}

TEST_F(CombatTasksTest, ABlindBotsChancesFollowItsDifficulty) {
  ASSERT_GT(graph().node_count(), 0);
  struct Case {
    int difficulty;
    double aims, escapes;
  } cases[] = {{0, 0.0, 0.5}, {2, 0.5, 0.75}, {4, 1.0, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difficulty);
    bot_->difficulty = c.difficulty;
    int aimed = 0, escaped = 0;
    const int runs = 1000;
    for (int i = 0; i < runs; ++i) {
      Top(kTaskBlind, -1);
      bot_->blindTimer.set(5.0f);
      bot_->blindEscapeNode = 0;
      bot_->blindForwardSpeed = 123.0f;
      bot_->lastEnemy = foe_->entity;
      bot_->lastEnemyOrigin = tstd::Vec3D(600, 0, 36);
      bot_->aimOnTarget = false;
      bot_->forwardSpeed = 0.0f;
      bot_->path.clear();
      bot_->RunCurrentTask();
      aimed += bot_->aimOnTarget ? 1 : 0;
      escaped += bot_->forwardSpeed != 123.0f ? 1 : 0;
      if (bot_->aimOnTarget) {
        // Roughly where the enemy was: within 600 x 272 / 2048 in x and y.
        EXPECT_LE(std::fabs(bot_->lookAt.x - 600.0f), 600.0f * 272.0f / 2048.0f + 0.01f);
        EXPECT_EQ(bot_->lookAt.z, 36.0f);
      }
    }
    EXPECT_NEAR(static_cast<double>(aimed) / runs, c.aims, 0.05);
    EXPECT_NEAR(static_cast<double>(escaped) / runs, c.escapes, 0.05);
  }
  // The task ends once the blindness is over.
  Top(kTaskBlind);
  bot_->blindTimer.clear();
  bot_->blindEscapeNode = -1;
  bot_->RunCurrentTask();
  EXPECT_EQ(bot_->GetCurrentTask().kind, kTaskNormal);
}

TEST_F(CombatTasksTest, GrenadeThrowsCancelCloseTargetsAndImpossibleThrows) {
  // A rifleman carrying all three grenades is no grenadier: the close-target cancel applies to it.
  bot_->entity->v.weapons = (1 << 29) | (1 << 22) | (1 << 4) | (1 << 9) | (1 << 25);
  bot_->clipAmmo[22] = 30;
  bot_->currentWeapon = 22;
  bot_->currentWeaponType = kWeaponRifle;
  ASSERT_FALSE(bot_->IsGrenadier());
  struct Case {
    int kind;
    float distance;
    bool walled;         // a wall up to the sky just short of the target: neither a throw nor a lob reaches it
    bool velocityTried;  // the 385-unit cancel comes first
    bool cancels;
  } cases[] = {
      {kTaskThrowExplosive, 384, false, false, true},
      {kTaskThrowExplosive, 400, true, true, true},
      {kTaskThrowFlashbang, 384, false, false, true},
      {kTaskThrowFlashbang, 400, true, true, true},
      {kTaskThrowSmoke, 200, true, true, true},
      {kTaskThrowSmoke, 400, true, true, true},
      // The open room: the real trajectory tests find a throw and the bot pulls the pin of the grenade in hand.
      {kTaskThrowExplosive, 600, false, true, false},
      {kTaskThrowFlashbang, 600, false, true, false},
      {kTaskThrowSmoke, 200, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << Bot::TaskTableRow(c.kind).name << " at " << c.distance
                                    << (c.walled ? " behind a wall" : ""));
    E().world.Clear();
    E().world.Add(Box{{-2000, -2000, -10}, {2000, 2000, 0}});
    if (c.walled) E().world.Add(Box{{c.distance - 40, -2000, 0}, {c.distance - 30, 2000, 8000}});
    TraceCache::instance().Clear();
    Top(c.kind, -1, tstd::engine_time() + 2.16f);
    bot_->senseFlags = 0;
    bot_->currentWeapon = c.cancels ? 22 : c.kind == kTaskThrowExplosive ? 4 : c.kind == kTaskThrowFlashbang ? 25 : 9;
    bot_->aimFlags = 0;
    bot_->lastButtons = 0;
    bot_->entity->v.button = 0;
    bot_->throwTarget = tstd::Vec3D(c.distance, 0, 36);
    bot_->grenadeVelocity = tstd::Vec3D(1, 2, 3);
    bot_->grenadeCheckTimer.clear();
    bot_->RunCurrentTask();
    EXPECT_TRUE(bot_->isThrowingGrenade);
    bot_->isThrowingGrenade = false;
    if (c.cancels) {
      EXPECT_EQ(bot_->GetCurrentTask().kind, kTaskNormal);
      EXPECT_NEAR(bot_->grenadeCheckTimer.remaining(), 1.2f, 0.01f);
      EXPECT_EQ(bot_->grenadeVelocity.empty(), c.velocityTried);
      EXPECT_EQ(bot_->aimFlags & kAimGrenade, 0u);
    } else {
      EXPECT_EQ(bot_->GetCurrentTask().kind, c.kind);
      EXPECT_GT(bot_->grenadeVelocity.length(), 10.0f);
      EXPECT_NE(bot_->aimFlags & kAimGrenade, 0u);
      EXPECT_NE(bot_->entity->v.button & kButtonAttack, 0);
    }
  }
}

TEST_F(CombatTasksTest, TheWindowIsShotAndGivenUpAfter3Point5Seconds) {
  // A func_breakable window of health 50 straight ahead.
  Edict* window = Make("func_breakable");
  window->free = 0;
  window->v.solid = 4;
  window->v.health = 50.0f;
  window->v.takedamage = 1.0f;
  window->v.movetype = kMovePush;
  E().world.AddEntity(window, Box{{100, -32, 0}, {110, 32, 96}}, EntityKind::Player);
  TraceCache::instance().Clear();
  Breakables& set = Breakables::instance();
  set.present = true;
  set.known.add(game().EntityIndex(window));
  ASSERT_TRUE(set.IsShootable(window, false));
  bot_->entity->v.v_angle[0] = bot_->entity->v.v_angle[1] = 0.0f;
  bot_->entity->v.weapons = (1 << 29) | (1 << 22);
  bot_->clipAmmo[22] = 30;
  bot_->currentWeapon = 22;
  bot_->currentWeaponType = kWeaponRifle;
  bot_->breakable = window;
  bot_->breakableOrigin = tstd::Vec3D(105, 0, 53);
  bot_->breakableTimer.clear();
  Top(kTaskShootBreakable);
  // The think starts each handler at full speed; a bot that likes to crouch shoots crouched, and stands still.
  bot_->forwardSpeed = 250.0f;
  bot_->sideSpeed = 125.0f;
  bot_->preferCrouch = true;
  bot_->RunCurrentTask();
  EXPECT_EQ(bot_->GetCurrentTask().kind, kTaskShootBreakable);
  EXPECT_TRUE(bot_->aimOnTarget);
  EXPECT_NE(bot_->aimFlags & kAimOverride, 0u);
  EXPECT_NEAR(bot_->shootTime, tstd::engine_time(), 1e-4f);
  EXPECT_NEAR(bot_->breakableTimer.remaining(), 3.5f, 0.01f);
  EXPECT_EQ(bot_->forwardSpeed, 0.0f);
  EXPECT_EQ(bot_->sideSpeed, 0.0f);
  EXPECT_NE(bot_->buttons.value() & kButtonDuck, 0) << "crouched";
  bot_->preferCrouch = false;
  // Still standing after 3.5 s: remembered as given up, never taken on again.
  Frame(3.6);
  bot_->RunCurrentTask();
  EXPECT_EQ(bot_->GetCurrentTask().kind, kTaskNormal);
  ASSERT_EQ(bot_->breakableList.length(), 1u);
  EXPECT_EQ(bot_->breakableList[0], window);
  EXPECT_EQ(bot_->breakable, nullptr);
  bot_->breakable = window;
  Top(kTaskShootBreakable);
  bot_->aimOnTarget = false;
  bot_->RunCurrentTask();
  EXPECT_EQ(bot_->GetCurrentTask().kind, kTaskNormal);
  EXPECT_FALSE(bot_->aimOnTarget);
  // A seen enemy ends the task at once.
  bot_->breakableList.clear();
  Top(kTaskShootBreakable);
  bot_->enemy = foe_->entity;
  bot_->senseFlags = kSenseSee;
  bot_->RunCurrentTask();
  EXPECT_EQ(bot_->GetCurrentTask().kind, kTaskNormal);
  set.known.clear();
  set.present = false;
}

}  // namespace
}  // namespace bot::test
