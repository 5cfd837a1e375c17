// The movement driver: nudges and unsticking, dead players, roll, the touch list, the checks, simple movement types.
#include <cmath>

#include "core/director_camera.h"
#include "tests/move_fixture.h"

namespace {

using PlayerMoveDriver = CMoveTest;

TEST_F(PlayerMoveDriver, NudgeTableIsInItsOrder) {
  Spawn(0, 0, kStand);
  const float e = 0.125f;
  // Entries 0 to 8 shift one axis by 0.125, 9 to 16 are the corners, and 18 and 19 lift only.
  // Entries 20 to 25 shift one axis by 2, and three 3 x 3 grids follow at heights 0, 1 and 6 from
  // entries 26, 35 and 44. The zero entries count too: the unstick tests refer to nudges by index,
  // so dropping one would shift all that follow.
  const float expected[kNudgeCount][3] = {
      {0, 0, -e},   {0, 0, 0},   {0, 0, e},   {0, -e, 0}, {0, 0, 0},   {0, e, 0},  {-e, 0, 0}, {0, 0, 0}, {e, 0, 0},
      {-e, -e, -e}, {-e, -e, e}, {-e, e, -e}, {-e, e, e}, {e, -e, -e}, {e, -e, e}, {e, e, -e}, {e, e, e}, {0, 0, 0},
      {0, 0, 1},    {0, 0, 6},   {0, -2, 0},  {0, 0, 0},  {0, 2, 0},   {-2, 0, 0}, {0, 0, 0},  {2, 0, 0}, {-2, -2, 0},
      {-2, 0, 0},   {-2, 2, 0},  {0, -2, 0},  {0, 0, 0},  {0, 2, 0},   {2, -2, 0}, {2, 0, 0},  {2, 2, 0}, {-2, -2, 1},
      {-2, 0, 1},   {-2, 2, 1},  {0, -2, 1},  {0, 0, 1},  {0, 2, 1},   {2, -2, 1}, {2, 0, 1},  {2, 2, 1}, {-2, -2, 6},
      {-2, 0, 6},   {-2, 2, 6},  {0, -2, 6},  {0, 0, 6},  {0, 2, 6},   {2, -2, 6}, {2, 0, 6},  {2, 2, 6}, {0, 0, 0}};
  const float(*table)[3] = PlayerMove_NudgeTable();
  for (int i = 0; i < kNudgeCount; ++i)
    for (int a = 0; a < 3; ++a) EXPECT_EQ(table[i][a], expected[i][a]) << "nudge " << i << " axis " << a;
}

// A player sunk 0.5 into the floor and 1.5 into a wall on +x: the first nudge
// that frees him is (-2, -2, 1), the 36th.
class Unstick : public CMoveTest {
 protected:
  void SetUp() override {
    CMoveTest::SetUp();
    Box(16, -200, 0, 64, 200, 200);  // wall face at x = 16, the player's box reaches 17.5
    // One nudge has to clear both overlaps, so it needs at least 1.5 towards -x and 0.5 upwards.
    // The grid at height 0 fails on the floor and the lone lifts fail on the wall.
    Spawn(1.5f, 0, kStand - 0.5f);
  }
};

TEST_F(Unstick, ServerTriesOneNudgePerIntervalAndMovesOnlyFromTheSecondHalf) {
  ASSERT_NE(world.TestPosition(pm->origin, 0), -1);
  // Two commands 30 ms apart: the second one is within the interval and does nothing.
  Run(0, 0, 0, 0, 10, 1);
  EXPECT_EQ(world.stuckTouches, 1);
  world.time += 0.02;
  Run(0, 0, 0, 0, 10, 1);
  EXPECT_EQ(world.stuckTouches, 1);
  // The slot holds the index of the nudge to try next. One attempt has been made, so it has moved
  // from 0 to 1, and the command that came too early did not advance it.
  EXPECT_EQ(PlayerMove_UnstickSlot(1, 0).next, 1);

  int commands = 2;
  // The limit of 200 commands only keeps a search that never succeeds from looping for ever.
  while (pm->origin[0] == 1.5f && commands < 200) {
    // The step of 0.06 s is long enough for every command from here on to be allowed its attempt.
    world.time += 0.06;
    Run(0, 0, 0, 0, 10, 1);
    ++commands;
  }
  // Nudges 0 to 34 only test (nudge 18 and 19 would free the feet but not the wall); 35 moves.
  EXPECT_EQ(world.stuckTouches, 36);
  // Nudge 35 takes x from 1.5 to -0.5 and y from 0 to -2, and the search index then returns to 0
  // for the next time he is stuck.
  EXPECT_FLOAT_EQ(pm->origin[0], -0.5f);
  EXPECT_FLOAT_EQ(pm->origin[1], -2.0f);
  EXPECT_EQ(world.TestPosition(pm->origin, 0), -1);
  EXPECT_EQ(PlayerMove_UnstickSlot(1, 0).next, 0);
  EXPECT_EQ(PlayerMove_UnstickSlot(0, 0).next, 0) << "the client's state is its own";
}

TEST_F(Unstick, AFreeNudgeInTheFirstHalfOnlyResetsTheCycle) {
  // Sunk into the floor only: nudge 18 (0, 0, 1) frees him, but it is a test-only nudge.
  pm->origin[0] = -10.0f;
  // Puts plenty of time behind any earlier attempt, so that the first command of the loop is not
  // held back by the interval.
  world.time += 1.0;
  // Nineteen commands try nudges 0 to 18, and the last of them is the lift by 1 that would free
  // him. At x = -10 his box ends at 6, well short of the wall at 16.
  for (int i = 0; i < 19; ++i) {
    Run(0, 0, 0, 0, 10, 1);
    world.time += 0.06;
  }
  EXPECT_EQ(world.stuckTouches, 19);
  // The position is unchanged even though the nudge found a free spot.
  EXPECT_FLOAT_EQ(pm->origin[2], kStand - 0.5f);
  EXPECT_EQ(PlayerMove_UnstickSlot(1, 0).next, 0) << "a free position starts the next search at the first nudge";
}

TEST_F(Unstick, ClientSearchesAllNudgesInOneCommand) {
  Run(0, 0, 0, 0, 10, 0);
  // The client ends at the same place as the server, but in a single command and without reporting
  // a touch.
  EXPECT_EQ(world.stuckTouches, 0);
  EXPECT_FLOAT_EQ(pm->origin[0], -0.5f);
  EXPECT_FLOAT_EQ(pm->origin[1], -2.0f);
}

TEST_F(Unstick, PlayerIndicesBeyondTheTableShareASpareSlot) {
  pm->playerIndex = 5000;
  Run(0, 0, 0, 0, 10, 1);
  EXPECT_EQ(world.stuckTouches, 1);
  // An index that is too high and one that is negative lead to the same spare slot.
  EXPECT_EQ(&PlayerMove_UnstickSlot(1, 5000), &PlayerMove_UnstickSlot(1, -3));
  EXPECT_NE(&PlayerMove_UnstickSlot(1, 5000), &PlayerMove_UnstickSlot(1, 63));
  // The search made under index 5000 must not have written to the slot of a regular player.
  EXPECT_EQ(PlayerMove_UnstickSlot(1, 63).next, 0);
}

TEST_F(PlayerMoveDriver, StuckInAnotherPlayerClimbsOverHimWhileJumping) {
  const float other[3] = {20, 0, kStand};
  world.AddPlayer(other, 2);
  Spawn(0, 0, kStand);
  // The next nudge, (0, 0, 0), is blocked by the other player himself.
  PlayerMove_UnstickSlot(1, 0).next = 1;
  Run(kInJump, 0, 0, 0, 10, 1);
  // Every spot of the grid overlaps him up to z = 72, where the first one, (-8, -8), is free.
  EXPECT_FLOAT_EQ(pm->origin[0], -8.0f);
  EXPECT_FLOAT_EQ(pm->origin[1], -8.0f);
  // One unit of slack is left for the height, while x and y have to match the first spot of the
  // grid exactly.
  EXPECT_GE(pm->origin[2], kStand + 72.0f - 1.0f);
  EXPECT_EQ(world.lastStuckEntity, 1);
}

TEST_F(PlayerMoveDriver, DeadPlayerWithUnknownMovementTypeIsReportedAndKeepsStill) {
  Spawn(0, 0, kStand);
  pm->dead = 1;
  pm->moveType = 7;
  // The old angles differ from the 90 looked at below, so the 45 expected later shows that a dead
  // player's view is taken from them and not from the command.
  pm->oldAngles[1] = 45.0f;
  Look(10, 90);
  Run(0, 200, 0, 0);
  ASSERT_EQ(host.prints.size(), 1u);
  EXPECT_EQ(host.prints[0], "moveOps.conDevPrint: Bogus pmove player movetype 7 on (0) 0=cl 1=sv\n");
  EXPECT_FLOAT_EQ(pm->origin[0], 0.0f);
  EXPECT_FLOAT_EQ(pm->angles[1], 45.0f);
  EXPECT_FLOAT_EQ(pm->viewOffset[2], -8.0f);
}

TEST_F(PlayerMoveDriver, LivingPlayerWithUnknownMovementTypeWalks) {
  Spawn(0, 0, kStand);
  pm->moveType = 7;
  Run(0, 250, 0, 0);
  EXPECT_TRUE(host.prints.empty());
  // The type itself is rewritten in the record, so an unknown value does not outlast the command,
  // and nothing is printed, unlike for a dead player.
  EXPECT_EQ(pm->moveType, kMoveWalk);
  EXPECT_GT(pm->origin[0], 0.0f);
}

TEST_F(PlayerMoveDriver, RollFollowsTheSideSpeed) {
  // The full roll is 4 x 2 = 8 degrees at a side speed of 200. Half that speed gives 4, and 400 is
  // held at 8. The sign follows the side.
  struct Case {
    float sideVelocity, roll;
  };
  // Yaw 0: the right vector is -y, so a velocity of -y is a side speed to the right.
  const Case cases[] = {{-200, 8}, {-100, 4}, {-400, 8}, {200, -8}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sideVelocity);
    // High above the floor, so that no contact with the ground takes part in the result.
    Spawn(0, 0, 500);
    world.settings.rollAngle = 2;
    world.settings.rollSpeed = 200;
    pm->velocity[1] = c.sideVelocity;
    Run();
    EXPECT_NEAR(pm->angles[2], c.roll, 1e-4f);
  }
}

