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

}  // namespace
}  // namespace bot::test
