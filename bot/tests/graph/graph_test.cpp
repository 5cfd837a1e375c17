// Graph records, bucket keys, per-kind lists and the queries, against scans and the box world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/convar.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"
#include "graph/mode_walls.h"
#include "tests/graph/graph_builders.h"
#include "tests/unit_fixture.h"

namespace bot::test {
namespace {

// The same record is built twice, once as a Node and once field by field through AppendNode, and
// the two byte images are compared. Reordering, resizing or padding a member of Node changes the
// image and fails here, because saved graphs depend on that layout.
TEST(GraphRecords, NodeBytesFollowTheFileLayout) {
  Node n{};
  n.number = 7;
  n.flags = Camp | Sniper;
  n.origin = tstd::Vec3D(1.5f, -2.0f, 3.0f);
  n.radius = 32.0f;
  n.light = 9999999.0f;
  // Node{} is all zero bytes, as the end of this test checks, so an untouched slot would name node
  // 0. Free slots have to carry -1 instead.
  for (Link& l : n.links) l.index = -1;
  // The in-memory order is velocity, distance, flags, index, while TestLink below takes index,
  // distance, flags, velocity. Both describe a jump of distance 123 to node 5.
  n.links[2] = Link{tstd::Vec3D(10, 20, 30), 123, static_cast<uint16_t>(LinkFlag::Jump), 5};
  n.visibleStand = 11;
  n.visibleCrouch = -3;
  TestNode t;
  t.number = 7;
  // The flags are spelled as raw bits on this side, so renumbering Camp or Sniper in the enum
  // shows up as a byte difference.
  t.flags = 0x80 | 0x10000000;
  t.origin[0] = 1.5f, t.origin[1] = -2.0f, t.origin[2] = 3.0f;
  t.radius = 32.0f;
  t.light = 9999999.0f;
  t.links[2] = TestLink{5, 123, 1, {10, 20, 30}};
  t.stand = 11, t.crouch = -3;
  Bytes expected;
  AppendNode(expected, t);
  // The sizes must agree before memcmp runs, since it reads sizeof n bytes from both sides and
  // would run past a shorter buffer.
  ASSERT_EQ(expected.data.size(), sizeof(Node));
  EXPECT_EQ(std::memcmp(expected.data.data(), &n, sizeof n), 0);
  Node zero{};
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&zero);
  for (size_t i = 0; i < sizeof zero; ++i) ASSERT_EQ(raw[i], 0) << "byte " << i;
}

TEST(GraphRecords, BucketKeysClampAndShareSlabs) {
  // Keys depend on y here; x and z stay 0 in every call.
  auto key = [](float y) { return Graph::BucketKey(tstd::Vec3D(0, y, 0)); };
  // Beyond ±4096 every position falls into the edge slab.
  EXPECT_EQ(key(4096.0f), key(5000.0f));
  // Clamping has to come before the shift and mask. Unclamped, a large y would wrap through the
  // 8-bit slab number and land in some unrelated slab.
  EXPECT_EQ(key(4096.0f), key(1e9f));
  EXPECT_EQ(key(-4096.0f), key(-5000.0f));
  EXPECT_EQ(key(-4096.0f), key(-1e9f));
  // Converting NaN to an integer is undefined in C++, so the key function must settle it
  // beforehand. It is expected to share the slab of 0.
  EXPECT_EQ(key(std::nanf("")), key(0.0f));
  // Truncation toward zero: -0.5 counts as 0.
  EXPECT_EQ(key(-0.5f), key(0.0f));
  // Worked through: 127.9 becomes 127, and (127 + 8192) >> 7 is 64, the same as for 0. At 128 the
  // result is 65, and at -1 it is 63.
  EXPECT_EQ(key(127.9f), key(0.0f));
  // The key of slab m, worked by hand: ((m * 0x9E3779B9) ^ (m >> 7)) & 0x7F, shifted by 7.
  auto manual = [](int32_t y) {
    // For y from -4096 to 4096 the slab number runs from 32 to 96, so the mask changes nothing
    // within the clamped range.
    uint32_t m = static_cast<uint32_t>((y + 8192) >> 7) & 0xFF;
    // For y = 0, m is 64. The low seven bits of the multiplier are 57, and 64 * 57 modulo 128 is
    // 64, so the key is 64 << 7 = 8192. As 57 is odd, no two of the slabs 32 to 96 share a key.
    return static_cast<int32_t>((((m * 0x9E3779B9u) ^ (m >> 7)) & 0x7F) << 7);
  };
  // One step per slab, with both edges included, so each slab's key is compared once.
  for (int32_t y = -4096; y <= 4096; y += 128) {
    EXPECT_EQ(key(static_cast<float>(y)), manual(y)) << y;
    // Seven bits shifted left by seven give multiples of 128 from 0 to 16256, hence both limits.
    EXPECT_EQ(key(static_cast<float>(y)) % 128, 0);
    EXPECT_LT(key(static_cast<float>(y)), 16384);
  }
}

// Fixture for tests that need an engine with a box world and variables. Every test works on the
// graph behind graph(), so it is emptied both before and after each one.
class GraphWorld : public BindingUnitTest {
 protected:
  void SetUp() override {
    ServerTestEngine& e = MakeEngine();
    // The ground checks compare drops with this value. The course below has drops of 16 and 24,
    // one on each side of 18.
    e.cvars.Define("sv_stepsize", "18");
    graph().Reset();
    graph().nodes.clear();
  }
  void TearDown() override {
    graph().Reset();
    // Reset leaves the node lists filled, so they are rebuilt from the emptied graph. Without
    // this, the next test would start with numbers of nodes that no longer exist. The order
    // matters: the rebuild must see zero nodes.
    graph().InitNodeLists();
    BindingUnitTest::TearDown();
  }
  // The result of Find goes straight to SetText, so the variable has to be registered beforehand.
  void SetVariable(const char* name, const char* text) { engine_->cvars.SetText(engine_->cvars.Find(name), text); }
};

// Each row but the last two carries its expected kind plus one or more kinds that rank lower.
// Together they fix the order terrorist, CT, goal, camp, sniper, rescue: Camp | Sniper | Rescue,
// for example, must land in the camp list alone.
TEST_F(GraphWorld, PerKindListsTakeTheFirstMatchingKind) {
  Graph& g = graph();
  struct Row {
    int32_t flags;
    NodeList* list;
  } rows[] = {
      {Camp | TerroristOnly, &g.terroristPoints},
      {CTOnly | Sniper, &g.ctPoints},
      {Goal | Camp, &g.goalPoints},
      {Camp | Sniper | Rescue, &g.campPoints},
      {Sniper | Rescue, &g.sniperPoints},
      {Rescue, &g.rescuePoints},
      {Crouch | Ladder, nullptr},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // The row index doubles as the node number, so list entries can be compared with i directly.
    Node n = MakeNode(static_cast<int32_t>(i), 0, 0, 0);
    n.flags = rows[i].flags;
    g.nodes.push(n);
  }
  g.InitNodeLists();
  NodeList* all[] = {&g.terroristPoints, &g.ctPoints, &g.goalPoints, &g.campPoints, &g.sniperPoints, &g.rescuePoints};
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (NodeList* list : all) {
      bool listed = false;
      for (size_t k = 0; k < list->length(); ++k) listed |= (*list)[k] == static_cast<int32_t>(i);
      // All six lists are checked for each node, which also catches a node listed under two kinds.
      // A null list in the row equals none of them, so that node must be absent everywhere.
      EXPECT_EQ(listed, list == rows[i].list) << "node " << i;
    }
  }
  // The list of all points takes every node in number order, including the one that has no kind of
  // its own.
  ASSERT_EQ(g.allPoints.length(), std::size(rows));
  for (size_t i = 0; i < g.allPoints.length(); ++i) EXPECT_EQ(g.allPoints[i], static_cast<int32_t>(i));
}

