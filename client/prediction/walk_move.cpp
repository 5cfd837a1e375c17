// Walking, air, water and ladder movement: gravity halves, friction, acceleration, sliding, stepping, swimming.
#include <cmath>

#include "core/vector_ops.h"
#include "prediction/move_internal.h"

namespace {

// Moves a walking, swimming or climbing player for one command. The walk applies half of gravity,
// picks the water jump, swimming, ground or air path, and applies the other half after a dry move.
// The paths turn the command into a wished direction and speed, accelerate towards it, and trace
// the result, sliding along whatever is hit. All of them work on the velocity and origin in
// g_pmove, and baseVelocity is added for the trace and taken out again by the walk.
constexpr int kMaxBumps = 4;
// A bump adds at most one plane, so this must not fall below kMaxBumps if every plane of a slide
// is to be kept.
constexpr int kMaxPlanes = 5;

// Adds only what is missing along dir, so speed in other directions is untouched. With wishSpeed
// 250, 200 already along dir, accel 10, 0.01 s and friction 1, the step is 25 and the missing part
// 50, so the speed along dir becomes 225.
void Accelerate(const float* dir, float wishSpeed, float accel) {
  PlayerMoveState* pm = g_pmove;
  if (pm->dead || pm->waterJumpTime != 0.0f) return;
  const float add = wishSpeed - VecDot(pm->velocity, dir);
  if (add <= 0.0f) return;
  float speed = accel * pm->frameTime * wishSpeed * pm->friction;
  if (speed > add) speed = add;
  VecMulAdd(pm->velocity, speed, dir, pm->velocity);
}

void AirAccelerate(const float* dir, float wishSpeed, float accel) {
  PlayerMoveState* pm = g_pmove;
  if (pm->dead || pm->waterJumpTime != 0.0f) return;
  // The cap of 30 limits the speed reached along dir, while the step below still uses the full
  // wishSpeed. A player moving fast can therefore still gain speed sideways to the motion.
  const float capped = wishSpeed > 30.0f ? 30.0f : wishSpeed;
  const float add = capped - VecDot(pm->velocity, dir);
  if (add <= 0.0f) return;
  float speed = wishSpeed * accel * pm->frameTime * pm->friction;
  if (speed > add) speed = add;
  VecMulAdd(pm->velocity, speed, dir, pm->velocity);
}

// The flat wish of the ground and air moves, capped at the max speed.
float FlatWish(float* dir) {
  PlayerMoveState* pm = g_pmove;
  // Flattening and normalizing keeps a look up or down from slowing the move. It changes the
  // record's own vectors, so later steps of this command see them flat.
  pm->forward[2] = 0.0f;
  pm->right[2] = 0.0f;
  VecNormalize(pm->forward);
  VecNormalize(pm->right);
  const float fmove = pm->command.forwardMove, smove = pm->command.sideMove;
  float wish[3] = {pm->forward[0] * fmove + pm->right[0] * smove, pm->forward[1] * fmove + pm->right[1] * smove, 0.0f};
  VecCopy(wish, dir);
  float wishSpeed = VecNormalize(dir);
  if (wishSpeed > pm->maxSpeed) wishSpeed = pm->maxSpeed;
  return wishSpeed;
}

// Counts the jump's milliseconds down and ends it when they run out or the player is clear of the
// water. The horizontal velocity is replaced by moveDirection, which the water jump check pointed
// at the wall, so steering has no effect meanwhile.
void WaterJump() {
  PlayerMoveState* pm = g_pmove;
  if (pm->waterJumpTime > 10000.0f) pm->waterJumpTime = 10000.0f;
  pm->waterJumpTime -= pm->command.durationMs;
  if (pm->waterJumpTime < 0.0f || pm->waterLevel == 0) {
    pm->waterJumpTime = 0.0f;
    pm->flags &= ~kFlWaterJump;
  }
  pm->velocity[0] = pm->moveDirection[0];
  pm->velocity[1] = pm->moveDirection[1];
}

const char* const kWadeSounds[4] = {"player/pl_wade1.wav", "player/pl_wade2.wav", "player/pl_wade3.wav",
                                    "player/pl_wade4.wav"};

}  // namespace

void PlayerMove_PlayWade() {
  PlayerMoveState* pm = g_pmove;
  const int32_t pick = pm->moveOps.randomLong(0, 3);
  pm->moveOps.playSound(4, kWadeSounds[pick >= 0 && pick <= 3 ? pick : 0], 1.0f, 0.8f, 0, 100);
}

