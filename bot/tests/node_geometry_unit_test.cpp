// Measured node properties against the box world: radius probes, narrow places, and the spawn points' models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "tests/bot_world_fixture.h"
#include "tests/graph/graph_builders.h"

namespace bot::test {
namespace {

class NodeGeometry : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    Graph& g = graph();
    g.nodes.clear();
    g.learnJump = false;
    g.editFlags = 0;
    g.header = StorageHeader{};
    E().world.Clear();
    // A world trace memorised by an earlier test at the same point would answer for the new world.
    TraceCache::instance().Clear();
  }
  void TearDown() override {
    E().world.Clear();
    graph().learnJump = false;
    BotWorldTest::TearDown();
  }
  int32_t Add(float x, float y, float z, int32_t flags = 0) {
    Graph& g = graph();
    Node n = MakeNode(g.node_count(), x, y, z);
    n.flags = flags;
    g.nodes.push(n);
    return n.number;
  }
  void Floor(float minX = -2000, float maxX = 2000) { E().world.Add(Box{{minX, -2000, -100}, {maxX, 2000, -20}}); }
  float Radius(int32_t node) {
    graph().CalculateNodeRadius(node);
    return graph().node(node).radius;
  }
};

TEST_F(NodeGeometry, RadiusProbesStepOutUntilOneFails) {
  struct Case {
    const char* what;
    std::vector<Box> boxes;
    float radius;
  };
  const Case cases[] = {
      {"free floor", {Box{{-2000, -2000, -100}, {2000, 2000, -20}}}, 96.0f},
      {"a wall 40 units away",
       {Box{{-2000, -2000, -100}, {2000, 2000, -20}}, Box{{40, -2000, -100}, {60, 2000, 200}}},
       0.0f},
      {"a wall 70 units away",
       {Box{{-2000, -2000, -100}, {2000, 2000, -20}}, Box{{70, -2000, -100}, {90, 2000, 200}}},
       32.0f},
      {"a ledge 20 units away", {Box{{-2000, -2000, -100}, {20, 2000, -20}}}, 16.0f},
      {"a low ceiling",
       {Box{{-2000, -2000, -100}, {2000, 2000, -20}}, Box{{-2000, -2000, 40}, {2000, 2000, 60}}},
       0.0f},
      {"nothing below", {}, 0.0f},
  };
  const int32_t node = Add(0, 0, 0);
  for (const Case& c : cases) {
    E().world.Clear();
    TraceCache::instance().Clear();  // the probes' traces are memorised for the world before
    for (const Box& b : c.boxes) E().world.Add(b);
    EXPECT_EQ(Radius(node), c.radius) << c.what;
  }
}

TEST_F(NodeGeometry, AMonsterBesideANodeDoesNotShrinkItsRadius) {
  Floor();
  const int32_t node = Add(0, 0, 0);
  Edict* monster = Make("monster_zombie");
  monster->v.solid = 3;
  // Where a wall would take the radius to 0, and the same box as a wall for comparison.
  const Box box{{24, -16, -20}, {56, 16, 50}};
  E().world.AddEntity(monster, box, EntityKind::Monster);
  EXPECT_EQ(Radius(node), 96.0f) << "the probes ignore monsters";
  E().world.Clear();
  TraceCache::instance().Clear();
  Floor();
  E().world.Add(box);
  EXPECT_EQ(Radius(node), 0.0f);
}

TEST_F(NodeGeometry, SomeNodesGetNoRadiusWithoutATrace) {
  Floor();
  const int32_t camp = Add(0, 0, 0, Camp);
  const int32_t crouch = Add(0, 300, 0, Crouch);
  const int32_t ladder = Add(300, 0, 0, Ladder);
  const int32_t beside = Add(600, 0, 0);
  graph().nodes[beside].links[0] = Link{{}, 300, 0, static_cast<int16_t>(ladder)};
  const int32_t broken = Add(900, 0, 0);
  graph().nodes[broken].links[0] = Link{{}, 300, 0, 4000};  // a damaged target is not read
  const size_t mark = E().log.Mark();
  for (int32_t n : {camp, crouch, ladder, beside}) EXPECT_EQ(Radius(n), 0.0f) << n;
  EXPECT_EQ(E().log.Count("TraceHull", mark), 0);
  EXPECT_EQ(Radius(broken), 96.0f);
  graph().learnJump = true;
  EXPECT_EQ(Radius(broken), 0.0f);
}

