// The analysis driver against the box world: start delay, long frames, slicing by an injected clock, the phases, the
// finish with and without saving, a failed repair, the banner, and a room analysed from nothing and loaded again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "console/control.h"
#include "engine/game.h"
#include "graph/data_store.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"
#include "tests/graph/analysis_fixture.h"

namespace bot::test {
namespace {

using tstd::Vec3D;
namespace fs = std::filesystem;

class Driver : public AnalysisTest {
 protected:
  // The 512-unit room with a spawn for each team and a bomb target.
  void BombRoom() {
    Room(256);
    spawns_[0] = Point("info_player_deathmatch", -150, -150, 20);
    spawns_[1] = Point("info_player_start", 150, 150, 20);
    Brush("func_bomb_target", {100, -200, 0}, {200, -100, 60});
  }
  // One server frame of the given length; the analyser's share of the boxes' traces.
  int Frame(float seconds = 0.01f) {
    E().globals()->time += seconds;
    E().globals()->frame_time = seconds;
    const int before = E().world.traces;
    GraphAnalyze::instance().Update();
    control().FlushReplies();
    return E().world.traces - before;
  }
  // Frames until the analysis ends (or a bound); the largest frame's traces.
  int RunToEnd(int maxFrames = 20000) {
    int largest = 0;
    for (int i = 0; i < maxFrames && GraphAnalyze::instance().running; ++i) largest = std::max(largest, Frame());
    return largest;
  }
  std::string GraphFile() const { return folder_->Path(kAnalysisData + "graph/de_analyse.graph"); }
  Edict* spawns_[2] = {nullptr, nullptr};
};

TEST_F(Driver, StartsAfterThreeSecondsSkipsLongFramesAndSlicesTheGrowth) {
  BombRoom();
  SetVar("graph_analyze_slice_ms", "1");
  nanos_per_trace_ = 1000000;  // a millisecond per trace: each frame makes one expansion and stops
  size_t mark = Mark();
  EXPECT_FALSE(graph().LoadGraphData());
  EXPECT_NE(Console(mark).find("Starting map analysis."), std::string::npos);
  GraphAnalyze& a = GraphAnalyze::instance();
  ASSERT_TRUE(a.running);
  EXPECT_TRUE(graph().silent);
  const float start = E().globals()->time;
  while (E().globals()->time < start + 2.97f) EXPECT_EQ(Frame(), 0) << "no work before three seconds";
  EXPECT_EQ(graph().node_count(), 0);
  Frame(0.05f);  // now past the start: the seeds spend the slice
  EXPECT_EQ(graph().node_count(), 3) << "two spawns and the bomb target";
  EXPECT_TRUE((graph().node(0).origin - Vec3D(-150, -150, 36)).length() < 0.01f);
  EXPECT_EQ(std::count(a.expanded, a.expanded + 16, 1), 0);
  EXPECT_EQ(Frame(0.2f), 0) << "a frame over 0.1 s does nothing";
  // Checked before each expansion only: each frame one more node, in index order.
  a.checkBetweenProbes = false;
  for (int k = 1; k <= 6; ++k) {
    Frame();
    ASSERT_EQ(std::count(a.expanded, a.expanded + 4096, 1), k);
    for (int i = 0; i < k; ++i) ASSERT_EQ(a.expanded[i], 1) << i;
  }
  // Checked between probes too: each frame one probe further, resuming where the last stopped.
  a.checkBetweenProbes = true;
  auto progress = [&a] {
    const auto done = std::count(a.expanded, a.expanded + 4096, 1);
    return a.expandingNode == -1 ? done * 16 : (done - 1) * 16 + a.nextProbe;
  };
  for (int frame = 0; frame < 40; ++frame) {
    const auto before = progress();
    Frame();
    ASSERT_EQ(progress(), before + 1) << frame;
  }
  const auto expandedNow = std::count(a.expanded, a.expanded + 4096, 1);
  for (int i = 0; i < expandedNow; ++i) ASSERT_EQ(a.expanded[i], 1) << i;
  a.checkBetweenProbes = true;
}

TEST_F(Driver, ARoomAnalysedFromNothingIsSavedLoadedAndPassesTheCheck) {
  BombRoom();
  SetVar("graph_analyze_on_finish", "optimize|clean");
  SetVar("debug", "1");
  nanos_per_trace_ = 10000;  // 0.01 ms a trace: 400 traces to the default slice of 4 ms
  ASSERT_FALSE(graph().LoadGraphData());
  cv("quota").set(2.0f);  // the failed load emptied it
  const size_t mark = Mark();
  // Growth frames: the traces of each, and of those that made a single expansion.
  GraphAnalyze& a = GraphAnalyze::instance();
  int largest = 0, largestSingle = 0, growthFrames = 0;
  for (int i = 0; i < 20000 && a.running; ++i) {
    const bool growing = a.phase == 0;
    const auto before = std::count(a.expanded, a.expanded + 4096, 1);
    const int traces = Frame();
    const auto made = std::count(a.expanded, a.expanded + 4096, 1) - before;
    if (!growing || a.phase != 0) continue;
    ++growthFrames;
    largest = std::max(largest, traces);
    if (made == 1) largestSingle = std::max(largestSingle, traces);
  }
  ASSERT_FALSE(GraphAnalyze::instance().running) << "the analysis ended";
  const std::string said = Console(mark);
  Graph& g = graph();
  const int32_t count = g.node_count();
  EXPECT_GT(count, 40) << "a 512-unit room at 64 units";
  EXPECT_NE(said.find("Completed map analysis. Total nodes: " + std::to_string(count) + "."), std::string::npos)
      << said;
  // The phases in order.
  size_t at = 0;
  for (const char* label : {"pre-passes", "post-passes", "post-cleanup", "post-clear", "Completed map analysis"}) {
    const size_t next = said.find(label, at);
    ASSERT_NE(next, std::string::npos) << label << "\n" << said;
    at = next;
  }
  // Saved, loaded again as the analysed graph, the table rebuilding, the spawn models hidden, the quota back.
  EXPECT_TRUE(fs::exists(GraphFile()));
  EXPECT_NE(g.header.options & 0x80, 0) << "the analysed option";
  EXPECT_TRUE(GraphAnalyze::instance().finished);
  EXPECT_TRUE(Vistable::instance().rebuilding);
  for (Edict* s : spawns_) EXPECT_NE(s->v.effects & kEffectNoDraw, 0);
  EXPECT_EQ(cv("quota").value(), 9.0f);
  EXPECT_FALSE(g.silent);
  EXPECT_GT(growthFrames, 10);
  EXPECT_LE(largest, 400 + largestSingle) << "no growth frame beyond the slice and one expansion";
  // Every node both ways, and spaced at least 0.75 d apart.
  tstd::Array<uint8_t> from, to;
  g.MarkReachableFromStart(from);
  g.MarkReachingStart(to);
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_EQ(from[static_cast<size_t>(i)], 1) << i;
    EXPECT_EQ(to[static_cast<size_t>(i)], 1) << i;
    for (int32_t j = i + 1; j < count; ++j)
      EXPECT_GE(g.node(i).origin.distance(g.node(j).origin), 47.99f) << i << " " << j;
  }
  EXPECT_TRUE(g.CheckIntegrity(false, true));
  // The next level finds the file and starts nothing.
  GraphAnalyze::instance().Reset();
  const size_t again = Mark();
  EXPECT_TRUE(g.LoadGraphData());
  EXPECT_EQ(g.node_count(), count);
  EXPECT_EQ(Console(again).find("Starting map analysis."), std::string::npos);
  EXPECT_FALSE(GraphAnalyze::instance().running);
}

TEST_F(Driver, AHandMadeGraphTheLoadRefusesOutlivesTheAnalysisThatReplacesIt) {
  BombRoom();
  // Two hundred hand-placed nodes, one of them with a z that is no number, from an author.
  std::vector<TestNode> nodes = LineOfNodes(200);
  nodes[117].origin[2] = std::numeric_limits<float>::quiet_NaN();
  FileParts parts = test::GraphFile(nodes);
  parts.options = OptionGraph | OptionAuthored | OptionConverted | OptionRecovered;
  parts.tail = AuthorBytes("Alice", 0, "");
  const std::string handMade = BuildFile(parts);
  folder_->Write(kAnalysisData + "graph/de_analyse.graph", handMade);
  SetVar("graph_analyze_on_finish", "none");
  nanos_per_trace_ = 10000;
  ASSERT_FALSE(graph().LoadGraphData());
  ASSERT_TRUE(GraphAnalyze::instance().running);
  RunToEnd();
  ASSERT_FALSE(GraphAnalyze::instance().running);
  // The analysed graph took the path; the author's file is kept whole beside it.
  ASSERT_TRUE(fs::exists(GraphFile()));
  std::ifstream kept(GraphFile() + ".bad", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), handMade);
  // The refused file's options did not travel into the analysed graph.
  std::ifstream saved(GraphFile(), std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(saved), {});
  ASSERT_GE(bytes.size(), 24u);
  int32_t options = 0;
  std::memcpy(&options, bytes.data() + 8, 4);
  EXPECT_EQ(options & (OptionConverted | OptionRecovered), 0) << options;
  EXPECT_NE(options & OptionAnalyzed, 0);
}

