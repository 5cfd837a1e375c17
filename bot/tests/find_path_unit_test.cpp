// The bots' path requests: the throttle, endpoint repair and its messages, the strategy choice, goals inside mode
// walls, the fallbacks of a failed search, applying the outcome, and the filters other operations use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviour/bot.h"
#include "engine/game_flags.h"
#include "graph/mode_walls.h"
#include "graph/path_heuristics.h"
#include "graph/path_planner.h"
#include "graph/vistable.h"
#include "support/random.h"
#include "tests/bot_world_fixture.h"
#include "tests/graph/graph_builders.h"

namespace bot::test {
namespace {

class FindPathTest : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    ModeWalls::instance().Reset();
    PathPlanner::instance().pool = nullptr;
  }
  void TearDown() override {
    ModeWalls::instance().Reset();
    PathPlanner::instance().useShortestPath = false;
    BotWorldTest::TearDown();
  }
  // A 6 x 4 grid, 64 units apart, with the matrix built; bots made afterwards plan on it.
  Bot* Grid(const char* name = "Ann") {
    GridGraph(graph(), 6, 4, 64.0f);
    PathPlanner::instance().matrix.Rebuild();
    PathPlanner::instance().useShortestPath = false;
    Bot* b = AddBot(name, 0);
    EXPECT_NE(b, nullptr);
    return b;
  }
  static std::vector<int> Path(const Bot* b) {
    return std::vector<int>(b->path.nodes.data(), b->path.nodes.data() + b->path.length);
  }
  void Place(Bot* b, float x, float y) {
    b->entity->v.origin[0] = x;
    b->entity->v.origin[1] = y;
    b->entity->v.origin[2] = 0;
  }
  std::string Console(size_t from = 0) const { return engine_ptr_->log.ConsoleText(from); }
};

