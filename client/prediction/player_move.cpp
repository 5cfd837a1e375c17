// The per-command movement driver: command preparation, unsticking, ground and water checks, simple movement types.
#include "prediction/player_move.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/director_camera.h"
#include "core/vector_ops.h"
#include "prediction/move_internal.h"

// Runs one movement command on the record the engine hands in. The entry call stores the record in
// g_pmove, brings its counts into range and passes control to the driver, which prepares the
// command, counts down the timers, frees a stuck player, looks for ground, water and a ladder, and
// then moves by the record's move type. The steps hand their results on through fields of that one
// record, so their order matters: touches are cleared before the traces that record them, and
// ground and water are known before the move reads them.
PlayerMoveState* g_pmove = nullptr;

namespace {

float g_nudges[kNudgeCount][3];
// One slot per player and side, plus a spare per side for indices beyond the table.
UnstickSlot g_unstick[2][kUnstickPlayers + 1];

// A negative count becomes 0, so loops over it do not run; with a limit of 64, 70 becomes 64.
int ClampCount(int32_t count, int limit) { return count < 0 ? 0 : (count > limit ? limit : count); }

// Counts and the hull come from the engine's record; a value outside its array is
// brought inside before any loop or index uses it.
void ClampRecord(PlayerMoveState* move) {
  move->physEntityCount = ClampCount(move->physEntityCount, kMovePhysEntities);
  move->movingEntityCount = ClampCount(move->movingEntityCount, kMoveMovingEntities);
  move->touchCount = ClampCount(move->touchCount, kMoveTouched);
  if (move->hull < 0 || move->hull >= kMoveHulls) move->hull = 0;
}

// Looks at the bits: an exponent with all bits set marks infinity or NaN, whatever the sign and
// mantissa.
bool NotFinite(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits & 0x7F800000u) == 0x7F800000u;
}

// The next nudge of this player and side: its index in the table.
int NextNudge(UnstickSlot& slot, float* offset) {
  // The double remainder also handles a negative next: -1 gives 53, and 54 wraps round to 0.
  const int index = ((slot.next % kNudgeCount) + kNudgeCount) % kNudgeCount;
  slot.next = index + 1;
  VecCopy(g_nudges[index], offset);
  return index;
}

bool IsPlayerEntity(int index) {
  return index >= 0 && index < g_pmove->physEntityCount && g_pmove->physEntities[index].player != 0;
}

bool HasModel(int index) {
  return index >= 0 && index < g_pmove->physEntityCount && g_pmove->physEntities[index].model != nullptr;
}

// The tilt grows with the sideways speed up to rollAngle and takes that speed's sign. With
// rollAngle 2 and rollSpeed 200, a side speed of 100 gives 1 and 300 gives 2. The division is
// reached only when side is below rollSpeed, so it cannot divide by zero.
float CalcRoll(const float* view, const float* velocity, float rollAngle, float rollSpeed) {
  float right[3];
  AnglesToVectors(view, nullptr, right, nullptr);
  float side = VecDot(velocity, right);
  const float sign = side < 0.0f ? -1.0f : 1.0f;
  side = std::fabs(side);
  if (side < rollSpeed) side = side * rollAngle / rollSpeed;
  else side = rollAngle;
  return side * sign;
}

// Per second the punch loses half its length plus 10, keeping its direction: a length of 10 over
// 0.01 s drops by 0.15 to 9.85. Without the floor at 0 a short punch would flip to the opposite
// side.
void DropPunchAngle() {
  float length = VecNormalize(g_pmove->punchAngle);
  length -= (length * 0.5f + 10.0f) * g_pmove->frameTime;
  if (length < 0.0f) length = 0.0f;
  VecScale(g_pmove->punchAngle, length, g_pmove->punchAngle);
}

}  // namespace

UnstickSlot& PlayerMove_UnstickSlot(int server, int player) {
  const int side = server ? 1 : 0;
  return g_unstick[side][player >= 0 && player < kUnstickPlayers ? player : kUnstickPlayers];
}

