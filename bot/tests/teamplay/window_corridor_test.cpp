// The windowed corridor: a bot walking it with a loaded rifle finds the pane of glass in its way, stops and takes
// aim at it to shoot it out, and once the game broke it walks on to the corridor's end.
#include <gtest/gtest.h>

#include <cstring>

#include "behaviour/bot.h"
#include "engine/game.h"
#include "engine/round_state.h"
#include "engine/trace_cache.h"
#include "tests/behaviour/navigation_fixture.h"

namespace bot::test {
namespace {

// A corridor 128 wide and 900 long, its nodes 100 apart along the middle; the pane stands across it at x 400.
constexpr const char* kWindowedCorridor =
    "box -200 -300 -16 1100 300 0 tex=floor\n"
    "box -200 -300 0 1100 -64 200 tex=wall\n"
    "box -200 64 0 1100 300 200 tex=wall\n"
    "point info_player_deathmatch 0 0 36\n"
    "point info_player_start 0 0 36\n";
constexpr float kPaneX = 400.0f;

class WindowCorridor : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    WalkToTheGoal();
    fake_->script_weapons = 1;
    for (FakeWeapons& w : fake_->weapons) w = FakeWeapons{};
    LayMap(kWindowedCorridor);
    std::vector<HandNode> nodes;
    for (int i = 0; i < 10; ++i) nodes.push_back({100.0f * i, 0, 36});
    for (int i = 0; i < 10; ++i) {
      if (i > 0) nodes[i].links.push_back(i - 1);
      if (i < 9) nodes[i].links.push_back(i + 1);
    }
    Lay(nodes);
    Breakables::instance().Clear();
  }
  void TearDown() override {
    Breakables::instance().Clear();
    GameState::instance().interesting.clear();
    fake_->script_weapons = 0;
    NavigationTest::TearDown();
  }
  // The pane: a breakable of health 50 whose box follows its origin, so that the game can take it away.
  Edict* Pane() {
    Edict* e = MakeBreakable("func_breakable");
    e->free = 0;
    e->v.health = 50.0f;
    float o[3] = {kPaneX, 0, 64};
    std::memcpy(e->v.origin, o, sizeof o);
    E().world.AddFollowingEntity(e, Box{{-4, -64, -64}, {4, 64, 64}}, EntityKind::Player);
    Breakables& set = Breakables::instance();
    set.known.add(game().EntityIndex(e));
    set.present = true;
    TraceCache::instance().Clear();
    return e;
  }
  // What the game does when the pane's health runs out: it is no longer solid and lies out of the way.
  static void Break(Edict* e) {
    e->v.health = 0.0f;
    e->v.solid = 0;
    e->v.takedamage = 0.0f;
    e->v.origin[2] = -10000.0f;
    TraceCache::instance().Clear();
  }
};

TEST_F(WindowCorridor, TheBotTakesAimAtThePaneInItsWayAndWalksOnOnceItBreaks) {
  Edict* pane = Pane();
  Bot* b = Placed("Glazier", 0, 0, 36, 1);
  ASSERT_NE(b, nullptr);
  b->roundStartTime.stamp = tstd::engine_time() - 10.0f;
  fake_->give_weapon(b->entity, 22, 30, 90, 1);
  ASSERT_TRUE(TickUntil([&] { return b->currentWeapon == 22 && b->clipAmmo[22] == 30; }, 2.0));
  g_walk.goal = 9;
  b->tasks.clear();
  b->GetCurrentTask();

  // It walks up to the pane, takes it for the breakable in its way and aims at it to shoot, in front of it.
  const bool aiming = TickUntil(
      [&] {
        return !b->tasks.empty() && b->GetCurrentTask().kind == kTaskShootBreakable && b->aimOnTarget &&
               b->shootTime >= tstd::engine_time() - 0.05f;
      },
      15.0);
  ASSERT_TRUE(aiming) << "stopped at " << b->origin().x;
  EXPECT_EQ(b->breakable, pane);
  EXPECT_NEAR(b->breakableOrigin.x, kPaneX, 0.01f);
  EXPECT_LT(b->origin().x, kPaneX - 16.0f) << "still in front of it";

  // Once it is broken, the bot goes on to the end.
  Break(pane);
  const bool arrived = TickUntil([] { return g_walk.arrived; }, 20.0);
  EXPECT_TRUE(arrived) << "stopped at " << b->origin().x;
  EXPECT_GT(b->origin().x, kPaneX + 100.0f);
  EXPECT_NE(b->GetCurrentTask().kind, kTaskShootBreakable);
}

}  // namespace
}  // namespace bot::test