TEST_F(PlayerMoveDriver, TouchListKeepsSixHundredDistinctEntities) {
  Spawn(0, 0, kStand);
  const float velocity[3] = {1, 2, 3};
  MoveTrace trace{};
  for (int i = 0; i < kMoveTouched; ++i) {
    trace.hitEntity = i + 1;
    ASSERT_EQ(PlayerMove_RecordTouch(trace, velocity), 1);
  }
  // The list is full by now, yet a known entity is refused without a message: the search for a
  // duplicate comes before the check for space. Only a new entity, 601, is reported.
  trace.hitEntity = 5;
  EXPECT_EQ(PlayerMove_RecordTouch(trace, velocity), 0) << "already listed";
  EXPECT_TRUE(host.prints.empty());
  trace.hitEntity = 601;
  EXPECT_EQ(PlayerMove_RecordTouch(trace, velocity), 0);
  ASSERT_EQ(host.prints.size(), 1u);
  EXPECT_EQ(host.prints[0], "moveOps.conDevPrint: Too many entities were touched!\n");
  EXPECT_EQ(pm->touchCount, kMoveTouched);
  EXPECT_EQ(pm->touched[0].deltaVelocity[2], 3.0f);
}

TEST_F(PlayerMoveDriver, CountsFromTheRecordAreClampedToTheirArrays) {
  Spawn(0, 0, kStand);
  pm->physEntityCount = 100000;
  pm->movingEntityCount = -4;
  pm->touchCount = 1 << 30;
  pm->hull = 77;
  Run(0, 100, 0, 0);
  // Counts beyond the array go to its size and negative ones to 0, whereas a bad hull falls back
  // to hull 0 and not to the highest.
  EXPECT_EQ(pm->physEntityCount, kMovePhysEntities);
  EXPECT_EQ(pm->movingEntityCount, 0);
  EXPECT_LE(pm->touchCount, kMoveTouched);
  EXPECT_EQ(pm->hull, 0);
  // Even with the count at its maximum, the index one past the end is refused.
  EXPECT_EQ(PlayerMove_GetPhysEntInfo(kMovePhysEntities), -1);
}

