// An arena in the scripted game: a scripted enemy walks into a bot's view, is noticed, aimed at once the reaction
// delay is over, kept and fired at through a thin wall, and lost behind a landed smoke cloud. The bot's tasks only
// hold it in place and face east, so what it sees and aims at is the enemy search's own doing.
#include <gtest/gtest.h>

#include <cmath>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/convar.h"
#include "engine/round_state.h"
#include "graph/graph.h"
#include "tests/behaviour/scripted_game_fixture.h"

namespace bot::test {
namespace {

// The bot spawns at the origin; a wall 16 units thick stands north-east between x 400 and 416.
constexpr const char* kArena =
    "box -200 -700 -16 1000 700 0 tex=floor\n"
    "box -216 -700 0 -200 700 300 tex=wall\n"
    "box 1000 -700 0 1016 700 300 tex=wall\n"
    "box -200 -716 0 1000 -700 300 tex=wall\n"
    "box -200 700 0 1000 716 300 tex=wall\n"
    "box 400 120 0 416 500 200 tex=thin\n"
    "point info_player_start 0 0 36\n"
    "human Runner 1 500 -600 36\n";

// Every task holds the bot where it stands, looking east unless its aim says otherwise.
void HoldFacingEast(Bot& b) {
  b.forwardSpeed = b.sideSpeed = 0.0f;
  b.EnsureCurrentNode();
  b.destination = b.origin();
  b.lookAt = b.eyes() + tstd::Vec3D(400, 0, 0);
}

float YawTo(const Bot& b, const tstd::Vec3D& p) {
  const tstd::Vec3D d = p - b.origin();
  return static_cast<float>(std::atan2(d.y, d.x) * 180.0 / 3.14159265358979);
}
float AngleGap(float a, float b) {
  float d = std::fmod(a - b + 540.0f, 360.0f) - 180.0f;
  return std::fabs(d);
}

class ArenaTest : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    ForgetGrenades();
    for (int kind = 0; kind < kTaskKindCount; ++kind) saved_[kind] = ReplaceTaskHandler(kind, &HoldFacingEast);
    fake_->script_weapons = 1;
    fake_->deploy_time = 0.1f;
    fake_->reload_time = 0.5f;
    for (FakeWeapons& w : fake_->weapons) w = FakeWeapons{};
    cv("aim_drift").set(0.0f);
    LayMap(kArena);
    ASSERT_EQ(laid_.humans.size(), 1u);
    runner_ = laid_.humans[0];
    // A lit arena: the darkness check finds bright nodes everywhere.
    Graph& g = graph();
    g.nodes.clear();
    const float spots[][2] = {{0, 0}, {500, 0}, {500, -400}, {500, 300}, {250, -75}, {800, 0}};
    for (const auto& s : spots) {
      Node n{};
      n.number = g.node_count();
      n.origin = tstd::Vec3D(s[0], s[1], 36);
      n.radius = 32.0f;
      n.light = 200.0f;
      for (Link& l : n.links) l.index = -1;
      g.nodes.push(n);
    }
    g.FillBuckets();

