// The map analysis: finish flags, seeding, the expansion probe, link pruning, the sliced driver and a room analysed
// from nothing, saved and loaded again.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "behaviour/roster.h"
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

// Runs the map analysis against small worlds of boxes, brushes and point entities, and compares
// the resulting nodes, links and console text with exact values. Finish flag text is turned into a
// bit mask, seeding puts nodes at ladders and entities, a probe tries one new node beside an
// existing one, and pruning removes links that another route replaces. The cases share the
// singleton graph, analysis and caches, so tables of cases reset that state between rows. The
// analysis must be marked as running while it adds nodes, and console output is read from a mark
// taken beforehand.
int32_t Flags(const char* text) { return GraphAnalyze::ParseFinishFlags(tstd::StringRef(text)); }

// The rows fix the bits as optimize 1, clean 2, goals 4, camps 8 and teams 16. Words and numbers
// are ORed, so "3 camps" gives 3 | 8 = 11. Numbers keep their low five bits: 40 gives 8, 64 adds
// nothing and -1 gives 31. "none" clears what came before it but not what follows, hence 8 for
// "none,camps" and 0 for "camps none".
TEST_F(AnalysisTest, FinishFlagsParseWordsDigitsAndSeparators) {
  struct Row {
    const char* text;
    int32_t mask;
  } rows[] = {
      {"optimize|CAMPS", 9},  {"none,camps", 8},  {"camps none", 0}, {"all", 31},         {"ALL", 31},
      {"  \t17", 17},         {"40", 8},          {"", 0},           {"goals+teams", 20}, {"3 camps", 11},
      {"clean,,|+ goals", 6}, {"optimize 64", 1}, {"-1", 31},        {"\r\nteams", 16},   {"none", 0},
  };
  for (const Row& r : rows) EXPECT_EQ(Flags(r.text), r.mask) << "'" << r.text << "'";
}

TEST_F(AnalysisTest, AnUnknownFinishFlagIsNamedOnceWithAtMost64Characters) {
  const std::string hostile(5000, 'x');
  size_t mark = Mark();
  // The unknown word is skipped and parsing goes on, so the words on both sides still count: 8 +
  // 16 = 24.
  EXPECT_EQ(Flags(("camps " + hostile + " teams").c_str()), 24);
  EXPECT_EQ(Console(mark), "Unknown analyze finish flag '" + std::string(64, 'x') + "'.\n");
  mark = Mark();
  EXPECT_EQ(Flags("bogus optimize"), 1);
  EXPECT_EQ(Console(mark), "") << "once per library lifetime";
  SetVar("graph_analyze_on_finish", "clean|goals");
  EXPECT_EQ(GraphAnalyze::ParseFinishFlags(), 6) << "the variable's text";
}

// ---- seeding ----

