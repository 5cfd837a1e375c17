// The fight end to end in the scripted game: a duel against a human who shoots back, one bot per difficulty, and a
// badly hurt bot that leaves the fight for a node the enemy cannot see and hides there.
#include <gtest/gtest.h>

#include <string>

#include "console/config.h"
#include "tests/behaviour/combat_arena.h"

namespace bot::test {
namespace {

class DuelTest : public ArenaTest, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ArenaTest::SetUp();
    saved_ = config().fireDelay;
    // Fire-delay entries far enough apart that a gap shows which one was used.
    Config::FireDelay& fd = config().fireDelay;
    fd.pistolBase = 0.15f;
    fd.deagleExtra = 0.0f;
    for (int k = 0; k < 6; ++k) {
      fd.pistolMin[k] = 0.1f + 0.05f * static_cast<float>(k);
      fd.pistolMax[k] = fd.pistolMin[k] + 0.04f;
    }
  }
  void TearDown() override {
    config().fireDelay = saved_;
    ArenaTest::TearDown();
  }
  Config::FireDelay saved_;
};

TEST_P(DuelTest, TheBotWaitsItsReactionKeepsItsFireDelayAndHitsTheHuman) {
  const int difficulty = GetParam();
  Edict* human = Human("Duelist", 600, 0);
  ASSERT_NE(human, nullptr);
  {
    Bot* b = Join("Duel", difficulty, 0, 0);
    ASSERT_NE(b, nullptr);
    const int slot = SlotOf(b->entity);
    // The bot fights with the glock18 it spawned with: at 600 units semi-automatic, one press a shot.
    ASSERT_EQ(fake_->weapons[slot].held, 17);
    const int humanSlot = SlotOf(human);
    // Enough health to outlast the first shots of the best bot, so it can shoot back.
    human->v.health = 300.0f;
    fake_->damage_taken[humanSlot] = 0;
    const int k = b->FireDelayEntry();
    const float minimumGap = config().fireDelay.pistolBase + config().fireDelay.pistolMin[k];

    double seenAt = -1.0, reaction = 0.0;
    std::vector<double> presses;
    int lastPresses = fake_->weapons[slot].fire_presses;
    double nextHumanShot = clock_ + 1.0;
    bool done = TickUntil(
        [&] {
          if (seenAt < 0.0 && b->enemy == human) {
            seenAt = clock_;
            reaction = b->enemyReaction.remaining();
          }
          const int now = fake_->weapons[slot].fire_presses;
          // Presses while the human stands; after the kill the bot's short tail of fire ignores the delay.
          if (now != lastPresses && human->v.health > 0.0f) presses.push_back(clock_);
          lastPresses = now;
          // The human shoots back every two seconds from the first on, aimed at the bot's body.
          const bool fire = clock_ >= nextHumanShot && human->v.health > 0.0f;
          if (fire) nextHumanShot = clock_ + 2.0;
          HumanCommand(human, b->entity, fire);
          return fake_->damage_taken[humanSlot] > 0 && presses.size() >= 3 && fake_->shots[humanSlot] > 0;
        },
        30.0);
    EXPECT_TRUE(done) << presses.size() << " presses, human took " << fake_->damage_taken[humanSlot];
    ASSERT_GE(seenAt, 0.0) << "the bot never took the human as its enemy";
    ASSERT_FALSE(presses.empty());
    // The game saw the press after the command that made it: no press before the reaction delay ran out.
    EXPECT_GE(presses.front(), seenAt + reaction - 1e-6);
    for (size_t i = 1; i < presses.size(); ++i) {
      // A semi-automatic press waits at least the entry's base and minimum, less the think it was decided in
      // (and one frame of the clock the game reads).
      EXPECT_GE(presses[i] - presses[i - 1], minimumGap - b->thinkInterval - 0.011) << "gap " << i;
    }
    EXPECT_GT(fake_->damage_taken[humanSlot], 0);
    EXPECT_GT(fake_->hits[slot], 0);
    // The human's shots land on the bot, and the game told the bot who hurt it.
    EXPECT_EQ(fake_->hits[humanSlot], fake_->shots[humanSlot]);
    EXPECT_EQ(b->entity->v.health, 100.0f - static_cast<float>(fake_->damage_taken[slot]));
    EXPECT_LT(b->entity->v.health, 100.0f);
    EXPECT_EQ(b->lastEnemy, human);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDifficulty, DuelTest, testing::Range(0, 5));

TEST_F(ArenaTest, ABadlyHurtBotLeavesTheFightForANodeTheEnemyCannotSeeAndHides) {
  Edict* human = Human("Watcher", 600, 0);
  ASSERT_NE(human, nullptr);
  human->v.health = 1000.0f;  // the bot fires while it backs off: the enemy must outlive the walk to cover
  Bot* b = Join("Hurt", 3, 0, 0);
  ASSERT_NE(b, nullptr);
  b->entity->v.health = 20.0f;
  b->aggression = b->baseAggression = 0.8f;  // 20 x 0.8 = 16: far below the 30 that keeps it fighting
  std::string stackAtCover;
  bool hid = TickUntil(
      [&] {
        HumanCommand(human, b->entity, false);
        const int32_t top = b->GetCurrentTask().kind;
        if (stackAtCover.empty() && top == kTaskSeekCover) stackAtCover = KindsOf(*b);
        return top == kTaskHide;
      },
      20.0);
  ASSERT_TRUE(hid) << "stack " << KindsOf(*b) << ", at " << b->origin().x << " " << b->origin().y;
  // Cover was sought from the fight itself: the attack was still below it.
  EXPECT_NE(stackAtCover.find("Attack SeekCover"), std::string::npos) << stackAtCover;
  const tstd::Vec3D cover = graph().node(kCoverNode).origin;
  EXPECT_EQ(graph().FindNearestNode(b->origin(), 9999999.0f, -1), kCoverNode) << b->origin().x << " " << b->origin().y;
  EXPECT_LT(b->origin().distance2d(cover), 80.0f);
  // Where it hides the human's sight line to its head meets the pillar.
  TraceResult tr{};
  const float from[3] = {human->v.origin[0], human->v.origin[1], human->v.origin[2] + 17.0f};
  const tstd::Vec3D eyes = b->eyes();
  const float to[3] = {eyes.x, eyes.y, eyes.z};
  E().world.EngineTrace(from, to, 0, 1, human, E().edicts.At(0), tr);
  EXPECT_LT(tr.fraction, 1.0f);
  EXPECT_FALSE(b->seekCoverTimer.passed());
}

TEST_F(ArenaTest, AnEnemyWhoLeavesMidFightEndsTheCombatTaskWithoutBeingTouched) {
  struct Case {
    const char* name;
    float health;
    int32_t task;  // the task the drop lands in
  } cases[] = {{"Fighter", 100.0f, kTaskAttack}, {"Coward", 20.0f, kTaskSeekCover}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Edict* human = Human((std::string("Leaver") + c.name).c_str(), 600, 0);
    ASSERT_NE(human, nullptr);
    human->v.health = 1000.0f;
    Bot* b = Join(c.name, 4, 0, 0);
    ASSERT_NE(b, nullptr);
    b->entity->v.health = c.health;
    b->aggression = b->baseAggression = 0.8f;
    const bool reached = TickUntil(
        [&] {
          HumanCommand(human, b->entity, false);
          return b->GetCurrentTask().kind == c.task;
        },
        10.0);
    ASSERT_TRUE(reached) << KindsOf(*b);
    E().DropClient(human);
    const size_t mark = E().log.Mark();
    Ticks(100, 0.01);
    EXPECT_NE(b->enemy, human);
    EXPECT_EQ(KindsOf(*b).find(c.task == kTaskAttack ? "Attack" : "SeekCover"), std::string::npos) << KindsOf(*b);
    EXPECT_GT(Commands(b, mark), 20) << "the bot goes on thinking";
    if (c.task == kTaskSeekCover) {
      EXPECT_FALSE(b->seekCoverTimer.passed());
    }
    roster().RemoveAll(true, true, true);
    Tick(0.01);
  }
}

TEST_F(ArenaTest, AHuntWalksToTheLastEnemysNodeAndEndsThereOrWhenTheEnemyTurnsTeammate) {
  cv("ignore_enemies").SetFloat(1.0f);  // the hunted enemy stays unseen: the walk is what is checked
  Edict* human = Human("Hunted", 600, 0);
  Bot* b = Join("Hunter", 3, 0, 0);
  ASSERT_NE(b, nullptr);
  const tstd::Vec3D last = graph().node(5).origin;
  b->enemy = nullptr;
  b->lastEnemy = human;
  b->lastEnemyOrigin = last;
  b->StartTask(kTaskHunt, 89.0f, -1, 0.0f, false);
  const bool ended = TickUntil([&] { return KindsOf(*b).find("Hunt") == std::string::npos; }, 10.0);
  ASSERT_TRUE(ended) << KindsOf(*b);
  EXPECT_EQ(graph().FindNearestNode(b->origin(), 9999999.0f, -1), 5) << b->origin().x << " " << b->origin().y;
  EXPECT_TRUE(b->lastEnemyOrigin.empty());
  EXPECT_EQ(b->previousGoal, -1);
  // The remembered enemy joined the bot's team: the hunt is called off where the bot stands.
  b->lastEnemy = human;
  b->lastEnemyOrigin = graph().node(2).origin;
  SetTeam(human, 0);
  b->StartTask(kTaskHunt, 89.0f, -1, 0.0f, false);
  const tstd::Vec3D before = b->origin();
  Ticks(10, 0.01);
  EXPECT_EQ(KindsOf(*b).find("Hunt"), std::string::npos) << KindsOf(*b);
  EXPECT_EQ(b->lastEnemy, nullptr);
  EXPECT_LT(b->origin().distance2d(before), 40.0f);
  cv("ignore_enemies").Revert();
}

TEST_F(ArenaTest, TheGlockBurstsOnlyAtCloseRangeThroughTheGamesFire2) {
  Edict* human = Human("Close", 200, 0);
  human->v.health = 100000.0f;  // a long fight: the switches are what is watched
  Bot* b = Join("Burster", 4, 0, 0);
  ASSERT_NE(b, nullptr);
  const int slot = SlotOf(b->entity);
  FakeWeapons& w = fake_->weapons[slot];
  ASSERT_EQ(w.held, 17);
  // At 200 units the bot presses Fire2, the game answers with its burst text, and a press fires three rounds.
  ASSERT_TRUE(TickUntil(
      [&] {
        HumanCommand(human, b->entity, false);
        return b->burstMode == 1 && w.fire_presses > 0 && fake_->shots[slot] >= 3;
      },
      10.0))
      << "burst " << b->burstMode << ", Fire2 " << w.fire2_presses << ", shots " << fake_->shots[slot];
  EXPECT_EQ(w.burst[17], 1);
  EXPECT_GE(w.fire2_presses, 1);
  // Stepped back to 600 units: burst goes off again.
  Stance(human, 600, 0);
  ClientTable::instance().Refresh();
  ASSERT_TRUE(TickUntil(
      [&] {
        HumanCommand(human, b->entity, false);
        return b->burstMode == 2;
      },
      10.0));
  EXPECT_EQ(w.burst[17], 0);
}

}  // namespace
}  // namespace bot::test
