// The walk and jump tests against the box world, the marks towards and from node 0, and the walls' slab test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/game.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "graph/mode_walls.h"
#include "tests/bot_world_fixture.h"
#include "tests/graph/graph_builders.h"

namespace bot::test {
namespace {

using tstd::Vec3D;

class Reachability : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    graph().nodes.clear();
    graph().autoPathDistance = 250.0f;
    E().world.Clear();
    Gravity("800");
    TraceCache::instance().Clear();
  }
  void TearDown() override {
    E().world.Clear();
    graph().autoPathDistance = 250.0f;
    TraceCache::instance().Clear();
    BotWorldTest::TearDown();
  }
  void Gravity(const char* text) { E().cvars.SetText(E().cvars.Find("sv_gravity"), text); }
  // Traces the engine answered for one call, with nothing served from the memo.
  template <class F>
  int TracesOf(F f) {
    TraceCache::instance().Clear();
    const int before = E().world.traces;
    f();
    return E().world.traces - before;
  }
  bool Walk(Vec3D a, Vec3D b, float step = 45.0f) {
    TraceCache::instance().Clear();
    return graph().IsNodeReachable(a, b, step);
  }
  bool Jump(Vec3D a, Vec3D b) {
    TraceCache::instance().Clear();
    return graph().IsJumpReachable(a, b);
  }
};

// Lanes along x, 400 apart in y, so that each case has its own ground.
float Lane(int k) { return 400.0f * static_cast<float>(k); }

TEST_F(Reachability, WalkTestOnTheBoxWorld) {
  BoxWorld& w = E().world;
  w.Add(Box{{-500, -200, -100}, {500, 5000, 0}});  // the ground under every lane, top at 0
  // lane 2: a block rising 80 units under high points, covered by water in lane 3
  w.Add(Box{{40, Lane(2) - 50, 0}, {80, Lane(2) + 50, 80}});
  w.Add(Box{{40, Lane(3) - 50, 0}, {80, Lane(3) + 50, 80}});
  w.AddWater(Volume{{-300, Lane(3) - 60, 0}, {100, Lane(3) + 60, 300}});
  // lane 4: a closed door across the line; lane 5: the same door with a wall behind it
  Edict* door = Make("func_door");
  w.AddEntity(door, Box{{40, Lane(4) - 60, 0}, {48, Lane(4) + 60, 120}, door}, EntityKind::Player);
  Edict* rotating = Make("func_door_rotating");
  w.AddEntity(rotating, Box{{40, Lane(5) - 60, 0}, {48, Lane(5) + 60, 120}, rotating}, EntityKind::Player);
  w.Add(Box{{70, Lane(5) - 60, 0}, {80, Lane(5) + 60, 120}});
  // lane 6: a plain wall entity where the door would be
  Edict* wall = Make("func_wall");
  w.AddEntity(wall, Box{{40, Lane(6) - 60, 0}, {48, Lane(6) + 60, 120}, wall}, EntityKind::Player);
  // lanes 7 and 8: a thin post 10 units beside the line: the crouching hull meets it, the line does not
  Edict* illusion = Make("func_illusionary");
  w.AddEntity(illusion, Box{{40, Lane(7) + 8, 0}, {48, Lane(7) + 12, 120}, illusion}, EntityKind::Player);
  Edict* post = Make("func_wall");
  w.AddEntity(post, Box{{40, Lane(8) + 8, 0}, {48, Lane(8) + 12, 120}, post}, EntityKind::Player);
  // lane 9: a platform ending in a 400-unit drop; lane 10: a 50-unit step up under points high above
  w.Add(Box{{-500, Lane(9) - 60, 0}, {0, Lane(9) + 60, 400}});
  w.Add(Box{{50, Lane(10) - 60, 0}, {200, Lane(10) + 60, 50}});

  struct Row {
    const char* what;
    Vec3D from, to;
    float step;
    bool reachable;
  } rows[] = {
      {"open floor", {0, 0, 36}, {200, 0, 36}, 45, true},
      {"beyond the link distance", {0, 0, 36}, {251, 0, 36}, 45, false},
      {"a rise of exactly 45 whatever the step", {0, Lane(1), 36}, {10, Lane(1), 81}, 1000, false},
      {"a rise just under 45", {0, Lane(1), 36}, {10, Lane(1), 80.9f}, 45, true},
      {"a floor rising 80 between probes", {-60, Lane(2), 136}, {60, Lane(2), 136}, 45, false},
      {"the same rise under water at both ends", {-60, Lane(3), 136}, {60, Lane(3), 136}, 45, true},
      {"water at one end only", {-60, Lane(3), 136}, {160, Lane(3), 136}, 45, false},
      {"a closed door with a clear line behind", {0, Lane(4), 36}, {160, Lane(4), 36}, 45, true},
      {"a door with a wall behind", {0, Lane(5), 36}, {160, Lane(5), 36}, 45, false},
      {"a wall entity on the line", {0, Lane(6), 36}, {160, Lane(6), 36}, 45, false},
      {"an illusionary brush on the hull probe", {0, Lane(7), 36}, {160, Lane(7), 36}, 45, false},
      {"another brush on the hull probe only", {0, Lane(8), 36}, {160, Lane(8), 36}, 45, true},
      {"a drop of 400 between two probes", {-100, Lane(9), 436}, {100, Lane(9), 436}, 45, true},
      {"a step up of 50 with step 45", {0, Lane(10), 136}, {160, Lane(10), 136}, 45, false},
      {"the same step with step 60", {0, Lane(10), 136}, {160, Lane(10), 136}, 60, true},
      {"inside a solid block", {60, Lane(2), 40}, {70, Lane(2), 40}, 45, false},
  };
  for (const Row& r : rows) EXPECT_EQ(Walk(r.from, r.to, r.step), r.reachable) << r.what;

  graph().autoPathDistance = 0.0f;
  EXPECT_FALSE(Walk(Vec3D(0, 0, 36), Vec3D(1, 0, 36))) << "no autopath distance: no pair of distinct points";
  EXPECT_FALSE(Jump(Vec3D(0, 0, 36), Vec3D(1, 0, 36)));
}

