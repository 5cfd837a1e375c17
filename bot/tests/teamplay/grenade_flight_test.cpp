// Grenades in the scripted game: thrown when attack is let go with one in hand, given the bot's velocity, flying
// under the game's gravity, lying on the floor and bursting on the bot or its enemies; gravity that is no number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "behaviour/bot.h"
#include "engine/game.h"
#include "engine/game_link.h"
#include "engine/round_state.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "tests/behaviour/weapons_fixture.h"

namespace bot::test {
namespace {

class GrenadeFlight : public WeaponsTest {
 protected:
  void SetUp() override {
    WeaponsTest::SetUp();
    fake_->script_grenades = 1;
    fake_->grenade_fuse = 1.5f;
    fake_->grenades_thrown = fake_->grenade_bursts = fake_->screen_fades_sent = fake_->damages_sent = 0;
    Gravity("800");
    Place(bot_->entity, 0, 0, 36);
    bot_->entity->v.view_ofs[2] = 17.0f;
    bot_->entity->v.v_angle[0] = bot_->entity->v.v_angle[1] = 0.0f;
  }
  void TearDown() override {
    Gravity("800");
    fake_->script_grenades = 0;
    WeaponsTest::TearDown();
  }
  void Gravity(const char* text) { E().cvars.SetText(E().cvars.Find("sv_gravity"), text); }
  static void Place(Edict* e, float x, float y, float z) {
    float o[3] = {x, y, z};
    std::memcpy(e->v.origin, o, sizeof o);
  }
  // One command of the bot's client as the game sees it after the move.
  void Command(int buttons) {
    bot_->entity->v.button = buttons;
    game_link().entity_api.get<EntitySlot::PlayerPostThink>()(bot_->entity);
  }
  static bool Finite(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
};

TEST_F(GrenadeFlight, LettingGoOfAttackThrowsTheGrenadeTheBotThenSpeedsUp) {
  Arm({{4, -1, 1}}, 4);
  Command(1);
  EXPECT_EQ(fake_->grenades_thrown, 0) << "held, not yet thrown";
  Command(0);
  ASSERT_EQ(fake_->grenades_thrown, 1);
  Edict* g = fake_->last_grenade;
  ASSERT_NE(g, nullptr);
  EXPECT_STREQ(game().ClassName(g), "grenade");
  EXPECT_EQ(g->v.owner, bot_->entity);
  EXPECT_EQ(bot_->entity->v.weapons & (1 << 4), 0) << "out of the hand";
  EXPECT_NEAR(g->v.origin[2], 53.0f, 0.01f) << "from the eyes";
  // The game lists it as a live HE grenade.
  GameState::instance().grenades_updated = -1.0f;
  GameState::instance().UpdateActiveGrenade();
  bool listed = false;
  for (const ActiveGrenade& a : GameState::instance().grenades)
    listed = listed || (a.entity == g && a.type == kGrenadeExplosive);
  EXPECT_TRUE(listed);

  // The bot hands its own grenade the throw's velocity, raised for the think interval.
  bot_->grenadeVelocity = tstd::Vec3D(250, 0, 150);
  bot_->thinkInterval = 0.1f;
  ASSERT_EQ(bot_->SetCorrectGrenadeVelocity("hegrenade.mdl"), g);
  EXPECT_NEAR(g->v.velocity[0], 350.0f, 0.01f);
  EXPECT_NEAR(g->v.velocity[2], 210.0f, 0.01f);

  // A grenade falls at half of the 800 gravity: up, over the top, down onto the floor after about 1.26 s, where
  // it lies.
  Tick(0.1);
  EXPECT_NEAR(g->v.origin[0], 35.0f, 0.5f);
  EXPECT_NEAR(g->v.origin[2], 53.0f + (210.0f - 40.0f) * 0.1f, 0.5f);
  ASSERT_TRUE(TickUntil([&] { return (g->v.flags & kFlagOnGround) != 0; }, 1.3));
  EXPECT_NEAR(g->v.origin[2], 1.0f, 0.5f);
  EXPECT_GT(g->v.origin[0], 400.0f);
  EXPECT_LT(g->v.origin[0], 480.0f);
  const float lay = g->v.origin[0];
  Tick(0.1);
  EXPECT_FLOAT_EQ(g->v.origin[0], lay);
  // The fuse: it bursts 1.5 s after the throw, more than 350 units from the bot, which it does not hurt; then it is
  // gone.
  ASSERT_TRUE(TickUntil([&] { return fake_->grenade_bursts == 1; }, 1.0));
  EXPECT_NEAR(fake_->last_burst[0], lay, 0.01f);
  EXPECT_EQ(fake_->last_burst_kind, 4);
  EXPECT_EQ(fake_->damages_sent, 0);
  Tick(0.01);
  EXPECT_NE(g->free, 0);
}

TEST_F(GrenadeFlight, AnEnemysFlashbangBlindsTheBotAndHisHEHurtsIt) {
  Edict* enemy = E().ConnectHuman("Thrower", "10.0.0.9");
  ASSERT_NE(enemy, nullptr);
  enemy->v.health = 100.0f;
  Place(enemy, 300, 0, 36);
  enemy->v.view_ofs[2] = 17.0f;
  bot_->blindTimer.clear();
  const float toward[3] = {-100, 0, 0};
  ASSERT_NE(fake_->throw_grenade(enemy, 25, toward), nullptr);
  ASSERT_TRUE(TickUntil([&] { return fake_->grenade_bursts == 1; }, 2.0));
  EXPECT_GE(fake_->screen_fades_sent, 1);
  EXPECT_FALSE(bot_->blindTimer.passed()) << "the ScreenFade reached the bot";

  // An HE rolling to the bot's feet hurts it.
  const float drop[3] = {-150, 0, 0};
  ASSERT_NE(fake_->throw_grenade(enemy, 4, drop), nullptr);
  ASSERT_TRUE(TickUntil([&] { return fake_->grenade_bursts == 2; }, 2.0));
  EXPECT_GE(fake_->damages_sent, 1);

  // A smoke grenade stays as a cloud after its burst.
  ASSERT_NE(fake_->throw_grenade(enemy, 9, drop), nullptr);
  Edict* smoke = fake_->last_grenade;
  ASSERT_TRUE(TickUntil([&] { return fake_->grenade_bursts == 3; }, 2.0));
  Ticks(10, 0.1);
  EXPECT_EQ(smoke->free, 0);
  EXPECT_NE(smoke->v.flags & kFlagOnGround, 0);
}

TEST_F(GrenadeFlight, GravityThatIsNoNumberOrNegativeNeverGivesANonFiniteFlight) {
  for (const char* gravity : {"nan", "-800", "0", "inf"}) {
    SCOPED_TRACE(gravity);
    Gravity(gravity);
    Arm({{4, -1, 1}}, 4);
    Command(1);
    Command(0);
    Edict* g = fake_->last_grenade;
    ASSERT_NE(g, nullptr);
    // The bot's own trajectory tests refuse such gravity: nothing to impose.
    EXPECT_TRUE(bot_->CheckThrow(bot_->eyes(), tstd::Vec3D(500, 0, 36)).empty());
    for (int i = 0; i < 30; ++i) {
      Tick(0.05);
      if (g->free != 0) break;
      EXPECT_TRUE(Finite(g->v.origin));
      EXPECT_TRUE(Finite(g->v.velocity));
    }
  }
}

TEST_F(GrenadeFlight, TheBotThrowsItsHEOverTheParapetAtTheEnemyItLostAndTheGrenadeGetsTheTestsVelocity) {
  // A parapet 60 high across the room hides the enemy crouching 450 units away behind it.
  LayMap("box 150 -400 0 190 400 60 tex=wall\n");
  TraceCache::instance().Clear();
  Edict* enemy = E().ConnectHuman("Hidden", "10.0.0.8");
  ASSERT_NE(enemy, nullptr);
  enemy->v.health = 100.0f;
  enemy->v.flags |= kFlagOnGround;
  Place(enemy, 450, 0, 36);
  enemy->v.view_ofs[2] = 17.0f;
  graph().nodes.clear();
  for (int i = 0; i < 4; ++i) {
    Node n{};
    n.number = i;
    n.origin = tstd::Vec3D(420.0f + 20.0f * static_cast<float>(i), 0, 36);
    for (Link& l : n.links) l.index = -1;
    graph().nodes.push(n);
  }
  graph().FillBuckets();
  graph().InitNodeLists();

  Arm({{22, 30, 90}, {4, -1, 1}}, 22);
  ASSERT_TRUE(TickUntil([&] { return bot_->currentWeapon == 22; }, 1.0));
  bot_->team = 1;
  bot_->aggression = 1.0f;
  bot_->fear = 0.0f;
  bot_->thinkAllowed = bot_->buyingDone = true;
  // The scripted game starts a switch afresh on every command; the bot asks once a think until it holds it.
  fake_->deploy_time = 0.01f;
  bot_->messageQueue.clear();
  // It lost sight of him two seconds ago and hears him now.
  bool started = false;
  for (int i = 0; i < 50 && !started; ++i) {
    bot_->grenadeCheckTimer.clear();
    bot_->lastEnemy = enemy;
    bot_->lastEnemyOrigin = tstd::Vec3D(450, 0, 36);
    bot_->enemySeenTime.stamp = tstd::engine_time() - 2.0f;
    bot_->senseFlags = kSenseHear;
    bot_->CheckGrenadeThrow();
    started = !bot_->tasks.empty() && bot_->GetCurrentTask().kind == kTaskThrowExplosive;
  }
  ASSERT_TRUE(started);
  const tstd::Vec3D found = bot_->CheckThrow(bot_->eyes(), bot_->throwTarget - tstd::Vec3D(0, 0, 110));
  ASSERT_FALSE(found.empty()) << "a direct throw clears the parapet";

  // The task takes the grenade in hand and throws it; as it leaves the hand it gets the velocity.
  ASSERT_TRUE(TickUntil([&] { return fake_->grenades_thrown == 1; }, 3.0));
  Edict* g = fake_->last_grenade;
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(
      TickUntil([&] { return bot_->tasks.empty() || bot_->GetCurrentTask().kind != kTaskThrowExplosive; }, 1.0));
  const tstd::Vec3D given = bot_->grenadeVelocity * (1.0f + 4.0f * bot_->thinkInterval);
  EXPECT_GT(given.length(), 10.0f);
  // Still in the air: the horizontal part is the bot's, not the game's throw along the view.
  ASSERT_EQ(g->v.flags & kFlagOnGround, 0);
  EXPECT_NEAR(g->v.velocity[0], given.x, 0.5f);
  EXPECT_NEAR(g->v.velocity[1], given.y, 0.5f);
  EXPECT_GT(given.x, 0.0f) << "toward the enemy";
  // It clears the parapet, bursts near him and hurts him.
  ASSERT_TRUE(TickUntil([&] { return fake_->grenade_bursts == 1; }, 3.0));
  EXPECT_GT(fake_->last_burst[0], 190.0f) << "beyond the parapet";
  EXPECT_GE(fake_->damages_sent, 1);
  graph().nodes.clear();
}

}  // namespace
}  // namespace bot::test
