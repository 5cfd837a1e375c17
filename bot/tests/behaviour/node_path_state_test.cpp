// The bot's navigation state: time budgets, the time-out's practice penalty, the re-plan cycle, the path shortcut,
// the goal test and the fallbacks on an empty or lost graph.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "tests/behaviour/navigation_fixture.h"
#include "tests/graph/graph_builders.h"

namespace bot::test {
namespace {

using NodePathState = NavigationTest;

// Four nodes along x, 128 apart, linked both ways.
std::vector<HandNode> Line(int count = 4, float spacing = 128.0f) {
  std::vector<HandNode> nodes;
  for (int i = 0; i < count; ++i) {
    HandNode n{spacing * i, 0, 36};
    if (i > 0) n.links.push_back(i - 1);
    if (i + 1 < count) n.links.push_back(i + 1);
    nodes.push_back(n);
  }
  return nodes;
}

TEST_F(NodePathState, TheTimeBudgetFollowsTheLegTheSpeedAndTheStance) {
  struct Case {
    const char* name;
    float leg;
    float speed;
    int32_t flags;
    bool previous;
    std::function<void(Bot&)> extra;
    float budget;
  };
  const float now = 100.0f;
  const Case cases[] = {
      {"short plain leg", 128, 250, 0, true, nullptr, 3.0f},
      {"leg of 200", 200, 250, 0, true, nullptr, 5.0f * 40000.0f / (251.0f * 251.0f)},
      {"long plain leg", 400, 250, 0, true, nullptr, 3.5f},
      {"standing bot", 128, 0, 0, true, nullptr, 3.5f},
      {"speed -1 on a leg", 128, -1, 0, true, nullptr, 3.5f},
      {"speed NaN", 128, NAN, 0, true, nullptr, 3.5f},
      {"no previous node", 128, 250, 0, false, nullptr, 3.5f},
      {"crouch node, short leg", 128, 250, Crouch, true, nullptr, 3.0f},
      {"ladder node, slow climb", 300, 80, Ladder, true, nullptr, 8.0f},
      {"crouch node, no previous", 128, 250, Crouch, false, nullptr, 8.5f},
      {"ducking", 300, 80, 0, true, [](Bot& b) { *b.buttons.word |= kButtonDuck; }, 8.0f},
      {"just shot", 128, 250, 0, true, [now](Bot& b) { b.shootTime = now; }, 3.5f},
      {"damage this step", 128, 250, 0, true, [now](Bot& b) { b.damageTime = now; }, 4.0f},
  };
  Lay({{0, 0, 36, 0, 0, {1}}, {128, 0, 36, 0, 0, {0}}});
  Bot* b = Placed("Timed", 0, 0, 36);
  ASSERT_NE(b, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<HandNode> nodes = {{0, 0, 36, 0, 0, {1}}, {c.leg, 0, 36, c.flags, 0, {0}}};
    Lay(nodes);
    E().globals()->time = now;
    b->shootTime = b->damageTime = 0.0f;
    b->forwardSpeed = c.speed;
    b->currentNode = -1;
    if (c.previous) b->SetCurrentNode(0);
    b->SetCurrentNode(1);
    if (!c.previous) b->previousNodes[0] = -1;
    if (c.extra) c.extra(*b);
    float budget = b->GetNodeTimeBudget();
    EXPECT_TRUE(std::isfinite(budget));
    EXPECT_NEAR(budget, c.budget, 1e-3f);
    *b->buttons.word = 0;
  }
}

TEST_F(NodePathState, AZeroLengthLegAtSpeedMinusOneStillTimesOut) {
  // Two nodes at one spot: without a floor on the divisor this was 0/0 and the node never timed out.
  Lay({{0, 0, 36, 0, 0, {1}}, {0, 0, 36, 0, 0, {0}}});
  Bot* b = Placed("Still", 0, 0, 36);
  b->forwardSpeed = -1.0f;
  b->SetCurrentNode(0);
  b->SetCurrentNode(1);
  EXPECT_FLOAT_EQ(b->GetNodeTimeBudget(), 3.0f);
}

TEST_F(NodePathState, ATimeOutRaisesTheDangerOfTheNodeAndItsTargetsForBothTeams) {
  Lay(Line(4));
  Bot* b = Placed("Slow", 0, 0, 36);
  b->forwardSpeed = 250.0f;
  b->SetCurrentNode(0);
  b->SetCurrentNode(1);  // targets 0 and 2; node 3 is no target
  practice().SetDamage(1, 2, 2, 1990);
  // Inside the 3 s budget nothing is marked.
  Advance(2.9f);
  b->CheckNodeProgress();
  EXPECT_EQ(practice().GetDamage(0, 1, 1), 0);
  EXPECT_EQ(b->currentNode, 1);
  Advance(0.2f);
  b->CheckNodeProgress();
  for (int team = 0; team < 2; ++team) {
    SCOPED_TRACE(team);
    EXPECT_EQ(practice().GetDamage(team, 1, 1), 100);
    EXPECT_EQ(practice().GetDamage(team, 0, 0), 100);
    EXPECT_EQ(practice().GetDamage(team, 3, 3), 0);
  }
  EXPECT_EQ(practice().GetDamage(0, 2, 2), 100);
  EXPECT_EQ(practice().GetDamage(1, 2, 2), 2040) << "capped";
  // The time-out re-planned: a cheap re-pick of a nearby node.
  EXPECT_EQ(b->replanCount, 1);
  EXPECT_NE(b->currentNode, 1);
  // While the visibility table rebuilds nothing is written.
  Vistable::instance().rebuilding = true;
  int32_t current = b->currentNode;
  Advance(10.0f);
  b->CheckNodeProgress();
  Vistable::instance().rebuilding = false;
  EXPECT_EQ(practice().GetDamage(0, current, current), 100);
}

TEST_F(NodePathState, TimeOutsRepickTwiceThenPlanAFullPathAndStartOver) {
  GridGraph(graph(), 6, 4, 64.0f);
  FillVisibility(0);
  practice().Reset();
  PathPlanner::instance().matrix.Rebuild();
  Bot* b = Placed("Lost", 64, 64, 0);
  b->SetCurrentNode(7);
  int expected[] = {1, 2, 0, 1, 2, 0};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    Advance(9.0f);
    b->CheckNodeProgress();
    EXPECT_EQ(b->replanCount, expected[i]);
    ASSERT_TRUE(graph().in_range(b->currentNode));
    if (expected[i] == 0) {
      // The full re-plan chose a goal for the task and planned to it.
      int32_t goal = b->GetCurrentTask().data;
      ASSERT_TRUE(graph().in_range(goal));
      EXPECT_EQ(b->goalNode, goal);
      EXPECT_EQ(b->previousGoal, goal);
      if (goal != b->currentNode) {
        ASSERT_GT(b->path.length, 0);
        EXPECT_EQ(b->path.nodes[static_cast<size_t>(b->path.length - 1)], goal);
      }
    } else {
      EXPECT_EQ(b->path.length, 0) << "a cheap re-pick forgets the path";
      EXPECT_FALSE(b->nodeApproachTimer.passed());
    }
  }
}

TEST_F(NodePathState, TheShortcutSkipsPassedNodesButNeverAcrossSpecialNodesOrJumps) {
  struct Case {
    const char* name;
    float x;  // where the bot stands on the line 0, 128, 256, 384
    std::function<void()> change;
    int current;
  };
  auto flag = [](int node, int32_t f) { return [node, f] { graph().nodes[static_cast<size_t>(node)].flags |= f; }; };
  const Case cases[] = {
      {"passed node 0", 100, nullptr, 1},
      {"passed nodes 0 and 1", 300, nullptr, 2},
      {"still within 48 of node 0", 40, nullptr, 0},
      {"not yet nearer to node 1", 60, nullptr, 0},
      {"ladder node", 100, flag(0, Ladder), 0},
      {"lift node", 100, flag(1, Lift), 0},
      {"button node", 100, flag(1, Button), 0},
      {"crouch node", 100, flag(1, Crouch), 0},
      {"double-jump node", 100, flag(0, DoubleJump), 0},
      {"narrow node", 100, flag(1, NarrowPlace), 0},
      {"jump link", 100, [] { graph().nodes[0].links[0].flags = static_cast<uint16_t>(LinkFlag::Jump); }, 0},
      {"no link", 100, [] { graph().nodes[0].links[0].index = -1; }, 0},
      {"hidden from each other", 100, [] { SetVisibility(0, 1, 3); }, 0},
      {"blocked by a wall", 100,
       [this] {
         E().world.Add(Box{{110, -50, 0}, {120, 50, 100}});
       },
       0},
  };
  std::vector<HandNode> nodes = Line(4);
  // Node 0 links only 1, so a change to its slot 0 is the link to 1.
  nodes[0].links = {1};
  Lay(nodes);
  Bot* b = Placed("Shortcut", 0, 0, 36);
  ASSERT_NE(b, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    E().world.Clear();
    Advance(1.0f);  // past the trace memo of the case before
    Lay(nodes);
    if (c.change) c.change();
    Put(b, c.x, 0, 36);
    GivePath(b, {0, 1, 2, 3});
    b->CheckNodeProgress();
    EXPECT_EQ(b->currentNode, c.current);
    EXPECT_EQ(PathOf(b).front(), c.current);
  }
}

TEST_F(NodePathState, TheGoalTestRecordsArrivalsAndKeepsFive) {
  Lay(Line(8, 64.0f));
  Bot* b = Placed("Goer", 0, 0, 36);
  Task& t = b->GetCurrentTask();
  t.data = -1;
  EXPECT_FALSE(b->IsGoalReachedOrPathed());
  // A path that ends at the task's node counts; one that ends elsewhere does not; neither records anything.
  GivePath(b, {0, 1, 2});
  t.data = 2;
  EXPECT_TRUE(b->IsGoalReachedOrPathed());
  t.data = 3;
  EXPECT_FALSE(b->IsGoalReachedOrPathed());
  EXPECT_EQ(b->recentGoals.length(), 0u);
  b->path.cursor = b->path.length;
  t.data = 2;
  EXPECT_FALSE(b->IsGoalReachedOrPathed()) << "a used-up path leads nowhere";
  // Arrivals at six goals in turn keep the last five, oldest first.
  for (int goal = 1; goal <= 6; ++goal) {
    b->SetCurrentNode(goal);
    t.data = goal;
    EXPECT_TRUE(b->IsGoalReachedOrPathed());
  }
  ASSERT_EQ(b->recentGoals.length(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(b->recentGoals[i], static_cast<int32_t>(i + 2));
  // The same goal six times still leaves five entries.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(b->IsGoalReachedOrPathed());
  EXPECT_EQ(b->recentGoals.length(), 5u);
}

TEST_F(NodePathState, TheNearestReachableNodeIsOneOfTheThreeNearestAndNeverTheCurrentOne) {
  // Nodes 100, 200, 300, 400 and 600 units along x from the bot.
  Lay({{100, 0, 36}, {200, 0, 36}, {300, 0, 36}, {400, 0, 36}, {600, 0, 36}, {0, 0, 36}});
  Bot* b = Placed("Near", 0, 0, 36);
  b->SetCurrentNode(5);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) seen.insert(b->FindNearestReachableNode());
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
  // Nothing within reach: the plain nearest node.
  Put(b, 5000, 0, 36);
  EXPECT_EQ(b->FindNearestReachableNode(), 4);
}

TEST_F(NodePathState, AnEmptyGraphLeavesTheBotStandingWithoutANode) {
  Bot* b = Placed("Nowhere", 0, 0, 36);
  ASSERT_NE(b, nullptr);
  graph().nodes.clear();
  graph().FillBuckets();
  graph().InitNodeLists();
  EXPECT_EQ(b->FindNearestReachableNode(), -1);
  EXPECT_FALSE(b->FindNodeAtPredictedPosition());
  b->forwardSpeed = 250.0f;
  b->destination = tstd::Vec3D(500, 0, 36);
  EXPECT_FALSE(b->Navigate());
  EXPECT_EQ(b->currentNode, -1);
  EXPECT_EQ(b->CurrentNodeRecord(), nullptr);
  EXPECT_FLOAT_EQ(b->forwardSpeed, 0.0f);
  EXPECT_LT(b->destination.distance(b->origin()), 0.01f);
}

TEST_F(NodePathState, ANodePickedByPositionGetsAFiniteApproachTimeEvenWithoutSpeed) {
  Lay(Line(4));
  Bot* b = Placed("Frozen", 10, 0, 36);
  b->entity->v.maxspeed = 0.0f;
  ASSERT_TRUE(b->FindNodeAtPredictedPosition());
  float remaining = b->nodeApproachTimer.remaining();
  EXPECT_TRUE(std::isfinite(remaining));
  EXPECT_GT(remaining, 0.0f);
  b->entity->v.maxspeed = 250.0f;
  b->currentNode = -1;
  ASSERT_TRUE(b->FindNodeAtPredictedPosition());
  float d = b->origin().distance(graph().node(b->currentNode).origin);
  EXPECT_NEAR(b->nodeApproachTimer.remaining(), 4.0f * d * d / (250.0f * 250.0f), 1e-3f);
}

}  // namespace
}  // namespace bot::test
