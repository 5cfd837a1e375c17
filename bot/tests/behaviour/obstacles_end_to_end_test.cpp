// Whole walks past obstacles with the mover: an off-centre crate in a corridor is got past by the stuck recovery,
// and two teammates pass each other in a narrow corridor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/behaviour/navigation_fixture.h"

namespace bot::test {
namespace {

// A straight corridor 128 wide with a crate 48 high filling its southern half between the third and fourth node.
constexpr const char* kCrateMap =
    "box -200 -200 -16 1000 200 0 tex=floor\n"
    "box -200 -200 0 1000 -64 200 tex=wall\n"
    "box -200 64 0 1000 200 200 tex=wall\n"
    "box 300 -64 0 340 8 48 tex=crate\n"
    "point info_player_deathmatch 0 0 36\n"
    "point info_player_start 0 0 36\n";

class ObstacleWalks : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    WalkToTheGoal();
  }
};

TEST_F(ObstacleWalks, TheBotGetsPastAnOffCentreCrate) {
  LayMap(kCrateMap);
  std::vector<HandNode> nodes;
  for (int i = 0; i < 7; ++i) nodes.push_back({128.0f * i, -20, 36});
  for (int i = 0; i < 7; ++i) {
    if (i > 0) nodes[i].links.push_back(i - 1);
    if (i < 6) nodes[i].links.push_back(i + 1);
  }
  Lay(nodes);
  Bot* b = Placed("Crate", 0, -20, 36);
  ASSERT_NE(b, nullptr);
  g_walk.goal = 6;
  b->tasks.clear();
  b->GetCurrentTask();
  bool arrived = TickUntil([] { return g_walk.arrived; }, 20.0);
  EXPECT_TRUE(arrived) << "stopped at " << b->origin().x << " " << b->origin().y;
  EXPECT_GT(b->origin().x, 340.0f) << "past the crate";
}

// Two bots, each with its own goal at the other end.
Bot* g_bots[2] = {nullptr, nullptr};
int g_goals[2] = {-1, -1};
bool g_done[2] = {false, false};

void WalkOwnGoal(Bot& b) {
  const int who = &b == g_bots[0] ? 0 : 1;
  if (g_done[who]) {
    b.forwardSpeed = 0.0f;
    return;
  }
  if (WalkPathTo(b, g_goals[who])) {
    g_done[who] = true;
    b.forwardSpeed = 0.0f;
  }
  FaceDestination(b);
}

// A corridor 64 wide between two rooms, so that the bots can step aside only at its ends.
constexpr const char* kNarrowMap =
    "box -400 -400 -16 1400 400 0 tex=floor\n"
    "box 0 32 0 1000 400 200 tex=wall\n"
    "box 0 -400 0 1000 -32 200 tex=wall\n"
    "box -400 -400 0 -300 400 200 tex=wall\n"
    "box 1300 -400 0 1400 400 200 tex=wall\n"
    "point info_player_deathmatch -200 0 36\n"
    "point info_player_start 1200 0 36\n";

TEST_F(ObstacleWalks, TwoTeammatesFromOppositeEndsOfANarrowCorridorBothArrive) {
  LayMap(kNarrowMap);
  std::vector<HandNode> nodes;
  for (int i = 0; i < 8; ++i) nodes.push_back({-200.0f + 200.0f * i, 0, 36});
  for (int i = 0; i < 8; ++i) {
    if (i > 0) nodes[i].links.push_back(i - 1);
    if (i < 7) nodes[i].links.push_back(i + 1);
  }
  Lay(nodes);
  TaskHandler saved = ReplaceTaskHandler(kTaskNormal, &WalkOwnGoal);
  g_bots[0] = Placed("West", -200, 0, 36);
  g_bots[1] = Placed("East", 1200, 0, 36);
  ASSERT_NE(g_bots[0], nullptr);
  ASSERT_NE(g_bots[1], nullptr);
  g_goals[0] = 7;
  g_goals[1] = 0;
  g_done[0] = g_done[1] = false;
  for (Bot* b : g_bots) {
    E().world.AddFollowingEntity(b->entity, Box{{-16, -16, -36}, {16, 16, 36}}, EntityKind::Player);
    // Each walks its own way: no going to join the other across the map, no spraying on the way.
    b->cooperation = 0.0f;
    b->spawnWeaponPending = false;
    b->tasks.clear();
    b->GetCurrentTask();
  }
  bool both = TickUntil([] { return g_done[0] && g_done[1]; }, 20.0);
  EXPECT_TRUE(both) << "west at " << g_bots[0]->origin().x << " " << g_bots[0]->origin().y << ", east at "
                    << g_bots[1]->origin().x << " " << g_bots[1]->origin().y;
  ReplaceTaskHandler(kTaskNormal, saved);
  g_bots[0] = g_bots[1] = nullptr;
}

}  // namespace
}  // namespace bot::test
