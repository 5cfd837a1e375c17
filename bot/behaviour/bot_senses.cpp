// Hearing, the team's sightings and where an enemy will show up next.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"

namespace bot {

namespace {

// A noise with this bit never counts as near in ListenForEnemies, so closeness alone won't make
// the bot draw its best weapon for it. The loud kinds still do.
constexpr uint32_t kNoiseQuiet = 0x4;
constexpr float kNearNoiseSq = 422500.0f;  // 650 units

// How much closer a noise seems by its kind.
float NoiseWeight(uint32_t kinds) {
  // The first match wins, so the order matters: 0x280 gives 0.8, not 0.5. The factor multiplies a
  // squared distance: a 0x80 noise 600 units away weighs 360000 * 0.5 = 180000 and beats an
  // unweighted one at 450 units (202500).
  if ((kinds & 0x200) != 0) return 0.8f;
  if ((kinds & 0x80) != 0) return 0.5f;
  if ((kinds & 0x800) != 0) return 0.7f;
  if ((kinds & 0x1000) != 0) return 0.9f;
  return 1.0f;
}

// Guards the index into the roster's teams; any other team number must not reach that array.
bool IsTeam(int32_t team) { return team == 0 || team == 1; }

// The team may speak now: enough time since its last message and its last report; both times move on.
bool TakeTeamTurn(int32_t team, float sinceMessage, float sinceReport) {
  if (!IsTeam(team)) return false;
  TeamState& t = roster().teams[team];
  const float now = tstd::engine_time();
  // A time of zero means nothing has been said yet and never holds the team back.
  if (t.lastMessageTime > 0.0f && now - t.lastMessageTime < sinceMessage) return false;
  if (t.lastAllowedTime > 0.0f && now - t.lastAllowedTime < sinceReport) return false;
  // The times move only on success, so a refused call doesn't lengthen the wait. Because success
  // uses up the turn, callers test this last in their conditions.
  t.lastMessageTime = t.lastAllowedTime = now;
  return true;
}

}  // namespace

// Picks the audible enemy with the lowest weighted distance, then decides in turn whether it
// replaces lastEnemy, whether it is in view and whether to fire through a wall. The first guard
// returns before heardEntity is cleared, so the old value survives there.
void Bot::ListenForEnemies() {
  Game& g = game();
  if (g.flags.has(GameFlag::FreeForAll) || !ignoreEnemiesTimer.passed() || cv("ignore_enemies").value() > 0.0f) return;
  heardEntity = nullptr;
  float best = 9999999.0f;

  // An enemy already being predicted counts as heard without a search, and its exact origin is
  // taken with no error added.
  if (currentWeaponType != 1 && predictRecheck.passed() && lastEnemy != nullptr && lastEnemy == predictEnemy &&
      g.IsAlive(lastEnemy)) {
    heardEntity = lastEnemy;
    lastEnemyOrigin = g.GetEntityOrigin(lastEnemy);
    enemyHeardTime.start();
    senseFlags |= kSenseHear;
    return;
  }

  const uint8_t* audible = GetEyeSet(false);
  const tstd::Vec3D here = origin();
  const float now = tstd::engine_time();
  ClientTable& table = ClientTable::instance();
  uint32_t heardKinds = 0;
  float heardDistSq = 0.0f;
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    ClientEntry& c = table.entry(i);
    if ((c.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive) || c.entity == nullptr ||
        c.entity == entity || c.team == team || c.noise.endTime <= now)
      continue;
    const float d = (c.noise.position - here).length_sq();
    const float v = c.noise.CurrentVolume();
    // The volume serves as a radius and is squared to match d: a volume of 500 carries while d is
    // at most 250000.
    if (d > v * v || IsInvulnerable(c.entity) || (c.entity->v.flags & kFlagNoTarget) != 0 ||
        !IsEntityInSet(c.entity, audible))
      continue;
    const float weighted = d * NoiseWeight(c.noise.kinds);
    if (weighted >= best) continue;
    best = weighted;
    heardEntity = c.entity;
    heardKinds = c.noise.kinds;
    heardDistSq = d;
    // A ring of eight; the head is the next slot to write. A record is made whenever a candidate
    // becomes the best so far, so one pass can write several, not just the winner.
    HeardSound& record = heardSounds[heardSoundHead];
    record.origin = c.noise.position;
    record.time = now;
    record.kinds = static_cast<int32_t>(c.noise.kinds);
    record.entity = c.entity;
    heardSoundHead = (heardSoundHead + 1) % 8;
  }
  if (!g.IsValidPlayer(heardEntity)) {
    heardEntity = nullptr;
    return;
  }