TEST_F(GraphWorld, ResetEmptiesTheGraphButKeepsHeaderAuthorBlockAndLists) {
  Graph& g = graph();
  CorridorGraph(g, 20, 64);
  g.header.version = 2;
  g.header.length = 20;
  std::strcpy(g.authorBlock.author, "someone");
  g.author.assign("someone");
  g.modifiedBy.assign("other");
  g.changed = g.narrowMarked = true;
  g.lightReady.store(true);
  g.editFlags = 5;
  g.autoPathDistance = 10;
  // Reset drops the nodes but keeps their storage, so refilling a graph of the same size needs no
  // new allocation.
  size_t capacity = g.nodes.capacity();
  g.Reset();
  EXPECT_EQ(g.node_count(), 0);
  EXPECT_EQ(g.nodes.capacity(), capacity);
  EXPECT_TRUE(g.author.empty());
  EXPECT_TRUE(g.modifiedBy.empty());
  EXPECT_TRUE(g.buckets.empty());
  EXPECT_EQ(g.LocateBucket(tstd::Vec3D(0, 0, 0)), nullptr);
  EXPECT_FALSE(g.changed || g.narrowMarked || g.lightReady.load());
  EXPECT_EQ(g.editFlags, 0);
  // This one returns to its default of 250 instead of zero.
  EXPECT_EQ(g.autoPathDistance, 250.0f);
  EXPECT_EQ(g.header.length, 20);
  EXPECT_STREQ(g.authorBlock.author, "someone");
  // The list still names 20 nodes although none are left. Whoever uses the lists after a Reset has
  // to run InitNodeLists first.
  EXPECT_EQ(g.allPoints.length(), 20u);
}