const float (*PlayerMove_NudgeTable())[3] { return g_nudges; }

// Entries stand in the order they are tried: shifts of an eighth of a unit, lifts of 1 and 6, then
// shifts of 2 units. The adds come to 17 + 3 + 6 + 27 + 1 = 54, exactly kNudgeCount. add does not
// check n, so a longer list needs a larger count.
void PlayerMove_BuildNudgeTable() {
  int n = 0;
  auto add = [&n](float x, float y, float z) {
    g_nudges[n][0] = x;
    g_nudges[n][1] = y;
    g_nudges[n][2] = z;
    ++n;
  };
  const float fine[3] = {-0.125f, 0.0f, 0.125f};
  for (float z : fine) add(0, 0, z);
  for (float y : fine) add(0, y, 0);
  for (float x : fine) add(x, 0, 0);
  for (float x : {-0.125f, 0.125f})
    for (float y : {-0.125f, 0.125f})
      for (float z : {-0.125f, 0.125f}) add(x, y, z);
  add(0, 0, 0);
  add(0, 0, 1);
  add(0, 0, 6);
  const float coarse[3] = {-2.0f, 0.0f, 2.0f};
  for (float y : coarse) add(0, y, 0);
  for (float x : coarse) add(x, 0, 0);
  for (float z : {0.0f, 1.0f, 6.0f})
    for (float x : coarse)
      for (float y : coarse) add(x, y, z);
  add(0, 0, 0);
}

void PlayerMove_ResetModuleState() {
  std::memset(g_unstick, 0, sizeof g_unstick);
  DirectorCamera = DirectorCameraRecord{};
  PlayerMove_ResetMaterials();
}

void PlayerMove_Init(PlayerMoveState* move) {
  g_pmove = move;
  if (!move) return;
  ClampRecord(move);
  PlayerMove_BuildNudgeTable();
  PlayerMove_LoadMaterials();
}

void PlayerMove_Run(PlayerMoveState* move, int server) {
  g_pmove = move;
  if (!move) return;
  ClampRecord(move);
  PlayerMove_Simulate(server != 0);
  // The flag follows groundEntity as the move left it, so the two agree when the run ends.
  if (move->groundEntity != -1) move->flags |= kFlOnGround;
  else move->flags &= ~kFlOnGround;
  if (!move->multiplayer && move->moveType == kMoveWalk) move->friction = 1.0f;
}

int PlayerMove_GetPhysEntInfo(int index) {
  // This can be called between runs, when the count may have been written again, so it is clamped
  // here too.
  if (!g_pmove || index < 0 || index >= ClampCount(g_pmove->physEntityCount, kMovePhysEntities)) return -1;
  return g_pmove->physEntities[index].info;
}

