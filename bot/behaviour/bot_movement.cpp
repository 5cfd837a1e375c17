// The movement checks after the task: special movement, teammates, stuck handling, falls and buttons.
#include <algorithm>
#include <cmath>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "graph/graph.h"

namespace bot {

namespace {

// Corrects the speeds and buttons a bot has chosen when teammates, obstacles, water, ladders or
// falls get in its way. AvoidTeammates steers around nearby teammates and leaves its sidestep
// timers and flags for HandleStuck, which stands down or limits itself while they are in force.
// Otherwise HandleStuck asks IsStuck, scores the remedies, orders them and tries them one after
// another. Both work mainly by overwriting forwardSpeed and sideSpeed, which ApplyMovementButtons
// turns into buttons, so a speed set after that call has no matching button.
constexpr int32_t kRemedyJump = 0;
// The values 0 to 3 double as indexes into the four-element score arrays, so keep them dense and
// in step with the array size.
constexpr int32_t kRemedyStrafeLeft = 1;
constexpr int32_t kRemedyStrafeRight = 2;
constexpr int32_t kRemedyDuck = 3;
// Marks an empty slot in remedyOrder. It has no score, and ApplyStuckRemedy does nothing for it.
constexpr int32_t kRemedyNone = 4;

tstd::Vec3D ToVec(const float (&v)[3]) { return tstd::Vec3D(v[0], v[1], v[2]); }

float Speed2d(const EntityVars& v) { return std::sqrt(v.velocity[0] * v.velocity[0] + v.velocity[1] * v.velocity[1]); }

// Partial ground counts here, while CheckFall tests for full ground alone.
bool OnGround(const EntityVars& v) { return (v.flags & (kFlagOnGround | kFlagPartialGround)) != 0; }

bool Ducking(const EntityVars& v) { return (v.flags & kFlagDucking) != 0; }

bool OnLadder(const EntityVars& v) { return v.movetype == kMoveFly; }

bool IsZero(const tstd::Vec3D& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }

bool NodeHas(int32_t node, int32_t flag) {
  const Graph& g = graph();
  return g.in_range(node) && (g.node(node).flags & flag) != 0;
}

bool Clear(const tstd::Vec3D& from, const tstd::Vec3D& to, int flags, Edict* skip) {
  TraceResult tr{};
  game().TraceLine(from, to, flags, skip, tr);
  // Looks at the fraction alone. The sight tests in ScoreStuckRemedies also refuse a trace that
  // starts in solid.
  return tr.fraction >= 1.0f;
}

bool IsStrafe(int32_t remedy) { return remedy == kRemedyStrafeLeft || remedy == kRemedyStrafeRight; }

// A teammate the avoidance no longer follows: dead, or moving through everything.
bool IsGone(const Edict* e) {
  if (!game().IsValidEntity(e)) return true;
  return e->v.deadflag != 0 || e->v.health <= 0.0f || e->v.movetype == kMoveNoClip;
}

}  // namespace

// ---- movement buttons ----

void Bot::ApplyMovementButtons() {
  if (entityVars == nullptr) return;
  const EntityVars& v = *entityVars;
  const float now = tstd::engine_time();
  if (cv("dont_shoot").value() > 0.0f) ReleaseButton(kButtonAttack);
  const int32_t held = buttons.value();
  if ((held & kButtonJump) != 0) lastJumpTime = now;
  // The bot tucks its legs for 0.85 s after a jump while in the air, but not in deep water or on a
  // ladder.
  if (now <= lastJumpTime + 0.85f && !OnGround(v) && v.waterlevel < 2 && !OnLadder(v)) SetInputFlags(kButtonDuck, 0.0f);
  // Speeds fill in a direction just when no button of that axis is held, so a direct button choice
  // wins over the speed.
  if ((buttons.value() & (kButtonForward | kButtonBack)) == 0) {
    if (forwardSpeed > 0.0f) SetInputFlags(kButtonForward, 0.0f);
    else if (forwardSpeed < 0.0f) SetInputFlags(kButtonBack, 0.0f);
  }
  // Must come before the strafe buttons are derived, or a leftover sideSpeed would push the
  // climber sideways.
  if (OnLadder(v)) {
    sideSpeed = 0.0f;
    ReleaseButton(kButtonMoveLeft | kButtonMoveRight);
  }
  if ((buttons.value() & (kButtonMoveLeft | kButtonMoveRight)) == 0) {
    if (sideSpeed > 0.0f) SetInputFlags(kButtonMoveRight, 0.0f);
    else if (sideSpeed < 0.0f) SetInputFlags(kButtonMoveLeft, 0.0f);
  }
}

// ---- special movement ----

void Bot::UpdateSpecialMovement() {
  if (entityVars == nullptr) return;
  // Runs before the node flags are read, so the crouch test sees whatever node state this call
  // leaves.
  CheckNodeProgress();
  const EntityVars& v = *entityVars;
  if ((currentNodeFlags & Crouch) != 0) {
    bool duck = true;
    // At a camp or goal node the bot ducks just when something blocks the space from 12 to 46
    // units above the node. A plain crouch node needs no such test.
    if ((currentNodeFlags & (Camp | Goal)) != 0) {
      TraceResult tr{};
      game().TraceLine(pathOrigin + tstd::Vec3D(0, 0, 12), pathOrigin + tstd::Vec3D(0, 0, 46),
                       kTraceIgnoreMonsters | kTraceThroughGlass, entity, tr);
      duck = tr.fraction < 0.95f;
    }
    if (duck) SetInputFlags(kButtonDuck, 0.15f);
  }
  if (v.waterlevel < 2) {
    if (OnLadder(v)) SetInputFlags(kButtonForward, 0.0f);
    return;
  }
  // Swimming starts here. A destination behind the view is reached by backing up, and beyond 60
  // degrees of pitch duck or jump adds the vertical movement.
  SetInputFlags(ViewDotToPoint(entity, destination) < 0.0f ? kButtonBack : kButtonForward, 0.0f);
  if (moveAngles.x > 60.0f) SetInputFlags(kButtonDuck, 0.0f);
  else if (moveAngles.x < -60.0f) SetInputFlags(kButtonJump, 0.0f);
}

// ---- falls ----

void Bot::CheckFall() {
  if (entityVars == nullptr) return;
  const EntityVars& v = *entityVars;
  if (NodeHas(previousNodes[0], Ladder) || NodeHas(currentNode, Ladder) || OnLadder(v)) return;
  const bool grounded = (v.flags & kFlagOnGround) != 0;
  const tstd::Vec3D here = origin();
  // While the bot stands, start and target are renewed on each call. Once it falls they are
  // frozen, so fallStart holds the last position on the ground.
  if (!falling) {
    if (!grounded) {
      if (v.waterlevel < 2 && v.fall_velocity > 100.0f) falling = true;
      return;
    }
    fallStart = here;
    if (currentNode != -1) fallTarget = pathOrigin;
    else if (game().IsValidEntity(enemy)) fallTarget = game().GetEntityOrigin(enemy);
    else fallTarget = tstd::Vec3D();
    return;
  }
  if (!grounded) return;
  // A landing inside the pause leaves falling set, so it is judged on a later grounded call, still
  // against the frozen start.
  if (!fallCheckTimer.passed()) return;
  falling = false;
  if (IsZero(fallStart) || IsZero(fallTarget)) return;
  const float h = (fallStart - fallTarget).length();
  const float m = (here - fallTarget).length();
  // Compares the distance to the target before (h) and after (m). With h = 200 the limit is 360:
  // landing 400 units away counts as thrown off course, 300 does not unless a height test applies.
  // A drop of more than 138 units below start or target is enough alone.
  const bool act = (h >= 124.0f && m > 1.8f * h && m > 146.0f) || fallTarget.z - here.z > 138.0f ||
                   fallStart.z - here.z > 138.0f || (currentNode != -1 && m > 32.0f && fallTarget.z - here.z > 138.0f);
  if (!act) return;
  // A node the bot can still walk to straight from the landing spot is kept; otherwise it is
  // cleared so that CheckNodeProgress starts without it.
  if (graph().in_range(currentNode) && !CanReachNodeDirectly(currentNode)) {
    currentNode = -1;
    CheckNodeProgress();
  }
  fallCheckTimer.set(1.0f);
}

// ---- teammate avoidance ----

bool Bot::IsSideBlocked(const tstd::Vec3D& direction) {
  const tstd::Vec3D from = origin();
  TraceResult tr{};
  // Hull 3 fits a ducking bot, 1 a standing one. Monsters are ignored, so this finds walls within
  // 40 units, not other players.
  game().TraceHull(from, from + direction * 40.0f, kTraceIgnoreMonsters,
                   entityVars != nullptr && Ducking(*entityVars) ? 3 : 1, entity, tr);
  return tr.fraction < 1.0f;
}

// Higher difficulty means less distance: 104 units at 0, 72 at 4.
float Bot::AvoidanceRadius() const { return static_cast<float>(5 - difficulty) * 8.0f + 64.0f; }

float Bot::AvoidanceHold(bool coming) const {
  // Spreads the hold over four lengths by bot index, so neighbours don't all move again together.
  // Index 2 gives step 3: 0.5 s when the other is coming, 0.75 s when not.
  const int32_t step = (index + 1) % 4;
  return coming ? static_cast<float>(step) * 0.05f + 0.35f : static_cast<float>(step) * 0.1f + 0.45f;
}

void Bot::AvoidTeammates(const tstd::Vec3D&) {
  // Cleared before any early return, because HandleStuck drops its work while this is true.
  avoidingTeammate = false;
  if (entityVars == nullptr) return;
  const EntityVars& v = *entityVars;
  const int32_t own = GetCurrentTask().kind;
  if (OnLadder(v) || v.solid == 0 || cv("has_team_semiclip").value() > 0.0f || game().flags.has(GameFlag::FreeForAll) ||
      own == kTaskPickupItem || own == kTaskPlantBomb || own == kTaskDefuseBomb || own == kTaskThrowExplosive ||
      own == kTaskThrowFlashbang || own == kTaskThrowSmoke)
    return;
  // A dead or vanished teammate must not keep the sidestep, or HandleStuck's limited mode, alive.
  if (blockingTeammate != nullptr && IsGone(blockingTeammate)) {
    blockingTeammate = nullptr;
    sideAvoid = 0.0f;
    sidestepTimer.clear();
  }
  const float r = AvoidanceRadius();
  const tstd::Vec3D here = origin();
  const int32_t k = roster().GetBotPriority(entity);
  ClientTable& clients = ClientTable::instance();
  tstd::Vec3D repulsion;
  int32_t counted = 0;
  Edict* nearest = nullptr;
  // This is the squared distance to the nearest teammate; the limits below are squares too, such
  // as 9216 for 96 units.
  float e = 0.0f;
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& c = clients.entry(i);
    if ((c.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive) || c.entity == entity ||
        c.team != team || !game().IsValidEntity(c.entity))
      continue;
    const tstd::Vec3D other = ToVec(c.entity->v.origin);
    const float d2 = (other - here).length_sq();
    if (d2 >= r * r) continue;
    Bot* mate = roster().FindBot(c.entity);
    // A bot yields to teammates whose priority value is not lower than its own; one with a lower
    // value has to yield to it instead. If both head for the same node and one pauses, camps or
    // hides, that one drops its tasks to free the node. The teammate is tested first, so one of
    // the two gives way, not both.
    if (roster().GetBotPriority(c.entity) < k) {
      if (mate != nullptr && mate->currentNode == currentNode) {
        const int32_t theirs = mate->GetCurrentTask().kind;
        if (theirs == kTaskPause || theirs == kTaskCamp || theirs == kTaskHide) {
          mate->ResetTasks();
          mate->CheckNodeProgress();
          if (mate->currentNode != currentNode) continue;
        } else if (own == kTaskPause || own == kTaskCamp || own == kTaskHide) {
          ResetTasks();
          CheckNodeProgress();
        }
      }
      continue;
    }
    ++counted;
    tstd::Vec3D away = (here - other).normalize2d();
    // Nearer teammates weigh more: 1/1024 at 32 units, 1/4096 at 64. The minimum of 1 prevents a
    // division by zero when two bots share a position.
    repulsion = repulsion + away * (1.0f / std::fmax(1.0f, d2));
    if (nearest == nullptr || d2 < e) {
      nearest = c.entity;
      e = d2;
    }
  }
  // With nobody left to yield to, a given-up sidestep is allowed again as well.
  if (nearest == nullptr) {
    sideAvoid = 0.0f;
    sidestepTimer.clear();
    gaveUpSidestep = false;
    blockedTimer.clear();
    blockingTeammate = nullptr;
    return;
  }
  blockingTeammate = nearest;
  const EntityVars& t = nearest->v;
  const tstd::Vec3D tOrigin = ToVec(t.origin);
  tstd::Vec3D forward, right, up;
  moveAngles.make_vectors(&forward, &right, &up);
  // Looks ahead six think intervals, or two when ducking or nearly still. With an interval of 0.05
  // s that is 0.3 s or 0.1 s.
  const float h = (Ducking(v) || Speed2d(v) < 1.0f ? 2.0f : 6.0f) * thinkInterval;
  const tstd::Vec3D p = here + (forward * v.maxspeed + right * sideSpeed + ToVec(v.velocity)) * h;
  const tstd::Vec3D q = tOrigin + ToVec(t.velocity) * h;
  // a is the squared distance from the bot's predicted position to the teammate now, b from the
  // bot now to his predicted position. When b is below e, he is closing in.
  const float a = (p - tOrigin).length_sq();
  const float b = (here - q).length_sq();

