// Firing: which weapon shoots, burst and zoom handling, the fire delays, recoil pauses and the line of fire.
#include <cmath>

#include "behaviour/bot.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"

namespace bot {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int32_t kKnifeId = 29, kGlockId = 17, kFamasId = 15, kDeagleId = 26, kScoutId = 3;
constexpr int32_t kChatterNeedBackup = 23;

// Guards the shift in FireWeapons: an id outside 0 to 31 has no bit in the 32-bit owned mask, and
// shifting by it would be undefined.
bool InRange(int32_t id) { return id >= 0 && id <= 31; }

// The fire-delay entry of a difficulty: 5, 4, 3, 2, 0 for 0..4; entry 1 is never chosen.
int32_t FireDelayIndex(int32_t difficulty) {
  // The integer division makes the jump: 75 / 20 is 3 and 100 / 20 is 5, so difficulty 3 gives 2
  // and difficulty 4 gives 0. The final cap keeps large results within 0 to 5.
  int32_t k = difficulty * 25 / 20 - 5;
  k = k < 0 ? -k : k;
  return k > 5 ? 5 : k;
}

}  // namespace

int32_t Bot::FireDelayEntry() const { return FireDelayIndex(difficulty); }

// Picks one weapon per call and hands it to FireWeapon, which either switches to it or shoots. The
// order of preference is a forced knife, a close stab, a loaded gun, an empty gun with reserve
// ammo, a reload of the gun in hand, then the knife.
void Bot::FireWeapons() {
  if (isThrowingGrenade) return;
  Game& g = game();
  Config& c = config();
  const float dist = eyes().distance(lookAt);
  friendInLineOfFire = IsFriendInLineOfFire(dist);
  if (friendInLineOfFire) return;
  if (ShouldUseKnife()) {
    FireWeapon(dist, kKnifeId, 0);
    return;
  }
  static ConVar& stab = cv("stab_close_enemies");
  // Difficulties 0 and 1 both give 25, and difficulty 4 gives 100, which a roll of 0 to 99 always
  // beats. The roll is repeated on every call, apart from the remembered stabChosen.
  int32_t stabChance = difficulty * 25 > 25 ? difficulty * 25 : 25;
  if (!g.flags.has(GameFlag::Zombie) && stab.value() > 0.0f && random.get_int(0, 99) < stabChance && health > 80.0f &&
      g.IsValidEntity(enemy) && dist < 100.0f && !SeesSeveralEnemiesNear(origin(), 768.0f) &&
      GetCurrentTask().kind != kTaskCamp) {
    // The choice is kept for 1 to 2 seconds per enemy, so that it isn't drawn again on each call;
    // a new enemy forces a new draw.
    if (enemy != stabTarget || stabTimer.passed()) {
      float facing = ViewDotToPoint(enemy, origin());
      // The less the enemy faces the bot, the likelier the stab: a facing of 1 gives 0, 0 gives 45
      // and -1 gives 90 percent.
      float chance = (1.0f - facing) * 45.0f;
      chance = chance < 0.0f ? 0.0f : chance > 90.0f ? 90.0f : chance;
      stabChosen = static_cast<float>(random.get_int(0, 99)) < chance;
      stabTarget = enemy;
      stabTimer.set(1.0f + random.get_float(0.0f, 1.0f));
    }
    if (stabChosen) {
      FireWeapon(dist, kKnifeId, 0);
      return;
    }
  }
  const tstd::Array<WeaponInfo>& table = c.weapons;
  const uint32_t owned = OwnedWeapons();
  auto owns = [&](int32_t id) { return InRange(id) && (owned & (1u << id)) != 0; };
  const int32_t pistolRow = BestPistolIndex();
  const bool pistolLoaded = pistolRow > 0 && ClipOf(table[static_cast<size_t>(pistolRow)].id) > 0;
  const bool underWater = entityVars->waterlevel == 3;
  int32_t chosen = -1;
  // There is no break, so the last row that passes the tests wins; the order of the weapon table
  // is the order of preference.
  for (size_t i = 0; i < table.length(); ++i) {
    const WeaponInfo& row = table[i];
    if (!owns(row.id) || ClipOf(row.id) <= 0) continue;
    if (difficulty >= 1 && pistolRow > 0 && pistolLoaded && currentWeapon != kScoutId &&
        (row.weapon_class == kWeaponShotgun || row.weapon_class == kWeaponSniper)) {
      // For 3 seconds after a switch, a shotgun or sniper row counts only if it is already in
      // hand, and the distance limits below are not applied. This keeps the bot from swapping back
      // and forth around a limit.
      if (weaponSwitchTime.stamp >= 0.0f && weaponSwitchTime.elapsed() < 3.0f) {
        if (row.id != currentWeapon) continue;
      } else if (row.weapon_class == kWeaponSniper) {
        bool shooting =
            (lastButtons & kButtonAttack) != 0 || (lastShotTime >= 0.0f && tstd::engine_time() - lastShotTime < 0.3f);
        // Between 150 and 400 units a sniper row gives way to the loaded pistol, unless the bot
        // was firing within the last 0.3 seconds or held attack.
        if (!shooting && dist >= 150.0f && dist < 400.0f) continue;
      } else if (dist > 750.0f) {
        continue;
      }
    }
    if (underWater && (c.weapon_properties[row.id].flags & 0x20) != 0) continue;
    chosen = static_cast<int32_t>(i);
  }
  if (chosen >= 0) {
    FireWeapon(dist, table[static_cast<size_t>(chosen)].id, chosen);
    return;
  }
  const int32_t best = BestOwnedWeaponIndex();
  // A negative index turns into a huge unsigned value, fails the length test and yields id 0
  // instead of reading outside the table.
  const int32_t bestId = table.length() > static_cast<size_t>(best) ? table[static_cast<size_t>(best)].id : 0;
  // No clip is usable here, so a gun with only reserve ammo is drawn to be reloaded, but not while
  // an enemy is seen within 500 units.
  if (best >= 7 && bestId != currentWeapon && ReserveAmmoOf(bestId) >= 1 &&
      !((senseFlags & kSenseSee) != 0 && dist < 500.0f)) {
    FireWeapon(dist, bestId, best);
    return;
  }
  for (size_t i = 0; i < table.length(); ++i) {
    const WeaponInfo& row = table[i];
    if (!owns(row.id) || ReserveAmmoOf(row.id) < row.min_primary_ammo) continue;
    if (row.id != currentWeapon) continue;
    // A reload that is still running is left alone; restarting it on each call would reset its
    // timer.
    if (!(reloadState != 0 && !reloadTimer.passed())) {
      reloadTimer.clear();
      reloadState = row.weapon_class == kWeaponPistol ? 2 : 1;
      // Both rolls must succeed: at difficulty 2 that is 50 percent of 25 percent, or 12.5
      // percent, and at difficulty 4 the message is never sent.
      if (random.get_int(0, 99) < (4 - difficulty) * 25 && random.get_int(0, 99) < 25)
        PushChatterMessage(kChatterNeedBackup);
    }
    return;
  }
  FireWeapon(dist, kKnifeId, 0);
}