  // These kinds bring out a weapon at any distance; 0x1000 does so only when near.
  const bool loud = (heardKinds & (0x200 | 0x80 | 0x800)) != 0;
  const bool near = heardDistSq < kNearNoiseSq && (heardKinds & kNoiseQuiet) == 0;
  const bool grenadeOrBomb = currentWeapon == 4 || currentWeapon == 6 || currentWeapon == 9 || currentWeapon == 25;
  if ((loud || near) && entity != nullptr && (entity->v.flags & kFlagOnGround) != 0 && !grenadeOrBomb &&
      !ShouldUseKnife())
    SelectBestWeapon();

  enemyHeardTime.start();
  senseFlags |= kSenseHear;

  // TakeTeamTurn stands last so that a failed roll or a known enemy doesn't spend the team's turn.
  if (random.get_int(0, 99) < 10 && !g.IsValidPlayer(enemy) && !g.IsValidPlayer(lastEnemy) &&
      enemySeenTime.elapsed() > 7.0f && TakeTeamTurn(team, 5.0f, 6.0f))
    PlayChatter(54);

  const tstd::Vec3D heardOrigin = g.GetEntityOrigin(heardEntity);
  // A known enemy still in sight keeps its exact position. A different one gives way only if the
  // new noise is strictly nearer and no enemy was seen for over a second.
  if (!lastEnemyOrigin.empty() && g.IsValidPlayer(lastEnemy)) {
    if (heardEntity == lastEnemy) {
      if ((senseFlags & kSenseSee) != 0) return;
    } else {
      const bool oldNearer = (lastEnemyOrigin - here).length_sq() <= (heardOrigin - here).length_sq();
      if (oldNearer || enemySeenTime.elapsed() <= 1.0f) return;
      lastEnemy = heardEntity;
    }
  } else {
    lastEnemy = heardEntity;
  }
  // Takes the true squared distance, not the weighted one, so the noise's kind doesn't change the
  // error.
  lastEnemyOrigin = GetHeardPosition(heardDistSq);

  // With the enemy in view, the aim point replaces the blurred position just stored.
  if (CheckBodyParts(heardEntity)) {
    enemy = lastEnemy = heardEntity;
    lastEnemyOrigin = enemyAimPoint;
    senseFlags |= kSenseSee;
    enemySeenTime.start();
    return;
  }

  if (cv("shoots_thru_walls").value() > 0.0f && lastEnemy == heardEntity && wallShotTimer.passed() &&
      wallShotRollTimer.passed() && enemySeenTime.elapsed() < 3.0f && IsPenetrableObstacleCached(heardOrigin)) {
    // Set before the roll, so success and failure both wait 0.75 to 1.5 seconds for the next one.
    // Otherwise repeated calls would soon turn a small chance into a near certainty.
    wallShotRollTimer.set(0.75f + 0.75f * random.get_float(0.0f, 1.0f));
    const int32_t chance = difficultyData != nullptr ? difficultyData->heardThruWallChance : 0;
    char line[192];
    if (RollChance(chance)) {
      std::snprintf(line, sizeof(line), "thru-wall engage (heard): %s.", g.NetName(heardEntity));
      DebugMessage(line);
      wallShotTimer.set(1.0f + 0.5f * random.get_float(0.0f, 1.0f));
      senseFlags |= kSenseSuspect;
      aimFlags |= kAimLast;
    } else {
      std::snprintf(line, sizeof(line), "thru-wall roll failed (heard): %s, retry in %.1fs.", g.NetName(heardEntity),
                    static_cast<double>(wallShotRollTimer.remaining()));
      DebugMessage(line);
    }
  }
}

tstd::Vec3D Bot::GetHeardPosition(float squaredDistance) {
  tstd::Vec3D where = heardEntity != nullptr ? game().GetEntityOrigin(heardEntity) : tstd::Vec3D();
  // The error is 6% of the distance on each axis: 60 units at 1000, capped at 180 from 3000 on.
  // The inner max keeps a negative input out of the root.
  const float e = std::min(0.06f * std::sqrt(std::max(squaredDistance, 0.0f)), 180.0f);
  where.x += random.get_float(-e, e);
  where.y += random.get_float(-e, e);
  // The height stays exact; only x and y are blurred.
  return where;
}