TEST_F(Reachability, WalkTestTraceCounts) {
  E().world.Add(Box{{-500, -200, -100}, {500, 200, 0}});
  // Hull probe, line, one downward trace: points within 10 units go no further.
  EXPECT_EQ(TracesOf([&] { EXPECT_TRUE(graph().IsNodeReachable(Vec3D(0, 0, 36), Vec3D(6, 0, 36), 45)); }), 3);
  // 200 units: nineteen steps bring the probe within 10 units of the end.
  EXPECT_EQ(TracesOf([&] { EXPECT_TRUE(graph().IsNodeReachable(Vec3D(0, 0, 36), Vec3D(200, 0, 36), 45)); }), 3 + 19);
}

TEST_F(Reachability, NonFinitePointsAreRefusedWithoutATrace) {
  E().world.Add(Box{{-500, -200, -100}, {500, 200, 0}});
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const Vec3D good(0, 0, 36), bad[] = {{nan, 0, 36}, {0, nan, 36}, {0, 0, nan}, {inf, 0, 36}, {0, -inf, 36}};
  for (const Vec3D& b : bad) {
    EXPECT_EQ(TracesOf([&] {
                EXPECT_FALSE(graph().IsNodeReachable(good, b, 45));
                EXPECT_FALSE(graph().IsNodeReachable(b, good, 45));
                EXPECT_FALSE(graph().IsJumpReachable(good, b));
                EXPECT_FALSE(graph().IsJumpReachable(b, good));
              }),
              0);
  }
  graph().autoPathDistance = inf;  // nothing bounds the distance: the walk must still end
  EXPECT_FALSE(graph().IsNodeReachable(good, Vec3D(1e30f, 0, 36), 45)) << "ends; the line leaves the ground";
  EXPECT_FALSE(graph().IsNodeReachable(good, good, nan));
}

TEST_F(Reachability, JumpTestOnTheBoxWorld) {
  BoxWorld& w = E().world;
  // A 48-unit gap in the ground of lane 0; lane 1 the same gap under a low ceiling.
  w.Add(Box{{-500, -60, -1000}, {0, 1000, 0}});
  w.Add(Box{{48, -60, -1000}, {500, 1000, 0}});
  w.Add(Box{{-100, Lane(1) - 60, 60}, {150, Lane(1) + 60, 100}});
  struct Row {
    const char* what;
    Vec3D from, to;
    bool reachable;
  } rows[] = {
      {"across the gap", {-20, 0, 20}, {68, 0, 20}, true},
      {"across the gap under a ceiling", {-20, Lane(1), 20}, {68, Lane(1), 20}, false},
      {"up 40", {-20, 0, 20}, {40, 0, 60}, true},
      {"up 45: above the jump height", {-20, 0, 20}, {20, 0, 65}, false},
      {"too far for a jump", {-100, 0, 20}, {120, 0, 20}, false},
      {"into the ground", {-20, 0, 20}, {68, 0, -40}, false},
  };
  for (const Row& r : rows) EXPECT_EQ(Jump(r.from, r.to), r.reachable) << r.what;
  Gravity("0");
  EXPECT_FALSE(Jump(Vec3D(-20, 0, 20), Vec3D(68, 0, 20))) << "no gravity";
  Gravity("800");
}

