// The graph check: one small graph per fault in the order they are looked for, teleports, silence, and a hand graph
// that passes, is saved and loaded again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/control.h"
#include "engine/game.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "graph/path_planner.h"
#include "tests/bot_world_fixture.h"
#include "tests/graph/exchange_fixture.h"
#include "tests/graph/graph_builders.h"

namespace bot::test {
namespace {

// Runs Graph::CheckIntegrity on small graphs laid in the one shared graph and looks at its result,
// at the text it prints and at whether it moves the editor. The ring tests lay five linked nodes,
// damage them and run the check; each case needs a fresh ring because the damage stays in the
// nodes. Setup and teardown put back the editor, the edit flags, the quiet flag and the map
// features, since these outlive a test. The last test links its nodes by walk tests instead and
// takes the result through a save and a load.
class Integrity : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    Graph& g = graph();
    g.nodes.clear();
    g.editor = nullptr;
    g.editFlags = 0;
    g.silent = false;
  }
  void TearDown() override {
    graph().editor = nullptr;
    graph().editFlags = 0;
    graph().silent = false;
    game().map_flags = 0;
    BotWorldTest::TearDown();
  }
  // Five nodes in a ring linked both ways: a terrorist, a CT, a goal and a rescue point and a plain node.
  static void Ring() {
    Graph& g = graph();
    g.nodes.clear();
    const int32_t kinds[5] = {TerroristOnly, CTOnly, Goal, Rescue, 0};
    for (int i = 0; i < 5; ++i) {
      Node n = MakeNode(i, 100.0f * static_cast<float>(i), 50.0f, 36.0f);
      n.flags = kinds[i];
      // Slot 0 leads to the next node and slot 1 to the previous one, wrapping round: node 0 links
      // to 1 and 4, node 4 to 0 and 3. The cases below overwrite these slots by number.
      n.links[0].index = static_cast<int16_t>((i + 1) % 5);
      n.links[1].index = static_cast<int16_t>((i + 4) % 5);
      g.nodes.push(n);
    }
  }
  static Node& N(int i) { return graph().nodes[static_cast<size_t>(i)]; }
  // Cuts one direction only. The link from to back to from stays, so a case can make a node that
  // leads out but can't be entered.
  static void Unlink(int from, int to) {
    for (Link& l : N(from).links)
      if (l.index == to) l.index = -1;
  }
  std::string Check(bool teleport = false, bool silent = false, bool* passed = nullptr) {
    // The mark limits the returned text to what this one check prints, so earlier output can't
    // disturb the comparison.
    const size_t mark = E().log.Mark();
    bool ok = graph().CheckIntegrity(teleport, silent);
    if (passed != nullptr) *passed = ok;
    return E().log.ConsoleText(mark);
  }
};

TEST_F(Integrity, EachFaultHasItsMessageInTheOrderOfTheChecks) {
  struct Row {
    const char* message;  // empty: the graph passes
    std::function<void()> spoil;
  } rows[] = {
      {"", [] {}},
      {"Node 5 path differs from index 4.",
       [] {
         N(4).number = 5;
         N(4).links[0].index = 4;  // the numbering is looked at before any link
       }},
      {"Node 2 connected with invalid node 77.",
       [] {
         N(2).links[0].index = 77;
         N(2).flags = Camp;  // and before the camp settings
       }},
      {"Node 4 isn't connected with any other node.",
       [] {
         N(4).links[0].index = N(4).links[1].index = -1;
         // Both neighbours must drop their links too. With an incoming link left, node 4 would
         // pass as connected and the message would be a broken path, as in the last row.
         Unlink(3, 4);
         Unlink(0, 4);
       }},
      {"Node 4 camp-endposition not set.", [] { N(4).flags = Camp; }},
      {"Node 1 path index 300 out of range.", [] { N(1).links[5].index = 300; }},
      {"Node 3 path index 3 points to itself.", [] { N(3).links[2].index = 3; }},
      {"You didn't set any terrorist important point.",
       [] {
         N(0).flags = Camp | TerroristOnly;  // a camp counts as no point at all
         // The camp end is set so that the camp check passes and the missing terrorist point is
         // what gets reported.
         N(0).campEnd = tstd::Vec3D(10, 20, 0);
       }},
      {"You didn't set any CT important point.", [] { N(1).flags = 0; }},
      {"You didn't set any goal point.", [] { N(2).flags = Rescue; }},
      {"Path broken from node 0 to node 2.",
       [] {
         // Node 2 keeps its own links to 3 and 1, but nothing leads to it any more, so it can't be
         // reached from node 0.
         Unlink(1, 2);
         Unlink(3, 2);
       }},
      {"Path broken from node 3 to node 0.",
       [] {
         N(4).links[0].index = N(4).links[1].index = -1;  // 4 has incoming links only: it passes the link checks
         // Node 3 now leads only to 4, which is a dead end, so neither gets back to node 0. The
         // lower of the two is reported.
         Unlink(3, 2);
       }},
      {"Path broken from node 4 to node 0.", [] { N(4).links[0].index = N(4).links[1].index = -1; }},
  };
  for (const Row& r : rows) {
    Ring();
    r.spoil();
    bool passed = false;
    const std::string text = Check(false, false, &passed);
    EXPECT_EQ(passed, r.message[0] == '\0') << r.message;
    EXPECT_EQ(text, r.message[0] == '\0' ? "" : std::string(r.message) + "\n") << r.message;
    // Silent: the same node and link faults, no scenario points asked for, nothing printed.
    const bool scenario = std::string(r.message).find("You didn't") == 0;
    // The second check runs on the same damaged graph, so the two calls differ only in the silent
    // argument.
    EXPECT_EQ(Check(false, true, &passed), "") << r.message;
    EXPECT_EQ(passed, r.message[0] == '\0' || scenario) << r.message;
  }
}