  Bot* mate = roster().FindBot(nearest);
  // A bot that is still marked as stuck beside one that isn't takes over his goal, so both head
  // the same way. He keeps his own. The one-second cooldown starts when a usable goal node was
  // found.
  if (!unstuckMoveTimer.passed() && mate != nullptr && mate->unstuckMoveTimer.passed() && goalSwapCooldown.passed()) {
    GetCurrentTask().data = mate->GetCurrentTask().data;
    previousGoal = mate->previousGoal;
    goalNode = mate->goalNode;
    const Graph& g = graph();
    int32_t goal = -1;
    for (int32_t candidate : {GetCurrentTask().data, goalNode, previousGoal})
      if (g.in_range(candidate)) {
        goal = candidate;
        break;
      }
    if (goal != -1) {
      goalSwapCooldown.set(1.0f);
      ++goalSwapCount;
      FindPath(currentNode, goal, pathType);
    }
  }

  tstd::Vec3D dir;
  const tstd::Vec3D flat(repulsion.x, repulsion.y, 0.0f);
  // Teammates on opposite sides can cancel each other out. The direction then comes from the
  // predicted positions, unless the nearest is within 8 units; dir stays zero in that case and the
  // side is picked further down.
  if (counted == 0 || flat.length_sq() < 1e-12f) {
    if (e > 64.0f) dir = (p - q).normalize2d();
  } else {
    dir = flat.normalize2d();
  }
  // With more than 72 units of height between them the limits shrink to 70 percent: 64 becomes
  // 44.8 and 96 becomes 67.2.
  const bool high = std::fabs(tOrigin.z - here.z) > 72.0f;
  const float n = high ? 44.8f : 64.0f;
  const float o = high ? 67.2f : 96.0f;
  // Acts when the predicted position comes too near, or when he is within the wider limit and
  // closing. A teammate 80 units away (6400) who walks off triggers nothing by the second test.
  if (gaveUpSidestep || !(a <= n * n || (e <= o * o && e > b))) return;

