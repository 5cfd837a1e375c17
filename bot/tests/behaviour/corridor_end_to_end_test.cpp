// A bot walks a corridor in the scripted game: it looks ahead at eye height, glances at the danger node of the
// practice data, takes its pistol while it sees an enemy with an empty rifle, and reloads the rifle once calm.
// Path following is played by the test's own task handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "behaviour/roster.h"
#include "graph/graph.h"
#include "graph/practice.h"
#include "graph/vistable.h"
#include "tests/behaviour/scripted_game_fixture.h"

namespace bot::test {
namespace {

// The corridor runs east from the counter-terrorist spawn; the terrorist stands in a room of his own.
constexpr const char* kCorridor =
    "box -100 -100 -16 1700 100 0 tex=floor\n"
    "box -116 -100 0 -100 100 200 tex=wall\n"
    "box 1700 -100 0 1716 100 200 tex=wall\n"
    "box -100 -116 0 1700 -100 200 tex=wall\n"
    "box -100 100 0 1700 116 200 tex=wall\n"
    "point info_player_start 0 0 36\n"
    "box 3000 -100 -16 3200 100 0 tex=floor\n"
    "human Lurker 1 3100 0 36\n";

constexpr int kCorridorNodes = 12;  // 128 apart along the corridor
constexpr int kDangerNode = 12;     // off to the side, far down the corridor
bool g_see = false;

// The path follower's part: the corridor nodes in order, the next one made current on arrival.
void WalkCorridor(Bot& b) {
  Graph& g = graph();
  if (b.currentNode < 0 || b.currentNode >= kCorridorNodes) {
    b.SetCurrentNode(0);
    b.path.clear();
    for (int i = 0; i < kCorridorNodes; ++i) b.path.push(i);
  }
  if (b.origin().distance2d(g.node(b.currentNode).origin) < 24.0f && b.currentNode < kCorridorNodes - 1) {
    b.SetCurrentNode(b.currentNode + 1);
    ++b.path.cursor;
  }
  b.destination = b.pathOrigin = g.node(b.currentNode).origin;
  if (b.origin().distance2d(b.destination) < 24.0f) b.forwardSpeed = 0.0f;
  b.aimFlags |= kAimNav;
  if (g_see) b.senseFlags |= kSenseSee;
  else b.senseFlags &= ~static_cast<uint32_t>(kSenseSee);
}

class CorridorTest : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    g_see = false;
    fake_->script_weapons = 1;
    fake_->deploy_time = 0.1f;
    fake_->reload_time = 0.5f;
    for (FakeWeapons& w : fake_->weapons) w = FakeWeapons{};
    normal_ = ReplaceTaskHandler(kTaskNormal, &WalkCorridor);
    LayMap(kCorridor);
    ASSERT_EQ(roster().CreateBot("Walker", 3, 0, 1, 1, true), kCreated);
    bot_ = roster().FindBot(roster().bots.tail()->owner->entity);
    ASSERT_NE(bot_, nullptr);
    ASSERT_TRUE(TickUntil([&] { return !bot_->joinPending && fake_->spawned[bot_->index + 1] != 0; }, 5.0));
    LayCorridorGraph();
  }
  void TearDown() override {
    ReplaceTaskHandler(kTaskNormal, normal_);
    roster().behaviourRoundFlag = false;
    Vistable& vis = Vistable::instance();
    vis.data.clear();
    vis.nodeCount = 0;
    vis.rowBytes = 0;
    ScriptedGameTest::TearDown();
    practice().Reset();
  }
  // The nodes, every node seeing every other, and the team's practice: each corridor node's danger node is the
  // side node far down, with 600 of the team's highest 1000 damage.
  void LayCorridorGraph() {
    Graph& g = graph();
    g.nodes.clear();
    auto add = [&](float x, float y) {
      Node n{};
      n.number = g.node_count();
      n.origin = tstd::Vec3D(x, y, 36);
      n.radius = 32.0f;
      for (Link& l : n.links) l.index = -1;
      g.nodes.push(n);
    };
    for (int i = 0; i < kCorridorNodes; ++i) add(128.0f * i, 0);
    add(1200, 80);
    Vistable& vis = Vistable::instance();
    int n = g.node_count();
    vis.nodeCount = n;
    vis.rowBytes = (n + 3) / 4;
    vis.data.clear();
    for (int64_t i = 0; i < vis.rowBytes * n; ++i) vis.data.push(0);
    vis.rebuilding = false;
    Practice& p = practice();
    p.Reset();
    int team = bot_->team == 0 || bot_->team == 1 ? bot_->team : 1;
    p.highestDamage[team] = 1000;
    for (int i = 0; i < kCorridorNodes; ++i) {
      p.diagonal[static_cast<size_t>(team * n + i)].dangerIndex = kDangerNode;
      p.SetDamage(team, i, kDangerNode, 600);
    }
  }
  // What one think chose.
  struct Look {
    tstd::Vec3D at, origin;
    int node;
    bool danger_flag;  // set by a danger look this think or an earlier one since the slow think
    bool danger;       // looking at the danger node
  };
  std::vector<Look> WalkFor(double seconds) {
    std::vector<Look> looks;
    for (double t = 0.0; t < seconds; t += 0.01) {
      Tick(0.01);
      if (bot_->thinkThisFrame)
        looks.push_back({bot_->lookAt, bot_->origin(), bot_->currentNode, (bot_->aimFlags & kAimDanger) != 0,
                         bot_->lookAt.equals(tstd::Vec3D(1200, 80, 53))});
    }
    return looks;
  }
  int Count(const std::string& command) const {
    int n = 0;
    for (const std::string& c : GameCommands()) n += c.rfind("1|" + command + "|", 0) == 0 ? 1 : 0;
    return n;
  }

