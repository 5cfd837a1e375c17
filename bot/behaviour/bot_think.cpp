// The think cycle: the update (life, team, queue), the ordered think, the slow think, freeze time and the input reset.
#include <cmath>
#include <cstring>

#include "behaviour/bot.h"
#include "console/config.h"
#include "console/utility.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "graph/graph.h"

namespace bot {

namespace {

// Drives a bot from frame to frame. Update refreshes life, team and objectives, decides whether
// the bot may think, handles the message queue, and then runs Think, the freeze-time routine or a
// plain release of the inputs. Think goes through a fixed order: clear the inputs, sense, run the
// current task, aim and fire, then correct the movement. These steps share fields such as
// forwardSpeed, destination and aimFlags, so a later step can override what an earlier one set.
// SlowThink runs inside Think on its own timer and ends by choosing the task that the same Think
// then runs.
constexpr int32_t kBombWeaponBit = 1 << 6;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

bool Equal(float a, float b) { return tstd::float_equal(a, b); }

bool IsZero(const tstd::Vec3D& v) { return v.empty(); }

tstd::Vec3D ToVec(const float* v) { return tstd::Vec3D(v[0], v[1], v[2]); }

// The living players of other teams, or of the bot's team, whose origin the bot can see.
void CollectVisible(Bot& self, bool enemies, tstd::Array<Edict*>& out) {
  ClientTable& table = ClientTable::instance();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& e = table.entry(i);
    if ((e.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive) || e.entity == self.entity) continue;
    // One test serves both modes: with enemies true the teams must differ, with false they must
    // match.
    if ((e.compare_team != self.team) != enemies) continue;
    if (self.IsVisible(e.origin)) out.push(e.entity);
  }
}

}  // namespace

// Without entity variables this and eyes() give the zero vector, which callers cannot tell from a
// real position at zero.
tstd::Vec3D Bot::origin() const { return entityVars != nullptr ? ToVec(entityVars->origin) : tstd::Vec3D(); }

tstd::Vec3D Bot::eyes() const {
  return entityVars != nullptr ? ToVec(entityVars->origin) + ToVec(entityVars->view_ofs) : tstd::Vec3D();
}