  const tstd::Vec3D flatRight = tstd::Vec3D(right.x, right.y, 0.0f).normalize2d();
  const tstd::Vec3D flatForward = tstd::Vec3D(forward.x, forward.y, 0.0f).normalize2d();
  bool leftBlocked = false, rightBlocked = false;
  // In the air neither side is traced and both count as free.
  if (OnGround(v)) {
    leftBlocked = IsSideBlocked(flatRight * -1.0f);
    rightBlocked = IsSideBlocked(flatRight);
  }
  const bool ahead = (tOrigin - here).dot(flatForward) > 0.0f || e <= 64.0f;
  avoidingTeammate = leftBlocked && rightBlocked;
  const float maxSpeed = v.maxspeed;
  const bool hasDir = !IsZero(dir);

  if (!avoidingTeammate) {
    float s;
    // A chosen side is kept for 0.4 s, since choosing anew on each call could make the bot jitter
    // left and right.
    if (sidestepTimer.passed()) {
      const float proj = hasDir ? dir.dot(flatRight) : 0.0f;
      // A direction that points almost straight ahead or back says nothing about the side. The
      // last side is then reused, or right is tried before left.
      if (hasDir && std::fabs(proj) > 0.1f) {
        s = proj > 0.0f ? maxSpeed : -maxSpeed;
        const bool blocked = s > 0.0f ? rightBlocked : leftBlocked;
        const bool otherFree = s > 0.0f ? !leftBlocked : !rightBlocked;
        if (blocked) s = otherFree ? -s : 0.0f;
      } else if (sideAvoid != 0.0f) {
        s = sideAvoid;
      } else {
        s = !rightBlocked ? maxSpeed : (!leftBlocked ? -maxSpeed : 0.0f);
      }
      sideAvoid = s;
      sidestepTimer.set(0.4f);
    } else {
      s = sideAvoid;
    }
    sideSpeed = s;
    // A sidestep alone is too slow when he is within 96 units, closing, and the way out lies
    // behind; the bot then backs up too.
    if (hasDir && e < 9216.0f && e > b && dir.dot(flatForward) < 0.0f) forwardSpeed = -maxSpeed;
  } else {
    sideSpeed = 0.0f;
    sideAvoid = 0.0f;
    sidestepTimer.clear();
    const bool coming = ToVec(t.velocity).dot(flatForward) < -10.0f && e <= n * n;
    const float close = std::fmin(n, 48.0f);
    float d = -1.0f;
    // Both sides are walled, as in a corridor. Close behind a teammate who isn't coming, the bot
    // stands still for up to two seconds, then backs off for half a second; clearing the window
    // lets the next wait start in full.
    if (ahead && !coming && e <= close * close) {
      if (!backOffTimer.passed()) {
        forwardSpeed = -maxSpeed;
      } else {
        if (tstd::is_unset_time(backOffWindow.time)) backOffWindow.set(2.0f);
        if (backOffWindow.passed()) {
          backOffTimer.set(0.5f);
          backOffWindow.clear();
          forwardSpeed = -maxSpeed;
        } else {
          forwardSpeed = 0.0f;
        }
      }
      d = AvoidanceHold(false);
    } else {
      // A teammate that strafes back and forth at the edge of the 48 units would restart the wait for ever and
      // leave both bots jammed; the wait only starts over once he is gone from the wider radius.
      if (!ahead || coming || e > n * n) backOffWindow.clear();
      if (ahead && coming) {
        forwardSpeed = -maxSpeed;
        d = AvoidanceHold(true);
      }
    }
    if (d > 0.0f) sidestepTimer.set(d);
  }
  // Blocked movement is explained by the teammate here, so remedies against obstacles start over.
  ResetStuckState();
}