TEST_F(Integrity, RescuePointsComeFirstOnHostageMaps) {
  Ring();
  // Removes the ring's only rescue point and leaves the terrorist, CT and goal points, so no other
  // scenario check can fail.
  N(3).flags = 0;
  EXPECT_EQ(Check(), "") << "no map feature asks for rescue points";
  game().map_flags = MapHostage;
  EXPECT_EQ(Check(), "You didn't set a rescue point.\n");
  N(0).flags = 0;
  EXPECT_EQ(Check(), "You didn't set a rescue point.\n") << "before the terrorist points";
  graph().nodes.clear();
  // Starts as true so that the false expected below has to come from the check.
  bool passed = true;
  EXPECT_EQ(Check(false, false, &passed), "You didn't set a rescue point.\n") << "an empty graph";
  EXPECT_FALSE(passed);
  game().map_flags = 0;
  EXPECT_EQ(Check(false, false, &passed), "You didn't set any terrorist important point.\n");
  EXPECT_FALSE(passed);
  EXPECT_EQ(Check(false, true, &passed), "");
  EXPECT_TRUE(passed) << "a silent check passes an empty graph";
}

TEST_F(Integrity, TeleportMovesTheEditorToTheFaultOnlyWhenAskedAndNotSilent) {
  Edict* editor = Make("player");
  graph().editor = editor;
  // Node 3 of the ring lies at x = 100 * 3, y = 50, z = 36, written here as the log shows the
  // argument of SetOrigin.
  const std::string at3 = "(300 50 36)";
  struct Row {
    const char* what;
    std::function<void()> spoil;
    bool teleport, silent;
    bool moves;
  } rows[] = {
      {"self link, teleport asked", [] { N(3).links[2].index = 3; }, true, false, true},
      {"out of range, teleport asked", [] { N(3).links[2].index = 999; }, true, false, true},
      {"broken back to 0", [] { N(3).links[0].index = N(3).links[1].index = -1; }, true, false, true},
      {"self link, silent", [] { N(3).links[2].index = 3; }, true, true, false},
      {"self link, no teleport", [] { N(3).links[2].index = 3; }, false, false, false},
      {"a numbering fault moves nobody", [] { N(3).number = 7; }, true, false, false},
  };
  for (const Row& r : rows) {
    Ring();
    r.spoil();
    // One flag is set beforehand to show that a move adds the editor and noclip flags to it
    // instead of replacing it, and that without a move the flags stay as they were.
    graph().editFlags = kEditFlagAutoPlace;
    const size_t mark = E().log.Mark();
    EXPECT_FALSE(graph().CheckIntegrity(r.teleport, r.silent)) << r.what;
    const std::vector<std::string> moves = E().log.Args("SetOrigin", mark);
    if (r.moves) {
      // Has to hold before moves[0] is read, so a failure ends the test here.
      ASSERT_EQ(moves.size(), 1u) << r.what;
      EXPECT_NE(moves[0].find(at3), std::string::npos) << moves[0];
      EXPECT_EQ(graph().editFlags, kEditFlagAutoPlace | kEditFlagEditor | kEditFlagNoclip) << r.what;
    } else {
      EXPECT_TRUE(moves.empty()) << r.what;
      EXPECT_EQ(graph().editFlags, kEditFlagAutoPlace) << r.what;
    }
  }
  graph().editor = nullptr;
  Ring();
  // The same fault moved the editor in the first row, so only the null editor can account for the
  // missing move.
  N(3).links[2].index = 3;
  const size_t mark = E().log.Mark();
  EXPECT_FALSE(graph().CheckIntegrity(true, false));
  EXPECT_EQ(E().log.Count("SetOrigin", mark), 0) << "no editor, nobody to move";
}

TEST_F(Integrity, AQuietGraphPrintsNothingButStillFails) {
  Ring();
  N(3).links[2].index = 3;
  // This is the graph's own flag; the check is still called with silent false. It takes away the
  // text but not the failed result.
  graph().silent = true;
  bool passed = true;
  EXPECT_EQ(Check(false, false, &passed), "");
  EXPECT_FALSE(passed);
}

