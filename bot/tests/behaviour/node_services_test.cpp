// Node services in the box world: the walking point at a node (ladders, spreads), door buttons, aiming and picked
// nodes, occupancy, direct reach, practice order, buckets and wall boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "behaviour/bot.h"
#include "engine/client_table.h"
#include "engine/game.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "graph/mode_walls.h"
#include "graph/path_planner.h"
#include "graph/practice.h"
#include "graph/vistable.h"
#include "support/random.h"
#include "tests/behaviour/scripted_game_fixture.h"
#include "tests/graph/graph_builders.h"

namespace bot::test {
namespace {

class NodeServices : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    b_ = ReadyBot("Walker");
    ASSERT_NE(b_, nullptr);
    b_->team = 0;
    b_->entity->v.solid = 3;
    Place(b_, 0, 0, 36);
    TraceCache::instance().Clear();
  }
  void TearDown() override {
    Vistable::instance().data.clear();
    ModeWalls::instance().Reset();
    ScriptedGameTest::TearDown();
  }
  static void Place(Bot* b, float x, float y, float z) {
    float o[3] = {x, y, z};
    std::memcpy(b->entity->v.origin, o, sizeof o);
    b->entity->v.view_ofs[2] = 17.0f;
  }
  // A grid of 6 x 4 nodes 64 apart; the visibility table says every pair is blocked until a test opens one.
  void Grid() {
    GridGraph(graph(), 6, 4, 64.0f);
    PathPlanner::instance().matrix.Rebuild();
    PathPlanner::instance().useShortestPath = false;
    Vistable& v = Vistable::instance();
    const int n = graph().node_count();
    v.nodeCount = n;
    v.rowBytes = (n + 3) / 4;
    v.data.clear();
    for (int64_t i = 0; i < v.rowBytes * n; ++i) v.data.push(0xFF);
  }
  static void Open(int from, int to) {
    Vistable& v = Vistable::instance();
    v.data[static_cast<size_t>(from * v.rowBytes + to / 4)] &= static_cast<uint8_t>(~(3 << ((to % 4) * 2)));
  }
  static void OpenAll() {
    for (uint8_t& byte : Vistable::instance().data) byte = 0;
  }
  Bot* b_ = nullptr;
};

TEST_F(NodeServices, OnALadderTheWalkingPointTakesTheLaddersSide) {
  LayMap(
      "box -500 -500 -16 500 500 0 tex=floor\n"
      "brush func_ladder 40 -20 0 50 20 200\n");
  Edict* ladder = laid_.entities[0];
  graph().nodes[0].origin = tstd::Vec3D(30, 0, 60);
  b_->SetCurrentNode(0);
  b_->entity->v.movetype = kMoveFly;
  struct Case {
    float bot_z;
    bool up;
    tstd::Vec3D expected;  // the ladder's face at x 40 has the normal (-1, 0, 0)
  } cases[] = {{50, true, {31, 0, 89}}, {60, true, {31, 0, 89}}, {80, false, {29, 0, 60}}};
  for (const Case& c : cases) {
    b_->entity->v.origin[2] = c.bot_z;
    b_->pathOrigin = tstd::Vec3D(30, 0, 60);
    b_->ladderUp = !c.up;
    int traces = E().world.model_traces;
    b_->SetPathOrigin();
    EXPECT_EQ(E().world.model_traces - traces, 1);
    EXPECT_EQ(b_->ladderUp, c.up) << c.bot_z;
    EXPECT_TRUE(b_->pathOrigin.equals(c.expected))
        << c.bot_z << ": " << b_->pathOrigin.x << " " << b_->pathOrigin.y << " " << b_->pathOrigin.z;
  }
  // No ladder within 96 units: the node origin stays.
  ladder->v.classname = E().strings.Alloc("func_wall");
  b_->pathOrigin = tstd::Vec3D(30, 0, 60);
  b_->SetPathOrigin();
  EXPECT_TRUE(b_->pathOrigin.equals(tstd::Vec3D(30, 0, 60)));
}