// ---- stuck detection and recovery ----

void Bot::MarkStuck(bool fromMotion) {
  unstuckMoveTimer.set(0.5f);
  stuckMarked = true;
  stuckOrigin = origin();
  // Motion evidence uses up the slow time and arms the obstacle check. On the obstacle path that
  // check has already run out.
  if (fromMotion) {
    slowTime = 0.0f;
    if (tstd::is_unset_time(stuckCheck.time)) stuckCheck.set(0.2f);
  }
}

bool Bot::IsStuck(const tstd::Vec3D& direction) {
  if (entityVars == nullptr) return false;
  const EntityVars& v = *entityVars;
  const float now = tstd::engine_time();
  // A non-human bot that is hit while moving gets navigationTimeout set to 0.2 s past damageTime,
  // and HandleStuck waits for it. With damageTime 0.3 s ahead that is 0.5 s.
  if (nonHumanRole && damageTime >= now && Speed2d(v) > 20.0f) {
    navigationTimeout.set(std::fmax(0.0f, damageTime + 0.2f - now));
    stuckCheck.clear();
    return false;
  }
  Edict* obstacle = nullptr;
  if (!OnLadder(v) && !(NodeHas(currentNode, Ladder) && NodeHas(previousNodes[0], Ladder))) {
    obstacle = TraceMovementObstacle(direction);
    if (obstacle != nullptr && obstacle != game().world && game().IsValidEntity(obstacle)) {
      // A breakable or a door has its own cure, a shooting task, a button or the use key, so the
      // bot is not reported as stuck.
      if (Breakables::instance().IsShootable(obstacle, false) && IsPastRoundStart()) {
        ForgetBreakable(obstacle);
        // The timer is reset for a new target alone; meeting the same breakable again leaves it
        // running.
        if (obstacle != breakable) breakableTimer.time = -1.0f;
        breakable = obstacle;
        breakableOrigin = game().GetEntityOrigin(obstacle);
        StartTask(kTaskShootBreakable, 100.0f, -1, 0.0f, false);
        stuckCheck.clear();
        return false;
      }
      if (game().IsDoor(obstacle) && useTimer.passed()) {
        if (Edict* button = DoorButton(obstacle); button != nullptr) {
          pickupItem = button;
          pickupType = 5;
          nodeTime.start();
        } else {
          UseDoor(obstacle);
          // HandleStuck stands down during this second, which gives the door time to open.
          useCooldown.set(1.0f);
        }
        stuckCheck.clear();
        return false;
      }
    }
  }
  // Moving less than 2 units although a forward speed above 20 was wanted is proof enough without
  // a waiting time.
  if (recentMoveDistSq < 4.0f && lastForwardSpeed > 20.0f) {
    moveCheckTimer.set(0.0f);
    MarkStuck(true);
    return true;
  }
  // Smoothing hides single slow frames. At an interval of 0.05 s the factor is 0.3: a sudden stop
  // from 200 gives 140, 98, 69, then 48, under the limit of 60.
  smoothedSpeed += (Speed2d(v) - smoothedSpeed) * std::fmin(1.0f, 6.0f * thinkInterval);
  // Being 75 units away from where it got stuck ends the stuck period early.
  if (!unstuckMoveTimer.passed() && stuckMarked && origin().distance2d(stuckOrigin) > 75.0f) {
    unstuckMoveTimer.clear();
    stuckMarked = false;
    slowTime = 0.0f;
  }
  // A climber has no horizontal speed to speak of: on a ladder slow pushing is not judged.
  if (forwardSpeed > 20.0f && smoothedSpeed < 60.0f && !OnLadder(v)) {
    slowTime += thinkInterval;
    // The small tolerance lets fifteen steps of 0.05 s count as 0.75 s despite rounding.
    if (slowTime >= 0.75f - 1e-4f) {
      MarkStuck(true);
      return true;
    }
  } else {
    slowTime = 0.0f;
  }
  if (obstacle == nullptr) {
    stuckCheck.clear();
    return false;
  }
  // An obstacle ahead must persist for 0.2 s. The first call arms the check, and a call without an
  // obstacle clears it.
  if (tstd::is_unset_time(stuckCheck.time)) {
    stuckCheck.set(0.2f);
    return false;
  }
  if (!stuckCheck.passed()) return false;
  MarkStuck(false);
  return true;
}