TEST_F(Integrity, TheMatrixRebuildRunsTheSilentCheck) {
  PathPlanner& p = PathPlanner::instance();
  Ring();
  for (int i = 0; i < 5; ++i) N(i).flags = 0;  // no important points: only a loud check asks for them
  const size_t mark = E().log.Mark();
  p.matrix.Rebuild();
  EXPECT_FALSE(p.useShortestPath) << "the silent check passed";
  // Together these cuts leave node 0 with node 1 alone, whose remaining link leads back to 0, so
  // nodes 2, 3 and 4 can't be reached from it.
  Unlink(0, 4);
  Unlink(1, 2);
  p.matrix.Rebuild();
  EXPECT_TRUE(p.useShortestPath) << "a graph broken from node 0 falls back to the plain planner";
  EXPECT_EQ(E().log.ConsoleText(mark).find("Path broken"), std::string::npos);
  // The planner is a single instance that outlives this test, so the last rebuild is given an
  // empty graph rather than the broken ring.
  p.matrix.Cancel();
  graph().nodes.clear();
  p.matrix.Rebuild();
}

// The hand graph: a 3 × 3 grid on a floor, every link one the walk test accepts, saved and loaded again.
class HandGraph : public ExchangeTest {};

TEST_F(HandGraph, LinksTheWalkTestAcceptsPassTheCheckAndSurviveSaveAndLoad) {
  engine_->world.Add(Box{{-200, -200, -100}, {400, 400, 0}});
  engine_->world.Add(Box{{70, 70, 0}, {130, 130, 40}});  // a crate between nodes 3 and 5 and under node 4
  Graph& g = graph();
  // One terrorist, one CT and one goal point satisfy the loud check. A rescue point is asked for
  // on hostage maps only.
  const int32_t kinds[9] = {TerroristOnly, 0, 0, 0, 0, 0, 0, CTOnly, Goal};
  for (int i = 0; i < 9; ++i) {
    Node n = MakeNode(i, 100.0f * static_cast<float>(i % 3), 100.0f * static_cast<float>(i / 3), 36.0f);
    n.flags = kinds[i];
    n.light = 50.0f;
    g.nodes.push(n);
  }
  // The top of the crate is at 40 and the other nodes stand 36 above the floor, so 40 + 36 = 76.
  g.nodes[4].origin.z = 76.0f;  // on the crate
  int links = 0;
  for (int a = 0; a < 9; ++a) {
    int slot = 0;
    for (int b = 0; b < 9 && slot < kMaxNodeLinks; ++b) {
      if (a == b) continue;
      // Cleared before each pair so that a trace kept from an earlier pair can't answer for this
      // one.
      TraceCache::instance().Clear();
      if (!g.IsNodeReachable(g.node(a).origin, g.node(b).origin, 45.0f)) continue;
      // Accepted links fill the slots from 0 up, and the loop condition stops before a write past
      // the last slot. The distance loses its fraction: from node 1 to node 4 it is the root of
      // 100 * 100 + 40 * 40, about 107.7, stored as 107.
      g.nodes[static_cast<size_t>(a)].links[slot++] =
          Link{{}, static_cast<int32_t>(g.node(a).origin.distance(g.node(b).origin)), 0, static_cast<int16_t>(b)};
      ++links;
    }
  }
  EXPECT_TRUE(g.FindLink(1, 4)) << "a 40-unit step onto the crate";
  EXPECT_TRUE(g.FindLink(4, 1));
  EXPECT_FALSE(g.FindLink(3, 5)) << "the crate stands between them";
  EXPECT_FALSE(g.FindLink(0, 8)) << "beyond the link distance";
  // Nine nodes joined as a bare tree, linked both ways, have 8 * 2 = 16 links, so the walk test
  // must accept more than that.
  ASSERT_GT(links, 16);
  g.FillBuckets();
  g.InitNodeLists();
  const size_t mark = Mark();
  ASSERT_TRUE(g.CheckIntegrity(true, false)) << Console(mark);
  const std::vector<Node> before = Snapshot();
  ASSERT_TRUE(g.SaveGraphData());
  // Empties the graph after the snapshot, so the comparison below sees nodes from the file and not
  // ones left in memory.
  g.Reset();
  ASSERT_TRUE(g.LoadGraphData()) << Console(mark);
  // The loop indexes the loaded nodes by the old count, so the two counts must agree first.
  ASSERT_EQ(g.nodes.length(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(g.nodes[i].origin.z, before[i].origin.z) << i;
    EXPECT_EQ(g.nodes[i].flags, before[i].flags) << i;
    for (int s = 0; s < kMaxNodeLinks; ++s) EXPECT_EQ(g.nodes[i].links[s].index, before[i].links[s].index) << i;
  }
  EXPECT_TRUE(g.CheckIntegrity(false, false));
}

}  // namespace
}  // namespace bot::test