TEST_F(GraphWorld, BucketsHoldEveryNodeInOrderUnderItsKey) {
  Graph& g = graph();
  RandomGeometricGraph(g, 600, 7, 6000.0f);
  size_t total = 0;
  for (size_t s = 0; s < g.buckets.slot_count(); ++s) {
    const auto& slot = g.buckets.slot(s);
    // Slots in another state hold no bucket and are skipped.
    if (slot.state != 1) continue;
    total += slot.value.length();
    for (size_t k = 0; k < slot.value.length(); ++k) {
      EXPECT_EQ(Graph::BucketKey(g.node(slot.value[k]).origin), slot.key);
      // Strictly rising numbers mean that no node appears twice in a bucket. They also let a
      // search that keeps the first of two equal distances return the lower node number.
      if (k > 0) {
        EXPECT_LT(slot.value[k - 1], slot.value[k]);
      }
    }
  }
  // Each entry sits under its own key and repeats nowhere, so a total equal to the node count
  // proves that no node was left out.
  EXPECT_EQ(total, 600u);
  const tstd::Array<int32_t>* edge = g.LocateBucket(tstd::Vec3D(0, 99999, 0));
  ASSERT_NE(edge, nullptr);
  // The same pointer is expected, not merely equal contents: y 99999 is clamped into the slab of
  // 4096.
  EXPECT_EQ(edge, g.LocateBucket(tstd::Vec3D(0, 4096, 0)));
}

TEST_F(GraphWorld, NearestNodeAgreesWithTheScanOnRandomGraphs) {
  Graph& g = graph();
  // A fixed seed lets a failing query be repeated.
  std::mt19937 rng(99);
  // The range passes 4096 on both sides, so some queries fall into the edge slabs.
  std::uniform_real_distribution<float> coord(-4600, 4600);
  // 256 is the largest plain distance the buckets may answer; 300 and 1000 go straight to the
  // scan.
  const float distances[] = {9999999.0f, 256.0f, 200.0f, 64.0f, 300.0f, 1000.0f};
  // -1 accepts any node. Goal | Sniper matches a node that has either bit.
  const int32_t flag_sets[] = {-1, Camp, Goal | Sniper};
  for (uint32_t seed : {1u, 2u}) {
    // 100 lies below the limit for using buckets, and 164 is the first count above it.
    for (int count : {100, 164, 1000, 4096}) {
      RandomGeometricGraph(g, count, seed);
      // Flags may change after the buckets are filled because the keys come from the origin alone.
      for (int i = 0; i < 64; ++i) g.nodes[static_cast<size_t>(rng() % count)].flags = (i % 2) ? Camp : Goal;
      for (int q = 0; q < 60; ++q) {
        tstd::Vec3D p(coord(rng), coord(rng), coord(rng) / 16);
        // Every third query starts about 5.9 units from a node, the length of (5, -3, 1), so even
        // the 64-unit search has something to find.
        if (q % 3 == 0) p = g.node(static_cast<int32_t>(rng() % count)).origin + tstd::Vec3D(5, -3, 1);
        for (float d : distances)
          for (int32_t f : flag_sets) {
            // Reference: above 163 nodes, for small or default distances, a bucket of more than 7 nodes
            // answers alone unless it holds no node within the distance.
            int32_t expected = -1;
            if (count > 163 && (d <= 256.0f || d == 9999999.0f)) {
              int members = 0;
              float best = d;
              for (int i = 0; i < count; ++i) {
                if (Graph::BucketKey(g.node(i).origin) != Graph::BucketKey(p)) continue;
                // Members are counted before the flag and distance tests. A bucket of eight nodes
                // is therefore large enough even when only one of them matches.
                ++members;
                float dist = g.node(i).origin.distance(p);
                // The best distance starts at the limit and must be beaten strictly, so a node
                // exactly at the limit is refused and a tie stays with the earlier node.
                if ((f == -1 || (g.node(i).flags & f) != 0) && dist < best) best = dist, expected = i;
              }
              if (members <= 7) expected = -1;
            }
            // A bucket's answer need not be the true nearest node. For a point at y 127 in a large
            // bucket, a node at y 129 lies in the next slab and loses to one at y 60. The
            // reference copies this rule, so a plain scan cannot stand in for it.
            if (expected == -1) expected = g.FindNearestNodeByScan(p, d, f);
            ASSERT_EQ(g.FindNearestNode(p, d, f), expected) << count << " nodes, distance " << d << ", flags " << f;
          }
      }
    }
  }
}

