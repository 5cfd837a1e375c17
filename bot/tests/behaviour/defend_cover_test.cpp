// Defensive and cover positions: the defend radius by the number of bots, the slot insertion and its fallback, the
// safer half by practice damage, and cover hidden from the enemy's eye level.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "engine/trace_cache.h"
#include "tests/behaviour/navigation_fixture.h"

namespace bot::test {
namespace {

using DefendCover = NavigationTest;

// Candidates 0..4 at x 600, 500, 400, 300, 200 (path distance from node 5 equals x), node 5 at 0 and node 6 at 100.
std::vector<HandNode> Chain() {
  std::vector<HandNode> nodes = {{600, 0, 36}, {500, 0, 36}, {400, 0, 36}, {300, 0, 36},
                                 {200, 0, 36}, {0, 0, 36},   {100, 0, 36}};
  auto link = [&](int a, int b) {
    nodes[a].links.push_back(b);
    nodes[b].links.push_back(a);
  };
  link(5, 6), link(6, 4), link(4, 3), link(3, 2), link(2, 1), link(1, 0);
  return nodes;
}

class Defending : public DefendCover {
 protected:
  Bot* Defender(int others) {
    Lay(Chain());
    Bot* b = Placed("Defender", 0, 0, 36);
    for (int i = 0; i < others; ++i) Placed(("Other" + std::to_string(i)).c_str(), 3000.0f + 100 * i, 3000, 36);
    b->SetCurrentNode(5);
    return b;
  }
  std::set<int> Picks(Bot* b, int times = 200) {
    std::set<int> out;
    for (int i = 0; i < times; ++i) out.insert(b->FindDefendNode(tstd::Vec3D(0, 0, 36)));
    return out;
  }
};

TEST_F(Defending, TheRadiusGrowsWithTheNumberOfBots) {
  // Two bots: 296 path units, so only the node at 200 qualifies.
  Bot* b = Defender(1);
  EXPECT_EQ(Picks(b), (std::set<int>{4}));
}

TEST_F(Defending, SevenBotsReachAThousandUnitsAndTheSaferHalfIsDrawn) {
  // Seven bots: 1024 units; all five candidates fill the slots in scan order, equal damage keeps that order, and
  // the draw takes one of the first three.
  Bot* b = Defender(6);
  EXPECT_EQ(Picks(b), (std::set<int>{0, 1, 2}));
  // Danger at the two farthest: they sort behind the others.
  practice().highestDamage[0] = 1000;
  practice().SetDamage(0, 0, 0, 1000);
  practice().SetDamage(0, 1, 1, 500);
  EXPECT_EQ(Picks(b), (std::set<int>{2, 3, 4}));
}

TEST_F(Defending, EachCandidateFilterLeavesItsNodeOut) {
  // Seven bots: all five candidates would be kept and one of 0, 1, 2 drawn. Each filter takes one out, and the
  // draw is made from the safer half of the four left.
  struct Case {
    const char* name;
    std::function<void(Bot&)> scene;
    std::set<int> picks;
  };
  const Case cases[] = {
      {"none", [](Bot&) {}, {0, 1, 2}},
      {"a ladder node", [](Bot&) { graph().nodes[0].flags |= Ladder; }, {1, 2}},
      {"a node that cannot see the point", [](Bot&) { SetVisibility(0, 5, 3); }, {1, 2}},
      {"a walls-mode box on the way from the bot",
       [](Bot&) {
         ModeWalls::Box box{{540, -50, 0}, {560, 50, 100}};
         ModeWalls::instance().Assign(&box, 1);
       },
       {1, 2}},
      {"a wall between the node and the point",
       [this](Bot&) {
         E().world.Add(Box{{540, -50, 0}, {560, 50, 100}});
         TraceCache::instance().Clear();
       },
       {1, 2}},
      {"a teammate standing on it",
       [this](Bot& b) {
         for (Bot* other : roster().bots)
           if (other != &b) {
             Put(other, 300, 0, 36);
             break;
           }
       },
       {0, 1}},
  };
  Bot* b = Defender(6);
  ASSERT_NE(b, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(Chain());
    b->SetCurrentNode(5);
    float x = 3000.0f;
    for (Bot* other : roster().bots)
      if (other != b) Put(other, x += 100.0f, 3000, 36);
    E().world.Clear();
    TraceCache::instance().Clear();
    ModeWalls::instance().Reset();
    c.scene(*b);
    ClientTable::instance().Refresh();
    EXPECT_EQ(Picks(b), c.picks);
  }
  ModeWalls::instance().Reset();
}

TEST_F(Defending, CandidatesWithinOneHundredAndTwentyEightAreNeverKeptYetANearbyNodeIsReturned) {
  Lay({{0, 0, 36, 0, 0, {1}}, {50, 0, 36, 0, 0, {0, 2}}, {100, 0, 36, 0, 0, {1}}});
  Bot* b = Placed("Close", 0, 0, 36);
  b->SetCurrentNode(0);
  std::set<int> picks;
  for (int i = 0; i < 100; ++i) picks.insert(b->FindDefendNode(tstd::Vec3D(100, 0, 36)));
  EXPECT_FALSE(picks.count(-1));
  for (int n : picks) EXPECT_LE(graph().node(n).origin.distance(tstd::Vec3D(100, 0, 36)), 256.0f);
}

TEST_F(DefendCover, CoverHiddenFromTheEnemysEyesWinsAndSlotZeroStandsWhenNoneIs) {
  // The enemy at node 0; candidates 2 (safe) and 3 (dangerous) beside the bot at node 1; node 4 is the enemy's
  // neighbour. Neither the enemy's node nor its neighbour sees the candidates in the table.
  std::vector<HandNode> nodes = {{0, 0, 36, 0, 0, {4}},
                                 {800, 0, 36, 0, 0, {2, 3, 4}},
                                 {800, 300, 36, 0, 0, {1}},
                                 {800, -300, 36, 0, 0, {1}},
                                 {200, 0, 36, 0, 0, {0, 1}}};
  Lay(nodes);
  for (int from : {0, 4})
    for (int to : {2, 3}) SetVisibility(from, to, 3);
  Bot* b = Placed("Hider", 800, 0, 36);
  ASSERT_NE(b, nullptr);
  b->SetCurrentNode(1);
  b->lastEnemyOrigin = tstd::Vec3D(0, 0, 36);
  practice().highestDamage[0] = 1000;
  practice().SetDamage(0, 3, 3, 900);
  // Nothing stands between the enemy's eyes and either candidate: the safest, slot 0, is returned.
  EXPECT_EQ(b->FindCoverNode(2000.0f), 2);
  // A wall hides node 3 alone: it is the first hidden one.
  LayMap("box 700 -400 0 720 -200 200 tex=wall\n");
  Advance(1.0f);
  EXPECT_EQ(b->FindCoverNode(2000.0f), 3);
}

TEST_F(DefendCover, WithoutAnyNodeNeitherSearchPlansFromNowhere) {
  Bot* b = Placed("Lost", 0, 0, 36);
  ASSERT_NE(b, nullptr);
  graph().nodes.clear();
  graph().FillBuckets();
  graph().InitNodeLists();
  b->currentNode = -1;
  b->lastEnemyOrigin = tstd::Vec3D(500, 0, 36);
  EXPECT_EQ(b->FindCoverNode(1000.0f), -1);
  EXPECT_EQ(b->FindDefendNode(tstd::Vec3D(500, 0, 36)), -1);
  EXPECT_EQ(b->currentNode, -1);
}

}  // namespace
}  // namespace bot::test