    ASSERT_EQ(roster().CreateBot("Sentry", 4, 0, 1, 1, true), kCreated);
    bot_ = roster().bots.tail()->owner;
    ASSERT_TRUE(TickUntil([&] { return !bot_->joinPending && bot_->alive; }, 5.0));
    bot_->entity->v.fov = 90.0f;  // unzoomed, as the game leaves a spawned player
    bot_->SetDifficulty(4);
    tweaks_ = *bot_->difficultyData;
    tweaks_.seenThruWallChance = 100;
    tweaks_.reactionMin = tweaks_.reactionMax = 0.3f;
    bot_->difficultyData = &tweaks_;
    bot_->baseReactionTime = bot_->reactionTime = 0.3f;
    // A rifle: power 2 gets through 16 units, and unlike a sniper rifle it aims at a hidden enemy it remembers.
    fake_->give_weapon(bot_->entity, 22, 30, 90, 1);
    ASSERT_TRUE(TickUntil([&] { return bot_->currentWeapon == 22; }, 2.0));
    ASSERT_TRUE(TickUntil([&] { return AngleGap(bot_->entity->v.v_angle[1], 0.0f) < 2.0f; }, 3.0));
    Put(500, -600);
  }
  void TearDown() override {
    ForgetGrenades();
    for (int kind = 0; kind < kTaskKindCount; ++kind) ReplaceTaskHandler(kind, saved_[kind]);
    roster().behaviourRoundFlag = false;
    ScriptedGameTest::TearDown();
  }
  static void ForgetGrenades() {
    GameState& state = GameState::instance();
    state.grenades.clear();
    state.smoke_bursts.clear();
    state.grenades_updated = -1.0f;
  }
  // The enemy's part: it stands or walks where the test says, alive and solid.
  void Put(float x, float y, float vx = 0.0f, float vy = 0.0f) {
    EntityVars& v = runner_->v;
    v.origin[0] = x;
    v.origin[1] = y;
    v.origin[2] = 36.0f;
    v.velocity[0] = vx;
    v.velocity[1] = vy;
    v.health = 100.0f;
    v.deadflag = 0;
    v.solid = 3;
    v.takedamage = 2.0f;
  }
  tstd::Vec3D Where() const { return tstd::Vec3D(runner_->v.origin[0], runner_->v.origin[1], runner_->v.origin[2]); }
  // Walks the enemy in a straight line at the speed, one frame at a time, checking the condition each frame.
  template <class F>
  bool WalkUntil(float to_x, float to_y, float speed, F condition, double seconds) {
    const double dt = 0.01;
    for (double t = 0.0; t < seconds; t += dt) {
      if (condition()) return true;
      tstd::Vec3D d = tstd::Vec3D(to_x, to_y, 36.0f) - Where();
      const float left = d.length();
      const float step = speed * static_cast<float>(dt);
      if (left <= step) {
        Put(to_x, to_y);
      } else {
        d = d * (1.0f / left);
        Put(runner_->v.origin[0] + d.x * step, runner_->v.origin[1] + d.y * step, d.x * speed, d.y * speed);
      }
      Tick(dt);
      Observe();
    }
    return condition();
  }
  // Checks each think that the bot never counts itself on target while its reaction delay runs.
  void Observe() {
    if (!bot_->thinkThisFrame) return;
    if ((bot_->aimFlags & kAimEnemy) != 0 && !bot_->enemyReaction.passed()) {
      EXPECT_FALSE(bot_->aimOnTarget) << "on target during the reaction delay";
    }
  }
  bool Engaged() const { return bot_->enemy == runner_ && (bot_->senseFlags & kSenseSee) != 0; }

  TaskHandler saved_[kTaskKindCount] = {};
  DifficultyTweaks tweaks_{};
  Bot* bot_ = nullptr;
  Edict* runner_ = nullptr;
};