void PlayerMove_Simulate(bool server) {
  PlayerMoveState* pm = g_pmove;
  pm->server = server ? 1 : 0;
  // Kept on purpose: the preparation (the punch decay) still sees the previous command's frame time.
  PlayerMove_PrepareCommand();
  // Must come before the ground check and the move, which add this command's touches.
  pm->touchCount = 0;
  const int duration = pm->command.durationMs;
  pm->frameTime = duration * 0.001f;

  // The timers run in milliseconds, stop at 0, and count down before the early returns below, so
  // they also advance for observers and stuck players.
  if (pm->stepSoundTime > 0) {
    pm->stepSoundTime -= duration;
    if (pm->stepSoundTime < 0) pm->stepSoundTime = 0;
  }
  if (pm->duckTime > 0) {
    pm->duckTime -= duration;
    if (pm->duckTime < 0) pm->duckTime = 0;
  }
  if (pm->swimTime > 0) {
    pm->swimTime -= duration;
    if (pm->swimTime < 0) pm->swimTime = 0;
  }
  if (pm->fuser2 > 0) {
    pm->fuser2 -= duration;
    if (pm->fuser2 < 0) pm->fuser2 = 0;
  }

  AnglesToVectors(pm->angles, pm->forward, pm->right, pm->up);

  if ((pm->spectator || pm->iuser1 > 0) && (pm->iuser3 <= 0 || pm->deadFlag == 2)) {
    PlayerMove_ObserverMove();
    PlayerMove_UpdateGround();
    return;
  }

  // A nonzero result means the player is still stuck, and the rest of the command is skipped.
  if (pm->moveType != kMoveNone && pm->moveType != kMoveNoClip && PlayerMove_Unstick()) return;

  PlayerMove_UpdateGround();
  // Taken after the ground check refreshed the level and before the move changes it, so the walk
  // can tell at its end whether the player entered or left water.
  pm->oldWaterLevel = pm->waterLevel;
  // Positive while falling; the landing in the walk reads it and sets it back to 0.
  if (pm->groundEntity == -1) pm->fallVelocity = -pm->velocity[2];

  const bool controlled = (pm->flags & kFlControlled) != 0;
  PhysEntity* ladder = nullptr;
  if (!pm->dead && !controlled) ladder = PlayerMove_FindLadder();

  PlayerMove_HandleCrouch();
  PlayerMove_FootstepTick();

  if (!pm->dead && !controlled) {
    if (ladder) PlayerMove_ClimbLadder(ladder);
    else if (pm->moveType != kMoveWalk && pm->moveType != kMoveNoClip) pm->moveType = kMoveWalk;
  }

  switch (pm->moveType) {
    case kMoveNone: break;
    case kMoveWalk: PlayerMove_WalkMove(ladder); break;
    case kMoveFly:
      PlayerMove_UpdateWaterLevel();
      if (pm->command.buttons & kInJump) {
        if (!ladder) PlayerMove_HandleJump();
      } else {
        pm->oldButtons &= ~kInJump;
      }
      // baseVelocity takes part in the slide and is then removed, so velocity keeps the player's
      // own motion.
      VecAdd(pm->velocity, pm->baseVelocity, pm->velocity);
      PlayerMove_SlideMove();
      VecSubtract(pm->velocity, pm->baseVelocity, pm->velocity);
      break;
    case kMoveToss:
    case kMoveBounce: PlayerMove_TossMove(); break;
    case kMoveNoClip: PlayerMove_NoClipMove(); break;
    default:
      pm->moveOps.conDevPrint("Bogus pmove player movetype %i on (%i) 0=cl 1=sv\n", pm->moveType, pm->server);
      break;
  }
}

void PlayerMove_PrepareCommand() {
  PlayerMoveState* pm = g_pmove;
  MoveCommand& cmd = pm->command;
  // A clientMaxSpeed of 0 sets no limit; other values can lower maxSpeed but not raise it.
  if (pm->clientMaxSpeed != 0.0f && pm->clientMaxSpeed < pm->maxSpeed) pm->maxSpeed = pm->clientMaxSpeed;

  const float moves[3] = {cmd.forwardMove, cmd.sideMove, cmd.upMove};
  const float speed = VecLength(moves);
  // One ratio for all three keeps the direction: moves of 300, 400, 0 have length 500 and become
  // 150, 200, 0 at a maxSpeed of 250.
  if (speed != 0.0f && speed > pm->maxSpeed) {
    const float ratio = pm->maxSpeed / speed;
    cmd.forwardMove *= ratio;
    cmd.sideMove *= ratio;
    cmd.upMove *= ratio;
  }
  // The buttons stay as they are; just the moves are zeroed.
  if ((pm->flags & (kFlFrozen | kFlControlled)) || pm->dead) {
    cmd.forwardMove = 0.0f;
    cmd.sideMove = 0.0f;
    cmd.upMove = 0.0f;
  }

  // Decays before it is added to the view, so the angles below hold the reduced punch.
  DropPunchAngle();

  if (!pm->dead) {
    float view[3];
    VecAdd(cmd.viewAngles, pm->punchAngle, view);
    const float roll = CalcRoll(view, pm->velocity, pm->settings->rollAngle, pm->settings->rollSpeed);
    pm->angles[0] = view[0];
    pm->angles[1] = view[1];
    pm->angles[2] = roll * 4.0f;
  } else {
    VecCopy(pm->oldAngles, pm->angles);
    if (pm->inDuck) {
      PlayerMove_StandUp();
      pm->inDuck = 0;
    }
    pm->viewOffset[2] = -8.0f;
  }
  // A yaw of 270 becomes -90. One turn is taken off at most, and values below -180 stay.
  if (pm->angles[1] > 180.0f) pm->angles[1] -= 360.0f;
}

