// The simplification passes, the erasure of dead nodes, the sanity breakdown, the repair and the fix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/graph/analysis_fixture.h"

namespace bot::test {
namespace {

using tstd::Vec3D;

// These tests build small graphs by hand, run one simplification pass or the whole of Repair or
// FixGraph, and compare the links, counters and console text that remain. A pass marks a node in
// the bypassed array and moves its links elsewhere; EraseDeadNodes later removes nodes without
// links and renumbers the rest, so an index held across that call may name another node. Tests
// that need a walk or jump link also lay ground in the box world. The graph, the bypassed array
// and the trace cache outlive a single case, so loops over several cases reset them by hand.
constexpr uint16_t kJump = static_cast<uint16_t>(LinkFlag::Jump);

class Repairing : public AnalysisTest {
 protected:
  // The analyser is a single shared object, and its bypassed array is indexed by node number. A
  // mark left by an earlier test would make a pass skip a fresh node with the same index.
  void SetUp() override {
    AnalysisTest::SetUp();
    std::memset(GraphAnalyze::instance().bypassed, 0, sizeof GraphAnalyze::instance().bypassed);
    SetVar("graph_analyze_on_finish", "all");
  }
  // Fills the first slot holding -1, so the order of calls decides the slots, and tests rely on
  // that when they write to links[0]. The 50 is the same for every link, whatever the real
  // spacing. FAIL ends only this helper; the calling test runs on.
  static void Link1(int32_t a, int32_t b, uint16_t flags = 0) {
    for (Link& l : graph().nodes[static_cast<size_t>(a)].links)
      if (l.index == -1) {
        l = Link{{}, 50, flags, static_cast<int16_t>(b)};
        return;
      }
    FAIL() << "no free slot on " << a;
  }
  static void Both(int32_t a, int32_t b) {
    Link1(a, b);
    Link1(b, a);
  }
  // Lists targets in slot order, so the expected vectors follow the order in which links were
  // made. Only -1 counts as empty; another negative index would be listed.
  static std::vector<int> Targets(int32_t node) {
    std::vector<int> out;
    for (const Link& l : graph().node(node).links)
      if (l.index != -1) out.push_back(l.index);
    return out;
  }
  // Nodes along x, 100 apart at standing height, linked both ways in a chain.
  void Chain(int count, float y = 0.0f) {
    // Counting from the present end lets a chain be added behind existing nodes without being
    // linked to them. Inside a chain slot 0 leads back and slot 1 forward, except on the first
    // node, whose slot 0 leads forward.
    const int32_t first = graph().node_count();
    for (int i = 0; i < count; ++i) AddNode(100.0f * static_cast<float>(i), y, 36);
    for (int i = first + 1; i < first + count; ++i) Both(i - 1, i);
  }
  GraphAnalyze& A() { return GraphAnalyze::instance(); }
};

TEST_F(Repairing, CollinearMiddleNodeIsBypassedOnlyNearTheLine) {
  // The outer nodes lie on y 0, so the offset is the middle node's distance from the line between
  // them. The limit falls somewhere from 31 to 40.
  struct Row {
    float offset;
    bool bypassed;
  } rows[] = {{0.0f, true}, {31.0f, true}, {40.0f, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.offset);
    graph().nodes.clear();
    std::memset(A().bypassed, 0, sizeof A().bypassed);
    E().world.Clear();
    // The world is laid anew for each row, so remembered trace results must go with the old one.
    TraceCache::instance().Clear();
    Room(400);
    AddNode(-60, 0, 36);
    AddNode(0, r.offset, 36);
    AddNode(60, 0, 36);
    Both(0, 1);
    Both(1, 2);
    EXPECT_EQ(A().BypassCollinearNode(), r.bypassed);
    if (!r.bypassed) {
      EXPECT_EQ(Targets(1), (std::vector<int>{0, 2}));
      continue;
    }
    // Bypassing 1 joins its neighbours directly, 0 to 2 and 2 to 0, and leaves 1 without links but
    // still in the array.
    EXPECT_EQ(Targets(0), std::vector<int>{2});
    EXPECT_EQ(Targets(2), std::vector<int>{0});
    EXPECT_TRUE(Targets(1).empty());
    EXPECT_EQ(A().bypassed[1], 1);
    EXPECT_FALSE(A().BypassCollinearNode()) << "a bypassed node is not chosen again";
    A().EraseDeadNodes();
    ASSERT_EQ(graph().node_count(), 2);
    // With node 1 erased, old node 2 moves down to index 1, and the link from 0 must follow it.
    EXPECT_EQ(Targets(0), std::vector<int>{1});
    EXPECT_EQ(graph().node(1).number, 1);
  }
}

TEST_F(Repairing, CollinearBypassNeedsAWalkableLineAndNoJumps) {
  Room(400);
  // A wall between the outer nodes: the way straight through is not walkable.
  E().world.Add(Box{{-5, 10, 0}, {5, 400, 200}});
  // Two triples fail for different reasons: 0-1-2 bends by 40, which is too far off the line,
  // while 3-4-5 is straight but crosses the wall, which spans y 10 to 400.
  AddNode(-60, 0, 36);
  AddNode(0, 40, 36);  // off the line: the wall never matters for it
  AddNode(60, 0, 36);
  AddNode(-60, 200, 36);
  AddNode(0, 200, 36);
  AddNode(60, 200, 36);
  Both(0, 1), Both(1, 2);
  Both(3, 4), Both(4, 5);
  EXPECT_FALSE(A().BypassCollinearNode());
  // Without the wall, only a jump link stands in the way.
  E().world.Clear();
  TraceCache::instance().Clear();
  Room(400);
  // Slot 0 of nodes 3 and 5 is their link to 4, so the way through 4 now starts with a jump from
  // either end.
  graph().nodes[3].links[0].flags = kJump;
  graph().nodes[5].links[0].flags = kJump;
  EXPECT_FALSE(A().BypassCollinearNode());
  // One direction free of jumps is enough: 5 to 4 and 4 to 3 are now plain links, though 3 to 4 is
  // still a jump.
  graph().nodes[5].links[0].flags = 0;
  EXPECT_TRUE(A().BypassCollinearNode()) << "from 5 through 4 to 3";
  EXPECT_EQ(Targets(5), std::vector<int>{3});
  EXPECT_EQ(Targets(3), std::vector<int>{5}) << "4's other target";
  EXPECT_EQ(graph().node(4).flags, 0);
}

TEST_F(Repairing, MergeKeepsTheHigherScoreAndOnTiesTheLowerIndex) {
  // 1 and 2 lie 30 apart; 1 has one link, 2 three.
  AddNode(0, 0, 0);
  AddNode(500, 0, 0);
  AddNode(530, 0, 0);
  AddNode(600, 100, 0);
  AddNode(600, -100, 0);
  AddNode(400, 0, 0);
  Link1(1, 5);
  Link1(2, 3), Link1(2, 4), Link1(2, 0);
  EXPECT_TRUE(A().MergeCloseNodes());
  EXPECT_EQ(A().bypassed[1], 1);
  EXPECT_EQ(A().bypassed[2], 0);
  // The survivor keeps its own targets in front and takes over the link to 5 from the merged node.
  EXPECT_EQ(Targets(2), (std::vector<int>{3, 4, 0, 5}));
  EXPECT_TRUE(Targets(1).empty());

  // Equal scores: the higher index goes.
  graph().nodes.clear();
  std::memset(A().bypassed, 0, sizeof A().bypassed);
  // Node 0 is a bystander at a distance, because a close pair that includes it would not be
  // merged.
  AddNode(0, 0, 0);
  AddNode(500, 0, 0);
  AddNode(520, 0, 0);
  AddNode(700, 0, 0);
  Link1(1, 3), Link1(2, 3);
  EXPECT_FLOAT_EQ(A().NodeScore(1), A().NodeScore(2));
  // The expected score is 1 plus 1.5 for each incoming link: 1 + 2 * 1.5 = 4.
  EXPECT_FLOAT_EQ(A().NodeScore(3), 1.0f + 2 * 1.5f) << "no links, two nodes link to it";
  // Index 99 is past the end and scores 0 instead of being read.
  EXPECT_FLOAT_EQ(A().NodeScore(99), 0.0f);
  EXPECT_TRUE(A().MergeCloseNodes());
  EXPECT_EQ(A().bypassed[2], 1);
  EXPECT_EQ(A().bypassed[1], 0);
}

TEST_F(Repairing, FlaggedJumpingAndStartNodesAreNeverMerged) {
  // Every row puts a pair 10 apart, closer than the 20 and 30 that merge above, and gives it a
  // single reason to be left alone.
  struct Row {
    const char* what;
    int32_t flags;     // of node 2
    uint16_t jumpOut;  // of 2's link to 3
    uint16_t jumpIn;   // of 3's link to 2
    bool nodeZero;     // the close pair is 0 and 1 instead of 1 and 2
  } rows[] = {
      {"button", Button, 0, 0, false}, {"goal", Goal, 0, 0, false}, {"ladder", Ladder, 0, 0, false},
      {"rescue", Rescue, 0, 0, false}, {"camp", Camp, 0, 0, false}, {"jump out", 0, kJump, 0, false},
      {"jump in", 0, 0, kJump, false}, {"node 0", 0, 0, 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    graph().nodes.clear();
    std::memset(A().bypassed, 0, sizeof A().bypassed);
    AddNode(r.nodeZero ? 510.0f : 0.0f, 0, 0);
    AddNode(500, 0, 0);
    AddNode(r.nodeZero ? 2000.0f : 510.0f, 0, 0, r.flags);
    AddNode(900, 0, 0);
    Link1(2, 3, r.jumpOut);
    Link1(3, 2, r.jumpIn);
    EXPECT_FALSE(A().MergeCloseNodes());
    // The pass may well drop another unlinked node such as 1, so its result alone proves nothing.
    // The left operand runs first, and the mark of node 0 is read after it.
    EXPECT_FALSE(A().DropIsolatedNode() && A().bypassed[0] != 0) << "node 0 is never dropped either";
  }
}

TEST_F(Repairing, IsolatedGoalStaysInThePassAndAPlainOneIsBypassedThenErased) {
  AddNode(0, 0, 0);
  AddNode(100, 0, 0, Goal);
  AddNode(200, 0, 0);
  AddNode(300, 0, 0, Rescue);
  AddNode(400, 0, 0);
  Both(0, 4);
  // Nodes 1, 2 and 3 have no links, but the first and last of them carry flags that protect them
  // here, so 2 is the one chosen.
  EXPECT_TRUE(A().DropIsolatedNode());
  EXPECT_EQ(A().bypassed[2], 1);
  EXPECT_FALSE(A().DropIsolatedNode()) << "Goal and Rescue stay";
  EXPECT_EQ(graph().node(1).flags, Goal);
  EXPECT_EQ(graph().node(3).flags, Rescue);
  // The cleanup goes by links alone: every node without one in or out is erased, flagged or not.
  A().EraseDeadNodes();
  ASSERT_EQ(graph().node_count(), 2);
  EXPECT_EQ(Targets(0), std::vector<int>{1}) << "the link to 4 renumbered";
  EXPECT_EQ(Targets(1), std::vector<int>{0});
  EXPECT_EQ(graph().node(1).number, 1);
}

TEST_F(Repairing, EraseDeadNodesDropsSelfAndOutOfRangeLinksAndRenumbers) {
  Chain(5);
  graph().nodes[1].links[3].index = 1;     // self
  graph().nodes[3].links[3].index = 4000;  // past the end
  // Downwards: 4 stays (it links to 3), 3 goes, 2 stays (it still links to 1), 1 goes, then 0 has lost its
  // only link and nothing links to it.
  A().EraseDeadNodes();
  // Nodes 1 and 3, which were given the broken links, go although they had good ones too. The
  // survivors 2 and 4 were linked only to erased nodes, so both end up bare: one call does not go
  // back to nodes it has already kept.
  ASSERT_EQ(graph().node_count(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(graph().node(i).number, i);
    EXPECT_TRUE(Targets(i).empty());
  }
  EXPECT_FLOAT_EQ(graph().node(0).origin.x, 200.0f);
  EXPECT_FLOAT_EQ(graph().node(1).origin.x, 400.0f);
}

TEST_F(Repairing, RepairOfSevenNodesFailsWithoutAChange) {
  Chain(7);
  // Slot 0 of the last node is its link back to 5, so there is a real defect that a larger graph
  // would have had repaired.
  graph().nodes[6].links[0].index = -1;  // 6 cannot return
  const size_t mark = Mark();
  EXPECT_FALSE(A().Repair());
  EXPECT_EQ(graph().node_count(), 7);
  EXPECT_EQ(Console(mark), "");
  EXPECT_FALSE(graph().silent);
}

TEST_F(Repairing, UnderHalfHealthyErasesWithoutRelinking) {
  Room(2000);
  Chain(3);
  // Seven nodes right beside the chain that nothing reaches: a walk would join them, but no relinking runs.
  for (int i = 0; i < 7; ++i) AddNode(50.0f + 20.0f * static_cast<float>(i), 60, 36);
  // These links keep the seven from being merely isolated. From node 0 only 0, 1 and 2 are
  // reached, so 3 of 10 nodes are healthy.
  for (int i = 4; i < 10; ++i) Link1(i, 3);
  SetVar("debug", "1");
  const size_t mark = Mark();
  EXPECT_FALSE(A().Repair()) << "three nodes left";
  SetVar("debug", "0");
  EXPECT_EQ(graph().node_count(), 3);
  EXPECT_EQ(A().relinked, 0);
  EXPECT_EQ(A().erasedNodes, 7);
  EXPECT_NE(Console(mark).find("Graph repair: relinked 0 paths, erased 7 nodes.\n"), std::string::npos);
  EXPECT_FALSE(graph().silent);
}

TEST_F(Repairing, OneWayNodeGetsItsWalkedLinkBack) {
  Room(2000);
  Chain(9);
  AddNode(400, 150, 36);  // 9: reached from 4, no way back
  Link1(4, 9);
  const size_t mark = Mark();
  EXPECT_TRUE(A().Repair());
  EXPECT_EQ(A().relinked, 1);
  ASSERT_EQ(graph().node_count(), 10);
  ASSERT_EQ(Targets(9).size(), 1u);
  // Which node gets the link is left open. Nodes 3, 4 and 5 are all nearer than 250, at about 180,
  // 150 and 180; 2 and 6 lie at exactly 250.
  const int back = Targets(9)[0];
  EXPECT_EQ(graph().node(9).links[0].flags, 0);
  EXPECT_LT(graph().node(back).origin.distance(graph().node(9).origin), 250.0f);
  EXPECT_EQ(Console(mark).find("one-way"), std::string::npos);
}

TEST_F(Repairing, JumpOnlyReturnGetsAJumpLinkAndRadiusZero) {
  BoxWorld& w = E().world;
  // A 48-unit gap: the chain on the near side, node 9 on the far side.
  w.Add(Box{{-1500, -300, -1000}, {0, 300, 0}});
  w.Add(Box{{48, -300, -1000}, {500, 300, 0}});
  // 150 apart, so that only node 8 lies within a jump of node 9.
  for (int i = 0; i < 9; ++i) AddNode(-20.0f - 150.0f * static_cast<float>(8 - i), 0, 20);
  for (int i = 1; i < 9; ++i) Both(i - 1, i);
  AddNode(68, 0, 20);
  // A radius other than 0 is set first so that its clearing by the jump link can be seen.
  graph().nodes[9].radius = 32;
  Link1(8, 9, kJump);
  EXPECT_TRUE(A().Repair());
  ASSERT_EQ(Targets(9), std::vector<int>{8});
  EXPECT_EQ(graph().node(9).links[0].flags, kJump);
  EXPECT_FLOAT_EQ(graph().node(9).radius, 0.0f);
}

TEST_F(Repairing, OneWayNodesThatStayAreCountedAndPass) {
  Chain(8);
  // Both nodes lie thousands of units from the chain and from each other, out of range of a new
  // walk or jump link.
  AddNode(5000, 0, 0);
  AddNode(5000, 3000, 0);
  Link1(7, 8);
  Link1(7, 9);
  const size_t mark = Mark();
  EXPECT_TRUE(A().Repair());
  EXPECT_EQ(Console(mark), "Graph repair: 2 one-way nodes kept, bots may not return from them.\n");
}

TEST_F(Repairing, CampWithoutEndFailsTheRepairButNotTheFix) {
  Chain(9);
  graph().nodes[4].flags |= Camp;
  // A start without an end makes the camp spot incomplete. Repair refuses such a graph, while
  // FixGraph passes it and names the spot in the breakdown.
  graph().nodes[4].campStart = Vec3D(0, 90, 0);
  EXPECT_FALSE(A().Repair());
  const size_t mark = Mark();
  EXPECT_TRUE(A().FixGraph());
  const std::string text = Console(mark);
  EXPECT_NE(text.find(", sanity OK.\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Sanity breakdown: camp w/o end: 1 (e.g. "), std::string::npos) << text;
  EXPECT_FALSE(graph().silent);
}

TEST_F(Repairing, BreakdownCountsEachCategoryWithEightExamples) {
  Chain(12);
  // The last slot is free on every node of a chain, so the self link replaces nothing. All twelve
  // are counted, but the examples stop after eight.
  for (int32_t i = 0; i < 12; ++i) graph().nodes[static_cast<size_t>(i)].links[7].index = static_cast<int16_t>(i);
  const size_t mark = Mark();
  A().SanityBreakdown();
  EXPECT_EQ(Console(mark), "Sanity breakdown: self links: 12 (e.g. 0, 1, 2, 3, 4, 5, 6, 7).\n");

  graph().nodes.clear();
  Chain(3);
  AddNode(900, 0, 0);           // 3: isolated, unreached, cannot reach 0
  graph().nodes[1].number = 7;  // misnumbered
  // Dangling links are counted by link and not by node, so node 2 appears twice among the
  // examples. Any index outside the graph other than -1 counts, negative or too large.
  graph().nodes[2].links[5].index = 300;
  graph().nodes[2].links[6].index = -7;
  const size_t mark2 = Mark();
  A().SanityBreakdown();
  EXPECT_EQ(Console(mark2),
            "Sanity breakdown: misnumbered: 1 (e.g. 1).\n"
            "Sanity breakdown: dangling links: 2 (e.g. 2, 2).\n"
            "Sanity breakdown: isolated: 1 (e.g. 3).\n"
            "Sanity breakdown: unreachable from 0: 1 (e.g. 3).\n"
            "Sanity breakdown: cannot reach 0: 1 (e.g. 3).\n");
  graph().nodes.clear();
  const size_t mark3 = Mark();
  A().SanityBreakdown();
  EXPECT_EQ(Console(mark3), "Sanity breakdown: graph is empty.\n");
}

TEST_F(Repairing, FixSimplifiesErasesAndGivesItsVerdict) {
  Room(2000);
  Chain(10);
  AddNode(900, 900, 36);  // 10: alone
  // Together with the lone node 10 this gives the fix something for each stage: a self link to
  // drop, a node to erase and a straight chain to thin.
  graph().nodes[3].links[6].index = 3;
  const size_t mark = Mark();
  EXPECT_TRUE(A().FixGraph());
  const std::string text = Console(mark);
  const int32_t after = graph().node_count();
  // Erasing node 10 alone would leave 10 nodes, so fewer than 10 shows that the chain was thinned
  // as well.
  EXPECT_LT(after, 10) << "collinear nodes of the chain were bypassed";
  EXPECT_NE(text.find("Graph repair finished. Nodes: 11 -> " + std::to_string(after) + ", sanity OK.\n"),
            std::string::npos)
      << text;
  for (int32_t i = 0; i < after; ++i)
    for (int t : Targets(i)) {
      EXPECT_NE(t, i);
      EXPECT_TRUE(graph().in_range(t));
    }
  EXPECT_FALSE(graph().silent);

  graph().nodes.clear();
  const size_t mark2 = Mark();
  EXPECT_FALSE(A().FixGraph());
  EXPECT_EQ(Console(mark2), "Graph is empty, nothing to repair.\n");
}

}  // namespace
}  // namespace bot::test