// Half of gravity goes in before the move and half after it, so the move uses the mean speed of
// the frame. With gravity 800 and 0.01 s that is 4 before and 4 after. The vertical base velocity
// is used up here and cleared, or it would be added again with the rest.
void PlayerMove_StartGravity() {
  PlayerMoveState* pm = g_pmove;
  pm->velocity[2] -= PlayerMove_GravityFactor() * pm->settings->gravity * 0.5f * pm->frameTime;
  pm->velocity[2] += pm->baseVelocity[2] * pm->frameTime;
  pm->baseVelocity[2] = 0.0f;
  PlayerMove_SanitizeVelocity();
}

void PlayerMove_FinishFallGravity() {
  PlayerMoveState* pm = g_pmove;
  if (pm->waterJumpTime != 0.0f) return;
  pm->velocity[2] -= PlayerMove_GravityFactor() * pm->settings->gravity * pm->frameTime * 0.5f;
  PlayerMove_SanitizeVelocity();
}

// Expects the ground, water level and fall speed the driver has just found. ladder just suppresses
// the ordinary jump; it is non-null here after a jump off the ladder, whose push must not be
// overwritten.
void PlayerMove_WalkMove(const PhysEntity* ladder) {
  PlayerMoveState* pm = g_pmove;
  if (pm->waterLevel <= 1 && pm->waterJumpTime == 0.0f) PlayerMove_StartGravity();

  if (pm->waterJumpTime != 0.0f) {
    WaterJump();
    PlayerMove_SlideMove();
    PlayerMove_UpdateWaterLevel();
    return;
  }

  if (pm->waterLevel >= 2) {
    // A player sinking faster than 180 cannot start a water jump.
    if (pm->waterLevel == 2 && pm->velocity[2] >= -180.0f) PlayerMove_WaterJumpCheck();
    if (pm->velocity[2] < 0.0f && pm->waterJumpTime != 0.0f) pm->waterJumpTime = 0.0f;
    if (pm->command.buttons & kInJump) PlayerMove_HandleJump();
    else pm->oldButtons &= ~kInJump;
    PlayerMove_SwimMove();
    // The swim adds baseVelocity before any of its returns, so it can be taken out here in every
    // case.
    VecSubtract(pm->velocity, pm->baseVelocity, pm->velocity);
    PlayerMove_UpdateGround();
  } else {
    if (pm->command.buttons & kInJump) {
      if (!ladder) PlayerMove_HandleJump();
    } else {
      pm->oldButtons &= ~kInJump;
    }
    // Tested after the jump, which may have changed the ground. Clearing z removes the half step
    // of gravity, so friction works on the horizontal speed alone.
    if (pm->groundEntity != -1) {
      pm->velocity[2] = 0.0f;
      if (pm->waterJumpTime == 0.0f) PlayerMove_Friction();
    }
    PlayerMove_SanitizeVelocity();
    if (pm->groundEntity != -1) PlayerMove_GroundMove();
    else PlayerMove_AirMove();
    PlayerMove_UpdateGround();
    VecSubtract(pm->velocity, pm->baseVelocity, pm->velocity);
    PlayerMove_SanitizeVelocity();
    // The level is read afresh, because the ground update may have found the player in deeper
    // water.
    if (pm->waterLevel <= 1) PlayerMove_FinishFallGravity();
    if (pm->groundEntity != -1) {
      pm->velocity[2] = 0.0f;
      if (!pm->dead && pm->fallVelocity >= 250.0f) PlayerMove_Landing();
      // Cleared after the landing has used it, so one fall is not counted again in later commands.
      pm->fallVelocity = 0.0f;
    }
  }

  if ((pm->waterLevel == 0) != (pm->oldWaterLevel == 0)) PlayerMove_PlayWade();
}