TEST_F(ArenaTest, TheBotSpotsFollowsFiresThroughAWallAndLosesTheEnemyInSmoke) {
  // Walking north at 150 units a second the enemy enters the 90-degree view cone at y = -500.
  double entered = -1.0;
  ASSERT_TRUE(WalkUntil(
      500, 0, 150.0f,
      [&] {
        if (entered < 0.0 && bot_->IsInViewCone(Where())) entered = clock_;
        return Engaged();
      },
      6.0));
  ASSERT_GE(entered, 0.0);
  // The first sighting only starts the notice meter: the engagement comes at a later think.
  EXPECT_GT(clock_, entered + 0.005);
  EXPECT_NE(bot_->aimFlags & kAimEnemy, 0u);
  EXPECT_GT(bot_->enemyReaction.remaining(), 0.2f);
  EXPECT_LE(bot_->enemyReaction.remaining(), 0.31f);
  const double engaged = clock_;

  // Once the delay is over the view turns onto the enemy and the bot is on target.
  ASSERT_TRUE(WalkUntil(
      500, 0, 150.0f,
      [&] { return bot_->aimOnTarget && AngleGap(bot_->entity->v.v_angle[1], YawTo(*bot_, Where())) < 5.0f; }, 3.0));
  EXPECT_GE(clock_ - engaged, 0.3 - 0.011);
  EXPECT_EQ(bot_->enemy, runner_);

  // Behind the thin wall: a difficulty-4 bot keeps it by a roll (chance 100 is narrowed to [25, 100], so a few
  // tries may be needed), aims at where it was last seen and fires through the wall for 1 to 1.5 s.
  bool kept = false;
  for (int attempt = 0; attempt < 12 && !kept; ++attempt) {
    ASSERT_TRUE(WalkUntil(
        500, 0, 250.0f, [&] { return Engaged() && Where().y > -1.0f; }, 8.0))
        << attempt;
    // The roll timer of an earlier try must have run out.
    for (int i = 0; i < 160; ++i) {
      Tick(0.01);
      Observe();
    }
    // Walking behind the wall the enemy drops out of sight; the think that finds it hidden rolls, and either a
    // wall shot starts or the enemy is lost.
    double start = -1.0;
    float shot = 0.0f;
    ASSERT_TRUE(WalkUntil(
        500, 250, 250.0f,
        [&] {
          if (bot_->enemy == runner_ && !bot_->wallShotTimer.passed()) {
            start = clock_;
            shot = bot_->wallShotTimer.remaining();
            return true;
          }
          return bot_->enemy != runner_;
        },
        3.0));
    if (start < 0.0) continue;
    kept = true;
    EXPECT_GT(Where().y, 100.0f) << "hidden by the wall only";
    EXPECT_NE(bot_->aimFlags & kAimLast, 0u);
    EXPECT_GE(shot, 0.98f);
    EXPECT_LE(shot, 1.5f);
    // Kept for the whole wall shot, looking at where the enemy was last seen, the trigger held.
    int firing = 0;
    WalkUntil(
        500, 250, 250.0f,
        [&] {
          EXPECT_EQ(bot_->enemy, runner_) << clock_ - start;
          if (bot_->thinkThisFrame) {
            EXPECT_NE(bot_->aimFlags & kAimLast, 0u) << clock_ - start;
          }
          firing += (bot_->entity->v.button & kButtonAttack) != 0 ? 1 : 0;
          return clock_ - start >= static_cast<double>(shot) - 0.02;
        },
        2.0);
    EXPECT_LT(AngleGap(bot_->entity->v.v_angle[1], YawTo(*bot_, bot_->lastEnemyOrigin)), 5.0f);
    EXPECT_GT(firing, 0) << "shots through the wall";
  }
  ASSERT_TRUE(kept) << "twelve rolls in a row failed";

  // Back in the open it is engaged again; a smoke grenade lands between and bursts, and the bot loses it.
  ASSERT_TRUE(WalkUntil(
      500, -150, 250.0f, [&] { return Engaged() && Where().y < -149.0f; }, 10.0));
  // It stands still, so no footsteps tell where it is once it is out of sight.
  Ticks(100, 0.01);
  ASSERT_TRUE(Engaged());
  Edict* smoke = E().edicts.Allocate();
  smoke->v.classname = E().strings.Alloc("grenade");
  smoke->v.model = E().strings.Alloc("models/w_smokegrenade.mdl");
  // On the line of sight, nearer the bot than the enemy: the burst's noise goes to the nearest player, and a
  // noise pinned on the enemy would let the hearing step find it by its body parts, smoke or not.
  smoke->v.origin[0] = 200.0f;
  smoke->v.origin[1] = -60.0f;
  smoke->v.origin[2] = 40.0f;
  smoke->v.flags |= kFlagOnGround;
  hooks_.get<EngineSlot::EmitSound>()(smoke, 1, "weapons/sg_explode.wav", 1.0f, 0.8f, 0, 100);
  // The fixture's frame leaves out the binding's start of frame, so the test lists the grenades as it would.
  GameState& state = GameState::instance();
  ASSERT_TRUE(TickUntil(
      [&] {
        state.UpdateActiveGrenade();
        return bot_->enemy != runner_ && (bot_->senseFlags & kSenseSee) == 0;
      },
      2.0));
  ASSERT_EQ(state.grenades.length(), 1u);
  EXPECT_EQ(state.grenades[0].type, kGrenadeSmoke);
  EXPECT_FLOAT_EQ(state.grenades[0].burst.y, -60.0f);
  EXPECT_FALSE(bot_->IsEnemyVisible(runner_));
  // It stays hidden while the cloud hangs there.
  for (int i = 0; i < 100; ++i) {
    state.UpdateActiveGrenade();
    Tick(0.01);
    EXPECT_NE(bot_->enemy, runner_);
  }
  // Once the cloud is gone the enemy is seen again.
  smoke->v.effects |= kEffectNoDraw;
  ASSERT_TRUE(TickUntil(
      [&] {
        state.UpdateActiveGrenade();
        return Engaged();
      },
      3.0));
}

}  // namespace
}  // namespace bot::test