TEST_F(PlayerMoveDriver, ChecksRepairEachAxisWithItsMessage) {
  Spawn(0, 0, kStand);
  pm->velocity[0] = NAN;
  pm->velocity[1] = 2500;
  pm->velocity[2] = -INFINITY;
  pm->origin[1] = INFINITY;
  PlayerMove_SanitizeVelocity();
  // The order shows the work going axis by axis: velocity for NaN, then origin for NaN, then the
  // speed limit. Infinities are reported with the same words as NaN and become 0, while a finite
  // excess such as 2500 is cut to 2000.
  const std::vector<std::string> expected = {
      "moveOps.conPrint: PM  Got a NaN velocity 0\n",
      "moveOps.conPrint: PM  Got a NaN origin on 1\n",
      "moveOps.conDevPrint: PM  Got a velocity too high on 1\n",
      "moveOps.conPrint: PM  Got a NaN velocity 2\n",
  };
  EXPECT_EQ(host.prints, expected);
  EXPECT_EQ(pm->velocity[0], 0.0f);
  EXPECT_EQ(pm->velocity[1], 2000.0f);
  EXPECT_EQ(pm->velocity[2], 0.0f);
  EXPECT_EQ(pm->origin[1], 0.0f);
  pm->velocity[2] = -2001;
  PlayerMove_SanitizeVelocity();
  EXPECT_EQ(host.prints.back(), "moveOps.conDevPrint: PM  Got a velocity too low on 2\n");
  EXPECT_EQ(pm->velocity[2], -2000.0f);
}