TEST_F(AnalysisTest, SeedingClimbsLaddersAndMarksSpawnsAndTargets) {
  // The floor's top is at z = 0, and the nodes seeded from entities come to rest at z = 36,
  // whatever height the entity had.
  E().world.Add(Box{{-1000, -1000, -100}, {1000, 1000, 0}});
  Brush("func_ladder", {0, -16, 0}, {4, 16, 400});
  Point("info_player_deathmatch", 300, 0, 200);  // hanging in the air
  Point("info_player_start", 330, 0, 200);       // 30 units from it: no node of its own
  Point("info_bomb_target", -300, 200, 10);
  Point("hostage_entity", -300, -200, 30);
  Point("info_hostage_rescue", 500, 500, 0);
  Point("monster_scientist", 600, -500, 0);
  GraphAnalyze::instance().running = true;  // adding nodes needs the editor or the analysis
  Graph& g = graph();
  g.SeedBasicNodes();
  // Rows are in node order, which is not the order the entities were made in: ladder first, then
  // the spawn, the rescue point and the three goals. Ladder nodes start at 39 and rise by 160 to
  // 359; the next step, 519, would pass the top at 400, so the last node goes 38 above that top.
  struct Expect {
    float z;
    int32_t flags;
  } expected[] = {
      {39, Ladder | NoHostage},
      {199, Ladder | NoHostage},
      {359, Ladder | NoHostage},
      {438, Ladder | NoHostage},
      {36, 0},
      {36, Rescue},
      {36, Goal},
      {36, Goal},
      {36, Goal},
  };
  ASSERT_EQ(g.node_count(), static_cast<int32_t>(std::size(expected)));
  for (int32_t i = 0; i < g.node_count(); ++i) {
    EXPECT_FLOAT_EQ(g.node(i).origin.z, expected[i].z) << i;
    // NarrowPlace is masked out, so the result does not depend on whether a node also earned that
    // flag.
    EXPECT_EQ(g.node(i).flags & ~NarrowPlace, expected[i].flags) << i;
  }
  // Beside the ladder's wide side, 15 units from its centre line.
  for (int32_t i = 0; i < 4; ++i) {
    // The brush spans x from 0 to 4, so its centre line is x = 2. With y held under 2 by the next
    // check, the 15 units must lie almost wholly along x, on either side.
    EXPECT_NEAR(Vec3D(g.node(i).origin.x - 2, g.node(i).origin.y, 0).length(), 15.0f, 0.01f) << i;
    EXPECT_LT(std::fabs(g.node(i).origin.y), 2.0f) << i;
  }
  EXPECT_TRUE(g.node(4).origin.equals(Vec3D(300, 0, 36)));
  EXPECT_FALSE(g.placingLadder);
  g.SeedBasicNodes();
  EXPECT_EQ(g.node_count(), static_cast<int32_t>(std::size(expected))) << "seeding twice adds nothing";
}

TEST_F(AnalysisTest, SeedingSkipsBrokenBoundsAndStopsTallColumns) {
  E().world.Add(Box{{-1000, -1000, -100}, {1000, 1000, 0}});
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  Brush("func_ladder", {0, -16, 0}, {4, 16, inf});
  Point("info_player_deathmatch", nan, 0, 100);
  Point("armoury_entity", 0, inf, 100);
  GraphAnalyze::instance().running = true;
  graph().SeedBasicNodes();
  EXPECT_EQ(graph().node_count(), 0);
  // The earlier entities gave no nodes, so the whole count comes from this ladder. At the 160-unit
  // spacing of the previous test, 20000 units would take about 125 steps, so it is the limit that
  // ends the column.
  Brush("func_ladder", {0, -16, 0}, {4, 16, 20000});
  graph().SeedBasicNodes();
  EXPECT_EQ(graph().node_count(), 65) << "64 steps of the column and the top";
}

// ---- the expansion probe ----

struct ProbeCase {
  const char* what;
  std::function<void()> build;  // the world beyond the floor and the node at (0, 0, 37)
  bool adds;
  Vec3D at;  // where the node goes
  int32_t flags;
};