// A room with a raised tunnel under a low ceiling in the east and a pit 60 deep in the south: the tunnel's mouth gets a
// crouching node, the pit none, since nothing climbs back out of it.
TEST_F(Driver, ATunnelGetsACrouchNodeAndAOneWayPitNone) {
  BoxWorld& w = E().world;
  w.Add(Box{{-306, -306, -100}, {0, 306, 0}});
  w.Add(Box{{100, -306, -100}, {306, 306, 0}});
  w.Add(Box{{0, -150, -100}, {100, 306, 0}});
  w.Add(Box{{0, -306, -160}, {100, -150, -60}});  // the pit's floor
  w.Add(Box{{-306, -306, -160}, {-256, 306, 200}});
  w.Add(Box{{256, -306, -160}, {306, 306, 200}});
  w.Add(Box{{-256, -306, -160}, {256, -256, 200}});
  w.Add(Box{{-256, 256, -160}, {256, 306, 200}});
  w.Add(Box{{150, -40, 0}, {256, 40, 20}});    // the tunnel's floor, 20 up
  w.Add(Box{{150, -40, 80}, {256, 40, 200}});  // and its ceiling, 60 over it
  w.Add(Box{{150, -60, 0}, {256, -40, 200}});
  w.Add(Box{{150, 40, 0}, {256, 60, 200}});
  Point("info_player_deathmatch", -150, -150, 20);
  Point("info_player_start", -150, 150, 20);
  SetVar("graph_analyze_on_finish", "optimize|clean");
  nanos_per_trace_ = 10000;
  ASSERT_FALSE(graph().LoadGraphData());
  RunToEnd();
  ASSERT_FALSE(GraphAnalyze::instance().running);
  ASSERT_TRUE(fs::exists(GraphFile()));
  Graph& g = graph();
  ASSERT_GT(g.node_count(), 30);
  EXPECT_TRUE(g.CheckIntegrity(false, true)) << "every node both ways after the reload";
  int crouching = 0, inPit = 0;
  for (int32_t i = 0; i < g.node_count(); ++i) {
    const Vec3D o = g.node(i).origin;
    if ((g.node(i).flags & Crouch) != 0) {
      ++crouching;
      EXPECT_GE(o.x, 150.0f - 16.0f) << "in the tunnel's mouth";
      EXPECT_LT(std::fabs(o.y), 40.0f);
      EXPECT_FLOAT_EQ(o.z, 48.0f) << "10 over the crouching hull's rest on the tunnel floor";
    }
    if (o.z < 0.0f) ++inPit;
    for (int32_t j = i + 1; j < g.node_count(); ++j) EXPECT_GE(o.distance(g.node(j).origin), 47.99f);
  }
  EXPECT_GE(crouching, 1);
  EXPECT_EQ(inPit, 0) << "a one-way drop gets no node";
}