TEST_F(Reachability, JumpArcsTakeFourToTwentyFourSegments) {
  graph().autoPathDistance = 1000.0f;
  struct Row {
    Vec3D to;
    int segments;
  } rows[] = {
      {{30, 0, 0}, 4},       // 2.5 samples of 12 units: at least four
      {{100, 0, 0}, 8},      // 100 / 12
      {{150, 0, -60}, 13},   // 161.6 / 12
      {{200, 0, -300}, 24},  // 360 / 12 = 30: at most 24
  };
  for (const Row& r : rows) {
    int traces = TracesOf([&] { EXPECT_TRUE(graph().IsJumpReachable(Vec3D(0, 0, 0), r.to)); });
    EXPECT_EQ(traces, r.segments) << r.to.x;
  }
}

Node Linked(int32_t number, std::initializer_list<int> targets) {
  Node n = MakeNode(number, 0, 0, 0);
  int slot = 0;
  for (int t : targets) n.links[slot++].index = static_cast<int16_t>(t);
  return n;
}

std::vector<int> Marked(const tstd::Array<uint8_t>& marks) {
  std::vector<int> out;
  for (size_t i = 0; i < marks.length(); ++i)
    if (marks[i] != 0) out.push_back(static_cast<int>(i));
  return out;
}

TEST_F(Reachability, MarksTowardsAndFromNodeZero) {
  Graph& g = graph();
  tstd::Array<uint8_t> from, to, scan;
  from.push(7);
  to.push(7);
  g.MarkReachableFromStart(from);
  g.MarkReachingStart(to);
  EXPECT_EQ(from.length(), 0u) << "no nodes: an empty array";
  EXPECT_EQ(to.length(), 0u);
  // 0 -> 1 -> 2, 3 -> 0, 4 alone with links out of range, 2 -> 9999 and -5 skipped.
  g.nodes.push(Linked(0, {1}));
  g.nodes.push(Linked(1, {2}));
  g.nodes.push(Linked(2, {9999, -5, 1}));
  g.nodes.push(Linked(3, {0}));
  g.nodes.push(Linked(4, {4000, 5}));
  g.MarkReachableFromStart(from);
  g.MarkReachingStart(to);
  g.MarkReachingStartByScan(scan);
  ASSERT_EQ(from.length(), 5u);
  EXPECT_EQ(Marked(from), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Marked(to), (std::vector<int>{0, 3}));
  EXPECT_EQ(Marked(scan), Marked(to));
  g.nodes.clear();
  g.nodes.push(Linked(0, {}));
  g.MarkReachableFromStart(from);
  g.MarkReachingStart(to);
  EXPECT_EQ(Marked(from), (std::vector<int>{0})) << "node 0 is always marked";
  EXPECT_EQ(Marked(to), (std::vector<int>{0}));
}

TEST_F(Reachability, ReverseMarksAgreeWithTheScanOnRandomGraphs) {
  Graph& g = graph();
  std::mt19937 rng(54);
  for (int round = 0; round < 20; ++round) {
    RandomGeometricGraph(g, 50 + round * 10, static_cast<uint32_t>(round));
    // Cut a third of the links to make one-way and unreachable parts.
    for (size_t i = 0; i < g.nodes.length(); ++i)
      for (Link& l : g.nodes[i].links)
        if (rng() % 3 == 0) l.index = -1;
    tstd::Array<uint8_t> fast, scan;
    g.MarkReachingStart(fast);
    g.MarkReachingStartByScan(scan);
    ASSERT_EQ(fast.length(), scan.length());
    EXPECT_EQ(Marked(fast), Marked(scan)) << "round " << round;
  }
}

TEST(ModeWallsSlab, TouchingAFaceBlocksAParallelSegmentOutsideMisses) {
  ModeWalls& walls = ModeWalls::instance();
  walls.Reset();
  EXPECT_FALSE(walls.IsSegmentBlocked(Vec3D(-100, 0, 0), Vec3D(100, 0, 0))) << "no boxes";
  const ModeWalls::Box box{Vec3D(0, 0, 0), Vec3D(10, 10, 10)};
  walls.Assign(&box, 1);
  struct Row {
    const char* what;
    Vec3D a, b;
    bool blocked;
  } rows[] = {
      {"through the box", {-5, 5, 5}, {15, 5, 5}, true},
      {"ending on the -x face", {-5, 5, 5}, {0, 5, 5}, true},
      {"along the top face", {-5, 5, 10}, {15, 5, 10}, true},
      {"parallel above the box", {-5, 5, 10.5f}, {15, 5, 10.5f}, false},
      {"parallel beside it", {-5, 11, 5}, {15, 11, 5}, false},
      {"within 0.01 of parallel, starting inside that slab", {-5, 9.999f, 5}, {15, 10.008f, 5}, true},
      {"stopping short", {-5, 5, 5}, {-0.5f, 5, 5}, false},
      {"diagonal past the corner", {-5, 6, 5}, {6, 17, 5}, false},
      {"a point inside", {5, 5, 5}, {5, 5, 5}, true},
  };
  for (const Row& r : rows) EXPECT_EQ(walls.IsSegmentBlocked(r.a, r.b), r.blocked) << r.what;
  walls.Reset();
}

}  // namespace
}  // namespace bot::test