TEST_F(NodeGeometry, AProbeInsideADoorEndsTheMeasure) {
  Floor();
  const int32_t node = Add(0, 0, 0);
  for (const char* cls : {"func_door", "func_door_rotating", "func_wall"}) {
    E().world.Clear();
    Floor();
    Edict* door = Make(cls);
    E().world.Add(Box{{20, -10, -30}, {40, 10, 60}, door});
    const size_t mark = E().log.Mark();
    EXPECT_EQ(Radius(node), 0.0f) << cls;
    EXPECT_EQ(E().log.Count("TraceLine", mark), 1) << "one line trace asks which entity holds the point";
  }
}

TEST_F(NodeGeometry, NarrowPlacesHaveWallsBesideTheirLinks) {
  Graph& g = graph();
  g.header.version = 1;
  // A corridor along x between walls 60 units to each side, and an open hall further on.
  E().world.Add(Box{{-500, 60, -100}, {500, 80, 300}});
  E().world.Add(Box{{-500, -80, -100}, {500, -60, 300}});
  const int32_t a = Add(0, 0, 0), b = Add(100, 0, 0), hall = Add(2000, 0, 0), hall2 = Add(2100, 0, 0);
  auto link = [&](int32_t from, int32_t to) {
    for (Link& l : g.nodes[from].links)
      if (l.index == -1) {
        l = Link{{}, 100, 0, static_cast<int16_t>(to)};
        return;
      }
  };
  link(a, b), link(b, a), link(hall, hall2), link(hall2, hall);
  // Five links leave a node as it was, and so do goal nodes.
  const int32_t busy = Add(0, 20, 0, NarrowPlace);
  for (int i = 0; i < 5; ++i) link(busy, a), link(busy, b);
  const int32_t goal = Add(50, 0, 0, Goal);
  link(goal, a);
  g.nodes[hall].flags = NarrowPlace;  // cleared: nothing beside it
  g.MarkNarrowNodes();
  EXPECT_TRUE(g.narrowMarked);
  EXPECT_NE(g.node(a).flags & NarrowPlace, 0);
  EXPECT_NE(g.node(b).flags & NarrowPlace, 0);
  EXPECT_EQ(g.node(hall).flags & NarrowPlace, 0);
  EXPECT_NE(g.node(busy).flags & NarrowPlace, 0);
  EXPECT_EQ(g.node(goal).flags & NarrowPlace, 0);
  // Marked once per load: a second call traces nothing.
  size_t mark = E().log.Mark();
  g.MarkNarrowNodes();
  EXPECT_EQ(E().log.Count("TraceLine", mark), 0);
  // A version 2 file with the editor off is not examined, but counts as marked.
  g.narrowMarked = false;
  g.header.version = 2;
  g.nodes[hall].flags = NarrowPlace;
  mark = E().log.Mark();
  g.MarkNarrowNodes();
  EXPECT_EQ(E().log.Count("TraceLine", mark), 0);
  EXPECT_TRUE(g.narrowMarked);
  EXPECT_NE(g.node(hall).flags & NarrowPlace, 0);
  g.narrowMarked = false;
  g.editFlags = 2;  // the editor is on
  g.MarkNarrowNodes();
  EXPECT_EQ(g.node(hall).flags & NarrowPlace, 0);
}

TEST_F(NodeGeometry, SpawnPointsGetTheirPlayerModels) {
  Edict* start = Make("info_player_start");
  Edict* dm = Make("info_player_deathmatch");
  Edict* vip = Make("info_vip_start");
  Edict* client = Make("info_player_start");
  client->v.flags |= 8;  // a client standing in for a spawn point is left alone
  const size_t mark = E().log.Mark();
  game().SetPlayerStartDrawModels();
  const std::vector<std::string> calls = E().log.Args("SetModel", mark);
  auto index = [&](Edict* e) { return std::to_string(E().edicts.IndexOf(e)); };
  EXPECT_EQ(calls, (std::vector<std::string>{index(start) + ", \"models/player/urban/urban.mdl\"",
                                             index(dm) + ", \"models/player/terror/terror.mdl\"",
                                             index(vip) + ", \"models/player/vip/vip.mdl\""}));
}

}  // namespace
}  // namespace bot::test