void Bot::Update() {
  Game& g = game();
  float now = tstd::engine_time();
  // Read before anything below can change the stack, so the later tests in this method use the
  // task from the start of the update.
  int32_t task = GetCurrentTask().kind;
  // The cap keeps predicted positions sane after a long stall: a gap of 2 seconds counts as 0.25,
  // at most 62.5 units of travel at speed 250.
  thinkInterval = Clamp(now - lastUpdateTime, 0.0f, 0.25f);
  lastUpdateTime = now;
  dangerLookAllowed = true;

  bool valid = g.IsValidEntity(entity);
  EntityVars* v = valid ? entityVars : nullptr;
  // An invalid entity leaves v null and so makes the bot not alive. Think relies on this when it
  // uses entityVars.
  alive = v != nullptr && v->deadflag == 0 && v->health > 0.0f && v->movetype != kMoveNoClip;
  if (v != nullptr) {
    ClientEntry* entry = ClientTable::instance().find(entity);
    team = entry != nullptr ? entry->compare_team : 3;
    health = Clamp(v->health, 0.0f, 99999.9f);
    if (team == 0 && (g.map_flags & MapBomb) != 0) {
      hasBomb = (v->weapons & kBombWeaponBit) != 0;
      if (hasBomb && cv("ignore_objectives").value() > 0.0f) {
        // hasBomb has to be true for this call and is cleared only afterwards. The next update
        // reads it from the weapon bits again.
        DonateC4ToHuman();
        hasBomb = false;
      } else if (cv("jasonmode").value() > 0.0f) {
        hasBomb = false;
      }
    } else if (team == 1 && (g.map_flags & MapHostage) != 0) {
      // Refreshed only for a valid team 1 bot on a hostage map, and before CheckHostagePause reads
      // it.
      hasHostages = HasHostages();
    }
  } else {
    team = 3;
    health = entityVars != nullptr ? Clamp(entityVars->health, 0.0f, 99999.9f) : 0.0f;
  }
  CheckHostagePause();
  nonHumanRole = onZombieTeam || std::memcmp(modelPrefix, "zomb", 4) == 0 || std::memcmp(modelPrefix, "chic", 4) == 0;
  // A value near zero means no damage time is set, so a time that has run out goes back to zero.
  if (std::fabs(damageTime) >= 0.01f && now > damageTime) damageTime = 0.0f;
  if (v != nullptr) v->flags |= kFlagClient | kFlagFakeClient;
  thinkThisFrame = false;

  // A maximum speed of 1 would count as frozen below, where less than 10 allows a think only for
  // planting or defusing. The server's limit replaces it; if that variable is not found, the speed
  // becomes 0 and the bot stays frozen.
  if (v != nullptr && g.flags.has(GameFlag::Deathmatch) && Equal(v->maxspeed, 1.0f) && task == kTaskNormal) {
    EngineVariableRecord* limit = g.FindEngineVariable("sv_maxspeed");
    v->maxspeed = limit != nullptr ? limit->value : 0.0f;
  }

  // Read after the correction above, so the freeze tests see the new speed.
  float maxspeed = v != nullptr ? v->maxspeed : 0.0f;
  if (joinPending) {
    JoinTeam();
  } else if (!alive) {
    // Planting and defusing are let through below a speed of 10 because the game holds the player
    // still during them. A changed graph stops the thinking of all bots.
    CastVotes();
  } else if (thinkAllowed && buyingDone && (maxspeed >= 10.0f || task == kTaskPlantBomb || task == kTaskDefuseBomb) &&
             cv("freeze_bots").value() <= 0.0f && !graph().changed) {
    thinkThisFrame = true;
  }
  ProcessMessageQueue();

  // A living bot in freeze time, with a maximum speed of 1, goes to UpdateFrozen. A dead bot at
  // 250 takes the last branch, which lets its buttons expire and zeroes its speeds, so no input
  // from its last think lives on.
  if (!removalPending && thinkThisFrame) {
    Think();
  } else if (v != nullptr && maxspeed < 10.0f) {
    UpdateFrozen();
  } else if (!thinkThisFrame) {
    ExpireInputFlags(buttons);
    forwardSpeed = sideSpeed = 0.0f;
    moveAngles = tstd::Vec3D();
    longJumpPending = false;
  }
}