void Bot::ScoreStuckRemedies(const tstd::Vec3D& direction, StuckScore (&scores)[4]) {
  // Each score carries its remedy's id, because sorting later breaks the link between index and
  // remedy.
  for (int32_t i = 0; i < 4; ++i) scores[i] = StuckScore{i, 0.0f};
  if (entityVars == nullptr) return;
  const EntityVars& v = *entityVars;
  // The preferred side is drawn at random and held for 0.55 to 0.85 s, so that scoring again soon
  // doesn't flip it.
  if (strafePreferenceTimer.passed()) {
    strafePreference = random.get_int(0, 99) < 50 ? 1.0f : -1.0f;
    strafePreferenceTimer.set(0.55f + 0.3f * random.get_float(0.0f, 1.0f));
  }
  const tstd::Vec3D here = origin();
  const tstd::Vec3D eye = eyes();
  const float dz = destination.z - here.z;
  const bool ladder = OnLadder(v);
  tstd::Vec3D forward, right, up;
  moveAngles.make_vectors(&forward, &right, &up);
  // The destination counts as visible from the eyes, computed once for the jump and the duck.
  TraceResult eyeTrace{};
  game().TraceLine(eye, destination, kTraceIgnoreMonsters, entity, eyeTrace);
  const bool destinationVisible = eyeTrace.fraction >= 1.0f && eyeTrace.startsolid == 0;
  auto sideClear = [&](float side) {
    TraceResult tr{};
    game().TraceLine(eye + right * side, destination, kTraceIgnoreMonsters, entity, tr);
    return tr.fraction >= 1.0f && tr.startsolid == 0;
  };

  float& jump = scores[kRemedyJump].score;
  if (!ladder) {
    if (OnGround(v) || v.waterlevel > 1) {
      // The bot's middle and both sides must each get through at one of the two heights; one
      // blocked side loses the bonus.
      bool all = true;
      for (float x : {0.0f, 16.0f, -16.0f})
        all = all && (CanMoveThenRise(tstd::Vec3D(x, 0, 9), direction, 32.0f, 37.0f) ||
                      CanMoveThenRise(tstd::Vec3D(x, 0, 27), direction, 32.0f, 37.0f));
      if (all) jump += 8.0f;
    }
    if (dz >= 18.0f) jump += 5.0f;
    // A ledge of jumping height with free space above it is the strongest case: dz = 40 earns 5 +
    // 25. On level ground 12 points are taken off instead.
    if (dz > 30.0f && dz < 50.0f) {
      const tstd::Vec3D from(here.x, here.y, here.z + dz);
      if (Clear(from, from + direction * 32.0f, kTraceIgnoreMonsters | kTraceThroughGlass, entity)) jump += 25.0f;
    }
    if (destinationVisible && sideClear(15.0f) && sideClear(-15.0f)) jump += 5.0f;
    const tstd::Vec3D foot = here - tstd::Vec3D(0, 0, Ducking(v) ? 0.0f : 17.0f);
    const tstd::Vec3D footEnd = foot + direction * 30.0f;
    // Blocked at the feet but free above the far end points to a step or a low obstacle.
    if (!Clear(foot, footEnd, kTraceIgnoreMonsters, entity) &&
        Clear(footEnd, footEnd + tstd::Vec3D(0, 0, 45), kTraceIgnoreMonsters, entity))
      jump += 6.0f;
    if (std::fabs(dz) < 24.0f) jump -= 12.0f;
  }

  // Strafe lanes of a duck-size hull beside the bot, along the way it walks.
  const tstd::Vec3D flatRight = tstd::Vec3D(right.x, right.y, 0.0f);
  // The vector runs from the destination to the bot, so a positive product with right means the
  // destination is on the left.
  const bool destinationLeft = tstd::Vec3D(here.x - destination.x, here.y - destination.y, 0.0f).dot(flatRight) > 0.0f;
  const tstd::Vec3D along = forwardSpeed > 0.0f ? forward : forward * -1.0f;
  auto laneClear = [&](float side) {
    // The lane starts 96 units to the side and tests the way along it, not the way into it.
    const tstd::Vec3D start = here + right * (96.0f * side);
    TraceResult tr{};
    game().TraceHull(start, start + along * 96.0f, kTraceIgnoreMonsters, 3, entity, tr);
    return tr.fraction >= 1.0f;
  };
  const bool leftClear = laneClear(-1.0f);
  const bool rightClear = laneClear(1.0f);
  float& left = scores[kRemedyStrafeLeft].score;
  float& rightScore = scores[kRemedyStrafeRight].score;
  auto lane = [](bool towards, bool clear) { return towards ? (clear ? 17.0f : 2.0f) : (clear ? 2.0f : -13.0f); };
  left += lane(destinationLeft, leftClear);
  rightScore += lane(!destinationLeft, rightClear);
  if (std::fabs(dz) < 24.0f) {
    if (destinationLeft && leftClear) left += 8.0f;
    if (!destinationLeft && rightClear) rightScore += 8.0f;
  }
  // Example with the destination on the right, both lanes clear and level ground: right has 17 + 8
  // and left 2. Preferring right gives 40 to -3, preferring left 20 to 17, so a single preference
  // does not outvote a good lane.
  if (strafePreference > 0.0f) {
    rightScore += 15.0f;
    left -= 5.0f;
  } else {
    left += 15.0f;
    rightScore -= 5.0f;
  }
  // With both lanes closed, strafing sorts behind jump and duck, whatever was added before.
  if (!leftClear && !rightClear) left = rightScore = -1000.0f;

  // On a ladder or in deep water duck stays at 0.
  if (!ladder && v.waterlevel < 2) {
    float& duck = scores[kRemedyDuck].score;
    bool all = true;
    for (float x : {0.0f, 16.0f, -16.0f}) all = all && CanMoveFromFeet(tstd::Vec3D(x, 0, 0), direction, 32.0f);
    if (all) duck += 10.0f;
    if (dz <= -36.0f && (destinationVisible || IsVisible(destination))) duck += 5.0f;
    if (std::fabs(dz) < 24.0f) duck -= 8.0f;
    // A crouch node with free space at foot level makes duck likely: on level ground 10 - 8 + 20 =
    // 22.
    if (all && (currentNodeFlags & Crouch) != 0) duck += 20.0f;
  }
}