// Every row probes from the node at x = 0 to a spot 64 units east. In the row with a second node
// at x = 110, that node is 46 units from the spot, inside 0.75 x 64 = 48, so nothing is added.
TEST_F(AnalysisTest, TheProbeAddsANodeOnlyWhereABotStandsAndWalksBothWays) {
  const ProbeCase cases[] = {
      {"open floor", [] {}, true, {64, 0, 37}, 0},
      {"a wall",
       [this] {
         E().world.Add(Box{{70, -100, 0}, {80, 100, 200}});
       },
       false,
       {},
       0},
      {"a breakable window",
       [this] {
         // The pane begins at x = 70 and the node lands at 54, short of the spot by 10, which
         // leaves the 16 units of half a player's width before the glass.
         Window(Box{{70, -100, 0}, {74, 100, 200}}, 50.0f);
       },
       true,
       {54, 0, 37},
       0},
      {"a window too strong to shoot",
       [this] {
         // Same pane as in the row above; only the last value differs, 600 against 50, and that
         // alone turns it into a wall.
         Window(Box{{70, -100, 0}, {74, 100, 200}}, 600.0f);
       },
       false,
       {},
       0},
      {"no floor within 999",
       [this] {
         E().world.Clear();
         E().world.Add(Box{{-100, -100, -100}, {30, 100, 0}});
         // The ground under the spot is 2000 units down, beyond the reach of the downward search.
         E().world.Add(Box{{30, -100, -3000}, {300, 100, -2000}});
       },
       false,
       {},
       0},
      {"a low ceiling over a raised floor",
       [this] {
         E().world.Add(Box{{40, -100, 0}, {300, 100, 20}});
         // The gap runs from 20 to 80. Its 60 units are too low for the 72-unit standing hull but
         // enough for the 36-unit crouching one, so the node needs the Crouch flag.
         E().world.Add(Box{{40, -100, 80}, {300, 100, 100}});
       },
       true,
       {64, 0, 48},
       Crouch},  // 10 above the downward hull's rest, crouching
      {"a node within 0.75 d", [this] { AddNode(110, 0, 37); }, false, {}, 0},
      {"a drop of 30 and back",
       [this] {
         E().world.Clear();
         E().world.Add(Box{{-100, -100, -100}, {10, 100, 0}});
         // The lower floor is at -30, so the node rests at -30 + 37 = 7.
         E().world.Add(Box{{10, -100, -130}, {300, 100, -30}});
       },
       true,
       {64, 0, 7},
       0},
      {"a one-way drop of 60",
       [this] {
         E().world.Clear();
         E().world.Add(Box{{-100, -100, -100}, {10, 100, 0}});
         // Only the depth differs from the row before: the way down is open, but 60 units cannot
         // be climbed back, and a node needs both directions.
         E().world.Add(Box{{10, -100, -160}, {300, 100, -60}});
       },
       false,
       {},
       0},
  };
  GraphAnalyze& a = GraphAnalyze::instance();
  for (const ProbeCase& c : cases) {
    E().world.Clear();
    E().world.Add(Box{{-1000, -1000, -100}, {1000, 1000, 0}});
    Breakables::instance().Clear();
    // Rows ask about the same points in different worlds, so results kept from one row must not
    // answer for the next.
    TraceCache::instance().Clear();
    graph().nodes.clear();
    AddNode(0, 0, 37);
    c.build();
    // Taken after build, because a row may add a node of its own. It is also the index the probe's
    // new node will get.
    const int32_t before = graph().node_count();
    a.running = true;
    a.ProbeAndAddNode(Vec3D(0, 0, 37), Vec3D(64, 0, 37), 64.0f);
    a.running = false;
    ASSERT_EQ(graph().node_count(), before + (c.adds ? 1 : 0)) << c.what;
    if (!c.adds) continue;
    const Node& added = graph().node(before);
    EXPECT_TRUE(added.origin.equals(c.at)) << c.what << ": " << added.origin.x << " " << added.origin.z;
    EXPECT_EQ(added.flags & ~NarrowPlace, c.flags) << c.what;
    EXPECT_EQ(a.crouch, (c.flags & Crouch) != 0) << c.what;
    EXPECT_EQ(a.bypassed[before], 1) << "the analysis marks what it added";
  }
  // No node within 250 units of the spot: nothing, however open the ground.
  E().world.Clear();
  E().world.Add(Box{{-1000, -1000, -100}, {1000, 1000, 0}});
  graph().nodes.clear();
  // This node is 336 units from the spot at x = 64. The ground is the same as in the open floor
  // row, so only the missing near node explains the refusal.
  AddNode(400, 0, 37);
  a.running = true;
  a.ProbeAndAddNode(Vec3D(0, 0, 37), Vec3D(64, 0, 37), 64.0f);
  a.running = false;
  EXPECT_EQ(graph().node_count(), 1);
}

