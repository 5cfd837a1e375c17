// The scripted game's firing as the bots meet it: shots from the eyes along the view that damage the first player
// or breakable hit, the clip and the punch, the kill, burst and zoom on Fire2; and a bot shooting the window that
// blocks its way.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/round_state.h"
#include "engine/trace_cache.h"
#include "tests/behaviour/combat_arena.h"

namespace bot::test {
namespace {

// A room with a func_breakable window of health 50 across the way east.
inline constexpr const char* kWindowRoom =
    "box -600 -400 -16 600 400 0 tex=floor\n"
    "point info_player_deathmatch 0 0 36\n"
    "point info_player_start 400 0 36\n"
    "brush func_breakable 200 -32 0 210 32 96 health=50\n";

class FiringWorldTest : public ArenaTest {
 protected:
  // The buttons of one command as the game reads them after the move.
  void Press(Edict* who, int buttons) {
    who->v.button = buttons;
    if (auto post = game_link().entity_api.get<EntitySlot::PlayerPostThink>()) post(who);
  }
  FakeWeapons& Of(Edict* who) { return fake_->weapons[SlotOf(who)]; }
};

TEST_F(FiringWorldTest, ShotsDamageTheFirstPlayerHitKickThePunchAndKill) {
  Edict* human = Human("Gunman", 300, 0);
  Bot* b = Join("Target", 3, 0, 0);
  ASSERT_NE(b, nullptr);
  b->thinkAllowed = false;
  const int h = SlotOf(human);
  fake_->give_weapon(human, 22, 30, 90, 1);
  HumanCommand(human, b->entity, false);
  // A shot along the view: one cartridge, a Damage message to the bot naming the human, the punch kicked.
  HumanCommand(human, b->entity, true);
  EXPECT_EQ(Of(human).clip[22], 29);
  EXPECT_EQ(fake_->hits[h], 1);
  EXPECT_EQ(b->entity->v.health, 67.0f);
  EXPECT_EQ(b->lastEnemy, human);
  EXPECT_EQ(b->damageBits, 2);
  EXPECT_FLOAT_EQ(human->v.punchangle[0], -1.2f);
  // The kick wears off frame by frame: 1.2 - (10 + 0.6) x 0.01 after one frame, none a quarter second later.
  Tick(0.01);
  EXPECT_NEAR(human->v.punchangle[0], -(1.2f - 10.6f * 0.01f), 1e-4f);
  Ticks(25, 0.01);
  EXPECT_EQ(human->v.punchangle[0], 0.0f);
  // The m4a1 held on Fire fires again every 0.1 s; the fourth hit kills: DeathMsg, and the bot is dead.
  HumanCommand(human, b->entity, false);
  HumanCommand(human, b->entity, true);
  EXPECT_EQ(fake_->shots[h], 2);
  HumanCommand(human, b->entity, true);
  EXPECT_EQ(fake_->shots[h], 2) << "held, but the next shot is not due yet";
  ASSERT_TRUE(TickUntil(
      [&] {
        HumanCommand(human, b->entity, true);
        return fake_->kills[h] > 0;
      },
      1.0));
  EXPECT_EQ(fake_->shots[h], 4);
  EXPECT_EQ(fake_->hits[h], 4);
  EXPECT_EQ(b->entity->v.deadflag, 2);
  Tick(0.01);
  EXPECT_FALSE(b->alive);
  // A dead body does not stop the next bullet: nothing else behind it is hit.
  HumanCommand(human, b->entity, false);
  const int hits = fake_->hits[h];
  HumanCommand(human, b->entity, true);
  EXPECT_EQ(fake_->hits[h], hits);
}

TEST_F(FiringWorldTest, Fire2TogglesBurstWithTheGamesTextsAndStepsTheZoom) {
  Bot* b = Join("Switcher", 3, 0, 0);
  ASSERT_NE(b, nullptr);
  b->thinkAllowed = false;
  FakeWeapons& w = Of(b->entity);
  ASSERT_EQ(w.held, 17);
  // The glock18: burst on, then semi-automatic again; the bot reads the game's texts.
  Press(b->entity, kButtonAttack2);
  EXPECT_EQ(b->burstMode, 1);
  Press(b->entity, 0);
  const int clip = w.clip[17];
  Press(b->entity, kButtonAttack);
  EXPECT_EQ(w.clip[17], clip - 3) << "a burst takes three cartridges";
  Press(b->entity, kButtonAttack2);
  EXPECT_EQ(b->burstMode, 2);
  Press(b->entity, 0);
  Press(b->entity, kButtonAttack);
  EXPECT_EQ(w.clip[17], clip - 4);
  // The famas: burst and back to full-auto.
  fake_->give_weapon(b->entity, 15, 25, 90, 1);
  Press(b->entity, kButtonAttack2);
  EXPECT_EQ(b->burstMode, 1);
  Press(b->entity, 0);
  Press(b->entity, kButtonAttack2);
  EXPECT_EQ(b->burstMode, 2);
  // A sniper rifle steps its zoom through 40, 10 and back to 90.
  fake_->give_weapon(b->entity, 3, 10, 20, 1);
  for (float fov : {40.0f, 10.0f, 90.0f}) {
    Press(b->entity, 0);
    Press(b->entity, kButtonAttack2);
    EXPECT_EQ(b->entity->v.fov, fov);
  }
}

TEST_F(FiringWorldTest, TheRecoilCompensatedAimPutsAKickedShotOnTheTarget) {
  Edict* human = Human("Far", 1000, 0);
  Bot* b = Join("Sprayer", 4, 0, 0);
  ASSERT_NE(b, nullptr);
  b->thinkAllowed = false;
  const int slot = SlotOf(b->entity);
  fake_->give_weapon(b->entity, 22, 30, 90, 1);
  ASSERT_TRUE(TickUntil([&] { return b->currentWeapon == 22; }, 1.0));
  // Three shots straight up into the sky kick the punch to -3.6 degrees.
  b->entity->v.v_angle[0] = -80.0f;
  for (int i = 0; i < 3; ++i) {
    Press(b->entity, 0);
    Press(b->entity, kButtonAttack);
  }
  ASSERT_FLOAT_EQ(b->entity->v.punchangle[0], -3.6f);
  // The body point of the enemy at 1000 units, compensated at once (a think of 0.1 s takes the whole step).
  b->enemy = human;
  b->visibleParts = 2;
  b->thinkInterval = 0.1f;
  b->recoilCompensation = 0.0f;
  b->trackingError = 0.0f;
  b->trackingDirection = tstd::Vec3D();
  b->trackingTime = tstd::engine_time();
  const tstd::Vec3D aim = b->GetEnemyAimPoint();
  // Looking at it, the next shot leaves along the view plus the punch and must still meet the human's box.
  const tstd::Vec3D to = (aim - b->eyes()).to_angles();
  b->entity->v.v_angle[0] = -to.x;
  b->entity->v.v_angle[1] = to.y;
  Press(b->entity, 0);
  const int hits = fake_->hits[slot];
  Press(b->entity, kButtonAttack);
  EXPECT_EQ(fake_->hits[slot], hits + 1) << "aim z " << aim.z;
  EXPECT_EQ(fake_->last_victim[slot], SlotOf(human));
}

TEST_F(FiringWorldTest, TheWindowTakesTwoHitsAndThenLetsBulletsThrough) {
  LayMap(kWindowRoom);
  Edict* window = laid_.entities.back();
  window->v.takedamage = 1.0f;
  ASSERT_EQ(window->v.health, 50.0f);
  Edict* human = Human("Glazier", 400, 0);
  Bot* b = Join("Behind", 3, 0, 0);
  ASSERT_NE(b, nullptr);
  b->thinkAllowed = false;
  const int h = SlotOf(human);
  fake_->give_weapon(human, 22, 30, 90, 1);
  for (int shot = 1; shot <= 2; ++shot) {
    HumanCommand(human, b->entity, false);
    HumanCommand(human, b->entity, true);
    EXPECT_EQ(fake_->last_victim[h], SlotOf(window)) << shot;
    EXPECT_EQ(b->entity->v.health, 100.0f) << shot;
  }
  EXPECT_EQ(window->v.health, 0.0f);
  EXPECT_EQ(window->v.solid, 0);
  HumanCommand(human, b->entity, false);
  HumanCommand(human, b->entity, true);
  EXPECT_EQ(fake_->last_victim[h], SlotOf(b->entity));
  EXPECT_EQ(b->entity->v.health, 67.0f);
}

TEST_F(FiringWorldTest, ABotShootsTheWindowInItsWayUntilItBreaks) {
  LayMap(kWindowRoom);
  Edict* window = laid_.entities.back();
  window->v.takedamage = 1.0f;
  Breakables& set = Breakables::instance();
  set.present = true;
  set.known.add(game().EntityIndex(window));
  ASSERT_TRUE(set.IsShootable(window, false));
  Bot* b = Join("Breaker", 3, 0, 0);
  ASSERT_NE(b, nullptr);
  fake_->give_weapon(b->entity, 22, 30, 90, 1);
  ASSERT_TRUE(TickUntil([&] { return b->currentWeapon == 22; }, 1.0));
  b->breakable = window;
  b->breakableOrigin = tstd::Vec3D(205, 0, 53);
  b->breakableTimer.clear();
  // Within five seconds of the round start a touch drops the breakable; this round has long begun.
  b->roundStartTime.stamp = E().globals()->time - 10.0f;
  b->StartTask(kTaskShootBreakable, 95.0f, -1, 0.0f, false);
  // It likes to crouch: it shoots crouched, standing where it was.
  b->preferCrouch = true;
  const tstd::Vec3D start = b->origin();
  bool crouched = false;
  float moved = 0.0f;
  const int slot = SlotOf(b->entity);
  ASSERT_TRUE(TickUntil(
      [&] {
        crouched = crouched || (b->entity->v.flags & kFlagDucking) != 0;
        moved = std::fmax(moved, b->origin().distance2d(start));
        return window->v.health <= 0.0f;
      },
      3.5))
      << "window health " << window->v.health << ", " << fake_->shots[slot] << " shots";
  EXPECT_GE(fake_->hits[slot], 2);
  EXPECT_TRUE(crouched);
  EXPECT_LT(moved, 16.0f) << "it stood still to shoot";
  // Broken, it is no target any more and the task ends.
  ASSERT_TRUE(TickUntil([&] { return b->GetCurrentTask().kind != kTaskShootBreakable; }, 1.0));
  EXPECT_EQ(b->breakableList.length(), 0u) << "destroyed, not given up";
  set.known.clear();
  set.present = false;
}

}  // namespace
}  // namespace bot::test