void Bot::Think() {
  Game& g = game();
  EntityVars& v = *entityVars;
  float now = tstd::engine_time();

  // 1.
  ExpireInputFlags(buttons);
  forwardSpeed = sideSpeed = 0.0f;
  moveAngles = tstd::Vec3D();
  longJumpPending = false;
  // 2.
  if (wasOnLadder && v.movetype != kMoveFly) ladderExitTimer.set(0.35f);
  // Updated after the test above, which needs the value of the previous think to notice that the
  // bot has left the ladder.
  wasOnLadder = v.movetype == kMoveFly;
  // 3. A broken origin: nothing moves this think.
  if (!std::isfinite(v.origin[0] + v.origin[1] + v.origin[2])) return;
  const tstd::Vec3D here = origin();
  // 4.
  recentMoveDistSq = 4.1f;
  // Rises by 0.3 a think but not past the base: 0.1 with a base of 0.25 becomes 0.25. The view
  // distance below recovers in the same way, 3 units a think.
  reactionTime = std::fmin(reactionTime + 0.3f, baseReactionTime);
  viewDistance = std::fmin(viewDistance + 3.0f, maxViewDistance);
  if (!blindTimer.passed()) maxViewDistance = 4096.0f;
  // 5.
  forwardSpeed = v.maxspeed;
  // 6. The movement check; a jump of more than 512 units is a teleport.
  if (moveCheckTimer.passed()) {
    float moved = (here - lastCheckOrigin).length_sq();
    // The distance is squared, so a jump of 600 units gives 360000 and passes the limit. The old
    // path is then worthless, and the current node is searched again over a practically unlimited
    // radius.
    if (moved > 262144.0f) {
      ClearPath();
      unstuckMoveTimer.clear();
      nodeTime.start();
      SetCurrentNode(graph().FindNearestNode(here, 9999999.0f, -1));
    }
    recentMoveDistSq = moved;
    lastCheckOrigin = here;
    // The think's own length is taken off so that checks come about 0.2 seconds apart: with thinks
    // of 0.05 the timer runs 0.15. At the cap of 0.25 it is negative and the next think checks
    // again.
    moveCheckTimer.set(0.2f - thinkInterval);
  }
  // 7.
  if (pendingRadio != 0) RespondToRadio();
  // 8.
  if (slowThinkTimer.passed()) {
    // SlowThink updates the enemy itself, so the other branch does it between slow thinks, and
    // only while the bot has one.
    slowThinkTimer.set(slowThinkPeriod);
    SlowThink();
  } else if (g.IsValidEntity(enemy)) {
    UpdateEnemy();
  }
  // 9.
  ChatterOnSight();
  CheckTeamSightings();
  JoinTeammate();
  // 10.-12.
  terrainCheck = movementChecks = true;
  // Cleared before the task and the aiming run, so a true value further down comes from this
  // think.
  aimOnTarget = false;
  if (cv("avoid_grenades").value() > 0.0f && !nonHumanRole) AvoidGrenades();
  isThrowingGrenade = false;
  // 13.
  RunCurrentTask();
  EndGrenadeThrow();
  // 14.-17.
  ChooseLookAt();
  // The view turns before the firing decision, so a shot goes out with this think's angles.
  UpdateViewAngles();
  if (!keepFiringTimer.passed() || (aimOnTarget && !isThrowingGrenade && shootTime <= now)) FireWeapons();
  if (reloadTimer.passed()) CheckReload();
  DrawReactionTime(false);

  // 18. The walking direction, from where the bot will be to where it walks.
  tstd::Vec3D predicted = here + ToVec(v.velocity) * thinkInterval;
  // At 250 units a second and a think of 0.05 seconds, the start point lies 12.5 units ahead of
  // the bot.
  tstd::Vec3D to = destination - predicted;
  tstd::Vec3D direction = to.normalize2d();
  // Within 2 units of the destination the angles stay zero, since the direction to so close a
  // point is mostly noise.
  if ((std::fabs(forwardSpeed) > 1.0f || std::fabs(sideSpeed) > 1.0f) && to.length_sq() > 4.0f) {
    tstd::Vec3D angles = to.to_angles();
    angles.normalize_angles();
    angles.x = -angles.x;
    // Only walking limits the pitch: a destination straight above gives 45 degrees instead of 90.
    // Swimming and climbing keep the full angle because they really move up and down.
    if ((v.flags & (kFlagOnGround | kFlagPartialGround)) != 0 && v.waterlevel < 2 && v.movetype != kMoveFly)
      angles.x = Clamp(angles.x, -45.0f, 45.0f);
    moveAngles = angles;
  }
  // 19.-22.
  UpdateSituation();
  if (movementChecks) UpdateSpecialMovement();
  if (terrainCheck) {
    HandleTouch(nullptr);
    AvoidTeammates(direction);
    HandleStuck(direction);
  }
  CheckFall();
  // 23.
  if (!donationChecked && buyingDone && inBuyZone && !GameState::instance().round_ended) DonatePrimaryWeapon();
  // 24. Standing still for 5 s restarts the node timer.
  int32_t task = GetCurrentTask().kind;
  float speed2d = std::sqrt(v.velocity[0] * v.velocity[0] + v.velocity[1] * v.velocity[1]);
  // Moving, fighting, planting and defusing are no idle standing, so they clear the timer.
  // Otherwise the first still think starts it.
  if (speed2d >= 5.0f || task == kTaskAttack || task == kTaskDefuseBomb || task == kTaskPlantBomb ||
      (aimFlags & kAimEnemy) != 0) {
    standStillTimer.clear();
  } else if (tstd::is_unset_time(standStillTimer.time)) {
    standStillTimer.set(5.0f);
  } else if (standStillTimer.passed()) {
    standStillTimer.clear();
    nodeTime.start();
  }
  // 25.
  if (!nonHumanRole && cv("check_darkness").value() > 0.0f) CheckDarkness();
  // 26. Dodge a grenade backwards and to the side, unless that leads over a deadly drop.
  if (dodgeDirection != 0) {
    ReleaseButton(kButtonDuck);
    tstd::Vec3D forward, right;
    ToVec(v.v_angle).make_vectors(&forward, &right, nullptr);
    // The point tested lies a fifth of a second of travel away: at 250 it is 50 units back and 50
    // to the side, plus the bot's present drift.
    float step = v.maxspeed * 0.2f;
    tstd::Vec3D point = here + forward * -step + right * (static_cast<float>(dodgeDirection) * step) +
                        ToVec(v.velocity) * thinkInterval;
    if (!IsDeadlyDrop(point)) {
      forwardSpeed = -v.maxspeed;
      sideSpeed = static_cast<float>(dodgeDirection) * v.maxspeed;
    }
  }
  // 27. Give up a pickup the bot does not reach in time.
  if (movementChecks && forwardSpeed > 0.0f && (senseFlags & kSenseSee) == 0) {
    // The travel time plus 2.5 to 3.5 seconds: 500 units at speed 250 allow 4.5 to 5.5 seconds on
    // the node timer.
    float budget = here.distance2d(destination) / std::fmax(1.0f, forwardSpeed) + 2.5f + random.get_float(0.0f, 1.0f);
    if (nodeTime.elapsed() > budget) ForgetPickupItem();
  }
  // 28.
  CheckParachute();
  // 29. The debug display for the editing player.
  if (cv("debug").value() >= 1.0f && g.IsValidEntity(graph().editor)) {
    Edict* editor = graph().editor;
    float d2 = (ToVec(editor->v.origin) - here).length_sq();
    // The spectated player is stored as an entity index, which starts at 1, while the bot's index
    // starts at 0. The editor must also be within 256 units.
    bool spectated = editor->v.iuser[1] == index + 1 && d2 < 65536.0f;
    bool nearest = false;
    if (!spectated && cv("debug").value() >= 2.0f && d2 < 16384.0f) {
      NearestClientQuery query;
      query.entity = editor;
      query.radius = 128.0f;
      query.alive_only = true;
      nearest = g.FindNearestClient(query) == entity;
    }
    if (spectated || nearest) {
      ShowDebugText();
      DrawDebugBeams();
    }
  }
  // 30.
  lastForwardSpeed = std::fabs(forwardSpeed);
  damageBits = -1;
}