TEST_F(NodeServices, OnTheGroundTheWalkingPointSpreadsOverTheNodesRadius) {
  LayMap("box -2000 -2000 -16 2000 2000 0 tex=floor\n");
  Node& node = graph().nodes[0];
  node.origin = tstd::Vec3D(0, 0, 36);
  b_->SetCurrentNode(0);
  Place(b_, 1000, 0, 36);
  auto walk = [&](int remaining) {
    b_->path.clear();
    for (int i = 0; i < remaining; ++i) b_->path.push(1);
    b_->pathOrigin = node.origin;
    TraceCache::instance().Clear();
    int before = E().world.traces;
    b_->SetPathOrigin();
    return E().world.traces - before;
  };
  node.radius = 0.0f;
  EXPECT_EQ(walk(3), 0);
  EXPECT_TRUE(b_->pathOrigin.equals(node.origin));
  // Up to 16: a jitter within the radius, no traces.
  node.radius = 16.0f;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(walk(3), 0);
    EXPECT_LE(b_->pathOrigin.distance(node.origin), 16.001f);
  }
  // Larger: five probed spots, the one nearest to the bot wins.
  node.radius = 64.0f;
  float sum_x = 0.0f;
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(walk(3), 5);
    EXPECT_LE(b_->pathOrigin.distance(node.origin), 64.001f);
    EXPECT_FLOAT_EQ(b_->pathOrigin.z, 36.0f);
    sum_x += b_->pathOrigin.x;
  }
  EXPECT_GT(sum_x / 40.0f, 16.0f) << "the spots toward the bot at +x win";
  // The last node of a path jitters; a narrow place keeps the origin.
  EXPECT_EQ(walk(1), 0);
  node.flags = NarrowPlace;
  EXPECT_EQ(walk(3), 0);
  EXPECT_TRUE(b_->pathOrigin.equals(node.origin));
  node.flags = 0;
  // A ceiling over the node makes every probe start in a solid: the origin stays.
  E().world.Add(Box{{-200, -200, 60}, {200, 200, 90}});
  EXPECT_EQ(walk(3), 5);
  EXPECT_TRUE(b_->pathOrigin.equals(node.origin));
}

TEST_F(NodeServices, TheDoorButtonIsTheNearestVisibleOneOfTheTarget) {
  LayMap(
      "box -2000 -2000 -16 2000 2000 0 tex=floor\n"
      "box -60 -200 0 -50 200 200 tex=wall\n"
      "brush func_button 300 -10 30 310 10 70 target=door1\n"
      "brush func_button -110 -10 30 -100 10 70 target=door1\n"
      "brush trigger_multiple 150 40 30 160 60 70 target=door1\n"
      "brush func_button 50 90 30 60 110 70 target=door2\n");
  Edict* far_button = laid_.entities[0];
  Edict* hidden = laid_.entities[1];
  Edict* trigger = laid_.entities[2];
  Edict* other = laid_.entities[3];
  EXPECT_EQ(b_->LookupButton("door1", false, false), trigger);
  EXPECT_EQ(b_->LookupButton("door1", false, true), far_button);
  EXPECT_EQ(b_->LookupButton("door1", true, true), hidden);
  EXPECT_EQ(b_->LookupButton("door2", false, false), other);
  EXPECT_EQ(b_->LookupButton("door3", false, false), nullptr);
  EXPECT_EQ(b_->LookupButton("", true, false), nullptr);
}

TEST_F(NodeServices, TheAimingNodeIsTheFirstOnTheWayBackThatTheBotsNodeSees) {
  Grid();
  b_->SetCurrentNode(0);
  int32_t hops = -5;
  // Node 2 (128, 0) is nearest to the point and seen from node 0: one hop.
  Open(0, 2);
  EXPECT_EQ(b_->FindAimingNode(tstd::Vec3D(130, 5, 0), hops), 2);
  EXPECT_EQ(hops, 1);
  // Node 4 is not seen: the walk 4, 3, 2 takes 2 on its third hop.
  EXPECT_EQ(b_->FindAimingNode(tstd::Vec3D(256, 0, 0), hops), 2);
  EXPECT_EQ(hops, 3);
  // Nothing seen all the way back: none.
  Vistable::instance().data[0] = 0xFF;
  EXPECT_EQ(b_->FindAimingNode(tstd::Vec3D(256, 0, 0), hops), -1);
  EXPECT_EQ(hops, 5);
}

