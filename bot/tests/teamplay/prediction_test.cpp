// Where a lost enemy will show up: the search radius, the distance bounds, the held answer and its limits, on a
// corridor of nodes 100 units apart.
#include <gtest/gtest.h>

#include <cstring>

#include "behaviour/bot.h"
#include "graph/graph.h"
#include "graph/path_planner.h"
#include "graph/vistable.h"
#include "tests/behaviour/behaviour_fixture.h"
#include "tests/graph/graph_builders.h"

namespace bot::test {
namespace {

class Prediction : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    b_ = ReadyBot("Watcher");
    ASSERT_NE(b_, nullptr);
    CorridorGraph(graph(), 30, 100.0f);
    PathPlanner::instance().matrix.Rebuild();
    PathPlanner::instance().useShortestPath = false;
    Vistable& v = Vistable::instance();
    const int n = graph().node_count();
    v.nodeCount = n;
    v.rowBytes = (n + 3) / 4;
    v.data.clear();
    for (int64_t i = 0; i < v.rowBytes * n; ++i) v.data.push(0);
    v.rebuilding = false;
    enemy_ = Make("player");
    enemy_->free = 0;
    enemy_->v.health = 100.0f;
    enemy_->v.movetype = kMoveWalk;
    b_->alive = true;
    b_->lastEnemy = enemy_;
    Frame(0.1);
  }
  void TearDown() override {
    Vistable::instance().data.clear();
    Vistable::instance().nodeCount = 0;
    BehaviourTest::TearDown();
  }
  // The bot's node is blind to the nodes first..last.
  void Hide(int first, int last) {
    Vistable& v = Vistable::instance();
    for (int to = first; to <= last; ++to)
      v.data[static_cast<size_t>(b_->currentNode * v.rowBytes + to / 4)] |= static_cast<uint8_t>(3 << ((to % 4) * 2));
  }
  void Setup(float botX, int current, float enemyX, float seenAgo) {
    float o[3] = {botX, 0, 0};
    std::memcpy(b_->entity->v.origin, o, sizeof o);
    b_->currentNode = current;
    b_->lastEnemyOrigin = tstd::Vec3D(enemyX, 0, 0);
    b_->enemySeenTime.stamp = tstd::engine_time() - seenAgo;
  }
  void Update() {
    b_->predictUpdateTimer.clear();
    b_->UpdatePredictedIndex();
  }
  Bot* b_ = nullptr;
  Edict* enemy_ = nullptr;
};

TEST_F(Prediction, RadiusAndDistanceBounds) {
  struct Case {
    const char* what;
    float botX;
    int current;
    float enemyX;
    float seenAgo;
    int hideFirst, hideLast;
    int expected;
  } cases[] = {
      // Within 512 of the enemy at 2400 only nodes 19..24; those the bot sees lie beyond 2048.
      {"seen 1 s ago: radius 512, nothing qualifies, the own node", 0, 0, 2400, 1, 18, 20, 0},
      {"seen 3 s ago: radius 960 reaches node 17", 0, 0, 2400, 3, 18, 20, 17},
      {"seen 5 s ago: radius 1024", 0, 0, 2400, 5, 18, 20, 17},
      // 1600 would reach node 13 (1100 from the enemy); the cap keeps 1024.
      {"radius capped at 1024", 0, 0, 2400, 5, 14, 20, 0},
      {"node 2100 away skipped", 0, 0, 2100, 1, -1, -1, 20},
      {"node 100 away skipped", 500, 0, 400, 1, -1, -1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Setup(c.botX, c.current, c.enemyX, c.seenAgo);
    for (uint8_t& byte : Vistable::instance().data) byte = 0;
    if (c.hideFirst >= 0) Hide(c.hideFirst, c.hideLast);
    b_->predictActive = false;
    Update();
    EXPECT_EQ(b_->predictNode, c.expected);
    EXPECT_TRUE(b_->predictActive);
    EXPECT_EQ(b_->savedPredictNode, c.expected);
  }
}

TEST_F(Prediction, HeldUntilExpiryUnlessTheEnemyOutruns320) {
  Setup(0, 0, 2100, 1);
  Update();
  ASSERT_EQ(b_->predictNode, 20);
  const int hops = b_->predictHops;
  EXPECT_EQ(hops, 2);  // nodes 21 and 20 walked
  const float made = b_->predictTime;
  // The bot faces +x by default and stands still: the long hold of 3..6 s.
  EXPECT_GE(b_->predictExpiry, made + 3.0f);
  EXPECT_LE(b_->predictExpiry, made + 6.0f);
  const float expiry = b_->predictExpiry;

  // Node 20 hidden now: a fresh answer would differ, the held one does not.
  Hide(20, 20);
  b_->predictNode = -1;
  Frames(10, 0.1);  // 1 s
  Update();
  EXPECT_EQ(b_->predictNode, 20);
  EXPECT_EQ(b_->predictHops, hops);

  // 300 units in a bit over a second is a running player: still held.
  b_->lastEnemyOrigin = tstd::Vec3D(2100 - 300, 0, 0);
  Frame(0.05);
  Update();
  EXPECT_EQ(b_->predictNode, 20);

  // 500 units in a bit over a second is not: predicted anew, the enemy's own node 16 now qualifies.
  b_->lastEnemyOrigin = tstd::Vec3D(2100 - 500, 0, 0);
  Update();
  EXPECT_EQ(b_->predictNode, 16);

  // Past the expiry the prediction is made again.
  b_->lastEnemyOrigin = tstd::Vec3D(2100, 0, 0);
  b_->predictEnemyOrigin = b_->lastEnemyOrigin;
  b_->predictTime = made;
  b_->predictExpiry = expiry;
  b_->savedPredictNode = 20;
  while (tstd::engine_time() <= expiry) Frame(0.1);
  // The bot's own thinking may have moved its node on meanwhile; ask again from node 0, where 20 is hidden.
  Setup(0, 0, 2100, 1);
  Update();
  EXPECT_EQ(b_->predictNode, 19);  // 20 is hidden now
}

TEST_F(Prediction, WithoutOwnNodeTheNearestStandsInAndALivingEnemyIsNeeded) {
  Setup(0, 0, 2100, 1);
  Update();
  ASSERT_EQ(b_->predictNode, 20);
  // No node of its own: the path is walked toward the node nearest to the bot, 1 (the bot stands at x 120).
  b_->predictActive = false;
  b_->currentNode = -1;
  float o[3] = {120, 0, 0};
  std::memcpy(b_->entity->v.origin, o, sizeof o);
  Update();
  EXPECT_EQ(b_->predictNode, 21);
  EXPECT_EQ(b_->predictHops, 1);
  EXPECT_TRUE(b_->predictActive);
  o[0] = 0;
  std::memcpy(b_->entity->v.origin, o, sizeof o);
  b_->predictActive = false;

  // The timer holds a second update back.
  b_->currentNode = 0;
  Update();
  ASSERT_EQ(b_->predictNode, 20);
  b_->predictNode = 7;
  b_->predictActive = false;
  b_->UpdatePredictedIndex();
  EXPECT_EQ(b_->predictNode, 7);

  // A dead enemy or a zero origin leaves everything alone.
  enemy_->v.health = 0.0f;
  Update();
  EXPECT_EQ(b_->predictNode, 7);
  enemy_->v.health = 100.0f;
  b_->lastEnemyOrigin = tstd::Vec3D(0.005f, 0, 0);
  Update();
  EXPECT_EQ(b_->predictNode, 7);
}

}  // namespace
}  // namespace bot::test