// Returns 0 when the command may go on and 1 while the player is stuck. testPosition answers -1
// for a free spot. The client first runs through the whole table at once; after that either side
// tries one nudge per call, and the slot remembers where to continue.
int PlayerMove_Unstick() {
  PlayerMoveState* pm = g_pmove;
  MoveTrace trace{};
  int hit = pm->moveOps.testPosition(pm->origin, &trace);
  UnstickSlot& slot = PlayerMove_UnstickSlot(pm->server, pm->playerIndex);
  if (hit == -1) {
    slot.next = 0;
    return 0;
  }

  float base[3], offset[3], test[3];
  VecCopy(pm->origin, base);

  // pm->server is 0 here, so client and slot are the same slot. After 54 failed tries next stands
  // at 54, which the following draw wraps to 0.
  if (!pm->server && (hit == 0 || HasModel(hit))) {
    UnstickSlot& client = PlayerMove_UnstickSlot(0, pm->playerIndex);
    client.next = 0;
    for (int i = 0; i < kNudgeCount; ++i) {
      NextNudge(client, offset);
      VecAdd(base, offset, test);
      if (pm->moveOps.testPosition(test, &trace) == -1) {
        client.next = 0;
        VecCopy(test, pm->origin);
        return 0;
      }
    }
  }

  const double now = pm->moveOps.floatTime();
  // Less than 0.05 s after the last attempt the player counts as stuck without a new touch or
  // nudge.
  if (slot.lastTime >= now - 0.05) return 1;
  slot.lastTime = now;

  pm->moveOps.stuckTouch(hit, &trace);

  const int index = NextNudge(slot, offset);
  VecAdd(base, offset, test);
  hit = pm->moveOps.testPosition(test, &trace);
  if (hit == -1) {
    slot.next = 0;
    // Entries 0 to 26 report success with the origin unchanged; from 27 on the nudged position is
    // taken over.
    if (index >= kNudgeCount / 2) VecCopy(test, pm->origin);
    return 0;
  }

  // hit now names what blocked the nudged spot. If that is a player, the search widens to 5
  // heights from 0 to 72 with 9 spots each, lowest first, so at most 45 tests.
  if ((pm->command.buttons & (kInAttack | kInJump | kInDuck)) && IsPlayerEntity(hit)) {
    for (float z = 0.0f; z <= 72.0f; z += 18.0f)
      for (float x = -8.0f; x <= 8.0f; x += 8.0f)
        for (float y = -8.0f; y <= 8.0f; y += 8.0f) {
          const float step[3] = {x, y, z};
          VecAdd(base, step, test);
          if (pm->moveOps.testPosition(test, &trace) == -1) {
            VecCopy(test, pm->origin);
            return 0;
          }
        }
  }
  return 1;
}

void PlayerMove_UpdateGround() {
  PlayerMoveState* pm = g_pmove;
  PlayerMove_UpdateWaterLevel();
  // Rising faster than 180 counts as airborne even with a floor just below, or the snap further
  // down would pull the player back.
  if (pm->velocity[2] > 180.0f) {
    pm->groundEntity = -1;
    return;
  }
  float point[3] = {pm->origin[0], pm->origin[1], pm->origin[2] - 2.0f};
  const MoveTrace trace = pm->moveOps.playerTrace(pm->origin, point, 0, -1);
  // A normal z below 0.7 means a slope steeper than about 45 degrees, which does not count as
  // ground.
  pm->groundEntity = trace.planeNormal[2] < 0.7f ? -1 : trace.hitEntity;
  if (pm->groundEntity != -1) {
    pm->waterJumpTime = 0.0f;
    if (pm->waterLevel < 2 && !trace.startSolid && !trace.allSolid) VecCopy(trace.endPos, pm->origin);
  }
  if (trace.hitEntity > 0) PlayerMove_RecordTouch(trace, pm->velocity);
}