TEST_F(NodeServices, ANodeAroundIsSeenAndAwayOrNoneOnAnEmptyGraph) {
  graph().nodes.clear();
  b_->currentNode = -1;
  EXPECT_EQ(b_->PickNodeAround(), -1);
  Grid();
  OpenAll();
  b_->SetCurrentNode(0);
  for (int i = 0; i < 30; ++i) {
    int32_t n = b_->PickNodeAround();
    ASSERT_TRUE(graph().in_range(n));
    EXPECT_NE(n, 0);
    EXPECT_GE(graph().node(n).origin.distance(b_->origin()), 192.0f) << n;
  }
  // Nothing seen: a random node of the graph.
  Grid();
  b_->SetCurrentNode(0);
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(graph().in_range(b_->PickNodeAround()));
  // A node is current afterwards even if none was.
  b_->currentNode = -1;
  b_->PickNodeAround();
  EXPECT_EQ(b_->currentNode, 0);
}

TEST_F(NodeServices, ATeammateOccupiesANodeWithinTwiceItsRadius) {
  Graph& g = graph();
  g.nodes[0].origin = tstd::Vec3D(100, 0, 36);
  Bot* mate = ReadyBot("Mate");
  ASSERT_NE(mate, nullptr);
  SetTeam(b_->entity, 0);
  SetTeam(mate->entity, 0);
  struct Case {
    float radius;
    float away;
    bool occupied;
  } cases[] = {{40, 79, true}, {40, 81, false}, {0, 31, true},   {0, 33, false},
               {10, 63, true}, {10, 65, false}, {80, 119, true}, {80, 121, false}};
  for (const Case& c : cases) {
    g.nodes[0].radius = c.radius;
    Place(mate, 100 + c.away, 0, 36);
    mate->currentNode = mate->previousNodes[0] = -1;
    ClientTable::instance().Refresh();
    EXPECT_EQ(b_->IsNodeOccupied(0, false), c.occupied) << c.radius << " " << c.away;
  }
  // A moving mate counts only when moving does not matter; an enemy never.
  g.nodes[0].radius = 40;
  Place(mate, 150, 0, 36);
  ClientTable::instance().Refresh();
  mate->entity->v.velocity[0] = 50.0f;
  EXPECT_TRUE(b_->IsNodeOccupied(0, false));
  EXPECT_FALSE(b_->IsNodeOccupied(0, true));
  mate->entity->v.velocity[0] = 0.0f;
  SetTeam(mate->entity, 1);
  EXPECT_FALSE(b_->IsNodeOccupied(0, false));
  SetTeam(mate->entity, 0);
  // A mate bot heading for the node holds it from afar, but not beyond 320 units of the bot.
  Place(mate, 250, 100, 36);
  mate->currentNode = 0;
  ClientTable::instance().Refresh();
  EXPECT_TRUE(b_->IsNodeOccupied(0, false));
  Place(mate, 400, 0, 36);
  ClientTable::instance().Refresh();
  EXPECT_FALSE(b_->IsNodeOccupied(0, false));
  // Invalid nodes are occupied; a bot that is not solid finds nothing occupied.
  EXPECT_TRUE(b_->IsNodeOccupied(-1, false));
  EXPECT_TRUE(b_->IsNodeOccupied(99, false));
  b_->entity->v.solid = 0;
  EXPECT_FALSE(b_->IsNodeOccupied(0, false));
}

TEST_F(NodeServices, ANodeIsReachedDirectlyWithinItsHeightLimits) {
  Graph& g = graph();
  struct Case {
    tstd::Vec3D node;
    int flags;
    bool reach;
  } cases[] = {
      {{100, 0, 96}, 0, true},     {{100, 0, 99}, 0, false},     {{100, 0, -64}, 0, true},  {{100, 0, -65}, 0, false},
      {{10, 0, 99}, Ladder, true}, {{20, 0, 99}, Ladder, false}, {{1100, 0, 36}, 0, false}, {{1000, 0, 36}, 0, true},
  };
  for (const Case& c : cases) {
    g.nodes[0].origin = c.node;
    g.nodes[0].flags = c.flags;
    EXPECT_EQ(b_->CanReachNodeDirectly(0), c.reach) << c.node.x << " " << c.node.z;
  }
  // In water height does not count; a wall does.
  g.nodes[0].origin = tstd::Vec3D(100, 0, 99);
  g.nodes[0].flags = 0;
  b_->entity->v.waterlevel = 2;
  EXPECT_TRUE(b_->CanReachNodeDirectly(0));
  b_->entity->v.waterlevel = 0;
  g.nodes[0].origin = tstd::Vec3D(100, 0, 36);
  E().world.Add(Box{{50, -50, 0}, {60, 50, 200}});
  TraceCache::instance().Clear();
  EXPECT_FALSE(b_->CanReachNodeDirectly(0));
  EXPECT_FALSE(b_->CanReachNodeDirectly(-1));
}

