// A human orders FollowMe by the radio menu: as many bots as tn_user_max_followers follow him across the hall to
// a bomb site, the next one refuses, and on HoldPosition the followers stop and wait.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "tests/behaviour/navigation_fixture.h"

namespace bot::test {
namespace {

// The hall between the two spawn rooms, a bomb site at its eastern end.
constexpr const char* kHall =
    "box -900 -500 -16 900 500 0 tex=floor\n"
    "box -916 -500 0 -900 500 200 tex=wall\n"
    "box 900 -500 0 916 500 200 tex=wall\n"
    "box -900 -516 0 900 -500 200 tex=wall\n"
    "box -900 500 0 900 516 200 tex=wall\n"
    "brush func_bomb_target 500 100 0 700 300 60\n"
    "point info_player_start -700 -300 36\n"
    "point info_player_start -700 0 36\n"
    "point info_player_start -700 300 36\n"
    "point info_player_deathmatch 700 -300 36\n"
    "human Leader 2 -500 0 36\n";

class FollowEndToEnd : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    LayMap(kHall);
    ASSERT_EQ(laid_.humans.size(), 1u);
    leader_ = laid_.humans[0];
    // A grid of nodes 150 apart over the hall.
    std::vector<HandNode> nodes;
    const int w = 11, h = 5;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) nodes.push_back({-750.0f + 150.0f * x, -300.0f + 150.0f * y, 36});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        HandNode& n = nodes[static_cast<size_t>(y * w + x)];
        if (x > 0) n.links.push_back(y * w + x - 1);
        if (x < w - 1) n.links.push_back(y * w + x + 1);
        if (y > 0) n.links.push_back((y - 1) * w + x);
        if (y < h - 1) n.links.push_back((y + 1) * w + x);
      }
    Lay(nodes);
    saved_followers_ = cv("user_max_followers").value();
    saved_limit_ = cv("mp_limitteams").value();
  }
  void TearDown() override {
    cv("user_max_followers").set(saved_followers_);
    cv("mp_limitteams").set(saved_limit_);
    NavigationTest::TearDown();
  }
  // A bot that joined the leader's team through the menus, standing near him.
  Bot* Join(const char* name, float x, float y) {
    if (roster().CreateBot(name, 3, 0, 1, 1, true) != kCreated) return nullptr;
    Bot* b = roster().FindBot(roster().bots.tail()->owner->entity);
    // Counter-terrorists like the leader once the game told them their team.
    if (b == nullptr || !TickUntil([&] { return !b->joinPending && b->alive && b->team == 1; }, 5.0)) return nullptr;
    Put(b, x, y, 36);
    b->radioObeyPercent = 100;
    return b;
  }
  // The leader's radio menu choice, as the roster hears his client commands.
  void Radio(int menu, int item) {
    // The client table learns a human's side from the game's messages, which this world does not send for him.
    ClientEntry* e = ClientTable::instance().find(leader_);
    ASSERT_NE(e, nullptr);
    e->team = e->compare_team = 1;
    roster().HandleHumanCommand(("radio" + std::to_string(menu)).c_str(), nullptr, leader_);
    const std::string number = std::to_string(item);
    roster().HandleHumanCommand("menuselect", number.c_str(), leader_);
  }
  int Followers() const {
    int n = 0;
    for (Bot* b : bots_)
      if (b->followUser == leader_) ++n;
    return n;
  }
  Edict* leader_ = nullptr;
  std::vector<Bot*> bots_;
  float saved_followers_ = 1.0f;
  float saved_limit_ = 2.0f;
};

TEST_F(FollowEndToEnd, FollowMeByTheRadioMenuUpToTheLimitThenHoldPosition) {
  cv("user_max_followers").set(2.0f);
  // Three bots join the leader's side.
  cv("mp_limitteams").set(0.0f);
  for (int i = 0; i < 3; ++i) {
    Bot* b = Join(("Follower" + std::to_string(i)).c_str(), -650.0f, -150.0f + 150.0f * i);
    ASSERT_NE(b, nullptr);
    bots_.push_back(b);
  }
  for (Bot* b : bots_) ASSERT_EQ(b->team, bots_[0]->team);
  leader_->v.v_angle[1] = 180.0f;

  // FollowMe is radio menu 1, item 5: two bots follow, the third refuses.
  Radio(1, 5);
  for (Bot* b : bots_) EXPECT_EQ(b->pendingRadio, 5);
  ASSERT_TRUE(TickUntil([&] { return Followers() == 2; }, 2.0));
  Ticks(20, 0.01);
  EXPECT_EQ(Followers(), 2);
  for (Bot* b : bots_) EXPECT_EQ(b->pendingRadio, 0);

  // The leader walks to the site; his followers keep up with him.
  const float speed = 200.0f;
  for (int i = 0; i < 1000 && leader_->v.origin[0] < 600.0f; ++i) {
    leader_->v.origin[0] += speed * 0.01f;
    leader_->v.origin[1] += speed * 0.01f * (leader_->v.origin[1] < 200.0f ? 0.3f : 0.0f);
    leader_->v.v_angle[1] = 0.0f;
    Tick(0.01);
  }
  ASSERT_GE(leader_->v.origin[0], 600.0f);
  // The last of them catches up within a few seconds.
  const tstd::Vec3D site(leader_->v.origin[0], leader_->v.origin[1], 0);
  TickUntil(
      [&] {
        for (Bot* b : bots_)
          if (b->followUser == leader_ && b->origin().distance2d(site) > 300.0f) return false;
        return true;
      },
      2.5);
  // Still both with him as he arrives (a follower standing close for long lets him lead alone).
  ASSERT_EQ(Followers(), 2);
  std::vector<Bot*> following;
  for (Bot* b : bots_) {
    if (b->followUser != leader_) continue;
    SCOPED_TRACE(game().NetName(b->entity));
    EXPECT_LT(b->origin().distance2d(site), 300.0f);
    EXPECT_GT(b->origin().x, 200.0f) << "across the hall";
    following.push_back(b);
  }

  // HoldPosition is menu 1, item 3: the followers stop following and pause.
  Radio(1, 3);
  ASSERT_TRUE(TickUntil([&] { return Followers() == 0; }, 2.0));
  for (Bot* b : following) {
    SCOPED_TRACE(game().NetName(b->entity));
    ASSERT_FALSE(b->tasks.empty());
    EXPECT_EQ(b->GetCurrentTask().kind, kTaskPause);
  }
}

}  // namespace
}  // namespace bot::test