// ---- link pruning ----

// Node 0 at the origin with links to targets placed by angle (degrees) and stored distance.
struct Spoke {
  float angle;
  int32_t distance;
  uint16_t flags = 0;
};

class Pruning : public AnalysisTest {
 protected:
  void Star(const std::vector<Spoke>& spokes) {
    Graph& g = graph();
    g.nodes.clear();
    AddNode(0, 0, 0);
    for (const Spoke& s : spokes) {
      const float r = static_cast<float>(s.distance), a = s.angle / 57.295776f;
      // The centre took index 0, so the first spoke is node 1 in slot 0. Slots follow the order of
      // the list, which must not be longer than a node's link array.
      const int32_t t = AddNode(r * std::cos(a), r * std::sin(a), 0);
      Link& out = g.nodes[0].links[t - 1];
      out = Link{{}, s.distance, s.flags, static_cast<int16_t>(t)};
      g.nodes[static_cast<size_t>(t)].links[0] = Link{{}, s.distance, 0, 0};
    }
  }
  // Adds one direction only, in the first free slot, where index -1 means free. A node with no
  // free slot is left unchanged without any error.
  void Link2(int32_t a, int32_t b) {
    Graph& g = graph();
    for (Link& l : g.nodes[static_cast<size_t>(a)].links)
      if (l.index == -1) {
        l = Link{{}, 50, 0, static_cast<int16_t>(b)};
        return;
      }
  }
  std::vector<int> Targets(int32_t node) {
    std::vector<int> out;
    for (const Link& l : graph().node(node).links)
      if (l.index != -1) out.push_back(l.index);
    return out;
  }
  // The queued removal lines, one per frame.
  std::vector<std::string> Drain() {
    std::vector<std::string> lines;
    // Forty frames of 0.1 seconds give the queue 4 seconds to empty. Text is gathered per frame,
    // so two lines sent in one frame would form a single entry and fail the comparison.
    for (int frame = 0; frame < 40; ++frame) {
      const size_t mark = Mark();
      control().FlushReplies();
      const std::string text = Console(mark);
      if (!text.empty()) lines.push_back(text);
      Advance(0.1f);
    }
    return lines;
  }
};

std::string Text(const char* rule, int a, int b) {
  return "Removing a useless (" + std::string(rule) + ") connection from index = " + std::to_string(a) + " to " +
         std::to_string(b) + ".\n";
}