TEST_F(Driver, WithoutAutoSaveNothingIsWritten) {
  BombRoom();
  SetVar("graph_analyze_auto_save", "0");
  SetVar("graph_analyze_on_finish", "none");
  nanos_per_trace_ = 10000;
  ASSERT_FALSE(graph().LoadGraphData());
  cv("quota").set(2.0f);
  const size_t mark = Mark();
  RunToEnd();
  ASSERT_FALSE(GraphAnalyze::instance().running);
  EXPECT_NE(Console(mark).find("Completed map analysis. Total nodes: "), std::string::npos);
  EXPECT_FALSE(fs::exists(GraphFile()));
  EXPECT_GT(graph().node_count(), 40) << "the graph stays in memory";
  EXPECT_EQ(cv("quota").value(), 2.0f) << "no bots are let back";
}

TEST_F(Driver, AFailedRepairBlocksANewStartUntilTheLevelEnds) {
  E().world.Add(Box{{-500, -500, -100}, {500, 500, 0}});  // a floor and nothing to seed
  ASSERT_FALSE(graph().LoadGraphData());
  const size_t mark = Mark();
  RunToEnd(2000);
  ASSERT_FALSE(GraphAnalyze::instance().running);
  const std::string said = Console(mark);
  EXPECT_NE(said.find("Completed map analysis. Total nodes: 0."), std::string::npos) << said;
  EXPECT_NE(said.find("Graph failed sanity check after repair. Results NOT saved."), std::string::npos) << said;
  // The loader finds no graph again: before the level ends it starts nothing.
  size_t again = Mark();
  EXPECT_FALSE(graph().LoadGraphData());
  EXPECT_EQ(Console(again).find("Starting map analysis."), std::string::npos);
  EXPECT_FALSE(GraphAnalyze::instance().running);
  GraphAnalyze::instance().Reset();  // the level end
  again = Mark();
  EXPECT_FALSE(graph().LoadGraphData());
  EXPECT_NE(Console(again).find("Starting map analysis."), std::string::npos);
}