// Clears the aim flags first, so a flag holds only if something sets it again. SelectTask comes
// last, when the enemy, the senses and the pickup are up to date.
void Bot::SlowThink() {
  Game& g = game();
  const tstd::Vec3D here = origin();
  aimFlags = 0;
  // 2. Emotions.
  if (emotionTimer.passed()) {
    // Every half second, aggression grows if an enemy was seen within the last second. Between 1
    // and 5 seconds nothing changes, and after that both moods drift back to their base.
    float seen = enemySeenTime.elapsed();
    if (seen < 1.0f) {
      aggression = std::fmin(aggression + 0.05f, 1.0f);
    } else if (seen > 5.0f) {
      // The step stops at the base instead of swinging around it: 0.52 with a base of 0.5 becomes
      // 0.5, not 0.47.
      auto toward = [](float& value, float base) {
        if (value > base) value = std::fmax(value - 0.05f, base);
        else if (value < base) value = std::fmin(value + 0.05f, base);
      };
      toward(aggression, baseAggression);
      toward(fear, baseFear);
    }
    emotionTimer.set(0.5f);
  }
  // 3.-5.
  UpdateEnemy();
  if (g.IsValidEntity(lastVictim)) {
    ClientEntry* victim = ClientTable::instance().find(lastVictim);
    // Only a victim from another team raises aggression, and clearing lastVictim makes it count
    // once.
    if (victim != nullptr && victim->compare_team != team) aggression = std::fmin(aggression + 0.1f, 1.0f);
    lastVictim = nullptr;
  }
  aliveTeammates = CountTeammatesNear(here, 9999999.0f);
  aliveEnemies = CountEnemiesNear(here, 9999999.0f);
  // 6.
  if (!g.IsValidEntity(lastEnemy) || (!g.IsAlive(lastEnemy) && keepFiringTimer.passed())) lastEnemy = nullptr;
  // 7. Hearing.
  float listen = enemyHeardTime.elapsed() < 3.0f ? 0.025f : 0.05f;
  // A blinded bot, or one that saw an enemy in the last half second, does not listen. The interval
  // was chosen before this call, so a sound heard now shortens it only from the next time on.
  if (listenTimer.passed() && blindTimer.passed() && enemySeenTime.elapsed() > 0.5f) {
    ListenForEnemies();
    listenTimer.set(listen);
  } else if (!listenTimer.passed() && enemyHeardTime.elapsed() > 10.0f) {
    senseFlags &= ~kSenseHear;
    // The last enemy is forgotten when its position is at least 2048 units away, or when the bot
    // has no enemy and has seen none for over 10 seconds.
    if (!IsZero(lastEnemyOrigin) && ((lastEnemyOrigin - here).length_sq() >= 2048.0f * 2048.0f ||
                                     (!g.IsValidEntity(enemy) && enemySeenTime.elapsed() > 10.0f))) {
      aimFlags &= ~kAimLast;
      lastEnemy = nullptr;
      lastEnemyOrigin = tstd::Vec3D();
    }
  }
  // 8. Where the suspected enemy may be.
  if (!nonHumanRole && (senseFlags & kSenseSuspect) != 0 && !g.IsValidEntity(enemy) && g.IsValidEntity(lastEnemy) &&
      !IsZero(lastEnemyOrigin)) {
    if ((lastEnemyOrigin - here).length_sq() <= 2048.0f * 2048.0f) aimFlags |= kAimPredict;
    bool moving =
        entityVars->velocity[0] * entityVars->velocity[0] + entityVars->velocity[1] * entityVars->velocity[1] > 0.0f;
    bool just_shot =
        moving && (lastEnemyOrigin - here).length_sq() <= 256.0f * 256.0f && tstd::engine_time() - shootTime < 1.5f;
    // A last position within 2048 units has just set kAimPredict, so kAimLast is left for
    // positions farther away that the bot can see.
    if ((aimFlags & (kAimPredict | kAimEnemy | kAimDanger)) == 0 && !just_shot && IsVisible(lastEnemyOrigin))
      aimFlags |= kAimLast;
    if ((aimFlags & kAimPredict) != 0) UpdatePredictedIndex();
  }
  // 9.-11.
  int32_t chance = difficulty * 25 > 25 ? difficulty * 25 : 25;
  // The chance is 25 percent for difficulty 0 and 1, 50 for 2, 75 for 3 and 100 for 4.
  if (random.get_int(0, 99) < chance && !nonHumanRole) CheckGrenadeThrow();
  // A pickup already chosen is searched for again at each slow think, without waiting for the
  // timer.
  if (itemSearchTimer.passed() || g.IsValidEntity(pickupItem)) {
    FindPickupItem();
    itemSearchTimer.set(0.5f);
  }
  SelectTask();
}