// Samples near the feet, at the middle of the hull and at the eyes, going on only while the last
// point was wet, which gives levels 0 to 3. Returns true from level 2. For a dead player the
// former level and type stay in place.
bool PlayerMove_UpdateWaterLevel() {
  PlayerMoveState* pm = g_pmove;
  if (pm->dead || pm->deadFlag) return false;
  const int hull = PlayerMove_Hull();
  const float* mins = pm->hullMins[hull];
  const float* maxs = pm->hullMaxs[hull];
  float point[3] = {pm->origin[0] + (mins[0] + maxs[0]) * 0.5f, pm->origin[1] + (mins[1] + maxs[1]) * 0.5f,
                    pm->origin[2] + mins[2] + 1.0f};
  pm->waterLevel = 0;
  pm->waterType = kContentsEmpty;

  auto isWater = [](int contents) { return contents <= kContentsWater && contents >= kContentsCurrentDown; };
  int trueContents = kContentsEmpty;
  int contents = pm->moveOps.pointContents(point, &trueContents);
  if (isWater(contents)) {
    pm->waterType = contents;
    pm->waterLevel = 1;
    point[2] = pm->origin[2] + (mins[2] + maxs[2]) * 0.5f;
    int ignored = 0;
    if (isWater(pm->moveOps.pointContents(point, &ignored))) {
      pm->waterLevel = 2;
      point[2] = pm->origin[2] + pm->viewOffset[2];
      if (isWater(pm->moveOps.pointContents(point, &ignored))) pm->waterLevel = 3;
    }
  }
  if (trueContents <= kContentsCurrent0 && trueContents >= kContentsCurrentDown) {
    static const float kCurrents[6][3] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // Each call adds the push again, so the number of calls in a command matters. At level 2 it is
    // 100 along the current's axis; the rows follow the contents values down from
    // kContentsCurrent0.
    VecMulAdd(pm->baseVelocity, 50.0f * pm->waterLevel, kCurrents[kContentsCurrent0 - trueContents], pm->baseVelocity);
  }
  return pm->waterLevel > 1;
}

void PlayerMove_SanitizeVelocity() {
  PlayerMoveState* pm = g_pmove;
  const float limit = pm->settings->maxVelocity;
  for (int i = 0; i < 3; ++i) {
    // Must precede the limits: a NaN fails both comparisons and would pass through them.
    if (NotFinite(pm->velocity[i])) {
      pm->moveOps.conPrint("PM  Got a NaN velocity %i\n", i);
      pm->velocity[i] = 0.0f;
    }
    if (NotFinite(pm->origin[i])) {
      pm->moveOps.conPrint("PM  Got a NaN origin on %i\n", i);
      pm->origin[i] = 0.0f;
    }
    if (pm->velocity[i] > limit) {
      pm->moveOps.conDevPrint("PM  Got a velocity too high on %i\n", i);
      pm->velocity[i] = limit;
    } else if (pm->velocity[i] < -limit) {
      pm->moveOps.conDevPrint("PM  Got a velocity too low on %i\n", i);
      pm->velocity[i] = -limit;
    }
  }
}

// The trace comes by value so the velocity can be written into the copy that is stored. An entity
// is listed once per command; a repeat or a full list returns 0.
int PlayerMove_RecordTouch(MoveTrace trace, const float* velocity) {
  PlayerMoveState* pm = g_pmove;
  for (int i = 0; i < pm->touchCount; ++i)
    if (pm->touched[i].hitEntity == trace.hitEntity) return 0;
  VecCopy(velocity, trace.deltaVelocity);
  if (pm->touchCount >= kMoveTouched) {
    pm->moveOps.conDevPrint("Too many entities were touched!\n");
    return 0;
  }
  pm->touched[pm->touchCount++] = trace;
  return 1;
}

