// Crouching and jumping over the box world.
#include <cmath>

#include "tests/move_fixture.h"

namespace {

using Crouch = CMoveTest;
using Jump = CMoveTest;

TEST_F(Crouch, ViewHeightBlendsThenTheHullChanges) {
  Spawn(0, 0, kStand);
  // 20 ms commands: the duck time is 1000 on the first, 800 on the eleventh.
  for (int i = 0; i < 11; ++i) Run(kInDuck, 0, 0, 0, 20);
  EXPECT_EQ(pm->hull, 0);
  EXPECT_EQ(pm->inDuck, 1);
  EXPECT_NEAR(pm->viewOffset[2], 5.5f, 1e-4f) << "half way between 17 and -6";
  EXPECT_FLOAT_EQ(pm->origin[2], kStand);
  for (int i = 0; i < 10; ++i) Run(kInDuck, 0, 0, 0, 20);
  // Duck time 600: complete, feet kept in place.
  EXPECT_EQ(pm->hull, 1);
  EXPECT_EQ(pm->inDuck, 0);
  EXPECT_TRUE(pm->flags & kFlDucking);
  EXPECT_FLOAT_EQ(pm->viewOffset[2], 12.0f);
  EXPECT_NEAR(pm->origin[2], kStand - 18.0f, 0.05f);
  EXPECT_EQ(pm->groundEntity, 0);
}

TEST_F(Crouch, MovesAreSlowedWhileDucking) {
  Spawn(0, 0, kStand);
  Run(kInDuck, 250);
  EXPECT_NEAR(pm->command.forwardMove, 250 * 0.333f, 1e-3f);
  EXPECT_NEAR(pm->velocity[0], 5.0f * 0.01f * 250 * 0.333f, 1e-3f);
}

TEST_F(Crouch, InTheAirItCompletesAtOnceAndKeepsTheOrigin) {
  Spawn(0, 0, 500);
  Run(kInDuck);
  EXPECT_EQ(pm->hull, 1);
  EXPECT_FLOAT_EQ(pm->viewOffset[2], 12.0f);
  EXPECT_NEAR(pm->origin[2], 500.0f - 0.04f, 1e-3f) << "only gravity moved it";
}

TEST_F(Crouch, StandingUpNeedsRoom) {
  // A ceiling 50 above the floor: crouched (36 tall) fits, standing (72) does not.
  Box(-100, -100, 50, 100, 100, 60);
  Spawn(300, 0, kStand);
  for (int i = 0; i < 25; ++i) Run(kInDuck, 0, 0, 0, 20);
  ASSERT_EQ(pm->hull, 1);
  pm->origin[0] = 0;
  Run();
  EXPECT_EQ(pm->hull, 1);
  EXPECT_TRUE(pm->flags & kFlDucking);
  // Out from under the ceiling it stands, feet in place.
  pm->origin[0] = 300;
  Run();
  EXPECT_EQ(pm->hull, 0);
  EXPECT_FALSE(pm->flags & kFlDucking);
  EXPECT_FLOAT_EQ(pm->viewOffset[2], 17.0f);
  EXPECT_NEAR(pm->origin[2], kStand, 0.05f);
}

TEST_F(Crouch, ForbiddenCrouchStandsUpAndBlocks) {
  Spawn(0, 0, kStand);
  for (int i = 0; i < 25; ++i) Run(kInDuck, 0, 0, 0, 20);
  ASSERT_EQ(pm->hull, 1);
  pm->iuser3 = 16;
  Run(kInDuck);
  EXPECT_EQ(pm->hull, 0);
  for (int i = 0; i < 30; ++i) Run(kInDuck, 0, 0, 0, 20);
  EXPECT_EQ(pm->hull, 0);
  EXPECT_EQ(pm->inDuck, 0);
  EXPECT_FLOAT_EQ(pm->viewOffset[2], 17.0f);
}

TEST_F(Crouch, DeadPlayerStandsUpAndLooksFromMinusEight) {
  Spawn(0, 0, kStand);
  Run(kInDuck);
  ASSERT_EQ(pm->inDuck, 1);
  pm->dead = 1;
  Run(kInDuck);
  EXPECT_EQ(pm->inDuck, 0);
  EXPECT_FLOAT_EQ(pm->viewOffset[2], -8.0f);
}

// Two gravity halves of 4 follow the jump within its command: one in the jump, one after the air move.
constexpr float kHalfGravity = 800.0f * 0.01f * 0.5f;

TEST_F(Jump, PlainJumpAndItsSlowDownTimer) {
  struct Case {
    float timerBefore;  // at the jump, after this command's 10 ms
    float vz;
  };
  const Case cases[] = {{0, std::sqrt(72000.0f)}, {815.79f, 268.328f * 0.845f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timerBefore);
    Spawn(0, 0, kStand);
    pm->fuser2 = c.timerBefore > 0 ? c.timerBefore + 10 : 0;
    Run(kInJump);
    EXPECT_EQ(pm->groundEntity, -1);
    EXPECT_NEAR(pm->velocity[2], c.vz - 2 * kHalfGravity, 0.02f);
    EXPECT_NEAR(pm->fuser2, 1315.7894f, 1e-3f);
    EXPECT_TRUE(pm->oldButtons & kInJump);
  }
}

TEST_F(Jump, SpeedCapScalesToEightyPercentOfTheLimit) {
  Spawn(0, 0, kStand);
  pm->velocity[0] = 400;
  pm->stepSoundTime = 1000;  // no running footstep in this command
  Run(kInJump);
  // Limit 250 x 1.2 = 300 < 400: scaled by 300 / 400 x 0.8.
  EXPECT_NEAR(pm->velocity[0], 240.0f, 0.05f);
  ASSERT_EQ(host.sounds.size(), 1u) << "a footstep at 150 or more";
  EXPECT_FLOAT_EQ(host.sounds[0].volume, 1.0f);
}

TEST_F(Jump, LongJumpFromACrouch) {
  Spawn(0, 0, kStand - 18.0f);
  pm->hull = 1;
  pm->flags |= kFlDucking;
  pm->duckTime = 500;
  pm->velocity[0] = 100;
  std::snprintf(pm->physInfo, sizeof pm->physInfo, "\\slj\\1\\other\\0");
  Run(kInJump | kInDuck);
  EXPECT_NEAR(pm->velocity[0], 560.0f, 1e-3f);
  EXPECT_NEAR(pm->velocity[2], std::sqrt(89600.0f) - 2 * kHalfGravity, 0.02f);
  EXPECT_FLOAT_EQ(pm->punchAngle[0], -5.0f);

  // Without the setting it is a plain jump.
  Spawn(0, 0, kStand - 18.0f);
  pm->hull = 1;
  pm->flags |= kFlDucking;
  pm->duckTime = 500;
  pm->velocity[0] = 100;
  Run(kInJump | kInDuck);
  EXPECT_NEAR(pm->velocity[2], std::sqrt(72000.0f) - 2 * kHalfGravity, 0.02f);
}

TEST_F(Jump, HeldJumpDoesNotJumpAgainAfterLanding) {
  Spawn(0, 0, kStand);
  Run(kInJump);
  int commands = 0;
  while (pm->groundEntity == -1 && commands < 200) {
    Run(kInJump);
    ++commands;
  }
  ASSERT_EQ(pm->groundEntity, 0) << "landed";
  for (int i = 0; i < 5; ++i) Run(kInJump);
  EXPECT_EQ(pm->groundEntity, 0);
  EXPECT_EQ(pm->velocity[2], 0.0f);
  Run();
  Run(kInJump);
  EXPECT_EQ(pm->groundEntity, -1) << "released and pressed again";
}

TEST_F(Jump, InWaterTheJumpSwimsUpWithAWadeSound) {
  struct Case {
    int contents;
    float vz;
  };
  const Case cases[] = {{kContentsWater, 100}, {kContentsSlime, 80}, {kContentsLava, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    world = CBoxWorld();
    world.host = &host;
    host.sounds.clear();
    Box(-2048, -2048, 0, 2048, 2048, 1000, c.contents);
    Spawn(0, 0, 500);
    pm->swimTime = 0;
    Run(kInJump);
    EXPECT_EQ(pm->swimTime, 1000.0f);
    ASSERT_EQ(host.sounds.size(), 1u);
    EXPECT_EQ(host.sounds[0].sample, "player/pl_wade1.wav");
    // The swim move's water friction follows the jump: speed x (1 - 0.01 x 4).
    EXPECT_NEAR(pm->velocity[2], c.vz * 0.96f, 0.05f);
  }
}

}  // namespace
