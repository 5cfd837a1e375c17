// A dark room in the scripted game: a bot spawned facing a wall turns to its look point, lights its flashlight
// through the game and switches to its knife with one command.
#include <gtest/gtest.h>

#include <cmath>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "engine/convar.h"
#include "graph/graph.h"
#include "tests/behaviour/scripted_game_fixture.h"

namespace bot::test {
namespace {

// A room 400 by 400 with its spawn 40 units in front of the east wall; the bot spawns looking east.
constexpr const char* kDarkRoom =
    "box -200 -200 -16 200 200 0 tex=floor\n"
    "box -216 -200 0 -200 200 160 tex=wall\n"
    "box 200 -200 0 216 200 160 tex=wall\n"
    "box -200 -216 0 200 -200 160 tex=wall\n"
    "box -200 200 0 200 216 160 tex=wall\n"
    "box -200 -200 160 200 200 176 tex=ceiling\n"
    "point info_player_deathmatch 160 0 36\n";

// The test's task: stand, look at the doorway to the north and take the knife, once.
bool g_knife_sent = false;
void LookNorthWithTheKnife(Bot& b) {
  b.forwardSpeed = 0.0f;
  b.EnsureCurrentNode();
  b.lookAt = b.eyes() + tstd::Vec3D(0, 300, 0);
  if (!g_knife_sent) {
    b.IssueCommand("weapon_knife");
    g_knife_sent = true;
  }
}

class DarkRoom : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    g_knife_sent = false;
    normal_ = ReplaceTaskHandler(kTaskNormal, &LookNorthWithTheKnife);
    LayMap(kDarkRoom);
    for (const char* sky : {"sv_skycolor_r", "sv_skycolor_g", "sv_skycolor_b"}) E().cvars.Define(sky, "20");
    E().cvars.Define("mp_flashlight", "1");
    cv("aim_drift").set(0.0f);
    // Three dark nodes across the room, light measured at 5.
    Graph& g = graph();
    const float xs[] = {-120, 0, 160};
    for (int i = 0; i < 3; ++i) {
      g.nodes[static_cast<size_t>(i)].number = i;
      g.nodes[static_cast<size_t>(i)].origin = tstd::Vec3D(xs[i], 0, 36);
      g.nodes[static_cast<size_t>(i)].light = 5.0f;
    }
    g.FillBuckets();
  }
  void TearDown() override {
    ReplaceTaskHandler(kTaskNormal, normal_);
    ScriptedGameTest::TearDown();
  }
  TaskHandler normal_ = nullptr;
};

TEST_F(DarkRoom, TheBotTurnsLightsUpAndTakesItsKnife) {
  ASSERT_EQ(roster().CreateBot("Miner", 3, 0, 0, 1, true), kCreated);
  Bot* b = roster().bots.tail()->owner;
  ASSERT_TRUE(TickUntil([&] { return !b->joinPending && b->alive; }, 5.0));
  int slot = b->index + 1;
  ASSERT_EQ(fake_->spawned[slot], 1);
  // Spawned facing the east wall, 40 units away.
  for (float& a : b->entity->v.v_angle) a = 0.0f;
  EXPECT_LT(b->origin().x, 200.0f);
  EXPECT_GT(b->origin().x, 150.0f);

  // It turns north within 0.7 s of its first look.
  ASSERT_TRUE(TickUntil([&] { return g_knife_sent; }, 2.0));
  double start = clock_;
  ASSERT_TRUE(TickUntil([&] { return std::fabs(b->entity->v.v_angle[1] - 90.0f) <= 1.0f; }, 2.0));
  EXPECT_LT(clock_ - start, 0.7);
  for (int i = 0; i < 20; ++i) {
    Tick(0.01);
    EXPECT_NEAR(b->entity->v.v_angle[1], 90.0f, 1.0f);
  }
  // The knife reached the game as one command of one word.
  int knives = 0;
  for (const std::string& c : GameCommands()) knives += c == "1|weapon_knife|weapon_knife" ? 1 : 0;
  EXPECT_EQ(knives, 1);

  // Five seconds into its round the darkness check lights the flashlight through impulse 100, and the game's
  // battery message reaches the bot.
  fake_->flash_battery[slot] = 87;
  ASSERT_TRUE(TickUntil([&] { return (b->entity->v.effects & 8) != 0; }, 10.0));
  EXPECT_EQ(fake_->flashlight_toggles, 1);
  EXPECT_GE(b->roundStartTime.elapsed(), 5.0f);
  EXPECT_TRUE(graph().in_range(b->currentNode));
  EXPECT_EQ(b->flashlightBattery, 87);
  // It stays on in the dark.
  Ticks(600, 0.01);
  EXPECT_NE(b->entity->v.effects & 8, 0);
  EXPECT_EQ(fake_->flashlight_toggles, 1);
}

}  // namespace
}  // namespace bot::test