// One straight trace without sliding. move is a distance, not a velocity, and the caller deals
// with whatever was hit.
MoveTrace PlayerMove_PushBy(const float* move) {
  PlayerMoveState* pm = g_pmove;
  float end[3];
  VecAdd(pm->origin, move, end);
  const MoveTrace trace = pm->moveOps.playerTrace(pm->origin, end, 0, -1);
  VecCopy(trace.endPos, pm->origin);
  if (trace.fraction < 1.0f && !trace.allSolid) PlayerMove_RecordTouch(trace, pm->velocity);
  return trace;
}

// Removes the part of in along normal, overbounce times. For in 100, 0, -50 and normal 0, 0, 1, an
// overbounce of 1 leaves 100, 0, 0 and 2 gives 100, 0, 50. in and out may be the same array, as in
// the toss, because backoff is computed before the first write.
int PlayerMove_ClipAgainstPlane(const float* in, const float* normal, float* out, float overbounce) {
  int blocked = 0;
  if (normal[2] > 0.0f) blocked |= 1;
  if (normal[2] == 0.0f) blocked |= 2;
  const float backoff = VecDot(in, normal) * overbounce;
  for (int i = 0; i < 3; ++i) {
    out[i] = in[i] - normal[i] * backoff;
    if (out[i] > -0.1f && out[i] < 0.1f) out[i] = 0.0f;
  }
  return blocked;
}

void PlayerMove_ObserverMove() {
  PlayerMoveState* pm = g_pmove;
  if (pm->iuser1 == 3) {
    // A changed director view is taken over once; clearing the flag returns later commands to the
    // player's own steering.
    if (DirectorCamera.changed) {
      VecCopy(DirectorCamera.origin, pm->origin);
      VecCopy(DirectorCamera.angles, pm->angles);
      VecClear(pm->velocity);
      DirectorCamera.changed = 0;
      return;
    }
    const MovementSettings& s = *pm->settings;
    const float speed = VecLength(pm->velocity);
    if (speed < 1.0f) {
      VecClear(pm->velocity);
    } else {
      // Below stopSpeed the loss is computed from stopSpeed, so a slow drift ends instead of
      // fading ever more slowly.
      const float control = speed < s.stopSpeed ? s.stopSpeed : speed;
      float newSpeed = speed - control * pm->frameTime * s.friction * 1.5f;
      if (newSpeed < 0.0f) newSpeed = 0.0f;
      VecScale(pm->velocity, newSpeed / speed, pm->velocity);
    }
    VecNormalize(pm->forward);
    VecNormalize(pm->right);
    float wish[3];
    for (int i = 0; i < 3; ++i)
      wish[i] = pm->forward[i] * pm->command.forwardMove + pm->right[i] * pm->command.sideMove;
    wish[2] += pm->command.upMove;
    float dir[3];
    VecCopy(wish, dir);
    float wishSpeed = VecNormalize(dir);
    if (wishSpeed > s.spectatorMaxSpeed) wishSpeed = s.spectatorMaxSpeed;
    const float add = wishSpeed - VecDot(pm->velocity, dir);
    if (add > 0.0f) {
      float accel = s.accelerate * pm->frameTime * wishSpeed;
      if (accel > add) accel = add;
      VecMulAdd(pm->velocity, accel, dir, pm->velocity);
    }
    // There is no trace, so the observer passes through walls.
    VecMulAdd(pm->origin, pm->frameTime, pm->velocity, pm->origin);
    return;
  }
  if (pm->iuser2 <= 0) return;
  for (int i = 0; i < pm->physEntityCount; ++i) {
    const PhysEntity& target = pm->physEntities[i];
    if (target.info != pm->iuser2) continue;
    VecCopy(target.origin, pm->origin);
    VecCopy(target.angles, pm->angles);
    VecClear(pm->velocity);
    return;
  }
}