void PlayerMove_Friction() {
  PlayerMoveState* pm = g_pmove;
  const float speed = VecLength(pm->velocity);
  // Also keeps the divisions by speed below away from zero.
  if (speed < 0.1f) return;
  const MovementSettings& s = *pm->settings;
  const int hull = PlayerMove_Hull();
  float start[3], stop[3];
  // Probes 16 units ahead in the direction of motion, from the bottom of the hull 34 units down.
  // When nothing is hit there is a drop ahead, and edgeFriction scales the braking.
  start[0] = stop[0] = pm->origin[0] + 16.0f * pm->velocity[0] / speed;
  start[1] = stop[1] = pm->origin[1] + 16.0f * pm->velocity[1] / speed;
  start[2] = pm->origin[2] + pm->hullMins[hull][2];
  stop[2] = start[2] - 34.0f;
  const MoveTrace trace = pm->moveOps.playerTrace(start, stop, 0, -1);
  float friction = trace.fraction == 1.0f ? s.friction * s.edgeFriction : s.friction;
  friction *= pm->friction;
  // At speed 50 with stopSpeed 100, friction 4 and 0.01 s the loss is 4 rather than 2, so slow
  // motion comes to a full stop.
  const float control = speed < s.stopSpeed ? s.stopSpeed : speed;
  const float drop = control * pm->frameTime * friction;
  float newSpeed = speed - drop;
  if (newSpeed < 0.0f) newSpeed = 0.0f;
  VecScale(pm->velocity, newSpeed / speed, pm->velocity);
}

void PlayerMove_GroundMove() {
  PlayerMoveState* pm = g_pmove;
  if (pm->fuser2 > 0.0f) {
    // fuser2 is in milliseconds and the slowdown fades as it runs down: at 1000 the factor is
    // 0.81, near 0 it is almost 1.
    const float factor = (100.0f - pm->fuser2 * 0.001f * 19.0f) * 0.01f;
    pm->velocity[0] *= factor;
    pm->velocity[1] *= factor;
  }
  float dir[3];
  const float wishSpeed = FlatWish(dir);
  pm->velocity[2] = 0.0f;
  Accelerate(dir, wishSpeed, pm->settings->accelerate);
  pm->velocity[2] = 0.0f;

  VecAdd(pm->velocity, pm->baseVelocity, pm->velocity);
  if (VecLength(pm->velocity) < 1.0f) {
    VecClear(pm->velocity);
    return;
  }

  const bool wasOnGround = pm->groundEntity != -1;
  float dest[3] = {pm->origin[0] + pm->velocity[0] * pm->frameTime, pm->origin[1] + pm->velocity[1] * pm->frameTime,
                   pm->origin[2]};
  MoveTrace trace = pm->moveOps.playerTrace(pm->origin, dest, 0, -1);
  // The straight path is free, so neither sliding nor stepping is needed.
  if (trace.fraction == 1.0f) {
    VecCopy(trace.endPos, pm->origin);
    return;
  }
  if ((!wasOnGround && pm->waterLevel == 0) || pm->waterJumpTime != 0.0f) return;

  // Two attempts from the same start: a plain slide, then a step up, a slide and a step down. The
  // start must be restored between them, and the attempt that got further horizontally wins.
  float original[3], originalVelocity[3], down[3], downVelocity[3];
  VecCopy(pm->origin, original);
  VecCopy(pm->velocity, originalVelocity);
  PlayerMove_SlideMove();
  VecCopy(pm->origin, down);
  VecCopy(pm->velocity, downVelocity);

  VecCopy(original, pm->origin);
  VecCopy(originalVelocity, pm->velocity);
  VecCopy(pm->origin, dest);
  dest[2] += pm->settings->stepSize;
  trace = pm->moveOps.playerTrace(pm->origin, dest, 0, -1);
  if (!trace.startSolid && !trace.allSolid) VecCopy(trace.endPos, pm->origin);
  PlayerMove_SlideMove();
  VecCopy(pm->origin, dest);
  dest[2] -= pm->settings->stepSize;
  trace = pm->moveOps.playerTrace(pm->origin, dest, 0, -1);

  // Coming down on a slope too steep to stand on rules the step out, however far it went.
  bool useDown = trace.planeNormal[2] < 0.7f;
  if (!useDown) {
    if (!trace.startSolid && !trace.allSolid) VecCopy(trace.endPos, pm->origin);
    // Kept on purpose: the stepped position also goes into the record's up vector.
    VecCopy(pm->origin, pm->up);
    // Squared distances are enough for the comparison; on a tie the stepped position stays.
    const float downDist =
        (down[0] - original[0]) * (down[0] - original[0]) + (down[1] - original[1]) * (down[1] - original[1]);
    const float upDist = (pm->origin[0] - original[0]) * (pm->origin[0] - original[0]) +
                         (pm->origin[1] - original[1]) * (pm->origin[1] - original[1]);
    useDown = downDist > upDist;
  }
  if (useDown) {
    VecCopy(down, pm->origin);
    pm->velocity[0] = downVelocity[0];
    pm->velocity[1] = downVelocity[1];
  }
  // The vertical speed comes from the plain slide in both cases, so stepping up adds no lift.
  pm->velocity[2] = downVelocity[2];
}