// In the first row the 200-unit link at 30 degrees lies between 100-unit links at 0 and 60, and
// the route 1 to 2 replaces it. Without that route, or with a jump or ladders at both ends, it
// stays. In the P.3 rows, 350 and 0 degrees are 10 apart across the wrap: 150 against 100 is
// removed, 105 against 100 is not.
TEST_F(Pruning, RulesRemoveOnlyLinksWithAnotherRoute) {
  struct Row {
    const char* what;
    std::vector<Spoke> spokes;
    std::vector<std::pair<int, int>> routes;  // extra links between targets
    std::vector<int> kept;                    // node 0's targets afterwards
    // One line per removed direction, the link out before the link back, so the number of lines is
    // also the expected return value.
    std::vector<std::string> lines;
    int32_t flagsOnAll = 0;
  } rows[] = {
      {"P.0: a long middle link",
       {{0, 100}, {30, 200}, {60, 100}},
       {{1, 2}},
       {1, 3},
       {Text("P.0.1", 0, 2), Text("P.0.2", 2, 0)}},
      {"P.0 without another route", {{0, 100}, {30, 200}, {60, 100}}, {}, {1, 2, 3}, {}},
      {"P.0 spares a jump link", {{0, 100}, {30, 200, 1}, {60, 100}}, {{1, 2}}, {1, 2, 3}, {}},
      {"P.0 spares ladder to ladder", {{0, 100}, {30, 200}, {60, 100}}, {{1, 2}}, {1, 2, 3}, {}, Ladder},
      {"P.2: equal lengths 20 apart, the later goes",
       {{0, 50}, {100, 100}, {120, 100}},
       {{2, 3}},
       {1, 2},
       {Text("P.2.1", 0, 3), Text("P.2.2", 3, 0)}},
      {"P.2: the earlier 15 % longer goes",
       {{0, 50}, {100, 115}, {120, 100}},
       {{3, 2}},
       {1, 3},
       {Text("P.2.3", 0, 2), Text("P.2.4", 2, 0)}},
      {"P.2: an only route stays", {{0, 50}, {100, 100}, {120, 100}}, {}, {1, 2, 3}, {}},
      {"P.3: 350 against 0",
       {{0, 100}, {180, 100}, {350, 150}},
       {{1, 3}},
       {1, 2},
       {Text("P.3.3", 0, 3), Text("P.3.4", 3, 0)}},
      {"P.3: within 10 %", {{0, 100}, {180, 100}, {350, 105}}, {{1, 3}}, {1, 2, 3}, {}},
  };
  for (const Row& r : rows) {
    Star(r.spokes);
    for (auto [a, b] : r.routes) {
      Link2(a, b);
      Link2(b, a);
    }
    // Set on node 0 as well as the targets, since the ladder exception needs the flag at both ends
    // of a link.
    for (size_t i = 0; i < graph().nodes.length(); ++i) graph().nodes[i].flags |= r.flagsOnAll;
    const size_t mark = Mark();
    const int32_t removed = graph().CleanUselessLinks(0);
    EXPECT_EQ(Console(mark), "") << r.what << ": the lines are queued";
    EXPECT_EQ(Targets(0), r.kept) << r.what;
    EXPECT_EQ(removed, static_cast<int32_t>(r.lines.size())) << r.what;
    EXPECT_EQ(Drain(), r.lines) << r.what;
    EXPECT_EQ(graph().changed, !r.lines.empty()) << r.what;
    // The flag stays set once a removal has raised it, so a later row that removes nothing would
    // fail without this reset.
    graph().changed = false;
  }
}

TEST_F(Pruning, AJumpLinkBackStaysAndBotsLeaveAtTheFirstRemoval) {
  Star({{0, 50}, {100, 100}, {120, 100}});
  Link2(2, 3);
  Link2(3, 2);
  // Slot 0 of a target holds its link back to the centre, as Star places it. The layout is
  // otherwise the equal-length P.2 row, where both directions went; here the count drops from 2 to
  // 1.
  graph().nodes[3].links[0].flags = static_cast<uint16_t>(LinkFlag::Jump);  // 3 -> 0 is a jump
  ASSERT_NE(AddBot("Bob"), nullptr);
  cv("quota").set(5.0f);
  EXPECT_EQ(graph().CleanUselessLinks(0), 1);
  EXPECT_EQ(Targets(0), (std::vector<int>{1, 2}));
  EXPECT_EQ(Targets(3), (std::vector<int>{0, 2})) << "the jump link back is kept";
  EXPECT_EQ(cv("quota").value(), 0.0f) << "the bots went, and the quota with them";
  // The notice about the bots is queued ahead of the removal line, so they leave before the first
  // link is reported gone.
  EXPECT_EQ(Drain(), (std::vector<std::string>{"Bots are removed from server.\n", Text("P.2.1", 0, 3)}));
  graph().nodes.clear();
  AddNode(0, 0, 0);
  const size_t mark = Mark();
  EXPECT_EQ(graph().CleanUselessLinks(0), 0);
  // A node without links returns 0, and its message reaches the console at once, without the queue
  // that removal lines pass through.
  EXPECT_EQ(Console(mark), "Cannot find path to the closest connected node to node number 0.\n");
}

}  // namespace
}  // namespace bot::test
