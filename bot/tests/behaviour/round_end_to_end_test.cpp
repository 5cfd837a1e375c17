// Whole rounds in the scripted world: bots join through the menus, sit out the freeze time, walk across the room
// through a task handler of the test's own, and start the next round afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "behaviour/roster.h"
#include "engine/convar.h"
#include "tests/behaviour/scripted_game_fixture.h"

namespace bot::test {
namespace {

// A room 1024 wide with terrorist spawns on the west side and counter-terrorist spawns on the east.
constexpr const char* kRoom =
    "box -600 -400 -16 600 400 0 tex=floor\n"
    "box -616 -400 0 -600 400 200 tex=wall\n"
    "box 600 -400 0 616 400 200 tex=wall\n"
    "box -600 -416 0 600 -400 200 tex=wall\n"
    "box -600 400 0 600 416 200 tex=wall\n"
    "point info_player_deathmatch -400 -150 36\n"
    "point info_player_deathmatch -400 150 36\n"
    "point info_player_start 400 -150 36\n"
    "point info_player_start 400 150 36\n";

// The test's walk: once allowed, each bot heads for the point across the room from where it started the round.
bool g_walk = false;
tstd::Vec3D g_target[32];
bool g_has_target[32] = {};

void WalkAcross(Bot& b) {
  if (!g_walk) {
    b.forwardSpeed = 0.0f;
    return;
  }
  int i = b.index;
  if (!g_has_target[i]) {
    tstd::Vec3D here = b.origin();
    g_target[i] = tstd::Vec3D(-here.x, here.y, here.z);
    g_has_target[i] = true;
  }
  b.destination = g_target[i];
  if (b.origin().distance2d(g_target[i]) < 16.0f) b.forwardSpeed = 0.0f;
}

class Rounds : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    g_walk = false;
    std::fill(std::begin(g_has_target), std::end(g_has_target), false);
    normal_ = ReplaceTaskHandler(kTaskNormal, &WalkAcross);
    // The walk is what is checked here; the two teams would otherwise fight across the room.
    cv("ignore_enemies").set(1.0f);
    LayMap(kRoom);
  }
  void TearDown() override {
    cv("ignore_enemies").set(0.0f);
    ReplaceTaskHandler(kTaskNormal, normal_);
    ScriptedGameTest::TearDown();
  }
  TaskHandler normal_ = nullptr;
};

