// The three-room bomb map analysed from nothing with every finishing pass: objective, camp and team marks, saved,
// loaded again as the analysed graph and passing the graph check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/game.h"
#include "engine/game_flags.h"
#include "tests/graph/analysis_fixture.h"

namespace bot::test {
namespace {

using tstd::Vec3D;

class AnalysisEndToEnd : public AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    saved_flags_ = game().map_flags;
  }
  void TearDown() override {
    game().map_flags = saved_flags_;
    AnalysisTest::TearDown();
  }
  // Terrorist room west, hall in the middle with sites A and B, counter-terrorist room east; doorways at y -50..50.
  void ThreeRooms() {
    BoxWorld& w = E().world;
    w.Add(Box{{-1200, -500, -100}, {1200, 500, 0}});  // the floor
    w.Add(Box{{-1200, -500, 0}, {-1100, 500, 200}});
    w.Add(Box{{1100, -500, 0}, {1200, 500, 200}});
    w.Add(Box{{-1200, -500, 0}, {1200, -400, 200}});
    w.Add(Box{{-1200, 400, 0}, {1200, 500, 200}});
    for (float x : {-600.0f, 500.0f}) {
      w.Add(Box{{x, -400, 0}, {x + 100, -50, 200}});
      w.Add(Box{{x, 50, 0}, {x + 100, 400, 200}});
    }
    w.Add(Box{{-80, -40, 0}, {-20, 20, 48}});  // a crate in the hall
    for (float y : {-250.0f, 0.0f, 250.0f}) {
      Point("info_player_deathmatch", -900, y, 36);
      Point("info_player_start", 900, y, 36);
    }
    Brush("func_bomb_target", {-350, 200, 0}, {-200, 350, 60});  // site A
    Brush("func_bomb_target", {200, -350, 0}, {350, -200, 60});  // site B
    game().map_flags = MapBomb;
  }
  int Frame(float seconds = 0.01f) {
    E().globals()->time += seconds;
    E().globals()->frame_time = seconds;
    const int before = E().world.traces;
    GraphAnalyze::instance().Update();
    control().FlushReplies();
    return E().world.traces - before;
  }
  uint32_t saved_flags_ = 0;
};

bool Inside(const Vec3D& p, float x0, float y0, float x1, float y1) {
  return x0 <= p.x + 1 && p.x + 1 <= x1 && y0 <= p.y + 1 && p.y + 1 <= y1;
}

TEST_F(AnalysisEndToEnd, ThreeRoomBombMap) {
  ThreeRooms();
  SetVar("graph_analyze_on_finish", "all");
  SetVar("graph_analyze_auto_save", "1");
  SetVar("graph_analyze_auto_start", "1");
  ASSERT_FALSE(graph().LoadGraphData());
  GraphAnalyze& a = GraphAnalyze::instance();
  ASSERT_TRUE(a.running);
  for (int i = 0; i < 40000 && a.running; ++i) Frame();
  ASSERT_FALSE(a.running) << "the analysis ended";
  ASSERT_TRUE(a.finished);
  Graph& g = graph();
  ASSERT_GE(g.node_count(), kMinGraphNodes);
  EXPECT_NE(g.header.options & 0x80, 0) << "loaded again with the analysed option";
  EXPECT_TRUE(std::filesystem::exists(folder_->Path(kAnalysisData + "graph/de_analyse.graph")));

  bool siteA = false, siteB = false, arc = false;
  for (const Node& n : g.nodes) {
    if ((n.flags & Goal) != 0) {
      siteA = siteA || Inside(n.origin, -350, 200, -200, 350);
      siteB = siteB || Inside(n.origin, 200, -350, 350, -200);
    }
    if ((n.flags & Camp) != 0 && std::fabs(n.campStart.y - n.campEnd.y) > 1.0f) arc = true;
  }
  EXPECT_TRUE(siteA);
  EXPECT_TRUE(siteB);
  EXPECT_TRUE(arc) << "a corner camp with a view arc";
  int ct = 0, t = 0;
  for (const Node& n : g.nodes) {
    float site = 1e9f, spawn = 1e9f;
    for (const Node& goal : g.nodes)
      if ((goal.flags & Goal) != 0) site = std::min(site, goal.origin.distance2d(n.origin));
    for (float y : {-250.0f, 0.0f, 250.0f}) spawn = std::min(spawn, Vec3D(-900, y, 36).distance2d(n.origin));
    if ((n.flags & CTOnly) != 0) {
      ++ct;
      EXPECT_LE(site, 700.0f);
    }
    if ((n.flags & TerroristOnly) != 0) {
      ++t;
      EXPECT_GT(spawn, 800.0f);
    }
  }
  EXPECT_GT(ct, 0);
  EXPECT_GT(t, 0);

  // The next level start loads the saved graph, and it passes the check without a word.
  a.Reset();
  const size_t mark = Mark();
  ASSERT_TRUE(g.LoadGraphData());
  EXPECT_NE(g.header.options & 0x80, 0);
  EXPECT_TRUE(g.CheckIntegrity(false, true));
  control().FlushReplies();
  EXPECT_EQ(Console(mark).find("Starting map analysis."), std::string::npos);
  EXPECT_FALSE(g.silent);
}

}  // namespace
}  // namespace bot::test