void Bot::CheckTeamSightings() {
  Game& g = game();
  const int32_t task = GetCurrentTask().kind;
  if (!alive || nonHumanRole || g.flags.has(GameFlag::FreeForAll) || GameState::instance().round_ended ||
      !sightingTimer.passed() || hasBomb || hasHostages || g.IsValidPlayer(enemy) || g.IsValidPlayer(lastEnemy) ||
      (task != kTaskNormal && task != kTaskPause && task != kTaskMoveTo && task != kTaskCamp))
    return;
  Edict* seen = nullptr;
  tstd::Vec3D where;
  int32_t weight = 0;
  const tstd::Vec3D here = origin();
  if (!roster().FindNearestTeamSighting(team, here, 6.0f, &seen, &where, &weight) || !g.IsAlive(seen) ||
      (where - here).length_sq() > 2048.0f * 2048.0f)
    return;
  // A sighting of weight below 2 needs no company; a heavier one is followed only with a teammate
  // within 512 units.
  if (random.get_float(0.0f, 1.0f) < cooperation && (weight < 2 || CountTeammatesNear(here, 512.0f) > 0)) {
    lastEnemy = seen;
    lastEnemyOrigin = where;
    senseFlags |= kSenseHear | kSenseSuspect;
    aimFlags |= kAimLast;
    Task& current = GetCurrentTask();
    // Done before StartTask, which can push to or prune the stack and leave this reference stale.
    if (current.kind == kTaskPause || current.kind == kTaskCamp) current.time = tstd::engine_time();
    moveToPosition = where;
    moveToPosition.x += random.get_float(-64.0f, 64.0f);
    moveToPosition.y += random.get_float(-64.0f, 64.0f);
    ClearPath();
    // A MoveTo already on top is kept; the cleared path and the new moveToPosition redirect it.
    if (GetCurrentTask().kind != kTaskMoveTo) StartTask(kTaskMoveTo, 50.0f, -1, 0.0f, true);
    sightingTimer.set(3.0f + 3.0f * random.get_float(0.0f, 1.0f));
    if (cv("radio_mode").int_value() != 2 && TakeTeamTurn(team, 5.0f, 2.0f)) PushChatterMessage(80);
    return;
  }
  // Reached when the roll fails or company is lacking. The returns above it leave the timer alone,
  // so those cases are tried again on the next call.
  sightingTimer.set(2.0f + 2.0f * random.get_float(0.0f, 1.0f));
}

void Bot::JoinTeammate() {
  Game& g = game();
  if (!alive || nonHumanRole || g.flags.has(GameFlag::FreeForAll) || GameState::instance().round_ended ||
      !joinTimer.passed() || hasBomb || hasHostages || g.IsValidPlayer(enemy) || g.IsValidPlayer(lastEnemy) ||
      GetCurrentTask().kind != kTaskNormal)
    return;
  const tstd::Vec3D here = origin();
  Bot* carrier = nullptr;
  Bot* leader = nullptr;
  Bot* nearest = nullptr;
  float nearestSq = 0.0f;
  for (Bot* other : roster().bots) {
    if (other == this || !other->alive || other->team != team || other->entity == nullptr) continue;
    // The first carrier or VIP found is kept, whatever its distance, and goes before a leader, who
    // goes before the nearest teammate.
    if (carrier == nullptr && (other->hasBomb || other->isVip)) carrier = other;
    if (leader == nullptr && other->isLeader) leader = other;
    const float d = (other->origin() - here).length_sq();
    if (nearest == nullptr || d < nearestSq) {
      nearest = other;
      nearestSq = d;
    }
  }
  Bot* mate = carrier != nullptr ? carrier : leader != nullptr ? leader : nearest;
  if (mate == nullptr) return;
  const tstd::Vec3D there = mate->origin();
  // Tested on the chosen mate alone: a carrier within 1200 units ends the call even if the others
  // are far off. The timer is not set here.
  if ((there - here).length_sq() <= 1200.0f * 1200.0f) return;
  if (random.get_float(0.0f, 1.0f) < cooperation) {
    moveToPosition = there;
    ClearPath();
    StartTask(kTaskMoveTo, 50.0f, -1, 0.0f, true);
    joinTimer.set(4.0f + 4.0f * random.get_float(0.0f, 1.0f));
  } else {
    joinTimer.set(3.0f + 3.0f * random.get_float(0.0f, 1.0f));
  }
}

}  // namespace bot
