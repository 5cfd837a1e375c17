// Task Normal: the roaming from goal to goal, and what the bot does on arriving at a goal.
#include <cmath>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "graph/graph.h"

namespace bot {

namespace {

constexpr int32_t kPrimaryBits = 0x59FCF1A8;
// One bit per weapon id, tested against the entity's weapons field.
constexpr int32_t kPistolBits = (1 << 1) | (1 << 10) | (1 << 11) | (1 << 16) | (1 << 17) | (1 << 26);
constexpr int32_t kShieldBit = 1 << 2;
constexpr int32_t kChatterReportTeam = 16;
constexpr int32_t kChatterNeedBackup = 23;
constexpr int32_t kChatterSectorClear = 24;
constexpr int32_t kChatterInPosition = 25;
constexpr int32_t kChatterScared = 53;
constexpr int32_t kChatterDefendingBombSite = 74;

bool Above(const char* name, float value) { return cv(name).value() > value; }

}  // namespace

// The handler of the stack's Normal task. Steps 1 to 6 prepare speed, weapon and goal; the path
// step then arrives, keeps following or picks a new goal; the last steps adjust the speed and
// talk. The task is read anew through GetCurrentTask after calls that can change the stack,
// because an old reference may no longer hold.
void Bot::TaskNormal() {
  Graph& g = graph();
  Game& gm = game();
  GameState& state = GameState::instance();
  EntityVars& v = *entityVars;
  const float now = tstd::engine_time();
  const tstd::Vec3D here = origin();
  const bool ducking = (v.flags & kFlagDucking) != 0;
  const bool bombMap = (gm.map_flags & MapBomb) != 0;
  const bool hostageMap = (gm.map_flags & MapHostage) != 0;
  // 1.
  aimFlags |= kAimNav;
  // 2. The debug goal.
  const int32_t debugGoal = static_cast<int32_t>(cv("debug_goal").value());
  // The -1 that StartTask takes as "no debug goal" fails this test, as does every node number
  // beyond the graph.
  const bool debugValid = debugGoal >= 0 && debugGoal < g.node_count();
  if (debugValid) {
    // Only a changed goal clears the path; doing it on each call would throw away the route being
    // walked.
    if (GetCurrentTask().data != debugGoal) {
      ClearPath();
      GetCurrentTask().data = debugGoal;
      goalNode = debugGoal;
    }
    const tstd::Vec3D at = g.node(debugGoal).origin;
    const float d2 = (at - here).length_sq();
    // The limits are squared distances: 172 units for slowing to 40% speed, 22 units for having
    // arrived.
    if (!ducking && d2 < 29584.0f) forwardSpeed = 0.4f * v.maxspeed;
    if (debugGoal == currentNode && d2 < 484.0f && gm.CanSeePoint(entity, at)) {
      movementChecks = terrainCheck = false;
      forwardSpeed = sideSpeed = 0.0f;
      // At the debug goal the bot stands still, and all later steps are skipped.
      return;
    }
  }
  // 3. Hostages to bring home in a hurry.
  if (hostageMap && team == 1 && hasHostages && ShouldHurry()) {
    int32_t kind = GetCurrentTask().kind;
    if (kind == kTaskPause || kind == kTaskCamp) {
      ResetTasks();
      ClearPath();
      previousGoal = goalNode = -1;
      // ResetTasks may have emptied the stack; GetCurrentTask then pushes a fresh Normal, so there
      // is a task to write to.
      GetCurrentTask().data = -1;
    }
    moveSpeed = v.maxspeed;
  }
  // 4. A random knife slash with nobody about.
  const bool lastEnemyLiving = gm.IsValidEntity(lastEnemy) && lastEnemy->v.deadflag == 0 &&
                               lastEnemy->v.health > 0.0f && lastEnemy->v.movetype != kMoveNoClip;
  if (Above("random_knife_attacks", 0.0f) && currentWeaponType == kWeaponMelee && !lastEnemyLiving &&
      !gm.IsValidEntity(enemy) && knifeAttackTimer.passed() && !hasHostages && !HasShield() &&
      CountTeammatesNear(here, 96.0f) == 0) {
    // A 40% chance of the first attack, otherwise the second. The teammate test above keeps the
    // slash from being made with a friend within 96 units.
    SetInputFlags(random.get_int(0, 99) < 40 ? kButtonAttack : kButtonAttack2, 0.0f);
    knifeAttackTimer.set(random.get_float(2.5f, 6.0f));
  }
  // 5. A nearly empty clip.
  if (reloadState == 0) {
    const int32_t ammo = config().weapon_properties[currentWeapon & 31].ammo_index;
    // Below five rounds a reload is asked for, but only from state 0, so one under way is not
    // restarted.
    if (ammo > 0 && (ammo > 31 || reserveAmmo[ammo & 31] != 0) && clipAmmo[currentWeapon & 31] < 5) reloadState = 1;
  }
  // 6. The bomb is down: a counter-terrorist's goal off the sites is dropped.
  {
    Task& task = GetCurrentTask();
    if (!headingToBomb && state.bomb_planted && team == 1 && g.in_range(task.data) &&
        (g.node(task.data).flags & Goal) == 0 && task.kind != kTaskEscapeFromBomb) {
      ClearPath();
      // With -1 here, the goal choice in the path step goes to ChooseGoal instead of back to this
      // node.
      task.data = -1;
    }
  }
  // 7. The path step.
  const float walk = GetMoveSpeed();
  // True means the goal is reached. ArriveAtGoal resets the task stack, so no task reference from
  // before this call may be used after it.
  if (Navigate()) {
    ArriveAtGoal(walk);
  } else if (IsGoalReachedOrPathed()) {
    // Passes on a moveSpeed that was set apart from the full speed; values of 1 or less are
    // ignored, so the bot isn't halted here.
    if (!ShouldHurry() && !ducking && currentWeaponType != kWeaponMelee &&
        std::fabs(moveSpeed - v.maxspeed) >= 0.001f && moveSpeed > 1.0f)
      forwardSpeed = moveSpeed;
  } else {
    ResetNavigationTimeout();
    Task& task = GetCurrentTask();
    int32_t goal;
    // The debug goal comes first, then the task's own node. A bomb carrier or VIP ignores the
    // latter and always chooses afresh. If the choice is no valid node, a far open node stands in.
    if (debugValid) goal = debugGoal;
    else if (g.in_range(task.data) && !hasBomb && !isVip) goal = task.data;
    else {
      goal = ChooseGoal();
      if (!g.in_range(goal)) goal = g.FindFarthestOpenNode(here, 1024.0f);
    }
    previousGoal = goal;
    GetCurrentTask().data = goal;
    int32_t type = pathType;
    // Rolls of 80 to 99 give the optimal path and the rest the fast one, so four in five hurry
    // once the bomb is down.
    if (bombMap && state.bomb_planted) type = random.get_int(0, 99) >= 80 ? kPathOptimal : kPathFast;
    // The search needs a starting node, so this must come before FindPath.
    if (currentNode == -1) SetCurrentNode(FindNearestReachableNode());
    if (g.in_range(goal) && goal != currentNode) FindPath(currentNode, goal, type);
  }
  // 8. Walking silently with enemies about.
  if (forwardSpeed != 0.0f && forwardSpeed > walk && Above("walking_allowed", 0.0f)) {
    EngineVariableRecord* footsteps = gm.FindEngineVariable("mp_footsteps");
    if (footsteps != nullptr && footsteps->value > 0.0f &&
        random.get_int(0, 99) < (25 * difficulty > 25 ? 25 * difficulty : 25)) {
      const bool heard = enemyHeardTime.elapsed() < 6.0f || (senseFlags & kSenseHear) != 0;
      if (heard && CountEnemiesNear(here, 1024.0f) > 0 && !ShouldUseKnife() && !state.bomb_planted) forwardSpeed = walk;
    }
  }
  // 9. Reporting in.
  if (static_cast<int32_t>(cv("radio_mode").value()) >= 2 && team >= 0 && team <= 1 &&
      roster().teams[team].lastMessageKind != kChatterReportTeam && now - state.round_start > 20.0f &&
      reportTimer.passed() && random.get_int(0, 99) < 15 && enemySeenTime.elapsed() > random.get_float(45.0f, 80.0f) &&
      CountTeammatesNear(here, 1024.0f) == 0) {
    PushChatterMessage(kChatterReportTeam);
    // The loop doesn't test the team: every living bot on the roster, this one included, waits
    // another 5 to 30 seconds, so reports don't come in bunches.
    for (Bot* b : roster().bots)
      if (b->alive) b->reportTimer.set(b->random.get_float(5.0f, 30.0f));
  }
}

void Bot::ArriveAtGoal(float walk) {
  Graph& g = graph();
  Game& gm = game();
  GameState& state = GameState::instance();
  EntityVars& v = *entityVars;
  const float now = tstd::engine_time();
  const tstd::Vec3D here = origin();
  const bool bombMap = (gm.map_flags & MapBomb) != 0;
  const bool hostageMap = (gm.map_flags & MapHostage) != 0;
  // Node and flags are copied once for the whole arrival. Without a valid node the flags are 0, so
  // no flag test can pass.
  const int32_t node = currentNode;
  const int32_t flags = g.in_range(node) ? g.node(node).flags : 0;
  // 1.
  if (!state.bomb_planted && g.in_range(node) && (flags & Goal) != 0 && random.get_int(0, 99) < 15 &&
      CountEnemiesNear(here, 650.0f) == 0)
    PushChatterMessage(kChatterSectorClear);
  // 2. The next read of the stack puts a fresh Normal under whatever starts here.
  ResetTasks();
  // The reset must come before any StartTask below, or it would discard the tasks just started.
  GetCurrentTask();
  previousGoal = -1;
  // 3. A spray on the way.
  if ((senseFlags & (kSenseSee | kSenseSuspect)) == 0 && enemySeenTime.elapsed() > 5.0f && reloadState == 0 &&
      sprayTimer.passed() && random.get_int(1, 100) < static_cast<int32_t>(cv("spraypaints").value()) &&
      v.groundentity == gm.world && forwardSpeed >= walk && pickupItem == nullptr &&
      !(bombMap && state.bomb_planted && team == 1))
    StartTask(kTaskSpraypaint, 38.0f, -1, now + 1.0f, false);
  // A spray needs no node, but everything from here on reads one.
  if (!g.in_range(node)) return;
  // 4. Camping.
  const int32_t weapons = v.weapons;
  const bool ownsGun = (weapons & (kPrimaryBits | kPistolBits)) != 0;
  const bool seesEnemy = (senseFlags & kSenseSee) != 0;
  const bool mayCamp = (flags & Camp) != 0 && !gm.flags.has(GameFlag::Deathmatch) && Above("camping_allowed", 0.0f) &&
                       !Above("jasonmode", 0.0f) && (currentWeaponType != kWeaponMelee || ownsGun) && !nonHumanRole &&
                       (!seesEnemy || currentWeaponType != kWeaponMelee || HasLoadedWeapon());
  if (mayCamp) {
    const bool primary = (weapons & (kPrimaryBits | kShieldBit)) != 0;
    // With just a pistol the bot camps only in a larger team: for 32 clients it needs six living
    // teammates or more.
    const bool pistolOnly = (weapons & kPistolBits) != 0 && (weapons & kPrimaryBits) == 0 &&
                            aliveTeammates > engine().globals()->max_clients / 6;
    // campEndTime is also the cool-down: ten seconds must pass after the last camp's planned end.
    if ((primary || pistolOnly) && now > campEndTime + 10.0f && !hasHostages && !ShouldHurry()) {
      const bool side = team == 1 ? (flags & TerroristOnly) == 0 : (flags & CTOnly) == 0;
      const bool carrier = team == 0 && bombMap && hasBomb && !state.bomb_planted;
      if (side && !isVip && !carrier && !IsNodeOccupied(node, false) &&
          (currentWeaponType == kWeaponSniper || (flags & Sniper) == 0)) {
        preferCrouch = (flags & Crouch) != 0;
        SelectBestWeapon();
        if ((senseFlags & (kSenseSee | kSenseHear)) == 0 && reloadState == 0) reloadState = 1;
        campEndTime = now + random.get_float(cv("camping_time_min").value(), cv("camping_time_max").value());
        StartTask(kTaskCamp, 37.0f, -1, campEndTime, true);
        // Read as pitch and yaw in degrees, with positive pitch looking down. Pitch 0 and yaw 90
        // give the direction (0, 1, 0), so the bot looks at a point 500 units along y from
        // pathOrigin.
        const tstd::Vec3D angles = g.node(node).campStart;
        const float rad = 3.14159265f / 180.0f;
        const tstd::Vec3D forward(std::cos(angles.x * rad) * std::cos(angles.y * rad),
                                  std::cos(angles.x * rad) * std::sin(angles.y * rad), -std::sin(angles.x * rad));
        taskLookAt = pathOrigin + forward * 500.0f;
        aimFlags |= kAimCamp;
        campLookToggle = 0;
        if (random.get_int(0, 99) < 25) PushChatterMessage(kChatterInPosition);
        movementChecks = terrainCheck = false;
        forwardSpeed = sideSpeed = 0.0f;
      }
    }
    // This also returns when the inner tests refused the camp, so a node where camping is allowed
    // never reaches step 5.
    return;
  }
  // 5. What else the node offers.
  if (hostageMap && team == 1 && hasHostages && inRescueZone && (flags & Rescue) != 0) {
    hostages.clear();
  } else if (hostageMap && team == 0 && !bombMap) {
    // In the remaining quarter of cases nothing is started, and Normal goes on to another goal.
    if (random.get_int(0, 99) < 75) {
      int32_t n = FindDefendNode(g.node(node).origin);
      // Camp goes in first and MoveTo on top, so the bot walks to the node before camping there.
      // Swapped, Camp would be on top and run first.
      StartTask(kTaskCamp, 37.0f, -1, now + random.get_float(60.0f, 120.0f), true);
      StartTask(kTaskMoveTo, 50.0f, n, now + random.get_float(5.0f, 10.0f), true);
      ChooseCampStance(n);
    }
  } else if (bombMap && (flags & Goal) != 0 && inBombZone) {
    if (hasBomb) {
      // Seeing an enemy with no teammate within 768 units, the carrier holds for 4 to 8 seconds
      // instead of planting.
      if (seesEnemy && CountTeammatesNear(here, 768.0f) == 0) {
        PushChatterMessage(kChatterNeedBackup);
        PushChatterMessage(kChatterScared);
        StartTask(kTaskCamp, 37.0f, -1, now + random.get_float(4.0f, 8.0f), true);
      } else {
        // 89 lies just under the 90 SelectTask gives to attacking, so an enemy that can be engaged
        // interrupts the planting.
        StartTask(kTaskPlantBomb, 89.0f, -1, 0.0f, true);
      }
    } else if (team == 1 && !state.bomb_planted && CountTeammatesNear(here, 210.0f) < 4) {
      int32_t n = FindDefendNode(g.node(node).origin);
      float camp = random.get_float(25.0f, 40.0f);
      // A rusher guards for 12.5 to 20 seconds instead of 25 to 40.
      if (personality == kPersonalityRusher) camp *= 0.5f;
      StartTask(kTaskCamp, 37.0f, -1, now + camp, true);
      StartTask(kTaskMoveTo, 50.0f, n, now + random.get_float(5.0f, 11.0f), true);
      ChooseCampStance(n);
      PushChatterMessage(kChatterDefendingBombSite);
    }
  }
}

}  // namespace bot