// Carries out the choice of FireWeapons. A weapon switch, a zoom press, a sniper still moving or a
// recoil pause each end the call before attack is pressed. The position is only a hint and is
// checked against the id.
void Bot::FireWeapon(float distance, int32_t id, int32_t position) {
  Config& c = config();
  const float now = tstd::engine_time();
  if (isReloading && reloadState != 0 && ClipOf(currentWeapon) < c.FindWeaponInfo(currentWeapon).clip &&
      CurrentReserveAmmo() > 0)
    return;
  isReloading = false;
  // Switching uses up the whole call, and the shot and recoil times of the old weapon are cleared
  // so they don't affect the new one. weaponSwitchTime starts the 3 second hold that FireWeapons
  // reads.
  if (id != currentWeapon) {
    SwitchToWeapon(id);
    lastShotTime = -1.0f;
    recoilPauseTime = 0.0f;
    weaponSwitchTime.start();
    return;
  }
  const tstd::Array<WeaponInfo>& table = c.weapons;
  if (position < 0 || static_cast<size_t>(position) >= table.length() ||
      table[static_cast<size_t>(position)].id != id) {
    // An id that the table lacks falls back to the last row; an empty table is caught just below,
    // before the row is read.
    position = table.length() > 0 ? static_cast<int32_t>(table.length()) - 1 : 0;
    for (size_t i = 0; i < table.length(); ++i)
      if (table[i].id == id) {
        position = static_cast<int32_t>(i);
        break;
      }
  }
  if (table.length() == 0) return;
  const WeaponInfo& row = table[static_cast<size_t>(position)];
  if (!HasShield()) {
    bool burstOn = burstMode == 1;
    // Attack2 toggles the mode, so it is pressed only when the mode is wrong for the range: the
    // Glock wants burst below 300 units, the FAMAS above 400.
    if ((id == kGlockId && ((distance < 300.0f && !burstOn) || (distance >= 300.0f && burstOn))) ||
        (id == kFamasId && ((distance > 400.0f && !burstOn) || (distance <= 400.0f && burstOn))))
      SetInputFlags(kButtonAttack2, 0.0f);
  } else if (shieldTimer.passed() && GetCurrentTask().kind != kTaskCamp) {
    bool raised = IsShieldRaised();
    Game& g = game();
    bool enemyThreat =
        g.IsValidEntity(enemy) && ((enemy->v.button & kButtonReload) != 0 ||
                                   !IsVisible(tstd::Vec3D(enemy->v.origin[0], enemy->v.origin[1], enemy->v.origin[2])));
    if ((distance >= 750.0f && !raised) || raised || isReloading || enemyThreat) SetInputFlags(kButtonAttack2, 0.0f);
    shieldTimer.set(1.0f);
  }
  if (CheckZoom(distance)) return;
  const int32_t type = currentWeaponType;
  if (type == kWeaponSniper && (aimFlags & (kAimEnemy | kAimLast)) != 0 && !isReloading) {
    const float* v = entityVars->velocity;
    if (v[0] != 0.0f || v[1] != 0.0f || v[2] != 0.0f) {
      forwardSpeed = sideSpeed = 0.0f;
      nodeTime.start();
      // Movement is stopped at any speed, but the shot is given up only above 5 units per second
      // on some axis; a slower drift still fires.
      if (std::fabs(v[0]) > 5.0f || std::fabs(v[1]) > 5.0f || std::fabs(v[2]) > 5.0f) {
        sniperStandTimer.set(2.0f);
        return;
      }
    }
  }
  // One think interval before now, so a shootTime set to it adds no wait; the semi-automatic
  // branch adds its delay on top.
  const float e = now - thinkInterval;
  const bool heldFire = (lastButtons & kButtonAttack) != 0;
  // Long shots, or a view already kicked up by more than 1.45 degrees, take the paced branch with
  // recoil pauses and delays. Closer fire, melee and a blinded bot skip to the unpaced code below.
  if ((distance >= 272.0f || entityVars->punchangle[0] < -1.45f) && blindTimer.passed() && type != kWeaponMelee) {
    if (id == kKnifeId) {
      shootTime = e;
      return;
    }
    if (CheckRecoilPause(distance)) return;
    if (row.automatic) {
      shootTime = e;
      zoomTimer.set(0.0f);
      SetInputFlags(kButtonAttack, 0.0f);
      return;
    }
    // A semi-automatic gun fires once per press, so the button must be released for one call
    // between shots.
    if (!heldFire) SetInputFlags(kButtonAttack, 0.0f);
    const Config::FireDelay& fd = c.fireDelay;
    const int32_t k = FireDelayIndex(difficulty);
    float base, lo, hi;
    if (type == kWeaponPistol) {
      base = fd.pistolBase + (id == kDeagleId ? fd.deagleExtra : 0.0f);
      lo = fd.pistolMin[k];
      hi = fd.pistolMax[k];
    } else {
      base = fd.otherBase;
      lo = fd.otherMin[k];
      hi = fd.otherMax[k];
    }
    shootTime = e + base + (hi > lo ? random.get_float(lo, hi) : lo);
    zoomTimer.set(0.0f);
    return;
  }
  bool fire = false;
  if (id == kKnifeId) {
    float reach = nonHumanRole ? 80.0f : 72.0f;
    if (distance < reach) {
      // The primary attack has a 40 percent chance, or 80 after a secondary one, which makes
      // repeated secondary attacks rare. With a shield the primary is always used. Out of reach,
      // nothing is pressed.
      int32_t chance = (lastButtons & kButtonAttack2) != 0 ? 80 : 40;
      if (random.get_int(0, 99) < chance || HasShield()) {
        SetInputFlags(kButtonAttack, 0.0f);
        fire = true;
      } else {
        SetInputFlags(kButtonAttack2, 0.0f);
      }
    }
  } else if (row.automatic || !heldFire) {
    SetInputFlags(kButtonAttack, 0.0f);
    fire = true;
  }
  if (fire) shootTime = e;
}

