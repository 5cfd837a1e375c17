// Whole walks through the box world with the mover: the L-shaped corridor within its time bound, the ladder column
// and the gap crossed by its jump link, each by path following alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/behaviour/navigation_fixture.h"

namespace bot::test {
namespace {

class Walking : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    WalkToTheGoal();
  }
  // Walks the bot from its spot to the goal; answers the seconds it took, or -1 when it never arrived.
  float Walk(Bot* b, int goal, double limit) {
    g_walk.goal = goal;
    b->tasks.clear();
    b->GetCurrentTask();
    float start = E().globals()->time;
    bool arrived = TickUntil([] { return g_walk.arrived; }, limit);
    return arrived ? g_walk.arrivalTime - start : -1.0f;
  }
};

TEST_F(Walking, TheLCorridorIsWalkedWithinHalfAgainTheIdealTime) {
  LayMap(kCorridorMap);
  Lay(CorridorNodes());
  Bot* b = Placed("Runner", 0, 0, 36);
  ASSERT_NE(b, nullptr);
  float seconds = Walk(b, 11, 30.0);
  ASSERT_GT(seconds, 0.0f) << "never arrived; stopped at " << b->origin().x << " " << b->origin().y;
  RecordProperty("seconds", std::to_string(seconds));
  // The ideal: the path's length at the running speed of 250 units a second.
  EXPECT_LT(seconds, 1.5f * kCorridorPathLength / 250.0f);
  EXPECT_LT(b->origin().distance2d(graph().node(11).origin), 48.0f);
  EXPECT_NEAR(g_walk.lowest, 36.0f, 1.0f) << "on the floor all the way";
}

TEST_F(Walking, TheLadderColumnIsClimbedToThePlatform) {
  LayMap(kLadderMap);
  Lay(LadderNodes());
  Bot* b = Placed("Climber", 0, 0, 36);
  ASSERT_NE(b, nullptr);
  float seconds = Walk(b, 4, 30.0);
  ASSERT_GT(seconds, 0.0f) << "never arrived; stopped at " << b->origin().x << " " << b->origin().z;
  EXPECT_NEAR(b->origin().z, 236.0f, 2.0f) << "standing on the platform";
  EXPECT_GT(b->origin().x, 116.0f);
}

TEST_F(Walking, TheGapIsCrossedByItsJumpLink) {
  struct Case {
    const char* name;
    tstd::Vec3D stored;
    bool analysed;
  };
  const Case cases[] = {
      {"stored velocity", {250, 0, 0}, false},
      {"computed launch on an analysed graph", {}, true},
  };
  LayMap(kGapMap);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(GapNodes(), c.stored);
    graph().header.options = c.analysed ? 0x80 : 0;
    Bot* b = Placed(c.analysed ? "Leaper" : "Jumper", 0, 0, 36);
    ASSERT_NE(b, nullptr);
    g_walk.arrived = false;
    g_walk.lowest = 1e9f;
    float seconds = Walk(b, 3, 20.0);
    ASSERT_GT(seconds, 0.0f) << "never arrived; stopped at " << b->origin().x << " " << b->origin().z;
    // A crouch jump lowers the origin by 18; the pit lies 400 below the floor.
    EXPECT_GT(g_walk.lowest, 0.0f) << "never fell into the pit";
    EXPECT_LT(b->origin().distance2d(graph().node(3).origin), 48.0f);
    roster().ResetForLevel();
  }
}

}  // namespace
}  // namespace bot::test