TEST_F(FindPathTest, OneSearchPerTenthOfASecond) {
  Bot* b = Grid();
  b->FindPath(0, 5, kPathFast);
  EXPECT_EQ(Path(b), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(b->path.cursor, 0);
  EXPECT_EQ(b->pathStartNode, 0);
  EXPECT_NEAR(b->pathCheckDeadline.remaining(), 0.5f, 1e-3f);  // the success pause
  b->FindPath(0, 18, kPathFast);
  EXPECT_EQ(b->path.length, 6) << "the second request within 0.1 s does nothing";
  Advance(0.11f);
  b->FindPath(0, 18, kPathFast);
  EXPECT_EQ(Path(b), (std::vector<int>{0, 6, 12, 18}));
  b->beingKicked = true;
  Advance(0.11f);
  b->FindPath(0, 5, kPathFast);
  EXPECT_EQ(b->path.length, 4);
}

TEST_F(FindPathTest, EndpointsAreRepairedOrReported) {
  Bot* b = Grid();
  // A lost bot starts at the nearest node within 256 units.
  Place(b, 130, 70);  // nearest: node 8 at (128, 64)
  b->FindPath(-1, 11, kPathFast);
  EXPECT_EQ(b->currentNode, 8);
  EXPECT_EQ(Path(b), (std::vector<int>{8, 9, 10, 11}));
  // Nothing within 256 units: logged, the path stays empty.
  Place(b, 5000, 5000);
  size_t mark = E().log.Mark();
  Advance(0.11f);
  b->FindPath(-1, 11, kPathFast);
  EXPECT_NE(Console(mark).find("FindPath source path index not valid (-1)."), std::string::npos);
  EXPECT_EQ(b->path.length, 0);
  // An unusable goal becomes the nearest goal node.
  graph().nodes[23].flags = Goal;
  graph().nodes[3].flags = Goal;
  Place(b, 320, 200);  // nearer to 23 at (320, 192)
  Advance(0.11f);
  b->FindPath(2, 999, kPathFast);
  ASSERT_GT(b->path.length, 0);
  EXPECT_EQ(b->path.nodes[static_cast<size_t>(b->path.length - 1)], 23);
  // The nearest goal node is the source itself: a random node instead (a seeded draw, so it is not the source).
  Place(b, 192, 0);
  Advance(0.11f);
  tstd::RandomInstance().seed(7);
  b->FindPath(3, 3, kPathFast);
  ASSERT_GT(b->path.length, 0);
  EXPECT_EQ(b->path.nodes[0], 3);
  // Source and goal the same after all: a lost bot next to its goal. Logged, nothing planned.
  Place(b, 256, 10);
  mark = E().log.Mark();
  Advance(0.11f);
  b->FindPath(-1, 4, kPathFast);
  EXPECT_NE(Console(mark).find("FindPath source path is same as dest (4)."), std::string::npos);
  EXPECT_EQ(b->path.length, 0);
}

TEST_F(FindPathTest, EachPathTypePicksItsStrategy) {
  Bot* b = Grid();
  struct Case {
    int type;
    bool hostage;
    const PlannerHeuristic* expected;
  };
  const Case cases[] = {{0, false, &Heuristics::fast},          {1, false, &Heuristics::optimal},
                        {2, false, &Heuristics::safe},          {3, false, &Heuristics::diversity},
                        {7, false, &Heuristics::fast},          {0, true, &Heuristics::fastHostage},
                        {1, true, &Heuristics::optimalHostage}, {2, true, &Heuristics::safeHostage},
                        {3, true, &Heuristics::diversity},      {7, true, &Heuristics::fastHostage}};
  for (const Case& c : cases) {
    game().map_flags = c.hostage ? static_cast<uint32_t>(MapHostage) : 0u;
    b->hasHostages = true;
    Advance(0.11f);
    b->FindPath(0, 23, c.type);
    EXPECT_EQ(b->planner.heuristic, c.expected) << "type " << c.type << (c.hostage ? " hostage" : "");
    EXPECT_GT(b->path.length, 0);
  }
  // Escorting on a map without hostages is no hostage case.
  game().map_flags = 0;
  Advance(0.11f);
  b->FindPath(0, 23, 0);
  EXPECT_EQ(b->planner.heuristic, &Heuristics::fast);
}

TEST_F(FindPathTest, FailedSearchesFallBack) {
  Bot* b = Grid();
  // Unreachable goal: A* finds nothing, nor does the shortest-path service; the goal is given up.
  for (Link& l : graph().nodes[23].links) l.index = -1;
  for (Node& n : graph().nodes)
    for (Link& l : n.links)
      if (l.index == 23) l.index = -1;
  PathPlanner::instance().matrix.Rebuild();
  PathPlanner::instance().useShortestPath = false;
  b->goalNode = 9;
  b->GetCurrentTask().data = 23;
  size_t mark = E().log.Mark();
  b->FindPath(0, 23, kPathFast);
  EXPECT_EQ(b->path.length, 0);
  EXPECT_EQ(b->goalNode, -1);
  EXPECT_EQ(b->GetCurrentTask().data, -1);
  EXPECT_EQ(Console(mark).find("has failed"), std::string::npos) << "only with tn_debug";
  cv("debug").set(1.0f);
  Advance(0.11f);
  b->FindPath(0, 23, kPathFast);
  EXPECT_NE(Console(mark).find("A* Search for bot \"Ann\" has failed. Falling back to shortest-path algorithm."),
            std::string::npos);
  cv("debug").set(0.0f);
  // With the shortest-path service in charge A* is skipped.
  PathPlanner::instance().useShortestPath = true;
  Advance(0.11f);
  b->FindPath(0, 17, kPathDiversity);
  EXPECT_EQ(b->planner.heuristic, &Heuristics::fast) << "no strategy chosen";
  std::vector<int> walked;
  PathPlanner::instance().WalkShortestPath(0, 17, [&](int32_t n) {
    walked.push_back(n);
    return true;
  });
  EXPECT_EQ(Path(b), walked);
}

TEST_F(FindPathTest, AnInternalErrorMarksTheBotAndLeavesItsPathEmpty) {
  graph().nodes.clear();
  for (int i = 0; i < 7; ++i) graph().nodes.push(MakeNode(i, 64.0f * i, 0, 0));
  for (int i = 0; i + 1 < 7; ++i) graph().nodes[i].links[0] = Link{{}, 64, 0, static_cast<int16_t>(i + 1)};
  PathPlanner::instance().matrix.Rebuild();
  PathPlanner::instance().useShortestPath = false;
  Bot* b = AddBot("Bea", 1);
  ASSERT_NE(b, nullptr);
  size_t mark = E().log.Mark();
  b->FindPath(0, 6, kPathFast);
  EXPECT_EQ(b->pathFailure, 1);
  EXPECT_EQ(b->path.length, 0);
  EXPECT_NE(Console(mark).find("A* Search for bot \"Bea\" failed with internal pathfinder error."), std::string::npos);
  EXPECT_TRUE(PathPlanner::instance().useShortestPath);
  // Later requests take the shortest path.
  Advance(0.11f);
  b->FindPath(0, 6, kPathFast);
  EXPECT_EQ(Path(b), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(FindPathTest, APathLongerThanTheRoomIsNotApplied) {
  Bot* b = Grid();
  b->path.nodes.resize(3);
  b->FindPath(0, 5, kPathFast);
  EXPECT_EQ(b->scratchPath.capacity(), 3);
  EXPECT_EQ(b->path.length, 0);
  Advance(0.11f);
  b->FindPath(0, 2, kPathFast);
  EXPECT_EQ(Path(b), (std::vector<int>{0, 1, 2}));
}

TEST_F(FindPathTest, GoalsInsideModeWallsAreReplaced) {
  Bot* b = Grid();
  // A wall over the grid's right half; the goal 5 lies inside it.
  const ModeWalls::Box half{{150, -10, -10}, {400, 300, 10}};
  ModeWalls::instance().Assign(&half, 1);
  b->FindPath(0, 5, kPathFast);
  ASSERT_GT(b->path.length, 0);
  const int32_t goal = b->path.nodes[static_cast<size_t>(b->path.length - 1)];
  EXPECT_FALSE(ModeWalls::instance().IsInsideWall(graph().node(goal).origin));
  EXPECT_EQ(b->goalNode, goal);
  EXPECT_EQ(b->pathStartNode, goal);
  EXPECT_EQ(b->GetCurrentTask().data, goal);
  // Every node inside walls: no replacement, the goal is dropped and the bot waits 2 s.
  const ModeWalls::Box all{{-100, -100, -100}, {1000, 1000, 100}};
  ModeWalls::instance().Assign(&all, 1);
  Advance(0.11f);
  b->FindPath(0, 5, kPathFast);
  EXPECT_EQ(b->path.length, 0);
  EXPECT_EQ(b->goalNode, -1);
  EXPECT_EQ(b->GetCurrentTask().data, -1);
  EXPECT_NEAR(b->pathCheckDeadline.remaining(), 2.0f, 1e-3f);
}

TEST_F(FindPathTest, TheOutcomeIsAppliedInOrder) {
  Bot* b = Grid();
  PathWalk walk;
  walk.nodes.resize(4);
  walk.length = 2;
  walk.nodes[0] = 3, walk.nodes[1] = 4;
  NavigateData::PathMeta meta;
  meta.applyPath = true;
  meta.replaceGoal = true;
  meta.replacementGoal = 4;
  meta.clearTaskGoal = true;  // applied after the replacement: the task ends without a goal
  meta.startNode = 3;
  meta.value = 7.0f;
  b->ApplyPathMeta(walk, meta);
  EXPECT_EQ(Path(b), (std::vector<int>{3, 4}));
  EXPECT_EQ(b->goalNode, 4);
  EXPECT_EQ(b->pathStartNode, 4);
  EXPECT_EQ(b->GetCurrentTask().data, -1);
  EXPECT_EQ(b->pathValue, 7.0f);
  // A replacement outside the graph is ignored; no pause leaves the deadline alone.
  b->pathCheckDeadline.clear();
  meta = NavigateData::PathMeta{};
  meta.replaceGoal = true;
  meta.replacementGoal = 99;
  meta.startNode = 1;
  b->ApplyPathMeta(walk, meta);
  EXPECT_EQ(b->goalNode, 4);
  EXPECT_EQ(b->pathStartNode, 1);
  EXPECT_TRUE(b->pathCheckDeadline.passed());
}

TEST_F(FindPathTest, TheFiltersOfOtherOperations) {
  Bot* b = Grid();
  // The aiming filter stops at the first node the start can see.
  Vistable& v = Vistable::instance();
  const int n = graph().node_count();
  v.nodeCount = n;
  v.rowBytes = (n + 3) / 4;
  v.data.clear();
  for (int64_t i = 0; i < v.rowBytes * n; ++i) v.data.push(0xFF);
  v.data[static_cast<size_t>(0 * v.rowBytes + 2 / 4)] = static_cast<uint8_t>(0xFF & ~(3 << 4));  // 0 sees 2
  AimingSearch aim{0, -1, 0};
  PathPlanner::instance().WalkShortestPath(5, 0, Bot::AimingNodeFilter(&aim));
  EXPECT_EQ(aim.found, 2);
  EXPECT_EQ(aim.visited, 4);  // 5, 4, 3, 2
  v.data.clear();
  // Ladders and the dropped bomb.
  Edict* ladder = Make("func_ladder");
  Edict* other = Make("func_wall");
  Edict* slot = nullptr;
  auto ladders = Bot::LadderFilter(&slot);
  EXPECT_EQ(ladders(other), EntitySearchResult::Continue);
  EXPECT_EQ(ladders(ladder), EntitySearchResult::Stop);
  EXPECT_EQ(slot, ladder);
  Edict* pack = Make("weaponbox", "models/w_backpack.mdl");
  pack->v.origin[0] = 190, pack->v.origin[1] = 60;
  Edict* near = Make("weaponbox", "models/w_backpack.mdlx");
  Edict* shortName = Make("weaponbox", "models/");
  b->entities.push(pack);
  int32_t goal = -1;
  auto packs = b->BackpackGoalFilter(&goal);
  EXPECT_EQ(packs(near), EntitySearchResult::Continue);
  EXPECT_EQ(packs(shortName), EntitySearchResult::Continue);
  EXPECT_EQ(packs(pack), EntitySearchResult::Stop);
  EXPECT_EQ(goal, 9);  // (192, 64)
  EXPECT_TRUE(b->entities.empty());
}

TEST_F(FindPathTest, AGoalWalledOffIsReplacedByOneThatCanBeReached) {
  Bot* b = Grid();
  // A wall across the grid between columns 4 and 5: the goal 5 is outside the wall but cannot be reached.
  const ModeWalls::Box cut{{280, -100, -100}, {300, 1000, 100}};
  ModeWalls::instance().Assign(&cut, 1);
  b->FindPath(0, 5, kPathFast);
  ASSERT_GT(b->path.length, 0);
  const int32_t goal = b->path.nodes[static_cast<size_t>(b->path.length - 1)];
  EXPECT_LT(graph().node(goal).origin.x, 280.0f) << "a node on the bot's side of the wall";
  EXPECT_EQ(b->goalNode, goal);
  EXPECT_EQ(b->GetCurrentTask().data, goal);
  // Walled in on every side: every candidate fails, the goal is given up (said with tn_debug).
  const ModeWalls::Box box[4] = {{{30, -100, -100}, {40, 100, 100}},
                                 {{-100, 30, -100}, {100, 40, 100}},
                                 {{-100, -100, -100}, {-90, 100, 100}},
                                 {{-100, -100, -100}, {100, -90, 100}}};
  ModeWalls::instance().Assign(box, 4);
  cv("debug").set(1.0f);
  const size_t mark = E().log.Mark();
  Advance(0.11f);
  b->FindPath(0, 23, kPathFast);
  cv("debug").set(0.0f);
  EXPECT_EQ(b->path.length, 0);
  EXPECT_EQ(b->goalNode, -1);
  EXPECT_NEAR(b->pathCheckDeadline.remaining(), 2.0f, 1e-3f);
  EXPECT_NE(Console(mark).find("goal is sealed off by mode walls, will pick a new goal."), std::string::npos);
}

}  // namespace
}  // namespace bot::test