float Bot::OrderStuckRemedies(StuckScore (&scores)[4], int32_t (&order)[4]) {
  // A stable exchange sort, highest first.
  for (int i = 1; i < 4; ++i)
    for (int j = i; j > 0 && scores[j].score > scores[j - 1].score; --j) std::swap(scores[j], scores[j - 1]);
  bool strafeSeen = false;
  for (int i = 0; i < 4; ++i) {
    order[i] = scores[i].id;
    if (IsStrafe(order[i])) {
      // Just the better strafe is kept, since the other would undo its progress. The empty slot
      // still takes its turn.
      if (strafeSeen) order[i] = kRemedyNone;
      strafeSeen = true;
    }
  }
  const float first = scores[0].score;
  const float last = scores[3].score;
  // Measures how far the best score leads. 40 and -3 give 40/38, so 0.3 s; 10 and 8 give 10/19, so
  // 0.625 s; a best score of 0 gives 0.8 s. The minimum of 1 keeps a strongly negative last score
  // from turning the divisor to zero or below.
  const float w = first / std::fmax(1.0f, first + last + 1.0f);
  return w > 0.8f ? 0.3f : (w < 0.4f ? 0.8f : 0.625f);
}

void Bot::ApplyStuckRemedy() {
  if (remedyIndex < 0 || remedyIndex >= 4 || entityVars == nullptr) return;
  const EntityVars& v = *entityVars;
  const float now = tstd::engine_time();
  switch (remedyOrder[remedyIndex]) {
    case kRemedyJump:
      // Needs footing or water and 0.75 s since the last jump. A non-human bot under damage on
      // land also needs a jump link or a running stuck period.
      if ((OnGround(v) || v.waterlevel >= 2) && !OnLadder(v) && now - lastJumpTime > 0.75f &&
          (v.waterlevel > 1 || !nonHumanRole || damageTime < now ||
           (currentLinkFlags & static_cast<uint16_t>(LinkFlag::Jump)) != 0 || !unstuckMoveTimer.passed()))
        SetInputFlags(kButtonJump, 0.0f);
      break;
    case kRemedyStrafeLeft: sideSpeed = -v.maxspeed; break;
    case kRemedyStrafeRight: sideSpeed = v.maxspeed; break;
    case kRemedyDuck:
      if (OnGround(v) || v.waterlevel >= 2) SetInputFlags(kButtonDuck, 0.0f);
      break;
    default: break;
  }
}