TEST_F(GraphWorld, NearestNodeFallsBackToTheScanAndStaysStrict) {
  Graph& g = graph();
  // 170 nodes along x at y=0, one far node in another slab.
  for (int i = 0; i < 170; ++i) g.nodes.push(MakeNode(i, 100.0f * i, 0, 0));
  g.nodes.push(MakeNode(170, 0, 3000, 0));
  // The nodes were pushed directly, so the buckets have to be filled by hand before a search.
  g.FillBuckets();
  // The far point's bucket holds one node: few nodes, so every node is searched.
  EXPECT_EQ(g.FindNearestNode(tstd::Vec3D(0, 2900, 0), 200.0f), 170);
  // y 3000 gives slab (3000 + 8192) >> 7 = 87, the node's own, while y 2900 gives slab 86, where
  // no node lies. Both searches must still find node 170.
  EXPECT_EQ(g.FindNearestNode(tstd::Vec3D(0, 3000, 0), 200.0f), 170);
  // A bucket of many nodes with none within the distance also falls back to the scan.
  EXPECT_EQ(g.FindNearestNode(tstd::Vec3D(0, 2990, 0), 20.0f), 170);
  // Strict: a node exactly at the distance is not found.
  EXPECT_EQ(g.FindNearestNode(tstd::Vec3D(50, 0, 0), 50.0f), -1);
  EXPECT_EQ(g.FindNearestNodeByScan(tstd::Vec3D(50, 0, 0), 50.0f, -1), -1);
  EXPECT_EQ(g.FindNearestNode(tstd::Vec3D(50, 0, 0), 50.01f), 0);  // tie keeps the earlier node
  EXPECT_EQ(g.FindClosestNode(tstd::Vec3D(150, 0, 0), 50.0f), -1);
  // Here the distance is a lower bound, and it is strict too. The farthest node, 169, lies at
  // exactly 100 * 169 = 16900 and is refused; with a bound of 100 it is found.
  EXPECT_EQ(g.FindFarthestNode(tstd::Vec3D(0, 0, 0), 16900.0f), -1);
  EXPECT_EQ(g.FindFarthestNode(tstd::Vec3D(0, 0, 0), 100.0f), 169);
}

TEST_F(GraphWorld, FindLinkChecksBothEnds) {
  Graph& g = graph();
  CorridorGraph(g, 10, 64);
  // A link from node 3 to itself. The rows expect FindLink to report it, while node 2, which has
  // no such link, is not linked to itself.
  g.nodes[3].links[5].index = 3;
  g.nodes[4].links[4].index = 900;  // a slot the loader let through
  // The rows cover neighbours both ways, a pair without a link, and ends outside 0 to 9. For 4 ->
  // 900 the slot does hold 900, yet the answer is false because no such node exists.
  struct Row {
    int32_t from, to;
    bool linked;
  } rows[] = {{0, 1, true},    {1, 0, true},   {0, 2, false},  {2, 2, false}, {3, 3, true},
              {4, 900, false}, {-1, 0, false}, {9, 10, false}, {9, 8, true}};
  for (const Row& r : rows) EXPECT_EQ(g.FindLink(r.from, r.to), r.linked) << r.from << "->" << r.to;
}

