// The task handlers that move the bot somewhere or keep it waiting there: pause, move, follow, camp, hide, the
// bomb's plant, defuse and escape, the double jump and the spray.
#include <cmath>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/game_link.h"
#include "engine/message_writer.h"
#include "engine/round_state.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "graph/vistable.h"

namespace bot {

namespace {

// Runs one think of each waiting or moving task and writes its result into the bot's speeds,
// buttons, aim flags and look targets. Travelling handlers share MoveStep, which advances the
// existing path, and PlanTo, which searches for a new one when MoveStep asks for it. Waiting
// handlers call Stand, so that an intended stop doesn't count as being stuck. A handler ends its
// task through ResetTasks or CompleteTask and may first or afterwards queue others, such as a camp
// after an escape. The planted bomb's state in GameState is shared by the camp, defuse and escape
// handlers.
constexpr int32_t kRadioYouTakePoint = 2;
constexpr int32_t kChatterNeedBackup = 23;
constexpr int32_t kChatterSectorClear = 24;
constexpr int32_t kChatterDefusingC4 = 46;
constexpr int32_t kChatterBarelyDefused = 75;
constexpr int32_t kBombWeapon = 6;
constexpr int kTeDecal = 104, kTeWorldDecal = 116, kTeWorldDecalHigh = 117, kTeDecalHigh = 118;
constexpr int kSolidBsp = 4;

// The comparison is strict, so a switch variable set to 0 reads as off when tested against 0.
bool Above(const char* name, float value) { return cv(name).value() > value; }

// Speeds are divided by; a frozen bot must not make that a division by zero.
float SafeSpeed(float speed) { return speed > 1.0f ? speed : 1.0f; }

// Height is left out, so a bomb or partner on another level can still measure as close.
float Horizontal(const tstd::Vec3D& a, const tstd::Vec3D& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

tstd::Vec3D Vec(const float* f) { return tstd::Vec3D(f[0], f[1], f[2]); }

// IsValidPlayer comes first, so IsAlive is asked about valid players alone.
bool LivingPlayer(const Edict* e) {
  Game& g = game();
  return g.IsValidPlayer(e) && g.IsAlive(e);
}

}  // namespace

namespace {

// How the shared "move to a node" step ended this think.
enum class Step { Arrived, Pathed, NeedsPlan };

}  // namespace

// Stands still without the stuck check firing.
static void Stand(Bot& b) {
  // The node timer restarts on each call, so time spent waiting doesn't count against reaching the
  // current node.
  b.forwardSpeed = b.sideSpeed = 0.0f;
  b.nodeTime.start();
  b.movementChecks = b.terrainCheck = false;
}

// Navigate must run first, since it moves the bot along the path and may change the current node
// that the second test depends on. Arrived covers both the task's own node and a last node already
// taken by a teammate, where Navigate also returns true.
static Step MoveStep(Bot& b) {
  if (b.Navigate()) return Step::Arrived;
  if (b.IsGoalReachedOrPathed()) return Step::Pathed;
  return Step::NeedsPlan;
}

// The node goes into the task's data because Navigate reports arrival by comparing that field with
// currentNode. If the bot already stands at the node, no path is searched; the next Navigate then
// finds the two equal once the bot is within the arrival radius.
static void PlanTo(Bot& b, int32_t node, int32_t type) {
  b.previousGoal = node;
  b.GetCurrentTask().data = node;
  if (b.currentNode == -1) b.SetCurrentNode(b.FindNearestReachableNode());
  if (graph().in_range(node) && node != b.currentNode) b.FindPath(b.currentNode, node, type);
}

// Stand runs first so that the backward speed set below can replace its zero. The pause ends at
// the task's deadline or as soon as the bot takes damage.
void Bot::TaskPause() {
  Stand(*this);
  aimFlags |= kAimNav;
  // The chance is 25 percent per difficulty level with a floor of 25: difficulty 0 and 1 give 25,
  // 2 gives 50 and 4 gives 100.
  if (viewDistance < 500.0f && random.get_int(0, 99) < (25 * difficulty > 25 ? 25 * difficulty : 25)) {
    // The closer the obstruction in view, the faster the bot backs off: a view distance of 300
    // gives (300 - 500) * 0.5 = -100. The next line caps this at the bot's own top speed.
    float back = -std::fabs((viewDistance - 500.0f) * 0.5f);
    if (back < -entityVars->maxspeed) back = -entityVars->maxspeed;
    forwardSpeed = back;
    aimOnTarget = true;
    taskLookAt = eyes() + Vec(entityVars->v_angle).forward() * 500.0f;
    aimFlags |= kAimOverride;
  } else if (preferCrouch) {
    SetInputFlags(kButtonDuck, 0.0f);
  }
  const Task& t = GetCurrentTask();
  if (tstd::engine_time() > t.time || damageBits > 0) ResetTasks();
}

// A node stored in the task wins over moveToPosition, which is turned into its nearest node when
// the task holds none. Any failure to find a usable node ends the task instead of leaving the bot
// without a path.
void Bot::TaskMoveTo() {
  aimFlags |= kAimNav;
  // Secondary attack toggles the shield, so it is pressed just while the shield is up.
  if (IsShieldRaised()) SetInputFlags(kButtonAttack2, 0.0f);
  Graph& g = graph();
  switch (MoveStep(*this)) {
    case Step::Arrived:
      ResetTasks();
      previousGoal = -1;
      moveToPosition = tstd::Vec3D();
      return;
    case Step::Pathed: return;
    case Step::NeedsPlan: break;
  }
  int32_t n = GetCurrentTask().data;
  if (!g.in_range(n)) n = g.FindNearestNode(moveToPosition, 9999999.0f, -1);
  const bool hasPosition = moveToPosition.length_sq() > 0.0f;
  // A taken destination is swapped for a defending node near the same position. This needs a real
  // position, as the zero vector stands for none.
  if (hasPosition && g.in_range(n) && IsNodeOccupied(n, false)) {
    n = FindDefendNode(moveToPosition);
    if (n < 0) {
      ResetTasks();
      return;
    }
  }
  if (!g.in_range(n)) {
    ResetTasks();
    return;
  }
  PlanTo(*this, n, nonHumanRole ? kPathFast : pathType);
}

// The order of the steps matters: the user's death or a fight ends the task before any speed is
// chosen, and the distance check can set the speed to zero before the path step runs. Planning
// comes last, when the existing path no longer serves.
void Bot::TaskFollowUser() {
  Game& gm = game();
  Graph& g = graph();
  if (!LivingPlayer(followUser)) {
    followUser = nullptr;
    ResetTasks();
    return;
  }
  EntityVars& user = followUser->v;
  // 1. The user shoots at someone: that one becomes the enemy to remember.
  if ((user.button & kButtonAttack) != 0) {
    // The trace starts at the user's eyes, runs 500 units along the user's view and ignores the
    // user, who would otherwise block it at once.
    const tstd::Vec3D from = Vec(user.origin) + Vec(user.view_ofs);
    const tstd::Vec3D to = from + Vec(user.v_angle).forward() * 500.0f;
    TraceResult tr{};
    gm.TraceLine(from, to, 0, followUser, tr);
    if (gm.IsValidPlayer(tr.hit) && gm.NetName(tr.hit)[0] != '\0' && gm.GetPlayerTeam(tr.hit) != team) {
      followUser = nullptr;
      // Only the memory of the enemy is set here, from the traced hit; the bot itself may not see
      // that player yet.
      lastEnemy = tr.hit;
      lastEnemyOrigin = Vec(tr.hit->v.origin);
      ResetTasks();
      return;
    }
  }
  // 2.
  if (user.maxspeed != 0.0f && user.maxspeed < entityVars->maxspeed) {
    // Taking over a slower user's pace would look like being held up, so the stuck state is reset
    // along with it.
    forwardSpeed = user.maxspeed;
    ResetStuckState();
  }
  // 3.
  if (reloadState == 0 && CurrentReserveAmmo() != 0) reloadState = 1;
  // 4. Close enough: wait, and after a while let the user lead alone.
  if ((Vec(user.origin) - origin()).length_sq() < 130.0f * 130.0f) {
    forwardSpeed = 0.0f;
    // An unset timer means the bot has just come within 130 units. The three seconds must be spent
    // there without a break, because stepping outside clears the timer again.
    if (tstd::is_unset_time(followCloseTimer.time)) followCloseTimer.set(3.0f);
    if (followCloseTimer.passed()) {
      followUser = nullptr;
      PushChatterMessage(kRadioYouTakePoint);
      ResetTasks();
      return;
    }
  } else {
    followCloseTimer.clear();
  }
  // 5.
  aimFlags |= kAimNav;
  const bool usable = currentWeaponType != kWeaponMelee || (entityVars->weapons & 0x5FFDF1AA) != 0;
  if (Above("walking_allowed", 0.0f) && forwardSpeed > user.maxspeed && !Above("jasonmode", 0.0f) && usable)
    forwardSpeed = GetMoveSpeed();
  if (IsShieldRaised()) SetInputFlags(kButtonAttack2, 0.0f);
  // 6.
  switch (MoveStep(*this)) {
    // With -1 stored, no valid current node can match the task, so the follow goes on until a new
    // node near the user is planned.
    case Step::Arrived: GetCurrentTask().data = -1; return;
    case Step::Pathed: return;
    case Step::NeedsPlan: break;
  }
  const tstd::Vec3D at = Vec(user.origin);
  // The nearest node is the fallback. Each free node within 200 units overwrites the choice, so
  // the last one in the list wins, not the closest.
  int32_t d = g.FindNearestNode(at, 9999999.0f, -1);
  NodeList near = g.CollectNodesInRadius(at, 200.0f);
  for (size_t i = 0; i < near.length(); ++i) {
    const int32_t n = near[i];
    if (n != currentNode && !IsNodeOccupied(n, false)) d = n;
  }
  if (!g.in_range(d) || !g.in_range(currentNode)) {
    followUser = nullptr;
    ResetTasks();
    return;
  }
  PlanTo(*this, d, kPathFast);
}

void Bot::CampLookAround() {
  Graph& g = graph();
  const float eyeHeight = entityVars->view_ofs[2];
  // While a remembered enemy lives, the view moves just to a predicted node at least two hops off
  // that can be seen from here. Failing that, the old look target stays, rather than the bot
  // turning to some other node.
  if (lastEnemyOrigin.length_sq() > 0.0f && LivingPlayer(lastEnemy)) {
    if (IsOtherValidNode(predictNode) && predictHops >= 2 && g.in_range(currentNode) &&
        Vistable::instance().CanSee(predictNode, currentNode, 3))
      taskLookAt = g.node(predictNode).origin + tstd::Vec3D(0.0f, 0.0f, eyeHeight);
    return;
  }
  const int32_t n = PickNodeAround();
  if (g.in_range(n)) taskLookAt = g.node(n).origin + tstd::Vec3D(0.0f, 0.0f, eyeHeight);
}

// Runs through reasons to leave the post first, then holds the bot still and moves its view every
// few seconds. The post is held until the task's time is up or the bot is hurt.
void Bot::TaskCamp() {
  GameState& state = GameState::instance();
  Graph& g = graph();
  const bool ownsGun = (entityVars->weapons & 0x5FFDF1AA) != 0;
  const bool seesEnemy = (senseFlags & kSenseSee) != 0;
  // The last clause holds just when an enemy is in sight, the bot has a melee weapon in hand and
  // no loaded weapon to change to.
  if (!Above("camping_allowed", 0.0f) || Above("jasonmode", 0.0f) || (currentWeaponType == kWeaponMelee && !ownsGun) ||
      nonHumanRole || !(!seesEnemy || currentWeaponType != kWeaponMelee || HasLoadedWeapon())) {
    ResetTasks();
    return;
  }
  // 1.
  aimFlags |= kAimCamp;
  terrainCheck = movementChecks = false;
  // 2. A counter-terrorist leaves its post when the planted bomb needs someone and nobody else goes; not the camp
  // that waits out the blast after an escape, which lies beyond 1536 units as a rule and would walk it back in.
  if (team == 1 && state.bomb_planted && !escapingBomb && !IsBombHandledByTeammate(state.bomb_position)) {
    const bool far = (origin() - state.bomb_position).length_sq() > 1536.0f * 1536.0f;
    const bool lonely = aliveTeammates == 0 || aliveEnemies == 0;
    // Being far away is reason enough to go. A chosen guard, or a bot with no living teammates or
    // no living enemies, leaves only while it needn't run from the blast.
    if (far || (bombGuardChosen && !ShouldEscapeFromBomb()) || (lonely && !ShouldEscapeFromBomb())) {
      bombGuardChosen = false;
      ResetTasks();
      return;
    }
  }
  // 3.
  ResetNavigationTimeout();
  DrawReactionTime(false);
  baseReactionTime *= 0.5f;
  Stand(*this);
  // Rewritten on each camping think, so it holds the last moment of camping. AdvancePath waits
  // until this is more than five seconds old before it considers crouching or walking slowly.
  campEndTime = tstd::engine_time();
  // 4.
  if (campLookTimer.passed()) {
    if (g.in_range(currentNode) && (g.node(currentNode).flags & Camp) != 0) {
      // The toggle alternates between the node's two stored view angles, one at each expiry of the
      // look timer.
      campLookToggle = campLookToggle == 0 ? 1 : 0;
      const tstd::Vec3D angles = campLookToggle != 0 ? g.node(currentNode).campStart : g.node(currentNode).campEnd;
      const tstd::Vec3D point = pathOrigin + angles.forward() * 500.0f;
      TraceResult tr{};
      game().TraceLine(eyes(), point, kTraceIgnoreMonsters, entity, tr);
      // A wall in the first half of the line to the point would leave the bot staring at it, so
      // another direction is picked.
      if (tr.fraction < 0.5f) CampLookAround();
      else taskLookAt = point;
    } else {
      CampLookAround();
    }
    campLookTimer.set(random.get_float(1.0f, 4.0f));
  }
  // 5.
  if (preferCrouch) SetInputFlags(kButtonDuck, 0.0f);
  if (tstd::engine_time() > GetCurrentTask().time || damageBits > 0) ResetTasks();
}

// Unlike TaskCamp, this depends on a reason to hide: a visible enemy, the bomb zone or a
// remembered enemy position. Without one it ends before its deadline.
void Bot::TaskHide() {
  if (nonHumanRole) {
    ResetTasks();
    return;
  }
  aimFlags |= kAimCamp;
  DrawReactionTime(false);
  baseReactionTime *= 0.5f;
  Stand(*this);
  // The first press raises the shield; once it is up, the bot crouches behind it instead, since a
  // second press would lower it.
  if (HasShield() && reloadState == 0) SetInputFlags(IsShieldRaised() ? kButtonDuck : kButtonAttack2, 0.0f);
  const Graph& g = graph();
  const bool campNode = g.in_range(currentNode) && (g.node(currentNode).flags & Camp) != 0;
  const bool seesEnemy = (senseFlags & kSenseSee) != 0;
  // A camp node excuses staying with an enemy in sight or in the bomb zone; elsewhere either one
  // ends the hiding. With neither present, a zero lastEnemyOrigin means there is nobody to hide
  // from, and the camp node makes no difference.
  if (((seesEnemy || inBombZone) && !campNode) || (!seesEnemy && !inBombZone && lastEnemyOrigin.length_sq() == 0.0f)) {
    preferCrouch = false;
    previousGoal = -1;
    ResetTasks();
    return;
  }
  if (preferCrouch) SetInputFlags(kButtonDuck, 0.0f);
  nodeTime.start();
  if (!isReloading) CheckReload();
  if (tstd::engine_time() > GetCurrentTask().time || damageBits > 0) ResetTasks();
}

void Bot::TaskPlantBomb() {
  Game& gm = game();
  aimFlags |= kAimCamp;
  const float now = tstd::engine_time();
  // Also reached after a successful plant, when the bot no longer has the bomb: it then moves on
  // to guarding.
  if (!hasBomb || ShouldUseKnife()) {
    ResetTasks();
    if (CountTeammatesNear(origin(), 1200.0f) > 0) PushChatterMessage(kChatterNeedBackup);
    const int32_t n = FindDefendNode(origin());
    // Both follow-up tasks end after three quarters of the bomb timer: with mp_c4timer at 40, that
    // is 30 seconds from now. The walk has the higher desire, 50 against the camp's 37.
    const float t = 0.75f * cv("mp_c4timer").value();
    if (n >= 0) {
      StartTask(kTaskCamp, 37.0f, -1, now + t, true);
      StartTask(kTaskMoveTo, 50.0f, n, now + t, true);
      ChooseCampStance(n);
    }
    return;
  }
  if (currentWeapon != kBombWeapon) SwitchToWeapon(kBombWeapon);
  const bool enemyInSight = (senseFlags & kSenseSee) != 0 && gm.IsValidEntity(enemy) && gm.IsAlive(enemy);
  // An enemy or leaving the zone cancels a plant that hasn't begun; one in progress keeps its
  // task.
  if (enemyInSight || !inBombZone) {
    if (!actionInProgress) {
      ResetTasks();
      return;
    }
  } else {
    Stand(*this);
    SetInputFlags(kButtonAttack, 0.0f);
    const Graph& g = graph();
    const bool crouchNode = g.in_range(currentNode) && (g.node(currentNode).flags & Crouch) != 0;
    // A bot that is already ducking keeps the button down, so it doesn't stand up in the middle of
    // the plant.
    if ((entityVars->flags & kFlagDucking) != 0 || crouchNode) SetInputFlags(kButtonDuck, 0.0f);
  }
  ResetNavigationTimeout();
}

// Works in stages: estimate the time, finish if the bomb is gone, give up if the odds are bad,
// settle reload and stance, then use the bomb. The time left and time needed worked out at the
// start drive the later decisions.
void Bot::TaskDefuseBomb() {
  Game& gm = game();
  GameState& state = GameState::instance();
  const float now = tstd::engine_time();
  // 1.
  float needed = hasDefuser ? 7.0f : 12.0f;
  const float neededBefore = needed;
  float left = 0.0f;
  if (state.bomb_planted) {
    left = cv("mp_c4timer").value() + state.plant_time - now;
    if (left < 0.0f) left = 0.0f;
  }
  if (actionInProgress) {
    Task& t = GetCurrentTask();
    // The task's time field serves as the start stamp here, not as a deadline. With a kit and
    // three seconds of work done, the need falls from 7 to 4 seconds.
    if (t.time == 0.0f) t.time = now;
    needed -= now - t.time;
  }
  const tstd::Vec3D bomb = state.bomb_position;
  // 2. The bomb is gone: defused, or blown.
  if (bomb.length_sq() == 0.0f) {
    defuseTimer.clear();
    ResetTasks();
    entityLookAt = tstd::Vec3D();
    pickupItem = nullptr;
    pickupType = 0;
    for (Bot* b : roster().bots) {
      if (b == this || !b->alive || b->team != team) continue;
      b->StartTask(kTaskCamp, 37.0f, -1, now + b->random.get_float(30.0f, 60.0f), true);
      b->StartTask(kTaskMoveTo, 50.0f, graph().FindFarthestOpenNode(b->origin(), 32.0f),
                   now + b->random.get_float(3.0f, 6.0f), true);
    }
    state.ForgetBomb();
    if (aliveTeammates > 0 && random.get_int(0, 99) < 50) {
      const int32_t mode = static_cast<int32_t>(cv("radio_mode").value());
      if (left <= 3.0f) {
        if (mode == 2) PushChatterMessage(kChatterBarelyDefused);
        else if (mode == 1) PushChatterMessage(kChatterSectorClear);
      } else {
        PushChatterMessage(kChatterSectorClear);
      }
    }
    return;
  }
  // 3. Hopeless, or under fire without cover.
  const bool enemyInSight = (senseFlags & kSenseSee) != 0 && gm.IsValidEntity(enemy) && gm.IsAlive(enemy);
  // Without a kit and with 10 seconds left, 10 < 12 gives up before starting.
  bool abort = left < needed;
  if (!abort && enemyInSight) {
    const int32_t near = CountTeammatesNear(origin(), 768.0f);
    if (left > needed && aliveEnemies > 0 && near < aliveTeammates) PushChatterMessage(kChatterNeedBackup);
    // With an enemy in sight and little support nearby, the bot breaks off only if two seconds or
    // more would be to spare; with less, it stays on the bomb.
    if (near < 2 && left >= needed + 2.0f) abort = true;
  }
  if (!abort && !actionInProgress) {
    // The bot gets four to six seconds to get the defuse going. Once it is under way, the timer is
    // cleared so it can't abort the work.
    if (tstd::is_unset_time(defuseTimer.time)) defuseTimer.set(random.get_float(4.0f, 6.0f));
    else if (defuseTimer.passed()) abort = true;
  }
  if (actionInProgress) defuseTimer.clear();
  if (abort) {
    defuseTimer.clear();
    entityLookAt = tstd::Vec3D();
    pickupItem = nullptr;
    pickupType = 0;
    SelectBestWeapon();
    ResetStuckState();
    ResetTasks();
    return;
  }
  // 4.
  forwardSpeed = entityVars->maxspeed;
  sideSpeed = 0.0f;
  if (Horizontal(origin(), bomb) < 80.0f && isReloading) {
    const int32_t clip = ClipOf(currentWeapon);
    // Reloading is dropped when no enemy lives, when time is short or when the clip will do. With
    // a kit, short means under 7 + 7 = 14 seconds; neededBefore keeps this limit from shrinking as
    // work proceeds.
    const bool cancel = aliveEnemies == 0 || left < neededBefore + 7.0f ||
                        ((reloadState == 1 || reloadState == 2) && clip >= 9) ||
                        (reloadState == 2 && clip >= 6 && clip <= 8);
    if (cancel) {
      const tstd::Array<WeaponInfo>& table = config().weapons;
      // Changing to another weapon and back breaks off the reload; selecting the held weapon alone
      // might change nothing.
      if (table.length() > 0) SwitchToWeapon(table[0].id);
      const int32_t best = BestOwnedWeaponIndex();
      if (best >= 0 && static_cast<size_t>(best) < table.length()) SwitchToWeapon(table[static_cast<size_t>(best)].id);
      isReloading = false;
    } else {
      forwardSpeed = 0.0f;
    }
  }
  // 5.
  aimFlags |= kAimEntity;
  entityLookAt = destination = bomb;
  Edict* bombEntity = gm.IsValidEntity(pickupItem) ? pickupItem : state.bomb_entity;
  const bool near =
      gm.IsValidEntity(bombEntity) && (gm.GetEntityOrigin(bombEntity) - origin()).length_sq() < 96.0f * 96.0f;
  const int32_t held = lastButtons | buttons.value();
  SetInputFlags(kButtonUse, 0.0f);
  if (!actionInProgress && defuseCrouchTimer.passed()) {
    const bool duckHeld = (held & kButtonDuck) != 0;
    const tstd::Vec3D here = origin();
    // Standing and crouching origins are taken as 18 units apart. Whichever stance the bot is in
    // now, the other one is worked out from it, so both distances to the bomb can be compared.
    const tstd::Vec3D standing = duckHeld ? here + tstd::Vec3D(0, 0, 18.0f) : here;
    const tstd::Vec3D crouching = duckHeld ? here : here - tstd::Vec3D(0, 0, 18.0f);
    const float ds = (standing - bomb).length(), dc = (crouching - bomb).length();
    // If both stances are within 75 units, the earlier choice stays. With the bomb 60 units away
    // and 50 below the standing origin, standing gives about 78 and crouching 68, so crouching is
    // chosen by a chance of 25 percent per difficulty level, provided an enemy lives.
    if (ds > 75.0f || dc > 75.0f) {
      if (dc > ds) defuseCrouch = false;
      else defuseCrouch = aliveEnemies > 0 && random.get_int(0, 99) < 25 * difficulty;
    }
    defuseCrouchTimer.set(5.0f);
  }
  if (defuseCrouch || (lastButtons & kButtonDuck) != 0) SetInputFlags(kButtonDuck, 0.0f);
  else if (buttons.word != nullptr) *buttons.word &= ~kButtonDuck;
  // 6.
  if (!actionInProgress && (lastButtons & kButtonUse) == 0 && !gm.IsValidEntity(pickupItem) && !near) {
    ResetTasks();
    return;
  }
  if (near) {
    GameLibraryTables* tables = game_link().tables;
    EntityApiFunctions* api = tables != nullptr ? tables->entity_api : nullptr;
    // The game's use function is called on the bomb directly, besides holding the button. Each
    // pointer on the way is checked, and if one is absent the button press stands alone.
    if (api != nullptr)
      if (auto use = api->get<EntitySlot::Use>()) use(bombEntity, entity);
  }
  Stand(*this);
  reloadState = 0;
  if (aliveTeammates > 0) PushChatterMessage(kChatterDefusingC4);
  if (aliveEnemies > 0 && CountTeammatesNear(origin(), 512.0f) < 2) PushChatterMessage(kChatterNeedBackup);
}

void Bot::TaskEscapeFromBomb() {
  Game& gm = game();
  Graph& g = graph();
  GameState& state = GameState::instance();
  const float now = tstd::engine_time();
  aimFlags |= kAimNav;
  // TaskCamp reads this flag, so the camp that follows the escape isn't broken off to return to
  // the bomb.
  escapingBomb = true;
  if (!state.bomb_planted) {
    ResetTasks();
    return;
  }
  if (IsShieldRaised()) SetInputFlags(kButtonAttack2, 0.0f);
  const bool threat = ((senseFlags & kSenseSee) != 0 && gm.IsValidEntity(enemy)) || LivingPlayer(lastEnemy);
  if (!threat && currentWeaponType != kWeaponMelee && config().weapons.length() > 0)
    SwitchToWeapon(config().weapons[0].id);
  // Shared by a finished escape and by one with nowhere to go: a ten-second camp on the spot,
  // crouched if enemies remain.
  auto campHere = [&] {
    ResetTasks();
    if (aliveEnemies > 0) preferCrouch = true;
    StartTask(kTaskCamp, 37.0f, -1, now + 10.0f, true);
  };
  switch (MoveStep(*this)) {
    case Step::Arrived: campHere(); return;
    case Step::Pathed: return;
    case Step::NeedsPlan: break;
  }
  // The distance is drawn anew for each plan. Among free nodes at least that far from the bomb,
  // the one closest to the bot in a straight line wins; with r at 1600, a node 1500 units from the
  // bomb is skipped.
  const float r = random.get_float(1513.0f, 2048.0f);
  const tstd::Vec3D here = origin();
  int32_t best = -1;
  float bestD2 = 0.0f;
  for (int32_t n = 0; n < g.node_count(); ++n) {
    const tstd::Vec3D at = g.node(n).origin;
    if ((at - state.bomb_position).length_sq() < r * r || IsNodeOccupied(n, false)) continue;
    const float d2 = (at - here).length_sq();
    if (best == -1 || d2 < bestD2) {
      best = n;
      bestD2 = d2;
    }
  }
  if (best == -1) best = g.FindFarthestOpenNode(here, r);
  if (!g.in_range(best)) {
    campHere();
    return;
  }
  PlanTo(*this, best, kPathFast);
}

// Has two phases, split by doubleJumpReady: walk to the meeting point, then crouch there and wait
// for the partner's jump. The checks at the top run in both, so helpUser is known to be a living
// player when its fields are read below.
void Bot::TaskDoubleJump() {
  Game& gm = game();
  Graph& g = graph();
  const float now = tstd::engine_time();
  // Before the start node is known the walk to the partner counts as nothing.
  const float walk =
      g.in_range(doubleJumpStartNode)
          ? Horizontal(g.node(doubleJumpStartNode).origin, doubleJumpOrigin) / SafeSpeed(entityVars->maxspeed)
          : 0.0f;
  // The allowance is 11 seconds plus walking time: 500 units at a speed of 250 adds 2, for 13 in
  // all.
  if (!LivingPlayer(helpUser) || (aimFlags & kAimEnemy) != 0 || now > GetCurrentTask().time + 11.0f + walk) {
    CompleteTask(kTaskDoubleJump);
    helpUser = nullptr;
    doubleJumpTime = 0.0f;
    doubleJumpOrigin = tstd::Vec3D();
    doubleJumpReady = false;
    doubleJumpStartNode = -1;
    return;
  }
  aimFlags |= kAimNav;
  if (!doubleJumpReady) {
    switch (MoveStep(*this)) {
      case Step::Arrived:
        // The node merely brings the bot near; the last stretch aims at the exact meeting point.
        pathOrigin = destination = doubleJumpOrigin;
        doubleJumpStartNode = currentNode;
        doubleJumpReady = true;
        return;
      case Step::Pathed: return;
      case Step::NeedsPlan: break;
    }
    const int32_t n = g.FindNearestNode(doubleJumpOrigin, 9999999.0f, -1);
    if (!g.in_range(n)) {
      ResetNavigation();
      return;
    }
    doubleJumpStartNode = currentNode;
    if (n == currentNode) {
      pathOrigin = destination = doubleJumpOrigin;
      doubleJumpReady = true;
      return;
    }
    PlanTo(*this, n, kPathFast);
    return;
  }
  Stand(*this);
  EntityVars& user = helpUser->v;
  // doubleJumpTime starts at zero, so the bot crouches at first. After the partner is seen
  // jumping, it lies a few seconds ahead, and in that window the bot stops ducking and jumps
  // along, pressing only if its own jump button was up last think.
  if (now > doubleJumpTime) {
    SetInputFlags(kButtonDuck, 0.0f);
  } else if (((user.button | user.oldbuttons) & kButtonJump) != 0 && ((lastButtons & kButtonJump) == 0)) {
    SetInputFlags(kButtonJump, 0.0f);
  }
  const tstd::Vec3D from = origin() + tstd::Vec3D(0.0f, 0.0f, 45.0f);
  TraceResult tr{};
  gm.TraceLine(from, from + Vec(entityVars->v_angle).forward() * 256.0f, 0, entity, tr);
  if (tr.hit == helpUser && (user.button & kButtonJump) != 0 && tr.fraction < 1.0f) {
    doubleJumpTime = now + random.get_float(3.0f, 5.0f);
    // Restarting the task's time gives the joint jump a full allowance, however long the wait was.
    GetCurrentTask().time = now;
  }
}

void Bot::TaskSpraypaint() {
  Game& gm = game();
  const float now = tstd::engine_time();
  aimFlags |= kAimEntity;
  forwardSpeed = sideSpeed = 0.0f;
  const float end = GetCurrentTask().time;
  // The task's time is the end of the spraying. After a spray the timer below is running, so the
  // next think ends the task here and the logo is placed once.
  if (!sprayTimer.passed() || now >= end) {
    ResetTasks();
    return;
  }
  const tstd::Vec3D from = eyes();
  const tstd::Vec3D ahead = from + Vec(entityVars->v_angle).forward() * 128.0f;
  TraceResult tr{};
  gm.TraceLine(from, ahead, kTraceIgnoreMonsters, entity, tr);
  // With no wall within 128 units, the bot looks at a point 128 lower, toward the floor.
  entityLookAt = tr.fraction < 1.0f ? ahead : ahead - tstd::Vec3D(0.0f, 0.0f, 128.0f);
  // Until the last half second the bot just turns toward the spot; the sound and decal follow
  // after that.
  if (end - now > 0.5f) return;
  if (engine().has<EngineSlot::EmitSound>())
    engine().call<EngineSlot::EmitSound>(entity, 2, "player/sprayer.wav", 1.0f, 0.8f, 0, 100);
  gm.TraceLine(from, entityLookAt, kTraceIgnoreMonsters, entity, tr);
  if (tr.fraction < 1.0f && logoIndex > 0) {
    const bool high = logoIndex >= 256;
    // The index is sent as one byte, so larger ones use a separate message type with 256 taken
    // off: 300 goes out as 44.
    const int decal = high ? logoIndex - 256 : logoIndex;
    Edict* hit = tr.hit;
    int type = 0;
    bool withIndex = false;
    if (hit == nullptr || hit == gm.world) {
      type = high ? kTeWorldDecalHigh : kTeWorldDecal;
    } else if (gm.IsValidEntity(hit) && (hit->v.solid == kSolidBsp || hit->v.movetype == kMovePushStep)) {
      // A decal on a brush or pushable entity must name that entity, so its index follows as the
      // message's last field. Other hits leave the type at 0 and send nothing.
      type = high ? kTeDecalHigh : kTeDecal;
      withIndex = true;
    }
    if (type != 0) {
      MessageWriter msg(kMsgBroadcast, kSvcTempEntity, nullptr, nullptr);
      msg.WriteByte(type).WriteCoord(tr.endpos[0]).WriteCoord(tr.endpos[1]).WriteCoord(tr.endpos[2]);
      msg.WriteByte(decal);
      if (withIndex) msg.WriteShort(gm.EntityIndex(hit));
    }
  }
  sprayTimer.set(random.get_float(60.0f, 90.0f));
}

// Clears the same partner state as the end of TaskDoubleJump, but goes through ResetTasks instead
// of completing that one task.
void Bot::ResetNavigation() {
  ResetTasks();
  doubleJumpStartNode = -1;
  helpUser = nullptr;
  doubleJumpTime = 0.0f;
  doubleJumpReady = false;
  doubleJumpOrigin = tstd::Vec3D();
}

}  // namespace bot
