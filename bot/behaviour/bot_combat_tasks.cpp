// The combat task handlers: attack, hunt, seek cover, blind, the three grenade throws and shooting a breakable.
#include <cmath>
#include <cstring>

#include "behaviour/bot.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/round_state.h"
#include "graph/graph.h"

namespace bot {

namespace {

// Each handler here works on the bot's current task by setting aim flags, speeds, the look point
// and a destination, which other code carries out. A handler ends its task through ResetTasks or
// CompleteTask. Hunt, seek cover and the blind escape share one pattern: Navigate() reporting
// arrival ends the trip, while an empty path makes the handler pick a node, store it in the task's
// data and in previousGoal, and call FindPath. The three grenade tasks run through ThrowGrenade
// and differ only in their ThrowKind record.
bool Above(const char* name, float value) { return cv(name).value() > value; }

// A living player: valid, not dead, health above 0, not flying through walls.
bool IsLivingPlayer(const Edict* e) {
  Game& g = game();
  // The validity test stands first, so health and movetype are read only from an edict that passed
  // it.
  return g.IsValidPlayer(e) && g.IsAlive(e) && e->v.health > 0.0f && e->v.movetype != kMoveNoClip;
}

// A thrown grenade of the model that the bot owns is in the world.
bool OwnsThrownGrenade(const Edict* owner, const char* model) {
  // Without the engine's search function the answer is "none thrown".
  if (!engine().has<EngineSlot::FindEntityByString>()) return false;
  const size_t tail = std::strlen(model);
  for (Edict* e = engine().call<EngineSlot::FindEntityByString>(nullptr, "classname", "grenade"); e != nullptr;
       e = engine().call<EngineSlot::FindEntityByString>(e, "classname", "grenade")) {
    // The model is an engine string handle, and 0 means that none is set.
    if (e->v.owner != owner || e->v.model == 0) continue;
    const char* name = engine().string_at(e->v.model);
    if (name == nullptr) continue;
    size_t length = std::strlen(name);
    // Compares only the end of the path: in "models/w_hegrenade.mdl" (22 characters) the last 13
    // are matched, from offset 9. The length test keeps the unsigned subtraction from wrapping on
    // shorter names.
    if (length >= tail && std::strcmp(name + length - tail, model) == 0) return true;
  }
  return false;
}

// The differences between the three throws. The bit is always 1 shifted left by the id, for
// example id 9 and 0x200, and must stay so, because ownership is tested by bit and the weapon is
// selected by id.
struct ThrowKind {
  int32_t id;
  uint32_t bit;
  const char* model;
  bool leads;           // a seen enemy is led
  int32_t nearCancel;   // 0 never, 1 unless grenadier, 2 always
  int32_t speedCancel;  // 1 unless grenadier, 2 always
  // The throw gives up once the task's time has passed, and a cancelled throw returns at once.
  bool timed;
};
constexpr ThrowKind kExplosive{4, 0x10, "hegrenade.mdl", true, 1, 1, false};
constexpr ThrowKind kFlashbang{25, 0x2000000, "flashbang.mdl", true, 2, 2, false};
constexpr ThrowKind kSmoke{9, 0x200, "smokegrenade.mdl", false, 0, 2, true};

}  // namespace

// While the enemy is valid, AttackMovement steers, so the movement and terrain checks are off and
// the navigation timeout is restarted on each call. Once the enemy is gone, the tasks are reset
// and the bot heads for the last known enemy position, if there is one.
void Bot::TaskAttack() {
  movementChecks = false;
  terrainCheck = false;
  ResetNavigationTimeout();
  if (game().IsValidEntity(enemy)) {
    AttackMovement();
    // A melee weapon needs contact, so the aim point itself becomes the destination.
    if (currentWeaponType == kWeaponMelee && !enemyAimPoint.empty()) destination = enemyAimPoint;
  } else {
    ResetTasks();
    FindNodeAtPredictedPosition();
    if (!lastEnemyOrigin.empty()) destination = lastEnemyOrigin;
  }
  nodeTime.start();
}

// Runs only while there is no current enemy but a valid last one; otherwise the task is completed.
// Reaching the goal also ends the hunt and clears the last known position.
void Bot::TaskHunt() {
  aimFlags |= kAimNav;
  Game& g = game();
  Graph& gr = graph();
  if (!g.IsValidEntity(enemy) && g.IsValidEntity(lastEnemy)) {
    // The last enemy may since have joined the bot's own team, and is then dropped as a target.
    if (game().GetPlayerTeam(lastEnemy) == team) {
      CompleteTask(kTaskHunt);
      lastEnemy = nullptr;
      previousGoal = -1;
    } else if (Navigate()) {
      ResetTasks();
      previousGoal = -1;
      lastEnemyOrigin = tstd::Vec3D();
    } else if (path.empty()) {
      Task& t = GetCurrentTask();
      // A goal already stored in the task is kept; only a missing or out of range one is replaced
      // by the node nearest to the last known position.
      int32_t node = gr.in_range(t.data) ? t.data : gr.FindNearestNode(lastEnemyOrigin, 9999999.0f, -1);
      previousGoal = node;
      t.data = node;
      if (node != currentNode && gr.in_range(node)) {
        EnsureCurrentNode();
        FindPath(currentNode, node, kPathFast);
      }
    }
  } else {
    CompleteTask(kTaskHunt);
    previousGoal = -1;
  }
  // Slows down near a recently seen enemy when footsteps can be heard. The chance is 25% per
  // difficulty step but at least 25%: difficulty 0 and 1 give 25%, 3 gives 75%, 4 gives 100%. Jump
  // links, wide nodes, ladders and deep water rule it out.
  if (Above("walking_allowed", 0.0f) && GameValue("mp_footsteps") > 0.0f &&
      random.get_int(0, 99) < (difficulty * 25 > 25 ? difficulty * 25 : 25) && gr.in_range(currentNode) &&
      (currentLinkFlags & static_cast<uint16_t>(LinkFlag::Jump)) == 0 && gr.node(currentNode).radius < 32.0f &&
      entityVars->movetype != kMoveFly && entityVars->waterlevel <= 1 && enemySeenTime.stamp >= 0.0f &&
      enemySeenTime.elapsed() < 4.0f)
    forwardSpeed = GetMoveSpeed();
}

void Bot::TaskSeekCover() {
  aimFlags |= kAimNav;
  Graph& gr = graph();
  // Run on each exit that ends the task, so the timer holds a fresh 3 to 6 seconds whether cover
  // was reached or not.
  auto arm = [&] { seekCoverTimer.set(random.get_float(3.0f, 6.0f)); };
  if (!IsLivingPlayer(lastEnemy)) {
    arm();
    ResetTasks();
    previousGoal = -1;
    return;
  }
  // Cover is reached: the old tasks are reset first, then a hide task of 3 to 12 seconds is
  // started, so that the reset cannot remove it.
  if (Navigate()) {
    arm();
    ResetTasks();
    previousGoal = -1;
    const float now = tstd::engine_time();
    StartTask(kTaskHide, 92.0f, -1, now + random.get_float(3.0f, 12.0f), false);
    taskLookAt = GetCampLookPoint(lastEnemyOrigin);
    aimFlags |= kAimCamp;
    campLookToggle = 0;
    if (gr.in_range(currentNode)) {
      const Node& n = gr.node(currentNode);
      // A camp node dictates the stance by its crouch flag. Elsewhere the bot crouches when
      // standing has at least as high a visibility count: 40 standing against 25 crouched means
      // crouch, and so does a tie.
      preferCrouch = (n.flags & Camp) != 0 ? (n.flags & Crouch) != 0 : n.visibleStand >= n.visibleCrouch;
    }
    if (reloadState == 0 && ClipOf(currentWeapon) < 5 && CurrentReserveAmmo() != 0) reloadState = 1;
    forwardSpeed = sideSpeed = 0.0f;
    movementChecks = false;
    terrainCheck = false;
    return;
  }
  if (!path.empty()) return;
  Task& t = GetCurrentTask();
  // A node already stored in the task is used again, so the search runs only when there is none.
  int32_t node = t.data != -1 ? t.data : FindCoverNode(enemyNonHuman ? 2048.0f : 1024.0f);
  if (node == -1 || !gr.in_range(node)) {
    arm();
    previousGoal = -1;
    ResetTasks();
    return;
  }
  previousGoal = node;
  GetCurrentTask().data = node;
  campLookToggle = 0;
  EnsureCurrentNode();
  if (node != currentNode) FindPath(currentNode, node, kPathFast);
}

void Bot::TaskBlind() {
  movementChecks = false;
  terrainCheck = false;
  nodeTime.start();
  Game& g = game();
  // The chance to keep aiming at the last known position is 25% per difficulty step: never at 0,
  // on every call at 4.
  if (random.get_int(0, 99) < 25 * difficulty && !lastEnemyOrigin.empty() && g.IsValidPlayer(lastEnemy) &&
      currentWeaponType != kWeaponSniper) {
    // The aim error grows with distance, 272 units at 2048: at 1024 units x and y are each off by
    // up to 136. Height is left exact.
    const float t = origin().distance(lastEnemyOrigin) * 272.0f / 2048.0f;
    aimOnTarget = true;
    lookAt = lastEnemyOrigin;
    if (t > 0.0f) {
      lookAt.x += random.get_float(-t, t);
      lookAt.y += random.get_float(-t, t);
    }
  }
  Graph& gr = graph();
  // Integer arithmetic gives 50% at difficulty 0, 62% at 1 and 100% at 4. The draw is repeated on
  // every call, so a bot can switch between the escape path and the blind movement below.
  if (gr.in_range(blindEscapeNode) && random.get_int(0, 99) < 25 * difficulty / 2 + 50) {
    if (GetCurrentTask().data == blindEscapeNode && Navigate()) {
      previousGoal = -1;
      blindForwardSpeed = blindSideSpeed = 0.0f;
      blindMoveSet = false;
      blindEscapeNode = -1;
      senseFlags |= kSenseSuspect;
      ResetTasks();
      return;
    }
    if (path.empty()) {
      EnsureCurrentNode();
      previousGoal = blindEscapeNode;
      GetCurrentTask().data = blindEscapeNode;
      FindPath(currentNode, blindEscapeNode, kPathFast);
    }
  } else {
    forwardSpeed = blindForwardSpeed;
    sideSpeed = blindSideSpeed;
    if (blindMoveSet) SetInputFlags(kButtonDuck, 0.0f);
    senseFlags |= kSenseSuspect;
  }
  if (blindTimer.passed()) ResetTasks();
}

namespace {

// Settles the target, applies the cancel rules, computes the throw velocity, then selects the
// grenade and works the attack button over repeated calls.
void ThrowGrenade(Bot& b, const ThrowKind& kind) {
  Game& g = game();
  tstd::Vec3D target = b.throwTarget;
  const bool sees = (b.senseFlags & kSenseSee) != 0;
  if (kind.leads && sees && (b.senseFlags & kSenseSuspect) == 0 && g.IsValidEntity(b.enemy)) {
    const float* o = b.enemy->v.origin;
    const float* v = b.enemy->v.velocity;
    // Leads the enemy by one second of horizontal movement: at x 100 with speed 250 the target is
    // x 350. The height is not led.
    target = tstd::Vec3D(o[0] + v[0], o[1] + v[1], o[2]);
  }
  const bool moveWhileThrowing = Above("move_during_throw", 0.0f);
  if (!sees && !moveWhileThrowing) {
    b.forwardSpeed = b.sideSpeed = 0.0f;
    b.movementChecks = false;
  }
  b.isThrowingGrenade = true;
  b.terrainCheck = false;
  b.ResetNavigationTimeout();
  const bool grenadier = b.IsGrenadier();
  auto cancel = [&] {
    b.grenadeCheckTimer.set(1.2f);
    b.SelectBestWeapon();
    b.ResetTasks();
  };
  const bool nearCancels = kind.nearCancel == 2 || (kind.nearCancel == 1 && !grenadier);
  // Squared distance, so no root is needed: 148225 is 385 units squared.
  if (nearCancels && (target - b.origin()).length_sq() < 148225.0f) {
    cancel();
    return;
  }
  // The direct throw is tried first; a result shorter than 10 counts as failed and the toss is
  // tried instead.
  b.grenadeVelocity = b.CheckThrow(b.eyes(), target);
  if (b.grenadeVelocity.length() < 10.0f) b.grenadeVelocity = b.CheckToss(b.origin(), target);
  const bool speedCancels = kind.speedCancel == 2 || !grenadier;
  bool cancelled = false;
  if (speedCancels && b.grenadeVelocity.length() <= 10.0f) {
    cancel();
    if (kind.timed) return;
    cancelled = true;
  }
  if (kind.timed && tstd::engine_time() > b.GetCurrentTask().time) {
    b.ResetTasks();
    return;
  }
  if (!cancelled) {
    b.aimFlags |= kAimGrenade;
    // Once the bot's own grenade is in the world, neither the switch nor the attack button is
    // repeated, so one task does not throw twice.
    if (!OwnsThrownGrenade(b.entity, kind.model)) {
      if (b.currentWeapon != kind.id) {
        if ((b.OwnedWeapons() & kind.bit) != 0) {
          b.SwitchToWeapon(kind.id);
        } else {
          b.SelectBestWeapon();
          b.ResetTasks();
          return;
        }
      } else if ((b.lastButtons & kButtonAttack) == 0) {
        b.SetInputFlags(kButtonAttack, 0.0f);
      }
    }
  }
  if (!moveWhileThrowing && b.preferCrouch) b.SetInputFlags(kButtonDuck, 0.0f);
}

}  // namespace

void Bot::TaskThrowExplosive() { ThrowGrenade(*this, kExplosive); }

void Bot::TaskThrowFlashbang() { ThrowGrenade(*this, kFlashbang); }

void Bot::TaskThrowSmoke() { ThrowGrenade(*this, kSmoke); }

void Bot::TaskShootBreakable() {
  Game& g = game();
  if ((senseFlags & kSenseSee) != 0 && g.IsValidEntity(enemy)) {
    ResetTasks();
    return;
  }
  Breakables& set = Breakables::instance();
  if (breakable == nullptr || !set.IsShootable(breakable, false)) {
    ResetTasks();
    return;
  }
  // Breakables given up earlier are not tried again.
  for (size_t i = 0; i < breakableList.length(); ++i)
    if (breakableList[i] == breakable) {
      ResetTasks();
      return;
    }
  auto forget = [&] {
    breakable = nullptr;
    breakableOrigin = tstd::Vec3D();
    breakableTimer.clear();
    ResetTasks();
  };
  // A negative time means the timer is not running. The first call starts 3.5 seconds; when they
  // run out, the breakable joins the list checked above.
  if (breakableTimer.time < 0.0f) breakableTimer.set(3.5f);
  else if (breakableTimer.passed()) {
    breakableList.push(breakable);
    forget();
    return;
  }
  TraceResult tr{};
  g.TraceLine(eyes(), breakableOrigin, kTraceIgnoreMonsters, entity, tr);
  // For fractions from 0 to 1 the slack is 0.001, so a trace that ends at 0.9995 still counts as
  // clear.
  const float slack = std::max(0.001f, 1e-6f * std::max(std::fabs(tr.fraction), 1.0f));
  if (tr.hit == breakable || std::fabs(1.0f - tr.fraction) <= slack) {
    aimFlags |= kAimOverride;
    if (preferCrouch) SetInputFlags(kButtonDuck, 0.0f);
    movementChecks = false;
    terrainCheck = false;
    nodeTime.start();
    taskLookAt = breakableOrigin;
    // Until the view is within about 26 degrees of the breakable, the checks are turned back on
    // and no shot is requested.
    if (ViewDotToPoint(entity, breakableOrigin) < 0.9f) {
      movementChecks = true;
      terrainCheck = true;
      return;
    }
    // Stand still to shoot: crouched when the bot prefers it, never walking into the window.
    forwardSpeed = sideSpeed = 0.0f;
    aimOnTarget = true;
    shootTime = tstd::engine_time();
    if (HasLoadedWeapon()) return;
    // With no loaded weapon only a melee weapon within 32 units can go on; otherwise the task
    // ends.
    if (currentWeaponType == kWeaponMelee && origin().distance(breakableOrigin) < 32.0f) return;
    breakableTimer.clear();
    ResetTasks();
    return;
  }
  Edict* hit = tr.hit;
  if (set.present && g.IsValidEntity(hit) && hit != g.world && set.Contains(hit) && hit->v.solid != 0 &&
      hit->v.health >= 0.0f && hit->v.health < cv("breakable_health_limit").value() && hit->v.takedamage > 0.0f &&
      !(hit->v.impulse > 0) && (hit->v.spawnflags & 1) == 0 && (hit->v.flags & 0x2000000) == 0 &&
      (hit->v.movetype == kMovePush || hit->v.movetype == kMovePushStep)) {
    const char* cls = g.ClassName(hit);
    if (cls != nullptr && (std::strcmp(cls, "func_breakable") == 0 || std::strcmp(cls, "func_wall") == 0 ||
                           (std::strcmp(cls, "func_pushable") == 0 && (hit->v.spawnflags & 0x80) != 0)))
      breakableList.push(hit);
  }
  // Something else stopped the trace, so the target is dropped at once instead of using up its 3.5
  // seconds.
  forget();
}

}  // namespace bot