// Returns true when the caller must not fire in this call, either because zoom was just pressed or
// because the last press is still settling.
bool Bot::CheckZoom(float distance) {
  // An unset field of view is the unzoomed 90; taken as a zoom it had the bot press Fire2 instead of firing.
  const float fov = entityVars->fov > 0.0f ? entityVars->fov : 90.0f;
  bool press = false;
  if (currentWeaponType == kWeaponSniper) {
    int32_t wanted = distance > 1500.0f ? 2 : distance > 150.0f ? 1 : 0;
    // Each press moves one zoom step, so a far target may need several calls: at 2000 units a
    // field of view of 90 or 40 asks for another press, 15 does not. At middle range any zoom is
    // accepted.
    press = (wanted == 0 && fov < 90.0f) || (wanted == 1 && fov >= 90.0f) || (wanted == 2 && fov >= 40.0f);
  } else if (currentWeaponType == kWeaponZoomRifle && difficulty < 2 && distance > 800.0f) {
    press = fov >= 90.0f;
  } else {
    press = fov < 90.0f;
  }
  if (!press) return false;
  if (!zoomTimer.passed()) return true;
  SetInputFlags(kButtonAttack2, 0.0f);
  shootTime = tstd::engine_time() + 0.15f;
  zoomTimer.set(0.5f);
  return true;
}

