// The objective, corner-camp and team-side marks on graphs laid in the box world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game.h"
#include "engine/game_flags.h"
#include "tests/graph/analysis_fixture.h"

namespace bot::test {
namespace {

using tstd::Vec3D;

class Marking : public AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    SetVar("graph_analyze_on_finish", "all");
    saved_flags_ = game().map_flags;
  }
  void TearDown() override {
    game().map_flags = saved_flags_;
    AnalysisTest::TearDown();
  }
  static void Link1(int32_t a, int32_t b) {
    for (Link& l : graph().nodes[static_cast<size_t>(a)].links)
      if (l.index == -1) {
        l = Link{{}, 50, 0, static_cast<int16_t>(b)};
        return;
      }
    FAIL() << "no free slot on " << a;
  }
  // A node joined both ways to node 0 (through a hub chain, so that node 0 keeps free slots).
  int32_t Joined(float x, float y, float z, int32_t flags = 0) {
    const int32_t i = AddNode(x, y, z, flags);
    if (i == 0) return i;
    const int32_t hub = hub_;
    Link1(hub, i);
    Link1(i, hub);
    int free = 0;
    for (const Link& l : graph().node(hub).links) free += l.index == -1;
    if (free == 1) hub_ = i;  // the hub keeps its last slot for the next one
    return i;
  }
  void ComputeMarks() {
    GraphAnalyze& a = GraphAnalyze::instance();
    graph().MarkReachableFromStart(a.reachedFromStart);
    graph().MarkReachingStart(a.reachesStart);
    a.campCursor = a.campsMarked = 0;
  }
  bool Camps() {
    for (int frame = 0; frame < 100; ++frame)
      if (GraphAnalyze::instance().MarkCornerCamps()) return true;
    return false;
  }
  uint32_t saved_flags_ = 0;
  int32_t hub_ = 0;
};

TEST_F(Marking, BombTargetFootprintGivesGoalToNodesThatGoBothWays) {
  game().map_flags = MapBomb;
  Brush("func_bomb_target", {100, -50, 0}, {200, 50, 100});
  Joined(0, 0, 36);
  const int32_t a = Joined(110, 0, 36), b = Joined(150, 40, 36), c = Joined(190, -40, 36);
  const int32_t above = Joined(150, 0, 400);     // another floor over the zone
  const int32_t edge = Joined(99, 0, 36);        // x + 1 on the boundary counts
  const int32_t outside = Joined(201, 0, 36);    // x + 1 beyond it
  const int32_t oneWay = AddNode(150, -10, 36);  // reached, but cannot return
  Link1(0, oneWay);
  GraphAnalyze::instance().MarkGoals();
  for (int32_t i : {a, b, c, above, edge}) EXPECT_EQ(graph().node(i).flags & Goal, Goal) << i;
  EXPECT_EQ(graph().node(outside).flags, 0);
  EXPECT_EQ(graph().node(oneWay).flags, 0);
  EXPECT_EQ(graph().node(0).flags, 0);

  // Goals not selected: nothing happens.
  graph().nodes[static_cast<size_t>(a)].flags = 0;
  SetVar("graph_analyze_on_finish", "camps teams");
  GraphAnalyze::instance().MarkGoals();
  EXPECT_EQ(graph().node(a).flags, 0);
}

TEST_F(Marking, HostageMapRescuesAtCounterTerroristSpawnsAndGoalsAtHostages) {
  game().map_flags = MapHostage | MapVip;
  Brush("info_player_start", {-400, -20, 0}, {-360, 20, 72});
  Brush("hostage_entity", {400, -20, 0}, {440, 20, 72});
  Brush("func_vip_safetyzone", {0, 400, 0}, {100, 500, 72});  // the hostage row wins
  Joined(0, 0, 36);
  const int32_t spawn = Joined(-380, 0, 36), hostage = Joined(420, 0, 36), vip = Joined(50, 450, 36);
  const int32_t cut = AddNode(-370, 10, 36);  // inside the spawn, cannot return
  Link1(0, cut);
  GraphAnalyze::instance().MarkGoals();
  EXPECT_EQ(graph().node(spawn).flags, Rescue);
  EXPECT_EQ(graph().node(hostage).flags, Goal);
  EXPECT_EQ(graph().node(vip).flags, 0);
  EXPECT_EQ(graph().node(cut).flags, 0);
}

