// Walking, air, water and ladder movement over the box world.
#include <cmath>

#include "core/vector_ops.h"
#include "tests/move_fixture.h"

namespace {

using WalkMove = CMoveTest;

TEST_F(WalkMove, EdgeFrictionDoublesNearALedge) {
  struct Case {
    float x;      // start; the floor of this test ends at x = 0
    float speed;  // after one command without input
  };
  // Speed 200: drop = 200 x 0.01 x 4 = 8, doubled by the edge friction 2 when
  // the point 16 units ahead has nothing below it.
  // The trace sweeps the standing hull from the feet, so the leading edge is
  // clear only once the origin is past the end of the floor.
  const Case cases[] = {{-100, 192}, {4, 184}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    world = CBoxWorld();
    world.host = &host;
    Box(-2048, -2048, -64, 0, 2048, 0);
    Spawn(c.x, 0, kStand);
    pm->velocity[0] = 200;
    Run();
    EXPECT_EQ(pm->groundEntity, 0);
    EXPECT_NEAR(pm->velocity[0], c.speed, 1e-3f);
    EXPECT_EQ(pm->velocity[2], 0.0f);
  }
}

TEST_F(WalkMove, GroundAccelerationAndFrictionPerCommand) {
  Spawn(0, 0, kStand);
  // 1: accelerate 5 x 0.01 x 250 = 12.5. 2: friction drops max(75, 12.5) x 0.01 x 4 = 3, then + 12.5.
  const float expected[] = {12.5f, 22.0f};
  for (float vx : expected) {
    Run(0, 250);
    EXPECT_NEAR(pm->velocity[0], vx, 1e-4f);
  }
  for (int i = 0; i < 300; ++i) Run(0, 250);
  // Friction takes 4% a command and the acceleration gives at most 12.5: the speed settles at 250.
  EXPECT_NEAR(pm->velocity[0], 250.0f, 1e-2f);
  EXPECT_LE(VecLength(pm->velocity), 250.0f) << "never faster than the max speed on flat ground";
  EXPECT_FLOAT_EQ(pm->origin[2], kStand);
}

TEST_F(WalkMove, AirAccelerationIsCappedAtThirty) {
  Spawn(0, 0, 1000);
  // Side move to the right (-y): 250 x 10 x 0.01 = 25 per command, up to a wish of 30.
  const float expected[] = {-25.0f, -30.0f, -30.0f};
  for (float vy : expected) {
    Run(0, 0, 250);
    EXPECT_NEAR(pm->velocity[1], vy, 1e-4f);
  }
}

TEST_F(WalkMove, GravityComesInTwoHalves) {
  Spawn(0, 0, 1000);
  Run();
  EXPECT_NEAR(pm->velocity[2], -8.0f, 1e-5f);
  EXPECT_NEAR(pm->origin[2], 1000.0f - 0.04f, 1e-4f) << "the move sees only the first half";
  pm->gravity = 0.5f;
  Run();
  EXPECT_NEAR(pm->velocity[2], -12.0f, 1e-5f);
}

TEST_F(WalkMove, StepsUpWhatTheStepSizeAllows) {
  struct Case {
    float height;
    bool climbs;
  };
  const Case cases[] = {{16, true}, {18, true}, {20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    world = CBoxWorld();
    world.host = &host;
    Box(-2048, -2048, -64, 2048, 2048, 0);
    Box(40, -200, 0, 400, 200, c.height);
    Spawn(0, 0, kStand);
    float stepped = 0;  // the up vector's height after the command that took the step
    for (int i = 0; i < 60; ++i) {
      Run(0, 250);
      if (pm->up[2] > 2.0f) stepped = pm->up[2];
    }
    if (c.climbs) {
      EXPECT_NEAR(pm->origin[2], kStand + c.height, 0.1f);
      EXPECT_NEAR(stepped, kStand + c.height, 0.1f) << "the stepped position goes into the up vector";
      EXPECT_GT(pm->origin[0], 40.0f);
    } else {
      EXPECT_NEAR(pm->origin[2], kStand, 0.05f);
      EXPECT_LT(pm->origin[0], 40.0f - 16.0f + 0.01f);
    }
    EXPECT_EQ(pm->groundEntity, 0);
  }
}

TEST_F(WalkMove, SlidesAlongAWall) {
  Box(30, -200, 0, 60, 200, 200);
  Spawn(0, 0, kStand);
  Look(0, 45);
  for (int i = 0; i < 60; ++i) Run(0, 250);
  EXPECT_LT(pm->origin[0], 30.0f - 16.0f + 0.01f);
  EXPECT_GT(pm->origin[1], 20.0f) << "the wall takes the x part, the y part goes on";
  EXPECT_NEAR(pm->up[2], 1.0f, 1e-6f) << "on flat ground the step path finds no floor and is dropped";
}

// Two planes that meet at an acute angle: the velocity runs along their crease.
TEST_F(WalkMove, SlideAlongTheCreaseOfTwoPlanes) {
  Spawn(0, 0, 1000);
  static int call;
  call = 0;
  pm->moveOps.playerTrace = [](const float* start, const float* end, int, int) {
    // First the plane (-1, 0, 0) half way, then (0.6, -0.8, 0) at once, then open space.
    MoveTrace t{};
    t.hitEntity = call < 2 ? 0 : -1;
    t.fraction = call == 0 ? 0.5f : (call == 1 ? 0.0f : 1.0f);
    for (int a = 0; a < 3; ++a) t.endPos[a] = start[a] + t.fraction * (end[a] - start[a]);
    const float n0[3] = {-1, 0, 0};
    const float n1[3] = {0.6f, -0.8f, 0};
    if (call < 2) VecCopy(call == 0 ? n0 : n1, t.planeNormal);
    ++call;
    return t;
  };
  pm->frameTime = 0.01f;
  pm->moveType = kMoveFly;  // no one-plane shortcut
  pm->velocity[0] = 100;
  pm->velocity[1] = 100;
  pm->velocity[2] = -50;
  PlayerMove_SlideMove();
  // Crease = (-1, 0, 0) x (0.6, -0.8, 0) = (0, 0, 0.8): only the vertical part is left, scaled by 0.64.
  EXPECT_NEAR(pm->velocity[0], 0.0f, 1e-5f);
  EXPECT_NEAR(pm->velocity[1], 0.0f, 1e-5f);
  EXPECT_NEAR(pm->velocity[2], -50.0f * 0.64f, 1e-4f);
}

TEST_F(WalkMove, LandingTable) {
  struct Case {
    float fall;
    bool wet;
    float volume;  // 0: no landing effects
  };
  const Case cases[] = {{300, false, 0.85f}, {270, false, 0}, {270, true, 0.5f}, {600, false, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fall << (c.wet ? " wet" : " dry"));
    world = CBoxWorld();
    world.host = &host;
    host.sounds.clear();
    Box(-2048, -2048, -64, 2048, 2048, 0);
    if (c.wet) Box(-2048, -2048, 0, 2048, 2048, 10, kContentsWater);
    // 2.5 units up: airborne at the start of the command, on the floor at its end.
    Spawn(0, 0, kStand + 2.5f);
    pm->velocity[2] = -c.fall;
    Run();
    ASSERT_EQ(pm->groundEntity, 0);
    EXPECT_EQ(pm->fallVelocity, 0.0f);
    if (c.volume == 0) {
      EXPECT_TRUE(host.sounds.empty());
      EXPECT_EQ(pm->punchAngle[2], 0.0f);
      continue;
    }
    ASSERT_EQ(host.sounds.size(), 1u);
    // Step left turns to 1, randomLong gives 0: pick 2, the second concrete step.
    EXPECT_EQ(host.sounds[0].sample, "player/pl_step2.wav");
    EXPECT_FLOAT_EQ(host.sounds[0].volume, c.volume);
    EXPECT_NEAR(pm->punchAngle[2], c.fall * 0.013f, 1e-4f);
    EXPECT_EQ(pm->stepSoundTime, 300);
  }
}

TEST_F(WalkMove, WadeSoundOnEnteringAndLeavingWaterOnly) {
  Box(-2048, -2048, 0, 2048, 2048, 50, kContentsWater);
  // Feet point 0.5 above the surface, falling 3 units a command.
  Spawn(0, 0, 85.5f);
  pm->velocity[2] = -300;
  world.randomLongs = {2};
  Run();
  EXPECT_EQ(pm->waterLevel, 1);
  ASSERT_EQ(host.sounds.size(), 1u);
  EXPECT_EQ(host.sounds[0].sample, "player/pl_wade3.wav");
  Run();
  EXPECT_EQ(host.sounds.size(), 1u) << "staying in water plays none";

  pm->velocity[2] = 600;
  Run();
  EXPECT_EQ(pm->waterLevel, 0);
  ASSERT_EQ(host.sounds.size(), 2u);
  EXPECT_EQ(host.sounds[1].sample, "player/pl_wade1.wav");
}

TEST_F(WalkMove, SinksInWaterWithoutInput) {
  Box(-2048, -2048, 0, 2048, 2048, 1000, kContentsWater);
  Spawn(0, 0, 500);
  Run();
  EXPECT_EQ(pm->waterLevel, 3);
  // Wish (0, 0, -60) x 0.8 = 48; accelerate 5 x 1 x 0.01 x 48.
  EXPECT_NEAR(pm->velocity[2], -2.4f, 1e-5f);
  EXPECT_LT(pm->origin[2], 500.0f);
}

TEST_F(WalkMove, SwimsUpAndForward) {
  Box(-2048, -2048, 0, 2048, 2048, 1000, kContentsWater);
  Spawn(0, 0, 500);
  Run(0, 0, 0, 200);
  // Wish 200 x 0.8 = 160 upward; 5 x 0.01 x 160 = 8.
  EXPECT_NEAR(pm->velocity[2], 8.0f, 1e-4f);
  EXPECT_EQ(pm->velocity[0], 0.0f);
}

TEST_F(WalkMove, WaterJumpOutOverALedge) {
  Box(-2048, -2048, 0, 2048, 2048, 45, kContentsWater);
  Box(10, -200, 0, 200, 200, 60);  // the ledge, face at x = 10, top at 60
  Spawn(-6, 0, kStand);
  Run();
  ASSERT_EQ(pm->oldWaterLevel, 2);
  EXPECT_TRUE(pm->flags & kFlWaterJump);
  EXPECT_EQ(pm->waterJumpTime, 2000.0f);
  EXPECT_FLOAT_EQ(pm->moveDirection[0], 50.0f);
  EXPECT_GT(pm->velocity[2], 150.0f);
  EXPECT_EQ(pm->hull, 0) << "the point hull is only lent for the traces";

  // Without gravity it rises along the ledge; out of the water the jump ends and
  // the move direction carries it onto the ledge.
  Run(0, 250);
  EXPECT_EQ(pm->waterJumpTime, 1990.0f);
  for (int i = 0; i < 100 && pm->groundEntity == -1; ++i) Run(0, 250);
  EXPECT_FALSE(pm->flags & kFlWaterJump);
  EXPECT_EQ(pm->waterJumpTime, 0.0f);
  EXPECT_GT(pm->origin[0], 4.0f) << "moved in over the ledge";
  EXPECT_NEAR(pm->origin[2], 60.0f + kStand, 0.05f) << "and stands on it";
}

class Ladder : public CMoveTest {
 protected:
  void SetUp() override {
    CMoveTest::SetUp();
    const float mins[3] = {16, -32, 0}, maxs[3] = {20, 32, 300};
    world.AddLadder(mins, maxs);
    Spawn(0.5f, 0, 100);
  }
};

TEST_F(Ladder, ForwardClimbsBackDescendsBothStop) {
  struct Case {
    int buttons;
    float vz;
  };
  const Case cases[] = {{kInForward, 200}, {kInBack, -200}, {kInForward | kInBack, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    pm->velocity[2] = 77;
    Run(c.buttons);
    EXPECT_EQ(pm->moveType, kMoveFly);
    EXPECT_EQ(pm->gravity, 0.0f);
    EXPECT_NEAR(pm->velocity[0], 0.0f, 1e-4f);
    EXPECT_NEAR(pm->velocity[2], c.vz, 1e-3f);
  }
}

TEST_F(Ladder, JumpPushesOffAlongTheNormal) {
  Run(kInJump);
  EXPECT_EQ(pm->moveType, kMoveWalk);
  EXPECT_LT(pm->velocity[0], -200.0f);
}

TEST_F(Ladder, ControlledPlayersIgnoreLadders) {
  pm->flags |= kFlControlled;
  Run(kInForward);
  EXPECT_EQ(pm->moveType, kMoveWalk);
}

}  // namespace