TEST_F(Driver, ASaveThatFailsIsNamedAndStartsNothingNew) {
  BombRoom();
  // The graph folder is a file: nothing can be written below it.
  fs::remove_all(folder_->Path(kAnalysisData + "graph"));
  { std::ofstream(folder_->Path(kAnalysisData + "graph")) << "not a folder"; }
  nanos_per_trace_ = 10000;
  ASSERT_FALSE(graph().LoadGraphData());
  const size_t mark = Mark();
  RunToEnd();
  ASSERT_FALSE(GraphAnalyze::instance().running);
  EXPECT_NE(Console(mark).find("Can't save analyzed graph. Internal error."), std::string::npos) << Console(mark);
  EXPECT_GT(graph().node_count(), 40) << "the analysed graph stays in memory";
  const size_t again = Mark();
  EXPECT_FALSE(graph().LoadGraphData());
  EXPECT_EQ(Console(again).find("Starting map analysis."), std::string::npos) << "no new start on this level";
}

TEST_F(Driver, NonFiniteProbesAddNothingAndTraceNothing) {
  BombRoom();
  AddNode(0, 0, 37);
  GraphAnalyze& a = GraphAnalyze::instance();
  a.running = true;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const int before = E().world.traces;
  a.ProbeAndAddNode(Vec3D(nan, 0, 37), Vec3D(64, 0, 37), 64.0f);
  a.ProbeAndAddNode(Vec3D(0, 0, 37), Vec3D(inf, 0, 37), 64.0f);
  a.running = false;
  EXPECT_EQ(E().world.traces, before);
  EXPECT_EQ(graph().node_count(), 1);
}

TEST_F(Driver, TheNodeCapStopsAnExpansionHalfway) {
  E().world.Add(Box{{-1000, -1000, -100}, {1000, 1000, 0}});
  Graph& g = graph();
  AddNode(0, 0, 37);
  for (int i = 1; i < kMaxNodes - 1; ++i) AddNode(5000.0f + 40.0f * static_cast<float>(i % 64), 40.0f * (i / 64), 37);
  GraphAnalyze& a = GraphAnalyze::instance();
  a.running = true;
  a.nextProbe = 0;
  EXPECT_TRUE(a.ExpandNode(0)) << "the probes all ran";
  a.running = false;
  EXPECT_EQ(g.node_count(), kMaxNodes) << "one more node, then no more";
  EXPECT_EQ(a.expandingNode, -1);
}

TEST_F(Driver, TheHostSeesTheBannerEveryFrameOfTheAnalysis) {
  BombRoom();
  Edict* host = E().ConnectHuman("Host", "loopback");
  game().host = host;
  nanos_per_trace_ = 10000;
  ASSERT_FALSE(graph().LoadGraphData());
  E().globals()->time += 3.0f;
  const size_t before = E().messages.Messages().size();
  Frame();
  Frame();
  std::vector<HudTextEntity> banners;
  const std::vector<Message>& all = E().messages.Messages();
  for (size_t i = before; i < all.size(); ++i) {
    HudTextEntity t;
    if (DecodeHudText(all[i], t)) banners.push_back(t);
  }
  ASSERT_EQ(banners.size(), 2u);
  const std::string rule = "+" + std::string(65, '-') + "+\n";
  EXPECT_EQ(banners[0].text, rule + "         Map analysis for bots is in progress. Please Wait..       \n" + rule);
  EXPECT_EQ(banners[0].text.size(), 204u);
  EXPECT_EQ(banners[0].channel, 1);
  EXPECT_EQ(banners[0].effect, 1);
  EXPECT_EQ(banners[0].color1[0], 255);
  EXPECT_EQ(banners[0].color1[1], 31);
  EXPECT_EQ(banners[0].color1[2], 75);
  EXPECT_EQ(banners[0].color2[2], 75);
  EXPECT_EQ(banners[0].hold, 256);
  EXPECT_EQ(banners[0].fade_in, 2);
  game().host = nullptr;
}

}  // namespace
}  // namespace bot::test