// Runs after the task and the aiming, so the speeds set here replace the task's own.
void Bot::UpdateSituation() {
  Game& g = game();
  GameState& state = GameState::instance();
  int32_t task = GetCurrentTask().kind;
  const tstd::Vec3D here = origin();
  // 1. Run from the planted bomb.
  if ((task == kTaskNormal || task == kTaskMoveTo) && (g.map_flags & MapBomb) != 0 && state.bomb_planted && alive &&
      ShouldEscapeFromBomb()) {
    // The stack is emptied first, so no older task is left to resume under the escape.
    ResetTasks();
    StartTask(kTaskEscapeFromBomb, 100.0f, -1, 0.0f, true);
  }
  // 2. The knife chase: walk to the node next to the enemy.
  bool enemy_ok = g.IsValidPlayer(enemy) || (cv("attack_monsters").value() > 0.0f && g.IsValidEntity(enemy));
  if (ShouldUseKnife() && enemy_ok) {
    tstd::Vec3D target_origin = g.GetEntityOrigin(enemy);
    float dx = target_origin.x - here.x, dy = target_origin.y - here.y;
    float d = dx * dx + dy * dy;
    Graph& gr = graph();
    int32_t node = gr.FindNearestNode(target_origin, 9999999.0f, -1);
    bool other = node >= 0 && node < gr.node_count() && node != currentNode;
    float h = 16384.0f;
    // The limit is a squared distance. A node 60 units from the enemy gives 3600 + 2304 = 5904, so
    // beyond about 77 flat units the bot goes by the node, and closer than that it drops the move.
    if (other) h = (gr.nodes[static_cast<size_t>(node)].origin - target_origin).length_sq() + 2304.0f;
    bool sees = (senseFlags & kSenseSee) != 0;
    Task& top = GetCurrentTask();
    if (d > h && sees && other && std::fabs(gr.nodes[static_cast<size_t>(node)].origin.z - target_origin.z) < 16.0f) {
      // A standing bot has no forward speed: the divisor stays at least 1.
      float limit = tstd::engine_time() + 2.0f * d / std::fmax(1.0f, forwardSpeed * forwardSpeed);
      // A move already heading for this node is kept with its old time limit. For a new one the
      // limit comes from squares: 500 units at speed 250 give 2 * 250000 / 62500 = 8 seconds.
      if (top.kind == kTaskMoveTo && top.data != node) {
        // This can change the stack, so top must not be read after it.
        CompleteTask(kTaskMoveTo);
        StartTask(kTaskMoveTo, 92.0f, node, limit, true);
      } else if (top.kind != kTaskMoveTo && !Equal(top.desire, 92.0f)) {
        StartTask(kTaskMoveTo, 92.0f, node, limit, true);
      }
    } else if (!nonHumanRole && d <= h && sees && top.kind == kTaskMoveTo) {
      CompleteTask(kTaskMoveTo);
    }
  }
  // 3. A sniper stops to shoot.
  float now = tstd::engine_time();
  if (currentWeaponType == kWeaponSniper && !isReloading && (senseFlags & (kSenseSee | kSenseSuspect)) != 0 &&
      now >= shootTime - 0.4f && now < shootTime + 0.1f && !sniperStandTimer.passed()) {
    tstd::Vec3D view = ToVec(entityVars->v_angle).forward();
    tstd::Vec3D to = (enemyAimPoint - eyes()).normalize();
    // A dot product above 0.95 means the view is within about 18 degrees of the aim point.
    // Restarting the node timers keeps this stop from counting as time lost on the way.
    if (view.dot(to) > 0.95f) {
      ResetNavigationTimeout();
      forwardSpeed = sideSpeed = 0.0f;
      nodeTime.start();
    }
  }
  // 4. A reloading bot waits where it is safe to.
  task = GetCurrentTask().kind;
  if (!state.round_ended && task == kTaskNormal && reloadState != 0 && isReloading &&
      (entityVars->flags & kFlagDucking) == 0 && (currentNodeFlags & 0x400) == 0) {
    // A clip that is already full ends the reload: 30 of 30 clears the flag, 29 does not. The
    // waiting below still applies in this think.
    for (const WeaponInfo& w : config().weapons)
      if (w.id == currentWeapon && clipAmmo[currentWeapon & 31] >= w.clip) isReloading = false;
    if (enemySeenTime.elapsed() > 2.5f && (senseFlags & (kSenseHear | kSenseSuspect)) != 0) {
      // A bot with more fear than aggression stands still; otherwise GetMoveSpeed decides between
      // walking and full speed.
      forwardSpeed = fear > aggression ? 0.0f : GetMoveSpeed();
      nodeTime.start();
    }
  }
}