void Bot::HandleStuck(const tstd::Vec3D& direction) {
  if (entityVars == nullptr) return;
  const EntityVars& v = *entityVars;
  const float m = Ducking(v) ? 7.0f : 10.0f;
  if (!ladderExitTimer.passed() || !useCooldown.passed() || avoidingTeammate) {
    stuckCheck.clear();
    ResetStuckState();
    return;
  }
  // While a sidestep is under way, being stuck for 0.4 s more gives it up, and AvoidTeammates then
  // stops steering. Jump and duck may still run here; strafes are left out because they would
  // overwrite the sidestep.
  if (game().IsValidEntity(blockingTeammate) && !sidestepTimer.passed() && !gaveUpSidestep) {
    if (!IsStuck(direction)) {
      blockedTimer.clear();
      return;
    }
    if (tstd::is_unset_time(blockedTimer.time)) {
      blockedTimer.set(0.4f);
    } else if (blockedTimer.passed()) {
      gaveUpSidestep = true;
      sidestepTimer.clear();
      blockedTimer.clear();
    }
    if (stuckState == 5 && remedyIndex >= 0 && remedyIndex < 4 &&
        (remedyOrder[remedyIndex] == kRemedyJump || remedyOrder[remedyIndex] == kRemedyDuck))
      ApplyStuckRemedy();
    return;
  }
  const int32_t task = GetCurrentTask().kind;
  // A bot that hardly wants to move, or that attacks or camps, is standing still on purpose.
  if ((std::fabs(forwardSpeed) < m && std::fabs(sideSpeed) < m) || !navigationTimeout.passed() || task == kTaskAttack ||
      task == kTaskCamp)
    return;
  if (!IsStuck(direction)) {
    gaveUpSidestep = false;
    // A remedy that works is carried on until 0.625 s past remedyTimer.time, so the bot gets clear
    // of the corner. Duck and strafes are repeated, a jump is not.
    if (tstd::is_unset_time(remedyTimer.time) || tstd::engine_time() - remedyTimer.time > 0.625f) {
      ResetStuckState();
      return;
    }
    const int32_t current = remedyIndex >= 0 && remedyIndex < 4 ? remedyOrder[remedyIndex] : kRemedyNone;
    if (current == kRemedyDuck) {
      if (OnGround(v) || v.waterlevel >= 2) SetInputFlags(kButtonDuck, 0.0f);
    } else if (current == kRemedyStrafeLeft) {
      sideSpeed = -v.maxspeed;
    } else if (current == kRemedyStrafeRight) {
      sideSpeed = v.maxspeed;
    }
    return;
  }
  if (stuckState == 4) {
    // Scoring waits for ground, ladder or water, as the result in mid-air would not fit the place
    // where the bot lands.
    if (!OnGround(v) && !OnLadder(v) && v.waterlevel < 2) return;
    StuckScore scores[4];
    ScoreStuckRemedies(direction, scores);
    const float duration = OrderStuckRemedies(scores, remedyOrder);
    remedyTimer.set(duration);
    // Falls through to the next block, so the first remedy acts in this same call.
    stuckState = 5;
    remedyIndex = 0;
  }
  if (stuckState == 5) {
    if (!remedyTimer.passed()) {
      ApplyStuckRemedy();
      return;
    }
    // The first remedy lasts as long as OrderStuckRemedies said, each later one 0.625 s. With 0.3
    // s for the first, all four take about 2.2 s.
    ++remedyIndex;
    if (remedyIndex < 4) {
      remedyTimer.set(0.625f);
      ApplyStuckRemedy();
      return;
    }
    // With all remedies spent the bot backs off diagonally, to the other side each time, and
    // starts over with fresh time for its node.
    const bool before = backOffSide;
    backOffSide = !backOffSide;
    forwardSpeed = -v.maxspeed;
    sideSpeed = (before ? 0.5f : -0.5f) * v.maxspeed;
    ResetStuckState();
    nodeTime.start();
  }
}

}  // namespace bot
