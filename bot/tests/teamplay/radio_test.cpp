// Answers to the team's radio: following and its limit, holding, the orders that change fear, aggression and the
// MoveTo target, the report of the current task, the obey roll and a sender who left.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "behaviour/bot.h"
#include "console/convar.h"
#include "engine/game.h"
#include "tests/behaviour/scripted_game_fixture.h"

namespace bot::test {
namespace {

constexpr int kFollowMe = 5, kHoldPosition = 3, kGoGoGo = 11, kFallback = 12, kStormTheFront = 15, kReportTeam = 16,
              kAffirmative = 21, kNegative = 28, kDefusingC4 = 46, kNeedBackup = 23, kTakingFire = 6;

class Radio : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    LayMap("box -3000 -3000 -16 3000 3000 0 tex=floor\nbox 400 -3000 0 420 -200 300 tex=wall\n");
    b_ = ReadyBot("Listener", 1);
    ASSERT_NE(b_, nullptr);
    Setup(b_, 0, 0);
    sender_ = Make("player");
    sender_->free = 0;
    Put(sender_, 300, 0);
    sender_->v.health = 100.0f;
    sender_->v.movetype = kMoveWalk;
    sender_->v.view_ofs[2] = 17.0f;
  }
  static void Put(Edict* e, float x, float y) {
    float o[3] = {x, y, 36};
    std::memcpy(e->v.origin, o, sizeof o);
  }
  static void Setup(Bot* b, float x, float y) {
    b->team = 1;
    b->alive = true;
    Put(b->entity, x, y);
    b->entity->v.view_ofs[2] = 17.0f;
    b->radioObeyPercent = 100;
    // The sender is a living teammate; without one the bot says nothing at all.
    b->aliveTeammates = 1;
    b->tasks.clear();
    b->messageQueue.clear();
    b->queuedRadio = 0;
    b->enemySeenTime.clear();
  }
  // The message from the sender; answers the id the bot said, 0 for none.
  int Send(Bot* b, int id) {
    b->queuedRadio = 0;
    b->messageQueue.clear();
    b->radioSender = sender_;
    b->pendingRadio = id;
    b->RespondToRadio();
    EXPECT_EQ(b->pendingRadio, 0);
    return b->messageQueue.empty() ? 0 : b->queuedRadio;
  }
  int Top(Bot* b) { return b->tasks.empty() ? -1 : b->GetCurrentTask().kind; }
  Bot* b_ = nullptr;
  Edict* sender_ = nullptr;
};

TEST_F(Radio, FollowMeSeenUnseenAndTheFollowerLimit) {
  // Behind the wall the sender is not seen: no answer at all.
  Put(sender_, 600, -400);
  EXPECT_EQ(Send(b_, kFollowMe), 0);
  EXPECT_EQ(b_->followUser, nullptr);

  Put(sender_, 300, 0);
  EXPECT_EQ(Send(b_, kFollowMe), kAffirmative);
  EXPECT_EQ(b_->followUser, sender_);
  EXPECT_EQ(Top(b_), kTaskFollowUser);

  // One follower is the limit by default; a second bot is refused.
  Bot* second = ReadyBot("Second", 1);
  ASSERT_NE(second, nullptr);
  Setup(second, 0, 100);
  EXPECT_EQ(Send(second, kFollowMe), kNegative);
  EXPECT_EQ(second->followUser, nullptr);
  // With two allowed it follows too.
  cv("user_max_followers").set(2.0f);
  ASSERT_EQ(cv("user_max_followers").int_value(), 2);
  EXPECT_EQ(Send(second, kFollowMe), kAffirmative);
  EXPECT_EQ(second->followUser, sender_);
  cv("user_max_followers").set(1.0f);

  // HoldPosition from the one followed: the following ends, a long pause.
  EXPECT_EQ(Send(b_, kHoldPosition), kAffirmative);
  EXPECT_EQ(b_->followUser, nullptr);
  ASSERT_EQ(Top(b_), kTaskPause);
  const float left = b_->GetCurrentTask().time - tstd::engine_time();
  EXPECT_GE(left, 30.0f);
  EXPECT_LE(left, 60.0f);
}

TEST_F(Radio, OrdersChangeFearAggressionAndTheTarget) {
  sender_->v.v_angle[1] = 90.0f;  // looking along +y
  b_->fear = 0.5f;
  b_->aggression = 0.5f;
  b_->StartTask(kTaskPause, 36.0f, -1, tstd::engine_time() + 20.0f, false);
  EXPECT_EQ(Send(b_, kGoGoGo), kAffirmative);
  EXPECT_NEAR(b_->fear, 0.3f, 1e-5f);
  ASSERT_EQ(Top(b_), kTaskMoveTo);
  EXPECT_NEAR(b_->moveToPosition.x, 300.0f, 0.5f);
  EXPECT_GE(b_->moveToPosition.y, 1023.0f);
  EXPECT_LE(b_->moveToPosition.y, 2049.0f);

  EXPECT_EQ(Send(b_, kFallback), 0);
  EXPECT_NEAR(b_->fear, 0.8f, 1e-5f);
  EXPECT_NEAR(b_->aggression, 0.0f, 1e-5f);

  b_->tasks.clear();
  EXPECT_EQ(Send(b_, kStormTheFront), kAffirmative);
  EXPECT_NEAR(b_->fear, 0.5f, 1e-5f);
  EXPECT_NEAR(b_->aggression, 0.3f, 1e-5f);
  EXPECT_EQ(Top(b_), kTaskMoveTo);

  // A sender 1024 or more away that the bot cannot see: the order is ignored.
  b_->tasks.clear();
  Put(sender_, 1500, -1500);
  EXPECT_EQ(Send(b_, kFallback), 0);
  EXPECT_NEAR(b_->fear, 0.5f, 1e-5f);
}

TEST_F(Radio, ReportsAndDroppedMessagesWhileDefusing) {
  b_->StartTask(kTaskDefuseBomb, 90.0f, -1, 0.0f, true);
  EXPECT_EQ(Send(b_, kReportTeam), kDefusingC4);
  // Anything else is dropped while defusing, even with the sender in view.
  EXPECT_EQ(Send(b_, kFollowMe), 0);
  EXPECT_EQ(b_->followUser, nullptr);
}

TEST_F(Radio, ObeyZeroNeverSaysNegative) {
  b_->radioObeyPercent = 0;
  for (int id : {kFollowMe, kGoGoGo, kTakingFire, kNeedBackup, kStormTheFront, 27 /* ShesGonnaBlow */}) {
    SCOPED_TRACE(id);
    b_->tasks.clear();
    b_->enemySeenTime.start();
    const int said = Send(b_, id);
    EXPECT_NE(said, kNegative);
    EXPECT_EQ(b_->followUser, nullptr);
  }
}

TEST_F(Radio, ASenderWhoLeftGetsNothing) {
  sender_->free = 1;
  EXPECT_EQ(Send(b_, kFollowMe), 0);
  EXPECT_EQ(b_->followUser, nullptr);
  b_->radioSender = nullptr;
  b_->pendingRadio = kGoGoGo;
  b_->RespondToRadio();
  EXPECT_EQ(b_->pendingRadio, 0);
  EXPECT_TRUE(b_->messageQueue.empty());
}

}  // namespace
}  // namespace bot::test