// The view turns on each call, while the rest waits for freezeLookTimer, which allows a new look
// after 1.25 to 3 seconds.
void Bot::UpdateFrozen() {
  if (removalPending) return;
  ReleaseButton(kButtonDuck);
  UpdateViewAngles();
  if (!freezeLookTimer.passed()) return;
  float now = tstd::engine_time();
  if (random.get_int(0, 99) < 15 && now > lastJumpTime) {
    SetInputFlags(kButtonJump, 0.0f);
    // Here the field holds the earliest time of the next jump, 1 to 3 seconds ahead, not the time
    // of the last one.
    lastJumpTime = now + 1.0f + 2.0f * random.get_float(0.0f, 1.0f);
  }
  tstd::Array<Edict*> seen;
  // Enemies come first; teammates are collected only when none is in sight, so the list never
  // mixes the two.
  CollectVisible(*this, true, seen);
  bool enemies = !seen.empty();
  if (enemies) SelectBestWeapon();
  else CollectVisible(*this, false, seen);
  // Nobody in sight: the look stays where it is, the greeting and the next look still come.
  if (!seen.empty()) {
    Edict* player = *seen.random();
    lookAt = ToVec(player->v.origin) + ToVec(player->v.view_ofs);
    // Before buying is done, the bot looks at a visible enemy but does not take it as its target.
    if (buyingDone && enemies) {
      enemy = player;
      enemyAimPoint = ToVec(player->v.origin);
    }
  }
  if (greetPending) {
    SayFromGroup(5, false);
    greetPending = false;
  }
  freezeLookTimer.set(1.25f + 1.75f * random.get_float(0.0f, 1.0f));
}