bool Bot::IsFriendInLineOfFire(float distance) {
  Game& g = game();
  if (!(GameValue("mp_friendlyfire") > 0.0f) || g.flags.has(GameFlag::Deathmatch)) return false;
  const tstd::Vec3D eye = eyes();
  const tstd::Vec3D end = eye + viewAngles.forward() * distance;
  const tstd::Vec3D here = origin();
  ClientTable& clients = ClientTable::instance();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& entry = clients.entry(i);
    if (!entry.IsLivingTeammate(team, entity)) continue;
    // A cone of about 18 degrees around the view, reaching 256 units past the target: for a target
    // at 500, teammates within 756 count. Walls are not considered, so a hidden teammate also
    // holds fire.
    if (entry.origin.distance(here) < distance + 256.0f && ViewDotToPoint(entity, entry.origin) >= 0.95f) return true;
  }
  TraceResult tr;
  // The trace catches a teammate whose body crosses the line while their origin lies outside the
  // cone, as can happen at close quarters.
  g.TraceLine(eye, end, 0, entity, tr);
  Edict* hit = tr.hit;
  if (hit == nullptr || hit == entity || !g.IsValidPlayer(hit)) return false;
  const ClientEntry* entry = clients.find(hit);
  return entry != nullptr && entry->team == team && g.IsAlive(hit) && hit->v.health > 0.0f &&
         hit->v.movetype != kMoveNoClip;
}

// Returns true while the bot should hold fire to let recoil settle. A pause once set in
// recoilPauseTime lasts over later calls until it runs out or a weapon switch clears it.
bool Bot::CheckRecoilPause(float distance) {
  if (distance <= 0.0f || entity == nullptr || currentWeaponType == kWeaponSniper || isThrowingGrenade ||
      ((senseFlags & kSenseSuspect) != 0 && distance < 400.0f) || !keepFiringTimer.passed())
    return false;
  const float now = tstd::engine_time();
  if (recoilPauseTime > now) return true;
  if ((aimFlags & kAimEnemy) != 0 && !enemyAimPoint.empty() && ViewDotToPoint(entity, enemyAimPoint) > 0.92f &&
      IsEnemyShieldProtected(enemy)) {
    // Against a shield the wait is 0.3 to 0.7 seconds less one think interval, but never below
    // 0.3.
    float w = 0.3f + 0.4f * random.get_float(0.0f, 1.0f);
    float until = now + w - thinkInterval;
    recoilPauseTime = until > now + 0.3f ? until : now + 0.3f;
    return true;
  }
  if (distance < 272.0f) return false;
  float d = 0.55f, c = 3.0f;
  bool near = distance < 544.0f;
  if (near) {
    if ((senseFlags & kSenseSuspect) != 0) return false;
    d = 0.38f;
    c = 2.0f;
  }
  if (currentWeaponType == kWeaponPistol) d = near ? 0.18f : 0.25f;
  int32_t level = difficulty < 0 ? 0 : difficulty > 4 ? 4 : difficulty;
  // Runs from 1 at difficulty 0 to 0 at difficulty 4, where the random part of the pause vanishes
  // and the tolerance is smallest.
  float m = 1.0f - 0.25f * static_cast<float>(level);
  float pitch = entityVars->punchangle[0], yaw = entityVars->punchangle[1];
  float spread = std::tan(std::sqrt(pitch * pitch + yaw * yaw) * kPi / 180.0f);
  float maxRecoil = difficultyData != nullptr ? static_cast<float>(difficultyData->maxRecoil) : 0.0f;
  // The punch angle is turned into a miss distance at the target. With 2 degrees of punch at 1000
  // units that is about 35 units; with a maxRecoil of 10 at difficulty 2 the limit is 10 + 3 + 0.5
  // = 13.5, so a rifle pauses for 0.55 to 0.6 seconds, less the think interval.
  if (!(spread * distance > maxRecoil + c + m)) return false;
  float w = d + random.get_float(0.0f, 1.0f) * maxRecoil * 0.01f * m;
  float until = now + w - thinkInterval;
  recoilPauseTime = until > now ? until : now + d;
  return true;
}

}  // namespace bot
