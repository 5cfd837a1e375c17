// Ten bots roam a two-site bomb map with the Normal task for two minutes; then, after a scripted plant, the
// counter-terrorists search the sites and reach the bomb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "behaviour/roster.h"
#include "engine/convar.h"
#include "engine/game_flags.h"
#include "tests/behaviour/navigation_fixture.h"

namespace bot::test {
namespace {

// A 2000 x 1200 hall with two crates: terrorist spawns in the west, counter-terrorist spawns in the east. The bomb
// sites (A in the north-east corner, B in the south-east one) are the graph's goal nodes; a target brush would be
// solid in the box world.
std::string TwoSiteMap() {
  std::string m =
      "box -200 -200 -16 2200 1400 0 tex=floor\n"
      "box -216 -200 0 -200 1400 200 tex=wall\n"
      "box 2200 -200 0 2216 1400 200 tex=wall\n"
      "box -200 -216 0 2200 -200 200 tex=wall\n"
      "box -200 1400 0 2200 1416 200 tex=wall\n"
      "box 700 300 0 900 500 120 tex=crate\n"
      "box 1100 700 0 1300 900 120 tex=crate\n";
  for (int i = 0; i < 5; ++i) {
    m += "point info_player_deathmatch 0 " + std::to_string(300 + 150 * i) + " 36\n";
    m += "point info_player_start 2000 " + std::to_string(300 + 150 * i) + " 36\n";
  }
  return m;
}

// A 10 x 6 grid, 200 apart, without the nodes inside the crates; goal nodes on the sites, camp and sniper nodes
// here and there, the spawn columns marked for their team.
std::vector<HandNode> TwoSiteNodes(int* siteA, int* siteB) {
  std::vector<HandNode> nodes;
  int index[10][6];
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 6; ++y) {
      float px = 200.0f * x, py = 200.0f * y + 100.0f;
      index[x][y] = -1;
      if ((px >= 700 && px <= 900 && py >= 300 && py <= 500) || (px >= 1100 && px <= 1300 && py >= 700 && py <= 900))
        continue;
      int32_t flags = 0;
      if (px >= 1500 && px <= 1900 && py >= 900) flags = Goal;
      else if (px >= 1500 && px <= 1900 && py <= 300) flags = Goal;
      else if (x == 0) flags = TerroristOnly;
      else if (x == 9) flags = CTOnly;
      else if ((x == 3 && y == 5) || (x == 6 && y == 0)) flags = Camp;
      else if (x == 4 && y == 5) flags = Sniper;
      index[x][y] = static_cast<int>(nodes.size());
      nodes.push_back({px, py, 36, flags, 32.0f});
    }
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 6; ++y) {
      if (index[x][y] < 0) continue;
      const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const auto& s : d) {
        int nx = x + s[0], ny = y + s[1];
        if (nx < 0 || ny < 0 || nx >= 10 || ny >= 6 || index[nx][ny] < 0) continue;
        nodes[static_cast<size_t>(index[x][y])].links.push_back(index[nx][ny]);
      }
    }
  *siteA = index[8][5];
  *siteB = index[8][0];
  return nodes;
}

struct Watch {
  int arrivals = 0;
  tstd::Vec3D lastSpot;
  float still = 0.0f;  // seconds without moving 8 units
  float longestStill = 0.0f;
  bool normalBottom = true;
};
Watch g_watch[32];

// The real Normal task; the test counts its arrivals and plays the view's part.
void NormalAndLook(Bot& b) {
  Watch& w = g_watch[b.index];
  int32_t before = b.previousGoal;
  b.TaskNormal();
  if (before != -1 && b.previousGoal == -1) ++w.arrivals;
  FaceDestination(b);
}

class Roaming : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    for (Watch& w : g_watch) w = Watch();
    normal_ = ReplaceTaskHandler(kTaskNormal, &NormalAndLook);
    // Roaming is what is checked; the two teams would otherwise stop to fight each other.
    cv("ignore_enemies").set(1.0f);
  }
  void TearDown() override {
    cv("ignore_enemies").set(0.0f);
    ReplaceTaskHandler(kTaskNormal, normal_);
    GameState::instance().bomb_planted = false;
    game().map_flags = 0;
    NavigationTest::TearDown();
  }
  // Frames of 10 ms for the seconds given, watching every bot.
  void Roam(double seconds) {
    for (double t = 0.0; t < seconds; t += 0.01) {
      Tick(0.01);
      for (Bot* b : bots_) {
        Watch& w = g_watch[b->index];
        if (!b->tasks.empty() && b->tasks[0].kind != kTaskNormal) w.normalBottom = false;
        tstd::Vec3D here = b->origin();
        int32_t top = b->tasks.empty() ? kTaskNormal : b->tasks.last().kind;
        if (here.distance2d(w.lastSpot) > 8.0f || top == kTaskCamp || top == kTaskPause) {
          w.lastSpot = here;
          w.still = 0.0f;
        } else {
          w.still += 0.01f;
          w.longestStill = std::max(w.longestStill, w.still);
        }
      }
    }
  }
  TaskHandler normal_ = nullptr;
  std::vector<Bot*> bots_;
};

TEST_F(Roaming, TenBotsRoamTwoMinutesAndSearchTheSitesAfterThePlant) {
  LayMap(TwoSiteMap());
  int siteA = -1, siteB = -1;
  Lay(TwoSiteNodes(&siteA, &siteB));
  game().map_flags = MapBomb;
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(roster().CreateBot(("Roamer" + std::to_string(i)).c_str(), 3, i % 3, i % 2, 1, true), kCreated);
  for (Bot* b : roster().bots) bots_.push_back(b);
  ASSERT_EQ(bots_.size(), 10u);
  ASSERT_TRUE(TickUntil(
      [&] { return std::all_of(bots_.begin(), bots_.end(), [](Bot* b) { return !b->joinPending && b->alive; }); },
      10.0));
  for (Bot* b : bots_) g_watch[b->index].lastSpot = b->origin();

  Roam(120.0);
  for (Bot* b : bots_) {
    const Watch& w = g_watch[b->index];
    SCOPED_TRACE(std::string("bot ") + std::to_string(b->index) + " team " + std::to_string(b->team));
    EXPECT_GE(w.arrivals, 5);
    EXPECT_LE(w.longestStill, 5.0f);
    EXPECT_TRUE(w.normalBottom);
  }

  // The bomb goes down at site B: the counter-terrorists search and get there before it goes off.
  GameState& state = GameState::instance();
  state.bomb_planted = true;
  state.bomb_position = graph().node(siteB).origin;
  state.plant_time = E().globals()->time;
  graph().searchedGoals.clear();
  const tstd::Vec3D bomb = state.bomb_position;
  bool reached = false;
  TickUntil(
      [&] {
        for (Bot* b : bots_)
          if (b->team == 1 && b->origin().distance2d(bomb) < 250.0f) reached = true;
        return reached && !graph().searchedGoals.empty();
      },
      35.0);
  EXPECT_TRUE(reached);
  EXPECT_FALSE(graph().searchedGoals.empty()) << "the sites they cleared are marked";
}

}  // namespace
}  // namespace bot::test