TEST_F(PlayerMoveDriver, PhysEntInfoGivesEntityNumbersInsideTheList) {
  const float mins[3] = {100, 100, 0}, maxs[3] = {120, 120, 20};
  world.AddSolidEntity(mins, maxs, 42);
  Spawn(0, 0, kStand);
  // Index 0 is the world with entity number 0, so an index outside the list answers -1 to stay
  // distinct from it.
  EXPECT_EQ(PlayerMove_GetPhysEntInfo(0), 0);
  EXPECT_EQ(PlayerMove_GetPhysEntInfo(1), 42);
  EXPECT_EQ(PlayerMove_GetPhysEntInfo(2), -1);
  EXPECT_EQ(PlayerMove_GetPhysEntInfo(-1), -1);
}

TEST_F(PlayerMoveDriver, RoamingSpectatorTakesTheDirectorCameraOnce) {
  Spawn(0, 0, 500);
  pm->spectator = 1;
  pm->iuser1 = 3;
  pm->velocity[0] = 30;
  // The last member marks the camera as changed. The move takes over position and angles, stops
  // the spectator and clears the mark. Otherwise the next command would pull him back to the
  // camera.
  DirectorCamera = {{100, 200, 300}, {10, 20, 0}, 1};
  Run();
  EXPECT_FLOAT_EQ(pm->origin[0], 100);
  EXPECT_FLOAT_EQ(pm->origin[2], 300);
  EXPECT_FLOAT_EQ(pm->angles[1], 20);
  EXPECT_EQ(pm->velocity[0], 0.0f);
  EXPECT_EQ(DirectorCamera.changed, 0);

  // Then it flies: the forward move (capped at the max speed 250) accelerates by 5 x 0.01 x 250.
  Look(0, 0);
  Run(0, 400, 0, 0);
  EXPECT_NEAR(pm->velocity[0], 12.5f, 1e-4f);
  // The new speed already counts in the same command: 100 + 12.5 x 0.01 = 100.125.
  EXPECT_NEAR(pm->origin[0], 100.125f, 1e-4f);
  EXPECT_NEAR(pm->origin[2], 300.0f, 1e-4f) << "no gravity for a spectator";
}