void PlayerMove_NoClipMove() {
  PlayerMoveState* pm = g_pmove;
  VecNormalize(pm->forward);
  VecNormalize(pm->right);
  float wish[3];
  for (int i = 0; i < 3; ++i) wish[i] = pm->forward[i] * pm->command.forwardMove + pm->right[i] * pm->command.sideMove;
  wish[2] += pm->command.upMove;
  VecMulAdd(pm->origin, pm->frameTime, wish, pm->origin);
  VecClear(pm->velocity);
}

void PlayerMove_TossMove() {
  PlayerMoveState* pm = g_pmove;
  PlayerMove_UpdateWaterLevel();
  if (pm->velocity[2] > 0.0f) pm->groundEntity = -1;
  static const float kZero[3] = {0, 0, 0};
  if (pm->groundEntity != -1 && VecEqual(pm->baseVelocity, kZero) && VecEqual(pm->velocity, kZero)) return;

  PlayerMove_SanitizeVelocity();
  pm->velocity[2] -= PlayerMove_GravityFactor() * pm->settings->gravity * pm->frameTime;
  // The vertical base velocity becomes speed and is cleared, so the add below brings in just its x
  // and y.
  pm->velocity[2] += pm->baseVelocity[2] * pm->frameTime;
  pm->baseVelocity[2] = 0.0f;
  PlayerMove_SanitizeVelocity();

  VecAdd(pm->velocity, pm->baseVelocity, pm->velocity);
  PlayerMove_SanitizeVelocity();
  float move[3];
  VecScale(pm->velocity, pm->frameTime, move);
  VecSubtract(pm->velocity, pm->baseVelocity, pm->velocity);
  MoveTrace trace = PlayerMove_PushBy(move);
  PlayerMove_SanitizeVelocity();

  if (trace.allSolid) {
    pm->groundEntity = trace.hitEntity;
    VecClear(pm->velocity);
    return;
  }
  if (trace.fraction == 1.0f) {
    PlayerMove_UpdateWaterLevel();
    return;
  }
  // With a friction of 0.5 this is 1.5, and half the speed into the surface comes back; a friction
  // of 1 gives no bounce.
  const float overbounce = pm->moveType == kMoveBounce ? 2.0f - pm->friction : 1.0f;
  PlayerMove_ClipAgainstPlane(pm->velocity, trace.planeNormal, pm->velocity, overbounce);

  if (trace.planeNormal[2] > 0.7f) {
    if (pm->velocity[2] < pm->settings->gravity * pm->frameTime) {
      pm->groundEntity = trace.hitEntity;
      pm->velocity[2] = 0.0f;
    }
    // 900 is 30 squared: a bounce slower than 30 ends here, and a toss stops at its first floor.
    if (VecDot(pm->velocity, pm->velocity) < 900.0f || pm->moveType != kMoveBounce) {
      pm->groundEntity = trace.hitEntity;
      VecClear(pm->velocity);
    } else {
      VecScale(pm->velocity, (1.0f - trace.fraction) * pm->frameTime * 0.9f, move);
      PlayerMove_PushBy(move);
    }
  }
  PlayerMove_UpdateWaterLevel();
}

PhysEntity* PlayerMove_FindLadder() {
  PlayerMoveState* pm = g_pmove;
  for (int i = 0; i < pm->movingEntityCount; ++i) {
    PhysEntity* entity = &pm->movingEntities[i];
    if (!entity->model || pm->moveOps.modelType(entity->model) != 0 || entity->contents != kContentsLadder) continue;
    float offset[3] = {0, 0, 0};
    MoveHull* hull = pm->moveOps.hullForModel(entity, offset);
    if (!hull) continue;
    float test[3];
    // Moves the point into the hull's own coordinates, since the entity may be offset from them.
    VecSubtract(pm->origin, offset, test);
    if (pm->moveOps.hullPointContents(hull, hull->firstClipNode, test) != kContentsEmpty) return entity;
  }
  return nullptr;
}