TEST_F(GraphWorld, CollectNodesInRadiusLimitsAndBuckets) {
  Graph& g = graph();
  GridGraph(g, 20, 20, 10.0f);  // y 0..190: one or two slabs
  tstd::Vec3D c(95, 5, 0);
  NodeList all = g.CollectNodesInRadius(c, 1000.0f, -1);
  EXPECT_EQ(all.length(), 400u);
  // A limit stops the collection early. The result is the first five nodes in number order, not
  // the five nearest to the centre.
  NodeList some = g.CollectNodesInRadius(c, 1000.0f, 5);
  ASSERT_EQ(some.length(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(some[i], static_cast<int32_t>(i));
  // Zero is a real limit and gives an empty list; -1 is the value that lifts it.
  EXPECT_EQ(g.CollectNodesInRadius(c, 1000.0f, 0).length(), 0u);
  // Strict radius: the node at (100, 0) lies at exactly sqrt(50) from (95, 5).
  NodeList near = g.CollectNodesInRadius(tstd::Vec3D(95, 5, 0), std::sqrt(50.0f), -1);
  for (size_t i = 0; i < near.length(); ++i) EXPECT_LT(g.node(near[i]).origin.distance(c), std::sqrt(50.0f));
  NodeList within = g.CollectNodesInRadius(c, 8.0f, -1);
  // The four grid corners around (95, 5) lie about 7.07 away, and the next nodes are more than 15
  // away.
  EXPECT_EQ(within.length(), 4u);
  EXPECT_TRUE(within.is_inline());
  graph().nodes.clear();
  // Buckets store node numbers, so they are emptied together with the nodes they refer to.
  graph().buckets.clear();
  EXPECT_EQ(g.CollectNodesInRadius(c, 1000.0f, -1).length(), 0u);
  EXPECT_EQ(g.FindNearestNode(c), -1);
  EXPECT_EQ(g.FindFarthestNode(c, 0), -1);
}

// The box-world course: a floor with steps, a ledge, a gap, a slope and a low ceiling, each in its own lane.
void BuildCourse(BoxWorld& w) {
  auto box = [&](float x0, float y0, float z0, float x1, float y1, float z1) {
    w.Add(Box{{x0, y0, z0}, {x1, y1, z1}});
  };
  // Lane y 0: flat. Lane y 200: step down 16. Lane 400: step down 24. Lane 600: ledge. Lane 800: gap.
  box(-100, -50, -10, 400, 50, 0);
  box(-100, 150, -10, 100, 250, 0), box(100, 150, -26, 400, 250, -16);
  box(-100, 350, -10, 100, 450, 0), box(100, 350, -34, 400, 450, -24);
  box(-100, 550, -10, 100, 650, 0), box(100, 550, -410, 400, 650, -400);
  // The gap runs from x 100 to 140 and its bottom is 390 below the floor. Start and goal are
  // level, so only a look at the ground in between can find it.
  box(-100, 750, -10, 100, 850, 0), box(140, 750, -10, 400, 850, 0), box(100, 750, -400, 140, 850, -390);
  // Lane 1000: a slope down, one unit per five.
  for (int i = 0; i < 60; ++i) box(-100 + 5.0f * i, 950, -10 - i, -95 + 5.0f * i, 1050, -static_cast<float>(i));
  // Lane 1200: a step up of 40.
  box(-100, 1150, -10, 100, 1250, 0), box(100, 1150, -10, 400, 1250, 40);
}

TEST_F(GraphWorld, GroundContinuityOnTheCourse) {
  BuildCourse(engine_->world);
  // The points sit about 36 above the floor under them, so the goal z follows each drop: 36 - 16 =
  // 20, 36 - 24 = 12 and 36 - 400 = -364. The slope falls 54 in all yet passes, since it loses
  // only one unit every five. For points half a unit apart, a rise of 14 passes and one of 24
  // fails.
  struct Row {
    const char* what;
    tstd::Vec3D from, to;
    bool continuous;
  } rows[] = {
      {"flat", {0, 0, 36}, {300, 0, 36}, true},
      {"step down under the step size", {0, 200, 36}, {300, 200, 20}, true},
      {"step down above the step size", {0, 400, 36}, {300, 400, 12}, false},
      {"ledge", {0, 600, 36}, {300, 600, -364}, false},
      {"gap", {0, 800, 36}, {300, 800, 36}, false},
      {"slope", {-90, 1000, 36}, {180, 1000, -18}, true},
      {"step up: only drops are refused", {0, 1200, 36}, {300, 1200, 76}, true},
      {"same spot, small rise", {0, 0, 36}, {0.5f, 0, 50}, true},
      {"same spot, high rise", {0, 0, 36}, {0.5f, 0, 60}, false},
      {"goal above the floor ends", {0, 0, 36}, {300, 0, 300}, true},
  };
  for (const Row& r : rows) EXPECT_EQ(graph().IsGroundContinuous(r.from, r.to), r.continuous) << r.what;
  // A step size of zero or less refuses everything, even the flat lane and a point six units
  // straight below.
  for (const char* step : {"0", "-5"}) {
    SetVariable("sv_stepsize", step);
    EXPECT_FALSE(graph().IsGroundContinuous(tstd::Vec3D(0, 0, 36), tstd::Vec3D(300, 0, 36))) << step;
    EXPECT_FALSE(graph().IsGroundContinuous(tstd::Vec3D(0, 0, 36), tstd::Vec3D(0, 0, 30))) << step;
  }
}

TEST_F(GraphWorld, FallReachabilityOnTheCourse) {
  // Open air, a pillar in one lane and a low ceiling over another.
  engine_->world.Add(Box{{80, 190, -1000}, {120, 210, 1000}});
  // Its underside is 20 above the start height, which leaves enough room for the fall.
  engine_->world.Add(Box{{-100, 390, 120}, {400, 410, 200}});
  // t = h / 200; the fall over that time is 400 t² at gravity 800.
  struct Row {
    const char* what;
    tstd::Vec3D from, to;
    bool reachable;
  } rows[] = {
      {"clear fall", {0, 0, 100}, {200, 0, -300}, true},
      {"landing 30 off", {0, 0, 100}, {200, 0, -270}, true},
      {"landing 40 off", {0, 0, 100}, {200, 0, -260}, false},
      {"upwards", {0, 0, 100}, {200, 0, 150}, false},
      {"level", {0, 0, 100}, {200, 0, 100}, false},
      {"pillar in the way", {0, 200, 100}, {200, 200, -300}, false},
      {"ceiling clear of the path", {0, 400, 100}, {200, 400, -300}, true},
      {"straight down", {0, 0, 100}, {0.5f, 0, 50}, true},
      {"straight up", {0, 0, 100}, {0.5f, 0, 150}, false},
  };
  for (const Row& r : rows) EXPECT_EQ(graph().IsFallReachable(r.from, r.to), r.reachable) << r.what;
  engine_->world.Add(Box{{-100, -10, 101}, {400, 10, 140}});  // a ceiling just over the start
  // The path starts at 100 and only descends, yet a ceiling at 101 blocks it. The check therefore
  // needs headroom above the path itself.
  EXPECT_FALSE(graph().IsFallReachable(tstd::Vec3D(0, 0, 100), tstd::Vec3D(200, 0, -300)));
  SetVariable("sv_gravity", "0");
  // Without gravity nothing drops along the way, so a fall across is refused. The straight drop in
  // the next check does not use the formula and still passes.
  EXPECT_FALSE(graph().IsFallReachable(tstd::Vec3D(0, 400, 100), tstd::Vec3D(200, 400, -300)));
  EXPECT_TRUE(graph().IsFallReachable(tstd::Vec3D(0, 400, 100), tstd::Vec3D(0.5f, 400, 50)));
  SetVariable("sv_gravity", "800");
  // Gravity is read at each call; restoring the variable is enough to make the fall reachable
  // again.
  EXPECT_TRUE(graph().IsFallReachable(tstd::Vec3D(0, 400, 100), tstd::Vec3D(200, 400, -300)));
}

// A chain 0 -> 1 -> 2 -> 0 of nodes 100 units apart.
void Ring(Graph& g) {
  for (int i = 0; i < 3; ++i) g.nodes.push(MakeNode(i, 100.0f * static_cast<float>(i), 0, 0));
  // The remainder closes the ring: node 2 links to (2 + 1) % 3 = 0.
  for (int i = 0; i < 3; ++i) g.nodes[static_cast<size_t>(i)].links[0].index = static_cast<int16_t>((i + 1) % 3);
}

TEST_F(GraphWorld, TheCheckWantsNumbersLinkTargetsAndReachabilityFromNodeZero) {
  Graph& g = graph();
  EXPECT_TRUE(g.CheckIntegrity(false, true)) << "an empty graph passes a silent check";
  EXPECT_FALSE(g.CheckIntegrity(false, false)) << "and lacks the important points otherwise";
  // Each entry makes one change to a fresh ring. Target 3 is the first number past the end. In the
  // unreachable case node 1 links back to 0, so the walk 0 -> 1 -> 0 misses node 2 although node 2
  // has a way out.
  struct Row {
    const char* what;
    void (*spoil)(Graph&);
    bool passes;
  } rows[] = {
      {"intact", [](Graph&) {}, true},
      {"renumbered", [](Graph& g) { g.nodes[1].number = 5; }, false},
      {"target out of range", [](Graph& g) { g.nodes[2].links[3].index = 3; }, false},
      {"self link", [](Graph& g) { g.nodes[1].links[1].index = 1; }, false},
      {"unreachable from 0", [](Graph& g) { g.nodes[1].links[0].index = 0; }, false},
      {"an extra back link", [](Graph& g) { g.nodes[2].links[1].index = 1; }, true},
  };
  for (const Row& r : rows) {
    // The previous row altered its nodes, so the ring is rebuilt for every row.
    g.nodes.clear();
    Ring(g);
    r.spoil(g);
    const size_t mark = engine_->log.Mark();
    EXPECT_EQ(g.CheckIntegrity(true, true), r.passes) << r.what;
    EXPECT_EQ(engine_->log.Count("ServerPrint", mark), 0) << "a silent check prints nothing";
    EXPECT_FALSE(g.CheckIntegrity(true, false)) << r.what << ": the ring has no important points";
  }
  g.nodes.clear();
  Ring(g);
  g.nodes[0].links[0].index = 4;
  // The fix clears the link that leads nowhere; the ring then passes.
  EXPECT_TRUE(GraphAnalyze::instance().FixGraph());
  for (const Link& l : g.nodes[0].links) EXPECT_NE(l.index, 4);
  EXPECT_FALSE(g.silent) << "the repair leaves the graph as loud as it found it";
}

TEST_F(GraphWorld, RandomNodesOfAKindAvoidTheWalls) {
  Graph& g = graph();
  EXPECT_EQ(g.RandomNodeOfKind(6), -1);
  for (int i = 0; i < 4; ++i) g.nodes.push(MakeNode(i, 100.0f * static_cast<float>(i), 0, 0));
  g.nodes[1].flags = Goal;
  g.nodes[3].flags = Goal;
  g.InitNodeLists();
  EXPECT_EQ(g.RandomNodeOfKind(0), -1) << "no terrorist points";
  EXPECT_EQ(g.RandomNodeOfKind(7), -1);
  // Kinds below 0 or above 6 give -1 instead of reading past the lists.
  EXPECT_EQ(g.RandomNodeOfKind(-1), -1);
  ModeWalls& walls = ModeWalls::instance();
  const ModeWalls::Box holdsOne{tstd::Vec3D(50, -10, -10), tstd::Vec3D(150, 10, 10)};  // holds node 1
  walls.Assign(&holdsOne, 1);
  // Kind 2 draws from the goal points, nodes 1 and 3, and kind 6 from all four nodes.
  for (int i = 0; i < 200; ++i) {
    int32_t goal = g.RandomNodeOfKind(2);
    EXPECT_TRUE(goal == 1 || goal == 3);
    int32_t any = g.RandomNodeOfKind(6);
    EXPECT_TRUE(any >= 0 && any < 4);
  }
  // Every draw inside a wall: the last draw stands.
  const ModeWalls::Box holdsAll{tstd::Vec3D(-1000, -10, -10), tstd::Vec3D(1000, 10, 10)};
  walls.Assign(&holdsAll, 1);
  // With no free node to offer, a walled node is returned rather than -1.
  for (int i = 0; i < 20; ++i) EXPECT_NE(g.RandomNodeOfKind(2), -1);
  int inside = 0;
  walls.Assign(&holdsOne, 1);
  for (int i = 0; i < 400; ++i) inside += g.RandomNodeOfKind(2) == 1;
  // Half the goal nodes are walled, so 400 calls give about 400 / 256, or 1.6, such results on
  // average. The bound of 12 keeps chance from failing the test.
  EXPECT_LT(inside, 12) << "a node in a wall comes back only when 8 draws all hit it (1 in 256)";
  // The walls are a shared instance that TearDown does not touch, so they are cleared here for the
  // tests that follow.
  walls.Reset();
}

}  // namespace
}  // namespace bot::test