// The minimum sets both the base and the current time. Otherwise only the base is drawn, for
// example 0.3 from a range of 0.2 to 0.4 with a draw of 0.5, and Think then brings the current
// time up or down to it. Without difficulty data both bounds are 0.
void Bot::DrawReactionTime(bool useMinimum) {
  if (cv("whose_your_daddy").value() > 0.0f) {
    baseReactionTime = 0.05f;
    reactionTime = 0.095f;
    return;
  }
  float lo = difficultyData != nullptr ? difficultyData->reactionMin : 0.0f;
  float hi = difficultyData != nullptr ? difficultyData->reactionMax : 0.0f;
  if (useMinimum) {
    baseReactionTime = reactionTime = lo;
    return;
  }
  baseReactionTime = lo + random.get_float(0.0f, 1.0f) * (hi - lo);
}

void Bot::ResetInput() {
  if (buttons.word != nullptr) *buttons.word = 0;
  // The hold times are reset along with the button word, so no hold from before the reset outlasts
  // it.
  for (ButtonHolds::Hold& h : buttons.holds) h.expiry = -1.0f;
  if (entityVars != nullptr) {
    entityVars->oldbuttons = 0;
    entityVars->velocity[0] = entityVars->velocity[1] = entityVars->velocity[2] = 0.0f;
  }
  secondaryPressPending = false;
  lastButtons = 0;
}

}  // namespace bot