void PlayerMove_AirMove() {
  PlayerMoveState* pm = g_pmove;
  float dir[3];
  const float wishSpeed = FlatWish(dir);
  AirAccelerate(dir, wishSpeed, pm->settings->airAccelerate);
  VecAdd(pm->velocity, pm->baseVelocity, pm->velocity);
  PlayerMove_SlideMove();
}

// Moves for one frame, turning the velocity along each surface hit, in up to four traces. The
// result has bit 1 for a floor, bit 2 for a vertical wall, and is 4 when the player is inside
// solid.
int PlayerMove_SlideMove() {
  PlayerMoveState* pm = g_pmove;
  float planes[kMaxPlanes][3];
  int planeCount = 0;
  int blocked = 0;
  float primal[3], reference[3];
  VecCopy(pm->velocity, primal);
  VecCopy(pm->velocity, reference);
  float timeLeft = pm->frameTime;
  float totalFraction = 0.0f;
  static const float kZero[3] = {0, 0, 0};

  for (int bump = 0; bump < kMaxBumps; ++bump) {
    if (VecEqual(pm->velocity, kZero)) break;
    float end[3];
    VecMulAdd(pm->origin, timeLeft, pm->velocity, end);
    const MoveTrace trace = pm->moveOps.playerTrace(pm->origin, end, 0, -1);
    totalFraction += trace.fraction;
    if (trace.allSolid) {
      VecClear(pm->velocity);
      return 4;
    }
    if (trace.fraction > 0.0f) {
      VecCopy(trace.endPos, pm->origin);
      VecCopy(pm->velocity, reference);
      // Progress was made, so the earlier planes no longer hem the player in and just the new one
      // counts.
      planeCount = 0;
    }
    if (trace.fraction == 1.0f) break;

    PlayerMove_RecordTouch(trace, pm->velocity);
    if (trace.planeNormal[2] > 0.7f) blocked |= 1;
    if (trace.planeNormal[2] == 0.0f) blocked |= 2;
    // After a quarter of a 0.01 s move, 0.0075 s are left for the next trace.
    timeLeft -= timeLeft * trace.fraction;
    if (planeCount >= kMaxPlanes) {
      VecClear(pm->velocity);
      break;
    }
    VecCopy(trace.planeNormal, planes[planeCount]);
    ++planeCount;

    // The first surface hit in the air or on unusual friction may bounce: with bounce 1 and
    // friction 0.5 a wall returns half the speed. Floors get an overbounce of 1 and do not bounce.
    if (planeCount == 1 && pm->moveType == kMoveWalk && (pm->groundEntity == -1 || pm->friction != 1.0f)) {
      const float overbounce = planes[0][2] > 0.7f ? 1.0f : 1.0f + pm->settings->bounce * (1.0f - pm->friction);
      float clipped[3];
      PlayerMove_ClipAgainstPlane(reference, planes[0], clipped, overbounce);
      VecCopy(clipped, pm->velocity);
      VecCopy(clipped, reference);
      continue;
    }

    int taken = -1;
    // Looks for a plane whose clipped velocity does not run into another plane of the list; the
    // first one found is used.
    for (int i = 0; i < planeCount && taken < 0; ++i) {
      PlayerMove_ClipAgainstPlane(reference, planes[i], pm->velocity, 1.0f);
      bool away = true;
      for (int j = 0; j < planeCount && away; ++j)
        if (j != i && VecDot(pm->velocity, planes[j]) < 0.0f) away = false;
      if (away) taken = i;
    }
    if (taken < 0) {
      if (planeCount != 2) {
        VecClear(pm->velocity);
        break;
      }
      float crease[3];
      VecCross(planes[0], planes[1], crease);
      // Two planes form a corner, so what remains is motion along the line where they meet. With
      // three or more the player stops.
      VecScale(crease, VecDot(crease, pm->velocity), pm->velocity);
    }
    // A result pointing against the starting velocity would make the player jitter in a corner, so
    // it stops instead.
    if (VecDot(pm->velocity, primal) <= 0.0f) {
      VecClear(pm->velocity);
      break;
    }
  }
  if (totalFraction == 0.0f) VecClear(pm->velocity);
  return blocked;
}