TEST_F(NodeServices, SmallNodeTests) {
  Grid();
  b_->currentNode = -1;
  Place(b_, 130, 70, 0);
  b_->EnsureCurrentNode();
  // One of the nearest reachable nodes (the fallback draws among the nearest three); then node 8, (128, 64).
  EXPECT_NE(b_->currentNode, -1);
  EXPECT_LT(graph().node(b_->currentNode).origin.distance(b_->origin()), 100.0f);
  b_->EnsureCurrentNode();  // a current node stays
  b_->currentNode = 8;
  EXPECT_TRUE(b_->IsOtherValidNode(7));
  EXPECT_FALSE(b_->IsOtherValidNode(8));
  EXPECT_FALSE(b_->IsOtherValidNode(24));
  EXPECT_FALSE(b_->IsOtherValidNode(-1));
  // Practice values order the nodes; invalid entries stay where they are.
  Practice& p = practice();
  p.Reset();
  p.SetValue(0, 8, 1, 30);
  p.SetValue(0, 8, 2, 10);
  p.SetValue(0, 8, 3, 20);
  int32_t nodes[] = {1, 3, 2};
  b_->SortNodesByPracticeValue(nodes, 3);
  EXPECT_EQ(std::vector<int32_t>(nodes, nodes + 3), (std::vector<int32_t>{2, 3, 1}));
  int32_t mixed[] = {1, -1, 3, 2};
  b_->SortNodesByPracticeValue(mixed, 4);
  EXPECT_EQ(std::vector<int32_t>(mixed, mixed + 4), (std::vector<int32_t>{1, -1, 2, 3}));
  b_->team = 3;
  int32_t kept[] = {1, 3, 2};
  b_->SortNodesByPracticeValue(kept, 3);
  EXPECT_EQ(std::vector<int32_t>(kept, kept + 3), (std::vector<int32_t>{1, 3, 2}));
  b_->team = 0;
  // Searched goals.
  graph().searchedGoals.push(4);
  EXPECT_TRUE(graph().IsSearchedGoal(4));
  EXPECT_FALSE(graph().IsSearchedGoal(5));
  // Buckets by the y coordinate only: the point's bucket holds the nodes of its row.
  const tstd::Array<int32_t>* row = graph().LocateBucket(tstd::Vec3D(9999, 64, -50));
  ASSERT_NE(row, nullptr);
  std::vector<int32_t> in_row(row->data(), row->data() + row->length());
  for (int32_t n : {6, 7, 8, 9, 10, 11}) EXPECT_NE(std::find(in_row.begin(), in_row.end(), n), in_row.end()) << n;
  EXPECT_EQ(Graph::BucketKey(tstd::Vec3D(0, 5000, 0)), Graph::BucketKey(tstd::Vec3D(0, 4096, 0)));
  EXPECT_EQ(Graph::BucketKey(tstd::Vec3D(-7, 100, 3)), Graph::BucketKey(tstd::Vec3D(500, 127.9f, -3)));
  // Wall boxes include their bounds.
  ModeWalls::Box wall{tstd::Vec3D(0, 0, 0), tstd::Vec3D(10, 20, 30)};
  ModeWalls::instance().Assign(&wall, 1);
  for (tstd::Vec3D p : {tstd::Vec3D(0, 0, 0), tstd::Vec3D(10, 20, 30), tstd::Vec3D(5, 20, 0)})
    EXPECT_TRUE(ModeWalls::instance().IsInsideWall(p));
  for (tstd::Vec3D p : {tstd::Vec3D(-0.01f, 0, 0), tstd::Vec3D(10, 20.01f, 30), tstd::Vec3D(5, 5, 31)})
    EXPECT_FALSE(ModeWalls::instance().IsInsideWall(p));
}

}  // namespace
}  // namespace bot::test
