// Crouching and jumping: the crouch transition, standing up, jumps from ground or water, the long jump.
#include <cmath>
#include <cstring>

#include "core/vector_ops.h"
#include "prediction/move_internal.h"

namespace {

// Works on the shared g_pmove state and turns the duck and jump buttons into hull, view height,
// origin and velocity changes. PlayerMove_HandleCrouch runs the transition down and hands over to
// PlayerMove_StandUp when the button is up. PlayerMove_HandleJump reads the inDuck, duckTime and
// ducking flag those two leave behind. In oldButtons the crouch code refreshes just the duck bit,
// while the jump code sets the jump bit itself.
constexpr float kViewStanding = 17.0f;
constexpr float kViewCrouched = 12.0f;
constexpr float kSlowDownMs = 1315.7894f;

// Raises a blocked origin one unit at a time; back where it was when no height frees it.
void FixCrouchStuck() {
  PlayerMoveState* pm = g_pmove;
  MoveTrace trace{};
  if (pm->moveOps.testPosition(pm->origin, &trace) == -1) return;
  float start[3];
  VecCopy(pm->origin, start);
  for (int i = 0; i < 36; ++i) {
    pm->origin[2] += 1.0f;
    if (pm->moveOps.testPosition(pm->origin, &trace) == -1) return;
  }
  VecCopy(start, pm->origin);
}

// A full timer of 1315.7894 gives (100 - 25) * 0.01 = 0.75, and an expired one gives 1.
float SlowDownFactor(float timer) { return (100.0f - timer * 0.001f * 19.0f) * 0.01f; }

bool LongJumpAllowed() {
  PlayerMoveState* pm = g_pmove;
  // The info string is searched as text, so the buffer's last byte is forced to a terminator
  // first.
  pm->physInfo[sizeof pm->physInfo - 1] = '\0';
  const char* value = pm->moveOps.infoValue(pm->physInfo, "slj");
  return value && value[0] == '1';
}

}  // namespace

void PlayerMove_HandleCrouch() {
  PlayerMoveState* pm = g_pmove;
  MoveCommand& cmd = pm->command;
  // Has to be taken before the next line overwrites the duck bit, or a fresh press would never
  // show.
  const int pressed = cmd.buttons & ~pm->oldButtons;
  pm->oldButtons = (pm->oldButtons & ~kInDuck) | (cmd.buttons & kInDuck);

  if (pm->iuser3 & 16) {
    if (pm->flags & kFlDucking) PlayerMove_StandUp();
    return;
  }
  if (pm->dead) return;
  if (!(cmd.buttons & kInDuck) && !pm->inDuck && !(pm->flags & kFlDucking)) return;

  cmd.forwardMove *= 0.333f;
  cmd.sideMove *= 0.333f;
  cmd.upMove *= 0.333f;

  if (!(cmd.buttons & kInDuck)) {
    PlayerMove_StandUp();
    return;
  }
  if ((pressed & kInDuck) && !(pm->flags & kFlDucking)) {
    pm->duckTime = 1000.0f;
    pm->inDuck = 1;
  }
  if (!pm->inDuck) return;

  const float* standMins = pm->hullMins[0];
  const float* crouchMins = pm->hullMins[1];
  // On the ground the crouch completes once duckTime is down to 600; in the air it completes at
  // once and the origin stays put.
  if (pm->duckTime / 1000.0f <= 0.6f || pm->groundEntity == -1) {
    pm->hull = 1;
    pm->viewOffset[2] = kViewCrouched;
    pm->flags |= kFlDucking;
    pm->inDuck = 0;
    if (pm->groundEntity != -1) {
      // Shifting the origin by the difference of the hull bottoms keeps the feet at the same
      // height.
      for (int i = 0; i < 3; ++i) pm->origin[i] -= crouchMins[i] - standMins[i];
      FixCrouchStuck();
      PlayerMove_UpdateGround();
    }
    return;
  }
  const float more = crouchMins[2] - standMins[2];
  const float t = 1.0f - pm->duckTime / 1000.0f;
  // A duck time above the full second (only a record can hold one) keeps the standing view.
  float f = 0.0f;
  if (t >= 0.0f) {
    // Smooth blend: duckTime 800 gives t = 0.2, s = 0.5 and f = 0.5, halfway down. At 600 f
    // reaches 1, and the view then meets the height that the lowered origin with kViewCrouched
    // gives.
    const float s = 2.5f * t;
    f = 3.0f * s * s - 2.0f * s * s * s;
  }
  pm->viewOffset[2] = (kViewCrouched - more) * f + (1.0f - f) * kViewStanding;
}