  Bot* bot_ = nullptr;
  TaskHandler normal_ = nullptr;
};

TEST_F(CorridorTest, TheBotLooksAheadGlancesAtDangerAndSwitchesAndReloads) {
  ASSERT_EQ(bot_->currentWeapon, 16);
  // Nobody has spotted an enemy yet: the walk looks along the path at eye height, a node or two ahead.
  std::vector<Look> looks = WalkFor(1.2);
  ASSERT_GE(bot_->currentNode, 3);
  int ahead = 0;
  for (const Look& l : looks) {
    if (l.node < 0 || l.node + 2 >= kCorridorNodes) continue;
    EXPECT_NEAR(l.at.z, l.origin.z + 17.0f, 0.5f);
    EXPECT_FALSE(l.danger || l.danger_flag);
    float next = 128.0f * static_cast<float>(l.node + 1), after = 128.0f * static_cast<float>(l.node + 2);
    if (std::fabs(l.at.y) < 0.5f && (std::fabs(l.at.x - next) < 0.5f || std::fabs(l.at.x - after) < 0.5f)) ++ahead;
  }
  EXPECT_GT(ahead, static_cast<int>(looks.size()) / 2);
  EXPECT_GT(bot_->aliveEnemies, 0);

  // Once an enemy was spotted somewhere the bot glances at the danger node, and only for a while.
  roster().behaviourRoundFlag = true;
  looks = WalkFor(6.0);
  size_t first = looks.size(), last = 0;
  for (size_t i = 0; i < looks.size(); ++i) {
    if (!looks[i].danger) continue;
    EXPECT_TRUE(looks[i].danger_flag);
    first = std::min(first, i);
    last = i;
  }
  ASSERT_LT(first, looks.size());
  // It starts at once and ends: after at most (0.25 + 0.9) x (2 x 0.6 + 1.4 + 2.2) = 5.52 s, or once the node
  // lies closer than 240.
  EXPECT_LT(first, 3u);
  EXPECT_LT(last + 1, looks.size());
  roster().behaviourRoundFlag = false;

  // An empty rifle in hand and an enemy in sight: the loaded pistol is taken, nothing is reloaded.
  fake_->give_weapon(bot_->entity, 22, 0, 90, 1);
  ASSERT_EQ(bot_->currentWeapon, 22);
  int reloads = fake_->weapons[bot_->index + 1].reload_presses;
  g_see = true;
  bot_->reloadState = 1;  // the fire routine's call when the held weapon runs dry
  ASSERT_TRUE(TickUntil([&] { return bot_->currentWeapon == 16; }, 5.0));
  EXPECT_EQ(Count("weapon_usp"), 1);
  EXPECT_EQ(fake_->weapons[bot_->index + 1].reload_presses, reloads);
  EXPECT_EQ(Count("weapon_m4a1"), 0);

  // Calm again: the rifle comes back and is reloaded to a full clip from its reserve.
  g_see = false;
  ASSERT_TRUE(TickUntil([&] { return bot_->currentWeapon == 22 && bot_->clipAmmo[22] == 30; }, 10.0));
  ASSERT_TRUE(TickUntil([&] { return !bot_->isReloading && bot_->reloadState == 0; }, 5.0));
  FakeWeapons& side = fake_->weapons[bot_->index + 1];
  EXPECT_GE(Count("weapon_m4a1"), 1);
  EXPECT_GT(side.reload_presses, reloads);
  EXPECT_EQ(side.reloads_done, 1);
  EXPECT_EQ(side.clip[22], 30);
  EXPECT_EQ(side.reserve[4], 60);
  EXPECT_EQ(bot_->ReserveAmmoOf(22), 60);
}

}  // namespace
}  // namespace bot::test