TEST_F(Rounds, FourBotsJoinSitOutTheFreezeTimeAndWalkAcrossTheRoom) {
  // Two terrorists and two counter-terrorists, each answering the game's menus.
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(roster().CreateBot(("Bot" + std::to_string(i)).c_str(), 3, 0, i % 2, 1, true), kCreated);
  std::vector<Bot*> bots;
  for (Bot* b : roster().bots) bots.push_back(b);
  ASSERT_EQ(bots.size(), 4u);
  ASSERT_TRUE(
      TickUntil([&] { return std::all_of(bots.begin(), bots.end(), [](Bot* b) { return !b->joinPending; }); }, 5.0));
  for (Bot* b : bots) {
    int slot = b->index + 1;
    EXPECT_EQ(fake_->spawned[slot], 1) << slot;
    EXPECT_EQ(BotRoster::TeamOf(b->entity), fake_->client_team[slot] - 1);
  }
  // Each menu answer reached the game as one command of two words.
  int answers = 0;
  for (const std::string& c : GameCommands()) answers += c.rfind("2|menuselect|", 0) == 0 ? 1 : 0;
  EXPECT_EQ(answers, 8);

  // A round with three seconds of freeze time.
  fake_->freeze_time = 3.0f;
  fake_->restart_round = 1;
  Tick(0.01);
  float round_start = E().globals()->time;
  std::vector<tstd::Vec3D> spawns;
  for (Bot* b : bots) {
    spawns.push_back(b->origin());
    EXPECT_EQ(b->GetCurrentTask().kind, kTaskNormal);
    EXPECT_FLOAT_EQ(b->entity->v.maxspeed, 1.0f);
  }
  g_walk = true;
  // Nobody thinks or moves while the freeze time holds them.
  int thought = 0;
  while (E().globals()->time < round_start + 2.95f) {
    Tick(0.01);
    for (Bot* b : bots) thought += b->thinkThisFrame ? 1 : 0;
  }
  EXPECT_EQ(thought, 0);
  for (size_t i = 0; i < bots.size(); ++i) EXPECT_LT(bots[i]->origin().distance2d(spawns[i]), 1.0f) << i;
  // Then each walks across, along the angles of its think: east for terrorists, west for the others.
  ASSERT_TRUE(TickUntil([&] { return bots[0]->entity->v.maxspeed > 200.0f; }, 1.0));
  Ticks(50, 0.01);
  for (size_t i = 0; i < bots.size(); ++i) {
    float yaw = bots[i]->moveAngles.y;
    if (spawns[i].x < 0.0f) EXPECT_NEAR(yaw, 0.0f, 1.0f) << i;
    else EXPECT_NEAR(std::fabs(yaw), 180.0f, 1.0f) << i;
  }
  bool arrived = TickUntil(
      [&] {
        for (size_t i = 0; i < bots.size(); ++i)
          if (bots[i]->origin().distance2d(tstd::Vec3D(-spawns[i].x, spawns[i].y, 0)) > 24.0f) return false;
        return true;
      },
      6.0);
  EXPECT_TRUE(arrived);
  for (Bot* b : bots) EXPECT_NEAR(b->origin().z, 36.0f, 0.5f);  // on the floor all the way

  // The next round puts everybody back: a fresh stack, the timers of a new round, the freeze time again.
  for (Bot* b : bots) {
    b->StartTask(kTaskCamp, 37.0f, 1, 0.0f, true);
    b->goalNode = 2;
  }
  g_walk = false;
  fake_->restart_round = 1;
  Tick(0.01);
  for (size_t i = 0; i < bots.size(); ++i) {
    Bot* b = bots[i];
    EXPECT_EQ(KindsOf(*b), "Normal");
    EXPECT_EQ(b->goalNode, -1);
    EXPECT_LT(b->roundStartTime.elapsed(), 0.02f);
    EXPECT_LE(b->thinkTimer.time - E().globals()->time, b->thinkPeriod + 1e-4f);
    EXPECT_FLOAT_EQ(b->entity->v.maxspeed, 1.0f);
    EXPECT_LT(b->origin().distance2d(spawns[i]), 1.0f);
  }
}

TEST_F(Rounds, TheGameSendsDamageBlindingAndDeathsWhenATestAsks) {
  ASSERT_EQ(roster().CreateBot("Victim", 3, 0, 0, 1, true), kCreated);
  Bot* b = roster().FindBot(roster().bots.tail()->owner->entity);
  ASSERT_TRUE(TickUntil([&] { return !b->joinPending; }, 5.0));
  Edict* human = E().ConnectHuman("Shooter", "10.0.0.5");
  E().ClientCommand(human, "menuselect 2");
  E().ClientCommand(human, "menuselect 1");
  ASSERT_TRUE(TickUntil([&] { return b->alive; }, 1.0));
  size_t damage = E().messages.OfType(E().messages.Number("Damage")).size();
  fake_->send_damage(b->entity, human, 5, 30, 2);
  EXPECT_FLOAT_EQ(b->entity->v.health, 70.0f);
  EXPECT_EQ(E().messages.OfType(E().messages.Number("Damage")).size(), damage + 1);
  fake_->send_screen_fade(b->entity, 255);
  EXPECT_EQ(E().messages.OfType(E().messages.Number("ScreenFade")).back().Int(6), 255);
  // The death reaches the roster through the dispatcher: the bot is dead from then on.
  fake_->send_death(human, b->entity, "usp");
  EXPECT_FALSE(b->alive);
  Tick(0.05);
  EXPECT_FALSE(b->alive);
  EXPECT_FALSE(b->thinkThisFrame);
}

}  // namespace
}  // namespace bot::test