TEST_F(PlayerMoveDriver, ChaseSpectatorFollowsItsTarget) {
  const float mins[3] = {300, 300, 0}, maxs[3] = {310, 310, 10};
  world.AddSolidEntity(mins, maxs, 7);
  Spawn(0, 0, 500);
  // The target is named by its entity number 7 but stands at index 1 of the list, behind the
  // world, so that is the record whose origin and angles are filled in.
  pm->physEntities[1].origin[0] = 305;
  pm->physEntities[1].angles[1] = 33;
  pm->iuser1 = 4;
  pm->iuser2 = 7;
  Run();
  EXPECT_FLOAT_EQ(pm->origin[0], 305);
  EXPECT_FLOAT_EQ(pm->angles[1], 33);
}

TEST_F(PlayerMoveDriver, NoClipFliesThroughWalls) {
  Box(5, -100, 0, 6, 100, 200);
  Spawn(0, 0, 100);
  pm->moveType = kMoveNoClip;
  Look(0, 90);
  // One hundred commands of 0.01 s make one second, so speeds of 100 forward and 50 up become
  // distances of 100 and 50. The speed is 0 again after each command, so nothing builds up.
  for (int i = 0; i < 100; ++i) Run(0, 100, 0, 50);
  EXPECT_NEAR(pm->origin[0], 0.0f, 1e-3f);
  EXPECT_NEAR(pm->origin[1], 100.0f, 1e-2f);
  EXPECT_NEAR(pm->origin[2], 150.0f, 1e-2f);
  EXPECT_EQ(pm->velocity[1], 0.0f);

  Look(0, 0);
  for (int i = 0; i < 100; ++i) Run(0, 100, 0, 0);
  EXPECT_NEAR(pm->origin[0], 100.0f, 1e-2f) << "the wall at x = 5 does not stop it";
}

TEST_F(PlayerMoveDriver, TossLandsAndStopsBounceComesBack) {
  struct Case {
    int type;
    float friction;
    float vz;  // after the command that meets the floor
    int ground;
  };
  // Falling at 400: gravity makes it 408; bounce with friction 0.5 reflects 1.5 times: 204 up.
  const Case cases[] = {{kMoveToss, 1.0f, 0.0f, 0}, {kMoveBounce, 0.5f, 204.0f, -1}, {kMoveBounce, 1.0f, 0.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // At 408 units a second one command covers 4.08 units, so a start 3 above the floor is sure to
    // reach it within the single Run.
    Spawn(0, 0, kStand + 3.0f);
    pm->dead = 1;  // a living player would be made to walk
    pm->moveType = c.type;
    pm->friction = c.friction;
    pm->velocity[2] = -400;
    Run();
    EXPECT_NEAR(pm->velocity[2], c.vz, 1e-3f);
    // Landing records entity 0, the world, as the ground, while -1 means that he is still in the
    // air. With friction 1 the bounce cancels the whole speed, and the player lands just as with a
    // toss.
    EXPECT_EQ(pm->groundEntity, c.ground);
    EXPECT_GT(pm->origin[2], kStand - 0.01f);
  }
}

}  // namespace