TEST_F(Marking, CornerWithAViewBecomesACampWithItsArc) {
  BoxWorld& w = E().world;
  // A room from x -400 to 50 and y -50 to 400: from (0, 0) the ways at 90, 135 and 180 degrees are open.
  w.Add(Box{{-500, -150, -100}, {150, 500, 0}});
  w.Add(Box{{50, -150, 0}, {150, 500, 200}});
  w.Add(Box{{-500, -150, 0}, {150, -50, 200}});
  w.Add(Box{{-500, -150, 0}, {-400, 500, 200}});
  w.Add(Box{{-500, 400, 0}, {150, 500, 200}});
  // Open ground far away, and a closet.
  w.Add(Box{{3000, -1000, -100}, {5000, 1000, 0}});
  w.Add(Box{{-3100, -100, -100}, {-2900, 100, 0}});
  w.Add(Box{{-3100, -100, 0}, {-3020, 100, 200}});
  w.Add(Box{{-2980, -100, 0}, {-2900, 100, 200}});
  w.Add(Box{{-3100, -100, 0}, {-2900, -20, 200}});
  w.Add(Box{{-3100, 20, 0}, {-2900, 100, 200}});
  const int32_t open = Joined(4000, 0, 36);
  const int32_t closet = Joined(-3000, 0, 36);
  const int32_t corner = Joined(0, 0, 36);
  const int32_t near = Joined(0, 100, 36);  // a corner too, but within 400 units of the first
  ASSERT_EQ(open, 0);
  ComputeMarks();
  const size_t mark = Mark();
  EXPECT_TRUE(Camps());
  const Node& n = graph().node(corner);
  EXPECT_EQ(n.flags, Camp | Crossing);
  EXPECT_NEAR(n.campStart.y, 67.5f, 0.01f);
  EXPECT_NEAR(n.campEnd.y, -157.5f, 0.01f);
  EXPECT_FLOAT_EQ(n.campStart.x + n.campStart.z + n.campEnd.x + n.campEnd.z, 0.0f);
  EXPECT_FLOAT_EQ(n.radius, 0.0f);
  EXPECT_EQ(graph().node(near).flags, 0);
  EXPECT_EQ(graph().node(open).flags, 0);
  EXPECT_EQ(graph().node(closet).flags, 0);
  EXPECT_EQ(Console(mark), "Marked 1 corner camp spots.\n");

  // An existing camp spot keeps new ones away; camps not selected: done at once.
  graph().nodes[static_cast<size_t>(corner)].flags = Camp;
  ComputeMarks();
  EXPECT_TRUE(Camps());
  EXPECT_EQ(graph().node(near).flags, 0);
  SetVar("graph_analyze_on_finish", "goals");
  GraphAnalyze::instance().campCursor = 0;
  EXPECT_TRUE(GraphAnalyze::instance().MarkCornerCamps());
  EXPECT_EQ(GraphAnalyze::instance().campCursor, 0);
}

TEST_F(Marking, CornerCampsRunInSlicesAcrossFrames) {
  BoxWorld& w = E().world;
  w.Add(Box{{-500, -150, -100}, {150, 500, 0}});
  Joined(0, 0, 36);
  for (int i = 1; i < 40; ++i) Joined(static_cast<float>(i) * 5.0f, 0, 36);
  ComputeMarks();
  SetVar("graph_analyze_slice_ms", "0.02");  // twenty traces
  GraphAnalyze& a = GraphAnalyze::instance();
  EXPECT_FALSE(a.MarkCornerCamps());
  EXPECT_GT(a.campCursor, 0);
  EXPECT_LT(a.campCursor, 40);
  SetVar("graph_analyze_slice_ms", "4");
  EXPECT_TRUE(Camps());
  EXPECT_EQ(a.campCursor, 40);
}

TEST_F(Marking, TeamSidesKeepTheirCapsAndSpacing) {
  game().map_flags = MapBomb;
  Point("info_player_deathmatch", -2000, 0, 0);
  AddNode(0, 0, 0, Goal);
  // Sixty nodes 600 apart in height, 600 from the goal in plan: 48 on the goal side, the rest on the spawn side.
  for (int k = 0; k < 60; ++k) AddNode(600, 0, 600.0f * static_cast<float>(k));
  // Forty far from both: the spawn side fills up to 32.
  for (int k = 0; k < 40; ++k) AddNode(3000, 0, 600.0f * static_cast<float>(k));
  AddNode(-1500, 0, 0);  // within 800 of the spawn: never marked
  SetVar("debug", "1");
  const size_t mark = Mark();
  GraphAnalyze::instance().MarkTeamSides();
  SetVar("debug", "0");
  int ct = 0, t = 0;
  for (int32_t i = 1; i <= 60; ++i) {
    const int32_t f = graph().node(i).flags;
    if (i <= 48) EXPECT_EQ(f, CTOnly | Crossing) << i;
    else EXPECT_EQ(f, TerroristOnly | Crossing) << i;
  }
  for (const Node& n : graph().nodes) {
    ct += (n.flags & CTOnly) != 0;
    t += (n.flags & TerroristOnly) != 0;
  }
  EXPECT_EQ(ct, 48);
  EXPECT_EQ(t, 32);
  EXPECT_EQ(graph().node(61 + 19).flags, TerroristOnly | Crossing);
  EXPECT_EQ(graph().node(61 + 20).flags, 0);
  EXPECT_EQ(graph().node(graph().node_count() - 1).flags, 0);
  EXPECT_EQ(Console(mark), "Marked 32 T-side and 48 CT-side nodes.\n");
}

TEST_F(Marking, TeamSidesNeedGoalsAndRespectTheirSpacing) {
  game().map_flags = MapBomb;
  AddNode(0, 0, 0);
  AddNode(100, 0, 0);
  GraphAnalyze::instance().MarkTeamSides();
  EXPECT_EQ(graph().node(1).flags, 0) << "no Goal nodes";

  graph().nodes.clear();
  AddNode(0, 0, 0, Goal);
  AddNode(100, 0, 0);
  AddNode(200, 0, 0);  // 100 from the first mark
  AddNode(400, 0, 0);
  AddNode(4000, 0, 0);  // no spawn points: never spawn side
  GraphAnalyze::instance().MarkTeamSides();
  EXPECT_EQ(graph().node(1).flags, CTOnly | Crossing);
  EXPECT_EQ(graph().node(2).flags, 0);
  EXPECT_EQ(graph().node(3).flags, CTOnly | Crossing);
  EXPECT_EQ(graph().node(4).flags, 0);
}

}  // namespace
}  // namespace bot::test
