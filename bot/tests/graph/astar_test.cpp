// The path heuristics and the bots' A* search: costs and estimates, the heap's tie rules, optimal costs against
// Dijkstra, re-opening, the pop budget, the turn penalty, post-smoothing and the epoch wrap.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "engine/convar.h"
#include "graph/astar_planner.h"
#include "graph/mode_walls.h"
#include "graph/path_heuristics.h"
#include "graph/path_planner.h"
#include "graph/practice.h"
#include "graph/vistable.h"
#include "tests/graph/graph_builders.h"
#include "tests/unit_fixture.h"

namespace bot::test {
namespace {

class PathSearch : public BindingUnitTest {
 protected:
  void SetUp() override {
    ServerTestEngine& e = MakeEngine();
    e.cvars.Define("developer", "0");
    RewindVariables();
    ConVarRegistry::instance().RegisterWithEngine(0);
    graph().Reset();
    ModeWalls::instance().Reset();
    planner().useShortestPath = false;
    practice().highestDamage[0] = practice().highestDamage[1] = 0;
  }
  void TearDown() override {
    graph().Reset();
    practice().Reset();
    Vistable& v = Vistable::instance();
    v.data.clear();
    v.rebuilding = false;
    ModeWalls::instance().Reset();
    planner().useShortestPath = false;
    RewindVariables();
    BindingUnitTest::TearDown();
  }
  void SetVar(const char* name, float value) { ConVarRegistry::instance().Find(name)->set(value); }
  void Nodes(const std::vector<tstd::Vec3D>& points) {
    Graph& g = graph();
    g.nodes.clear();
    for (size_t i = 0; i < points.size(); ++i)
      g.nodes.push(MakeNode(static_cast<int32_t>(i), points[i].x, points[i].y, points[i].z));
  }
  void Link1(int from, int to, int distance, uint16_t flags = 0) {
    for (Link& l : graph().nodes[from].links)
      if (l.index == -1) {
        l = Link{{}, distance, flags, static_cast<int16_t>(to)};
        return;
      }
  }
  // Every pair seen both ways.
  void AllVisible() {
    Vistable& v = Vistable::instance();
    const int n = graph().node_count();
    v.nodeCount = n;
    v.rowBytes = (n + 3) / 4;
    v.data.clear();
    for (int64_t i = 0; i < v.rowBytes * n; ++i) v.data.push(0);
    v.rebuilding = false;
  }
  std::vector<int> Find(AStarPlanner& p, int start, int goal, int32_t* result = nullptr, int team = 0) {
    std::vector<int> path;
    int32_t r = p.Search(team, start, goal, [&](int32_t node) {
      path.push_back(node);
      return true;
    });
    if (result != nullptr) *result = r;
    return path;
  }
  // Sum of the link distances along a path given goal first.
  static int64_t Cost(const std::vector<int>& goalFirst) {
    int64_t sum = 0;
    for (size_t i = goalFirst.size() - 1; i > 0; --i) {
      const Node& from = graph().node(goalFirst[i]);
      int best = -1;
      for (const Link& l : from.links)
        if (l.index == goalFirst[i - 1] && (best < 0 || l.distance < best)) best = l.distance;
      EXPECT_GE(best, 0) << "no link " << goalFirst[i] << " -> " << goalFirst[i - 1];
      sum += best;
    }
    return sum;
  }
};

// ---- heuristics ----

TEST_F(PathSearch, ModeDistancesByTheHeuristicMode) {
  Nodes({{0, 0, 0}, {3, -4, 12}});
  struct Case {
    float mode, expected;
  };
  const Case cases[] = {{0, 12.0f}, {1, 19.0f}, {2, 0.0f}, {3, 14.6111f}, {4, 13.0f}};
  for (const Case& c : cases) {
    SetVar("path_heuristic_mode", c.mode);
    EXPECT_NEAR(ModeDistance(0, 1), c.expected, 1e-3f) << "mode " << c.mode;
    EXPECT_NEAR(Heuristics::fast.Estimate(0, 1), c.expected, 1e-3f);
    EXPECT_NEAR(Heuristics::safe.Estimate(1, 0), c.expected / 1280.0f, 1e-6f);
  }
  // Diversity ignores the mode: the Euclidean distance times a factor in [0.3, 1).
  SetVar("path_heuristic_mode", 2);
  EXPECT_GT(Heuristics::diversity.Estimate(0, 1), 13.0f * 0.3f - 1e-4f);
  EXPECT_EQ(Heuristics::safe.Estimate(0, 9), kRefusedCost);
}

TEST_F(PathSearch, StepCostsOfTheSevenStrategies) {
  Nodes({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}});
  Graph& g = graph();
  g.nodes[1].flags = Crouch;
  g.nodes[2].flags = Ladder;
  g.nodes[3].flags = NoHostage;
  practice().Reset();
  practice().SetDamage(1, 1, 1, 40);
  practice().highestDamage[1] = 300;
  struct Case {
    const PlannerHeuristic* h;
    int team, node, parent, distance;
    float expected;
  };
  const Case cases[] = {
      {&Heuristics::fast, 0, 0, -1, 50, 0.0f},
      {&Heuristics::fast, 0, 0, 1, 50, 50.0f},
      {&Heuristics::fast, 0, 1, 0, 50, 75.0f},
      {&Heuristics::fast, 0, 2, 1, 50, 75.0f},
      {&Heuristics::fastHostage, 0, 1, 0, 50, 375.0f},
      {&Heuristics::fastHostage, 0, 3, 2, 50, kRefusedCost},
      {&Heuristics::optimal, 0, 0, 1, 777, 1.0f},
      {&Heuristics::optimal, 1, 1, 0, 777, 510.0f},
      {&Heuristics::optimal, 1, 2, 1, 777, 300.0f},
      {&Heuristics::optimalHostage, 1, 1, 0, 9, 2550.0f},
      {&Heuristics::optimalHostage, 0, 2, 1, 9, 5.0f},
      {&Heuristics::safe, 1, 1, -1, 9, 60.0f},
      {&Heuristics::safe, 0, 1, 0, 9, 0.0f},
      {&Heuristics::safe, 0, 99, 0, 9, kRefusedCost},
      {&Heuristics::safeHostage, 1, 1, 0, 9, 300.0f},
      {&Heuristics::safeHostage, 1, 1, -1, 9, 0.0f},
      {&Heuristics::safeHostage, 1, 3, 2, 9, kRefusedCost},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(c.h->EdgeCost(c.team, c.node, c.parent, c.distance), c.expected)
        << "node " << c.node << " parent " << c.parent << " team " << c.team;
  EXPECT_EQ(Heuristics::fastHostage.Estimate(3, 0), kRefusedCost);
  EXPECT_EQ(Heuristics::optimalHostage.Estimate(3, 0), kRefusedCost);
}

TEST_F(PathSearch, HostageRefusalsFollowOnlyTheParentsJumpLink) {
  Nodes({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}});
  Link1(0, 1, 100, static_cast<uint16_t>(LinkFlag::Jump));  // a jump 0 -> 1
  Link1(2, 1, 100);
  Link1(1, 2, 100, static_cast<uint16_t>(LinkFlag::Jump));  // the way back from 1 is a jump
  for (const PlannerHeuristic* h : {static_cast<const PlannerHeuristic*>(&Heuristics::fastHostage),
                                    static_cast<const PlannerHeuristic*>(&Heuristics::optimalHostage),
                                    static_cast<const PlannerHeuristic*>(&Heuristics::safeHostage)}) {
    EXPECT_EQ(h->EdgeCost(0, 1, 0, 100), kRefusedCost);
    EXPECT_NE(h->EdgeCost(0, 1, 2, 100), kRefusedCost);   // 2's own link is plain; 1 -> 2 does not count
    EXPECT_NE(h->EdgeCost(0, 1, 77, 100), kRefusedCost);  // a parent outside the graph is not read
  }
  // The refused step is still taken when it is the only way.
  Nodes({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}, {400, 0, 0}, {500, 0, 0}, {600, 0, 0}, {700, 0, 0}});
  for (int i = 0; i + 1 < 8; ++i) Link1(i, i + 1, 100);
  graph().nodes[4].flags = NoHostage;
  AStarPlanner p(8);
  p.heuristic = &Heuristics::fastHostage;
  int32_t r = -1;
  EXPECT_EQ(Find(p, 0, 7, &r), (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(r, kPathFound);
}

TEST_F(PathSearch, DiversityDrawsWithinItsRanges) {
  Nodes({{0, 0, 0}, {600, 800, 0}});
  float lo = 1e9f, hi = -1e9f, elo = 1e9f, ehi = -1e9f;
  for (int i = 0; i < 2000; ++i) {
    const float c = Heuristics::diversity.EdgeCost(0, 1, 0, 100);
    const float e = Heuristics::diversity.Estimate(0, 1);
    lo = std::min(lo, c), hi = std::max(hi, c), elo = std::min(elo, e), ehi = std::max(ehi, e);
  }
  EXPECT_GE(lo, 50.0f);
  EXPECT_LT(hi, 150.0f);
  EXPECT_LT(lo, 55.0f);  // the whole range is used
  EXPECT_GT(hi, 145.0f);
  EXPECT_GE(elo, 300.0f);
  EXPECT_LT(ehi, 1000.0f);
  EXPECT_EQ(Heuristics::diversity.EdgeCost(0, 1, -1, 100), 0.0f);
}

// ---- the open heap ----

TEST_F(PathSearch, TheHeapKeepsTiesInPlace) {
  AStarPlanner p(16);
  // An entry never climbs past an equal parent; the moved last entry stays above equal children.
  p.Push(0, 0.0f);
  for (int i = 1; i <= 4; ++i) p.Push(i, 5.0f);
  std::vector<int> order;
  while (!p.openHeap.empty()) order.push_back(p.Pop().node);
  EXPECT_EQ(order, (std::vector<int>{0, 4, 3, 2, 1}));
  // Among children of equal f the first child wins.
  p.Push(10, 1.0f), p.Push(11, 3.0f), p.Push(12, 2.0f), p.Push(13, 2.0f), p.Push(14, 9.0f);
  order.clear();
  while (!p.openHeap.empty()) order.push_back(p.Pop().node);
  EXPECT_EQ(order, (std::vector<int>{10, 12, 13, 11, 14}));
  // Grows by doubling past its start room.
  const size_t room = p.openHeap.capacity();
  EXPECT_EQ(room, 32u);  // 16 / 2 + 16 raised to a power of two
  for (int i = 0; i < 100; ++i) p.Push(i, static_cast<float>(100 - i));
  float last = -1.0f;
  while (!p.openHeap.empty()) {
    const float f = p.Pop().f;
    ASSERT_GE(f, last);
    last = f;
  }
}

// ---- the search ----

TEST_F(PathSearch, PathCostsEqualDijkstraInModeTwoAndOnGrids) {
  SetVar("path_turn_penalty", 0);
  struct Case {
    const char* name;
    float mode;
    bool grid;
    uint32_t seed;
  };
  const Case cases[] = {{"random, uniform cost", 2, false, 3}, {"random, uniform cost", 2, false, 11},
                        {"grid, max norm", 0, true, 5},        {"grid, sum", 1, true, 7},
                        {"grid, octile", 3, true, 9},          {"grid, euclidean", 4, true, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetVar("path_heuristic_mode", c.mode);
    if (c.grid) GridGraph(graph(), 17, 13, 64.0f);
    else RandomGeometricGraph(graph(), 300, c.seed, 2000.0f);
    const int n = graph().node_count();
    planner().dijkstra.Resize(n);
    AStarPlanner p(n);
    p.heuristic = &Heuristics::fast;
    std::mt19937 rng(c.seed);
    for (int q = 0; q < 60; ++q) {
      const int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
      int32_t r = -1;
      std::vector<int> path = Find(p, a, b, &r);
      const int32_t expected = planner().dijkstra.Distance(a, b);
      if (expected >= kDijkstraUnreachable) {
        EXPECT_EQ(r, kNoPath);
        continue;
      }
      ASSERT_EQ(r, kPathFound) << a << " -> " << b;
      ASSERT_EQ(path.front(), b);
      ASSERT_EQ(path.back(), a);
      EXPECT_EQ(Cost(path), expected) << a << " -> " << b;
    }
  }
}

TEST_F(PathSearch, EdgesOfTheSearch) {
  GridGraph(graph(), 4, 2, 64.0f);
  AStarPlanner p(8);
  int32_t r = -1;
  EXPECT_EQ(p.Search(0, 0, 5, [](int32_t) { return true; }), kSearchError);  // no heuristic yet
  p.heuristic = &Heuristics::fast;
  EXPECT_EQ(Find(p, 3, 3, &r), std::vector<int>{3});
  EXPECT_EQ(r, kPathFound);
  Find(p, 0, 8, &r);
  EXPECT_EQ(r, kNoPath);
  Find(p, -1, 2, &r);
  EXPECT_EQ(r, kNoPath);
  // A planner made for more nodes than the graph has never reads past the graph.
  AStarPlanner big(20);
  big.heuristic = &Heuristics::fast;
  Find(big, 0, 12, &r);
  EXPECT_EQ(r, kNoPath);
  // Link targets outside the graph are not followed, whatever a file held.
  graph().nodes[0].links[3] = Link{{}, 1, 0, 4000};
  graph().nodes[0].links[4] = Link{{}, 1, 0, -7};
  EXPECT_EQ(Find(p, 0, 7, &r).size(), 5u);
  EXPECT_EQ(r, kPathFound);
  // Seven nodes: an internal error that sends every later request to the shortest-path service.
  CorridorGraph(graph(), 7, 50.0f);
  AStarPlanner small(7);
  small.heuristic = &Heuristics::fast;
  EXPECT_FALSE(planner().useShortestPath);
  Find(small, 0, 6, &r);
  EXPECT_EQ(r, kSearchError);
  EXPECT_TRUE(planner().useShortestPath);
}

// A test strategy with given estimates, or negative steps that never settle.
struct TableHeuristic : PlannerHeuristic {
  std::map<int, float> estimates;
  float step = 0.0f;  // 0: the link length
  float EdgeCost(int32_t, int32_t, int32_t parent, int32_t d) const override {
    return parent == -1 ? 0.0f : (step != 0.0f ? step : static_cast<float>(d));
  }
  float Estimate(int32_t node, int32_t) const override {
    auto it = estimates.find(node);
    return it == estimates.end() ? 0.0f : it->second;
  }
};

TEST_F(PathSearch, AClosedNodeReachedCheaperIsReopened) {
  SetVar("path_turn_penalty", 0);
  // S=0, A=1, B=2, C=3, G=4, and three nodes off the way to reach the minimum size.
  Nodes({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {9, 9, 0}, {9, 8, 0}, {9, 7, 0}});
  Link1(0, 1, 1), Link1(0, 2, 4), Link1(1, 3, 6), Link1(2, 3, 1), Link1(3, 4, 10);
  TableHeuristic h;
  h.estimates = {{2, 4.0f}};  // B looks worse than it is: C closes first over A
  AStarPlanner p(8);
  p.heuristic = &h;
  int32_t r = -1;
  EXPECT_EQ(Find(p, 0, 4, &r), (std::vector<int>{4, 3, 2, 0}));
  EXPECT_EQ(r, kPathFound);
  EXPECT_FLOAT_EQ(p.routes[4].g, 15.0f);
}

TEST_F(PathSearch, ThePopBudgetEndsASearchThatNeverSettles) {
  CorridorGraph(graph(), 10, 50.0f);
  TableHeuristic h;
  h.step = -1.0f;  // every way back is cheaper
  AStarPlanner p(10);
  p.heuristic = &h;
  int32_t r = -1;
  Find(p, 0, 9000, &r);
  EXPECT_EQ(r, kNoPath);
  graph().nodes.push(MakeNode(10, 0, 5000, 0));  // an island: never reached
  AStarPlanner q(11);
  q.heuristic = &h;
  Find(q, 0, 10, &r);
  EXPECT_EQ(r, kSearchError);
  EXPECT_EQ(q.lastPops, 8 * 11 + 1);
  EXPECT_TRUE(planner().useShortestPath);
}

TEST_F(PathSearch, TurnPenaltyOnUTurnsOnly) {
  // 0 -> 1 east, then 1 -> 2 back west (a U-turn), 1 -> 3 north (a right angle), 1 -> 4 onto a refused node.
  Nodes({{0, 0, 0}, {100, 0, 0}, {50, 0, 0}, {100, 100, 0}, {20, 0, 0}, {900, 900, 0}, {900, 800, 0}, {900, 700, 0}});
  Link1(0, 1, 100), Link1(1, 2, 100), Link1(1, 3, 100), Link1(1, 4, 100);
  graph().nodes[4].flags = NoHostage;
  SetVar("path_turn_penalty", 0.5f);
  AStarPlanner p(8);
  p.heuristic = &Heuristics::fast;
  Find(p, 0, 2);
  EXPECT_FLOAT_EQ(p.routes[2].g, 300.0f);  // 100 + 100 + (1 - -1) x 100 x 0.5
  Find(p, 0, 3);
  EXPECT_FLOAT_EQ(p.routes[3].g, 200.0f);
  p.heuristic = &Heuristics::fastHostage;
  Find(p, 0, 4);
  EXPECT_FLOAT_EQ(p.routes[4].g, 100.0f + kRefusedCost);
  SetVar("path_turn_penalty", 0);
  p.heuristic = &Heuristics::fast;
  Find(p, 0, 2);
  EXPECT_FLOAT_EQ(p.routes[2].g, 200.0f);
}

TEST_F(PathSearch, ShortcutRules) {
  Nodes({{0, 0, 0},
         {100, 0, 0},
         {39, 0, 0},
         {40, 0, 0},
         {401, 0, 0},
         {400, 0, 0},
         {100, 0, 17},
         {100, 0, 17.5f},
         {150, 0, 0}});
  for (Node& n : graph().nodes) n.radius = 16.0f;
  AllVisible();
  AStarPlanner p(9);
  struct Case {
    int b;
    bool blocked;
  };
  const Case cases[] = {{1, false}, {2, true}, {3, false}, {4, true}, {5, false}, {6, false}, {7, true}};
  for (const Case& c : cases) EXPECT_EQ(p.IsShortcutBlocked(0, c.b), c.blocked) << "to " << c.b;
  graph().nodes[8].radius = 0.005f;
  EXPECT_TRUE(p.IsShortcutBlocked(0, 8));
  graph().nodes[8].radius = 16.0f;
  graph().nodes[8].flags = NarrowPlace;
  EXPECT_TRUE(p.IsShortcutBlocked(8, 0));
  graph().nodes[8].flags = 0;
  Vistable& v = Vistable::instance();
  v.data[static_cast<size_t>(8 * v.rowBytes)] = 0x02;  // 8 cannot see 0 crouching
  EXPECT_TRUE(p.IsShortcutBlocked(0, 8));
  v.data[static_cast<size_t>(8 * v.rowBytes)] = 0;
  graph().nodes[8].links[0] = Link{{}, 10, static_cast<uint16_t>(LinkFlag::Jump), 3};
  EXPECT_TRUE(p.IsShortcutBlocked(0, 8));
  graph().nodes[8].links[0].index = -1;
  EXPECT_FALSE(p.IsShortcutBlocked(0, 8));
  const ModeWalls::Box wall{{120, -10, -10}, {130, 10, 10}};
  ModeWalls::instance().Assign(&wall, 1);
  EXPECT_TRUE(p.IsShortcutBlocked(0, 8));
}

TEST_F(PathSearch, SmoothingDropsTheMiddleOnlyWhereTheShortcutIsFree) {
  SetVar("path_turn_penalty", 0);
  SetVar("path_astar_post_smooth", 1);
  Nodes({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}, {900, 900, 0}, {900, 800, 0}, {900, 700, 0}, {900, 600, 0}});
  for (Node& n : graph().nodes) n.radius = 16.0f;
  Link1(0, 1, 100), Link1(1, 2, 100), Link1(2, 3, 100);
  AllVisible();
  AStarPlanner p(8);
  p.heuristic = &Heuristics::fast;
  EXPECT_EQ(Find(p, 0, 2), (std::vector<int>{2, 0}));
  EXPECT_EQ(p.rawPath.length(), 3u);
  // 3 -> 0 is 300 units: the chain folds to its ends.
  EXPECT_EQ(Find(p, 0, 3), (std::vector<int>{3, 0}));
  graph().nodes[2].flags = NarrowPlace;  // no shortcut may end at 2
  EXPECT_EQ(Find(p, 0, 2), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(Find(p, 0, 3), (std::vector<int>{3, 0}));  // 2 lies between the ends only
  graph().nodes[2].flags = 0;
  graph().nodes[1].flags = NarrowPlace;  // 3 -> 1 is refused, so 2 stays; 2 -> 0 is free
  EXPECT_EQ(Find(p, 0, 3), (std::vector<int>{3, 2, 0}));
  // While the table is rebuilt nothing is smoothed.
  graph().nodes[1].flags = 0;
  Vistable::instance().rebuilding = true;
  EXPECT_EQ(Find(p, 0, 3), (std::vector<int>{3, 2, 1, 0}));
}

TEST_F(PathSearch, TheEpochWrapResetsEveryRecord) {
  CorridorGraph(graph(), 8, 50.0f);
  AStarPlanner p(8);
  p.heuristic = &Heuristics::fast;
  EXPECT_EQ(Find(p, 0, 7).size(), 8u);
  EXPECT_EQ(p.epoch, 1);
  // Stale records of an older search carry a closed state and a wrong parent.
  for (RouteRecord& r : p.routes) r = RouteRecord{1.0f, 1.0f, 3, 0, RouteState::Closed};
  p.epoch = -1;
  EXPECT_EQ(Find(p, 0, 7), (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(p.epoch, 1);
  EXPECT_EQ(p.routes[7].parent, 6);
}

}  // namespace
}  // namespace bot::test