void PlayerMove_WaterJumpCheck() {
  PlayerMoveState* pm = g_pmove;
  if (pm->dead) return;
  float flatVelocity[3] = {pm->velocity[0], pm->velocity[1], 0.0f};
  const float speed = VecNormalize(flatVelocity);
  float flatForward[3] = {pm->forward[0], pm->forward[1], 0.0f};
  VecNormalize(flatForward);
  // Moving away from where the player looks does not start a jump; standing still does not prevent
  // it.
  if (speed != 0.0f && VecDot(flatVelocity, flatForward) < 0.0f) return;

  const int savedHull = pm->hull;
  // Changed for the two probes and restored at the end, so a return added in between would have to
  // restore it too.
  pm->hull = 2;
  float start[3] = {pm->origin[0], pm->origin[1], pm->origin[2] + 8.0f};
  float end[3];
  VecMulAdd(start, 24.0f, flatForward, end);
  MoveTrace trace = pm->moveOps.playerTrace(start, end, 0, -1);
  if (trace.fraction < 1.0f && std::fabs(trace.planeNormal[2]) < 0.1f) {
    // Takes the 8 units off again and raises the probe to the top of the player's own hull. A wall
    // at the low probe and free space at this one means an edge to climb out on.
    start[2] += pm->hullMaxs[savedHull >= 0 && savedHull < kMoveHulls ? savedHull : 0][2] - 8.0f;
    VecMulAdd(start, 24.0f, flatForward, end);
    VecScale(trace.planeNormal, -50.0f, pm->moveDirection);
    trace = pm->moveOps.playerTrace(start, end, 0, -1);
    if (trace.fraction == 1.0f) {
      pm->waterJumpTime = 2000.0f;
      pm->velocity[2] = 225.0f;
      // Marks jump as already held, so the button is not taken for a new press.
      pm->oldButtons |= kInJump;
      pm->flags |= kFlWaterJump;
    }
  }
  pm->hull = savedHull;
}

void PlayerMove_SwimMove() {
  PlayerMoveState* pm = g_pmove;
  const MoveCommand& cmd = pm->command;
  float wish[3];
  for (int i = 0; i < 3; ++i) wish[i] = pm->forward[i] * cmd.forwardMove + pm->right[i] * cmd.sideMove;
  // Without any input the swimmer sinks, with a wish of 60 downwards before the factor of 0.8
  // below.
  if (cmd.forwardMove == 0.0f && cmd.sideMove == 0.0f && cmd.upMove == 0.0f) wish[2] -= 60.0f;
  else wish[2] += cmd.upMove;

  float dir[3];
  VecCopy(wish, dir);
  float wishSpeed = VecNormalize(dir);
  if (wishSpeed > pm->maxSpeed) {
    VecScale(wish, pm->maxSpeed / wishSpeed, wish);
    wishSpeed = pm->maxSpeed;
  }
  wishSpeed *= 0.8f;

  VecAdd(pm->velocity, pm->baseVelocity, pm->velocity);
  const float speed = VecLength(pm->velocity);
  float newSpeed = 0.0f;
  if (speed != 0.0f) {
    newSpeed = speed - pm->frameTime * speed * pm->settings->friction * pm->friction;
    if (newSpeed < 0.0f) newSpeed = 0.0f;
    VecScale(pm->velocity, newSpeed / speed, pm->velocity);
  }
  if (wishSpeed < 0.1f) return;

  // Measured against the whole remaining speed, not the part along the wish, so a fast swimmer
  // gains nothing by turning.
  const float add = wishSpeed - newSpeed;
  if (add > 0.0f) {
    VecNormalize(wish);
    float accel = pm->settings->accelerate * pm->friction * pm->frameTime * wishSpeed;
    if (accel > add) accel = add;
    VecMulAdd(pm->velocity, accel, wish, pm->velocity);
  }

  float dest[3], start[3];
  VecMulAdd(pm->origin, pm->frameTime, pm->velocity, dest);
  VecCopy(dest, start);
  // Traces from above the target down to it, which lifts the swimmer over ledges up to about
  // stepSize. If the start is in solid, an ordinary slide is made instead.
  start[2] += pm->settings->stepSize + 1.0f;
  const MoveTrace trace = pm->moveOps.playerTrace(start, dest, 0, -1);
  if (!trace.startSolid && !trace.allSolid) VecCopy(trace.endPos, pm->origin);
  else PlayerMove_SlideMove();
}