void PlayerMove_StandUp() {
  PlayerMoveState* pm = g_pmove;
  float newOrigin[3];
  VecCopy(pm->origin, newOrigin);
  if (pm->groundEntity != -1)
    for (int i = 0; i < 3; ++i) newOrigin[i] += pm->hullMins[1][i] - pm->hullMins[0][i];

  MoveTrace trace = pm->moveOps.playerTrace(newOrigin, newOrigin, 0, -1);
  if (trace.startSolid) return;
  pm->hull = 0;
  // Same spot again, now with the standing hull. If it does not fit, the crouched hull comes back
  // and nothing else has changed.
  trace = pm->moveOps.playerTrace(newOrigin, newOrigin, 0, -1);
  if (trace.startSolid) {
    pm->hull = 1;
    return;
  }
  pm->flags &= ~kFlDucking;
  pm->inDuck = 0;
  pm->viewOffset[2] = kViewStanding;
  pm->duckTime = 0.0f;
  pm->stepSoundTime = pm->stepSoundTime > 100 ? pm->stepSoundTime - 100 : 0;
  VecCopy(newOrigin, pm->origin);
  PlayerMove_UpdateGround();
}

void PlayerMove_HandleJump() {
  PlayerMoveState* pm = g_pmove;
  if (pm->dead) {
    pm->oldButtons |= kInJump;
    return;
  }
  if (pm->waterJumpTime != 0.0f) {
    pm->waterJumpTime -= pm->command.durationMs;
    if (pm->waterJumpTime < 0.0f) pm->waterJumpTime = 0.0f;
    return;
  }
  if (pm->waterLevel >= 2) {
    pm->groundEntity = -1;
    if (pm->waterType == kContentsWater) pm->velocity[2] = 100.0f;
    else if (pm->waterType == kContentsSlime) pm->velocity[2] = 80.0f;
    else pm->velocity[2] = 50.0f;
    if (pm->swimTime <= 0.0f) {
      pm->swimTime = 1000.0f;
      PlayerMove_PlayWade();
    }
    return;
  }
  if (pm->groundEntity == -1) {
    pm->oldButtons |= kInJump;
    return;
  }
  if (pm->oldButtons & kInJump) return;
  if (pm->inDuck && (pm->flags & kFlDucking)) return;

  PlayerMove_ProbeGroundTexture();
  pm->groundEntity = -1;

  const float limit = pm->maxSpeed * 1.2f;
  const float speed = VecLength(pm->velocity);
  // With maxSpeed 250 the limit is 300; a speed of 400 is scaled by 300 / 400 * 0.8 = 0.6 to 240,
  // below the limit and not just down to it.
  if (limit > 0.0f && speed > limit) VecScale(pm->velocity, limit / speed * 0.8f, pm->velocity);

  if (VecLength(pm->velocity) >= 150.0f) PlayerMove_EmitStepSound(PlayerMove_StepKindOfTexture(pm->textureType), 1.0f);

  if ((pm->inDuck || (pm->flags & kFlDucking)) && LongJumpAllowed() && (pm->command.buttons & kInDuck) &&
      pm->duckTime > 0.0f && VecLength(pm->velocity) > 50.0f) {
    pm->punchAngle[0] = -5.0f;
    for (int i = 0; i < 2; ++i) pm->velocity[i] = pm->forward[i] * 350.0f * 1.6f;
    pm->velocity[2] = std::sqrt(89600.0f);
  } else {
    pm->velocity[2] = std::sqrt(72000.0f);
  }
  // The timer left by the previous jump weakens this one, so it must be read before it is
  // restarted.
  if (pm->fuser2 > 0.0f) pm->velocity[2] *= SlowDownFactor(pm->fuser2);
  pm->fuser2 = kSlowDownMs;

  PlayerMove_FinishFallGravity();
  pm->oldButtons |= kInJump;
}