// Sets the velocity for a ladder; the driver's kMoveFly branch then carries out the motion without
// gravity. The trace towards the middle of the ladder's bounds supplies the normal of the face
// being climbed.
void PlayerMove_ClimbLadder(PhysEntity* ladder) {
  PlayerMoveState* pm = g_pmove;
  if (pm->moveType == kMoveNoClip) return;
  float mins[3], maxs[3], center[3];
  pm->moveOps.modelBounds(ladder->model, mins, maxs);
  VecAdd(mins, maxs, center);
  VecScale(center, 0.5f, center);
  pm->moveType = kMoveFly;

  const int hull = PlayerMove_Hull();
  float floor[3] = {pm->origin[0], pm->origin[1], pm->origin[2] + pm->hullMins[hull][2] - 1.0f};
  int trueContents = 0;
  const bool onFloor = pm->moveOps.pointContents(floor, &trueContents) == kContentsSolid;
  pm->gravity = 0.0f;

  MoveTrace trace{};
  pm->moveOps.traceModel(ladder, pm->origin, center, &trace);
  if (trace.fraction == 1.0f) return;

  float forward[3], right[3];
  AnglesToVectors(pm->angles, forward, right, nullptr);
  float speed = pm->maxSpeed < 200.0f ? pm->maxSpeed : 200.0f;
  if (pm->flags & kFlDucking) speed *= 0.333f;
  const int buttons = pm->command.buttons;
  float forwardAmount = 0.0f, rightAmount = 0.0f;
  if (buttons & kInBack) forwardAmount -= speed;
  if (buttons & kInForward) forwardAmount += speed;
  if (buttons & kInMoveLeft) rightAmount -= speed;
  if (buttons & kInMoveRight) rightAmount += speed;

  const float* normal = trace.planeNormal;
  if (buttons & kInJump) {
    // Back to walking with a push of 270 straight off the face.
    pm->moveType = kMoveWalk;
    VecScale(normal, 270.0f, pm->velocity);
    return;
  }
  if (forwardAmount == 0.0f && rightAmount == 0.0f) {
    VecClear(pm->velocity);
    return;
  }
  float wish[3], perp[3], lateral[3], tmp[3];
  for (int i = 0; i < 3; ++i) wish[i] = forward[i] * forwardAmount + right[i] * rightAmount;
  static const float kUp[3] = {0, 0, 1};
  VecCross(kUp, normal, perp);
  VecNormalize(perp);
  // Negative when the wish points into the ladder. That part is turned into climbing: with normal
  // 1, 0, 0 and a wish of -200, 0, 0, into is -200, tmp points up, and the velocity becomes 0, 0,
  // 200.
  const float into = VecDot(wish, normal);
  VecMulAdd(wish, -into, normal, lateral);
  VecCross(normal, perp, tmp);
  VecMulAdd(lateral, -into, tmp, pm->velocity);
  // At the foot of the ladder, backing off would otherwise turn into motion down into the floor;
  // the extra 200 carries the player away from it.
  if (onFloor && into > 0.0f) VecMulAdd(pm->velocity, 200.0f, normal, pm->velocity);
}

void PlayerMove_Landing() {
  PlayerMoveState* pm = g_pmove;
  float volume = 0.0f;
  if (pm->waterLevel > 0) volume = 0.5f;
  else if (pm->fallVelocity > 580.0f) volume = 1.0f;
  else if (pm->fallVelocity > 290.0f) volume = 0.85f;
  // Out of water, falls from 250 to 290 reach this method but end here without a sound or a punch.
  if (volume <= 0.0f) return;
  PlayerMove_ProbeGroundTexture();
  PlayerMove_EmitStepSound(PlayerMove_StepKindOfTexture(pm->textureType), volume);
  pm->stepSoundTime = 300;
  // A fall at 600 tilts the view by 7.8.
  pm->punchAngle[2] = pm->fallVelocity * 0.013f;
  if (pm->punchAngle[0] > 8.0f) pm->punchAngle[0] = 8.0f;
}
