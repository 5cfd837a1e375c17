// Enemy search and choice: who the bot sees, notices and fights, and the head counts around a point.
#include <algorithm>
#include <cmath>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "console/weapon_type.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"

namespace bot {

namespace {

// Picks the bot's enemy and keeps its memory of him up to date. UpdateEnemy calls LookupEnemies,
// which keeps a still visible enemy or searches monsters and client records, and falls back on
// shooting through walls when nobody is seen. Candidates pass IsEnemyVisible, then possibly
// NoticeEnemy and the shield test, and ProtectTeammate may swap the winner for a teammate's more
// pressing enemy. Results travel in Bot members: enemy, lastEnemy, the sense and aim flags,
// visibleParts and enemyAimPoint. Visibility tests overwrite the last two, so a search must save
// them with SightOf and put the chosen ones back with Restore.
tstd::Vec3D ToVec(const float (&v)[3]) { return tstd::Vec3D(v[0], v[1], v[2]); }

// What a visibility test found: the visible parts and the aim point.
struct Sight {
  // Bit 4 is the origin or stomach, 2 the upper point or head, and 8 one of the fallback points,
  // tried only when both others are hidden.
  uint8_t parts = 0;
  tstd::Vec3D aim;
};
Sight SightOf(const Bot& b) { return Sight{b.visibleParts, b.enemyAimPoint}; }
void Restore(Bot& b, const Sight& s) {
  b.visibleParts = s.parts;
  b.enemyAimPoint = s.aim;
}

// Weapon bits that are not guns: the bomb, the grenades, the knife and the suit.
constexpr uint32_t kNotGuns = (1u << 6) | (1u << 4) | (1u << 9) | (1u << 25) | (1u << 29) | (1u << 31) | 1u;

// Also looks at the previous buttons, so a shot just released still counts; PressesFire looks only
// at the current ones but accepts the secondary attack too.
bool IsFiring(const Edict* e) { return ((e->v.button | e->v.oldbuttons) & kButtonAttack) != 0; }
bool IsArmed(const Edict* e) { return (static_cast<uint32_t>(e->v.weapons) & ~kNotGuns) != 0; }
bool PressesFire(const Edict* e) { return (e->v.button & (kButtonAttack | kButtonAttack2)) != 0; }
// Surface area of the bounding box: a size of 32 by 32 by 72 gives 2 * (1024 + 2304 + 2304) =
// 11264.
float Surface(const Edict* e) {
  const float x = e->v.size[0], y = e->v.size[1], z = e->v.size[2];
  return 2.0f * (x * y + y * z + x * z);
}
// Seconds the present choice of enemy is held before a full search is due again.
float MeleeKeep(const Bot& b) { return b.currentWeaponType == kWeaponMelee ? 1.25f : 0.85f; }

// Living client records other than the bot strictly within radius of the point, of its team or of the others.
int32_t CountNear(const Bot& self, const tstd::Vec3D& point, float radius, bool teammates) {
  ClientTable& table = ClientTable::instance();
  bool ffa = game().flags.has(GameFlag::FreeForAll);
  // Everyone is an opponent in free-for-all, so there are no teammates to count.
  if (teammates && ffa) return 0;
  int32_t count = 0;
  float r2 = radius * radius;
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& e = table.entry(i);
    if ((e.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive) || e.entity == self.entity) continue;
    bool same = e.compare_team == self.team;
    // Skips records of the wrong side, except that an enemy count in free-for-all takes in players
    // with the bot's own team number as well.
    if (teammates != same && !(ffa && !teammates)) continue;
    if ((e.origin - point).length_sq() < r2) ++count;
  }
  return count;
}

}  // namespace

int32_t Bot::CountTeammatesNear(const tstd::Vec3D& point, float radius) {
  return CountNear(*this, point, radius, true);
}

int32_t Bot::CountEnemiesNear(const tstd::Vec3D& point, float radius) { return CountNear(*this, point, radius, false); }

// Stops at the second visible enemy. The distance is tested first, so IsVisible runs only for
// those inside the radius.
bool Bot::SeesSeveralEnemiesNear(const tstd::Vec3D& point, float radius) {
  int32_t seen = 0;
  const float r2 = radius * radius;
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& e = ClientTable::instance().entry(i);
    if ((e.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive) || e.entity == entity) continue;
    if (e.compare_team == team) continue;
    if ((e.origin - point).length_sq() < r2 && IsVisible(e.origin) && ++seen >= 2) return true;
  }
  return false;
}

// A chance above 25 is first redrawn between 25 and itself, which lowers it on average: 75 becomes
// about 50, so it succeeds about half the time. A chance of 25 or less is used as given, and 0
// never succeeds.
bool Bot::RollChance(int32_t chance) {
  if (chance > 25) chance = random.get_int(25, chance);
  return random.get_int(0, 99) < chance;
}

// Closeness gives 800 / (distance + 128): 6.25 at no distance, 2 at 272 units, 1 at 672. Attacking
// adds 2, and a sniper rifle and health of 35 or less add 1 each. The 128 also keeps the divisor
// above zero.
float Bot::EnemyThreat(Edict* other) {
  if (!game().IsValidEntity(other)) return 0.0f;
  float threat = 800.0f / ((ToVec(other->v.origin) - ToVec(entityVars->origin)).length() + 128.0f);
  if ((other->v.button & kButtonAttack) != 0) threat += 2.0f;
  for (int id : {3, 13, 18, 24})  // the sniper rifles
    if ((other->v.weapons & (1 << id)) != 0) {
      threat += 1.0f;
      // Several sniper rifles still add only one point.
      break;
    }
  if (other->v.health <= 35.0f) threat += 1.0f;
  return threat;
}

// Counts living bots of the team other than this one; human teammates are not in the roster list
// walked here.
int32_t Bot::CountTeammatesTargeting(Edict* other) {
  int32_t count = 0;
  for (Bot* b : roster().bots)
    if (b != this && b->alive && b->team == team && b->enemy == other) ++count;
  return count;
}

// True when the render settings hide the player well enough. Two levels apply: at 20 or less only
// firing with a gun gives him away, while up to 60 any primary attack does. So a knife attack
// reveals him at 50 but not at 15.
bool Bot::IsInvisibleByRendering(Edict* other) {
  static ConVar& check = cv("check_enemy_rendering");
  if (!check.enabled() || !game().IsValidEntity(other)) return false;
  const EntityVars& v = other->v;
  const bool firing = IsFiring(other), armed = IsArmed(other);
  if (v.renderfx == 18 || (v.effects & kEffectNoDraw) != 0) return !(firing && armed);
  if (v.renderfx == 16 || v.rendermode == 0) return false;
  if (v.renderfx == 19) {
    // For this effect the brightest colour channel counts as well as renderamt: with renderamt 10
    // and a channel at 200 the player is still seen.
    const float c = std::max({v.rendercolor[0], v.rendercolor[1], v.rendercolor[2]});
    if (v.renderamt <= 20.0f && c <= 20.0f) return !(firing && armed);
    return !firing && v.renderamt <= 60.0f && c <= 60.0f;
  }
  if (v.renderamt <= 20.0f) return !(firing && armed);
  return !firing && v.renderamt <= 60.0f;
}

bool Bot::IsInvulnerable(Edict* other) {
  static ConVar& check = cv("check_enemy_invincibility");
  if (!check.enabled() || !game().IsValidEntity(other)) return false;
  return other->v.solid < 2 || (other->v.flags & kFlagGodMode) != 0 || other->v.takedamage == 0.0f;
}

// Judges darkness by the light of the graph node nearest to the other player. The entity is read
// without a check, so callers must pass a valid one, as IsEnemyVisible does.
bool Bot::IsHiddenByDarkness(Edict* other) {
  const tstd::Vec3D where = ToVec(other->v.origin);
  // One result is kept for 0.1 seconds and reused for the same entity while it stays within 64
  // units (4096 squared) of the tested point. Testing someone else replaces it.
  if (!darknessCache.passed() && darknessEntity == other && (where - darknessPoint).length_sq() <= 4096.0f)
    return darknessResult;
  static ConVar& check = cv("check_darkness");
  bool dark = false;
  if (check.enabled()) {
    const int32_t node = graph().FindNearestNode(where);
    if (node >= 0 && node < graph().node_count() && graph().nodes[node].light <= 30.0f && !nightVisionOn &&
        (other->v.effects & kEffectDimLight) == 0) {
      auto sky = [](const char* name) {
        EngineVariableRecord* r = game().FindEngineVariable(name);
        return r != nullptr ? static_cast<int32_t>(std::floor(r->value)) : 0;
      };
      const int32_t skyLevel = (sky("sv_skycolor_r") + sky("sv_skycolor_g") + sky("sv_skycolor_b")) / 3;
      const float light = graph().nodes[node].light;
      // Below 3 it is dark whatever the sky; from 3 up to 25 the average sky colour must be 50 or
      // less too. Light 10 under a sky of 40, 50, 60 is therefore dark.
      dark = light < 3.0f || (light < 25.0f && skyLevel <= 50);
      // Firing a gun gives the player away even in the dark.
      if (dark && IsFiring(other) && IsArmed(other)) dark = false;
    }
  }
  darknessEntity = other;
  darknessPoint = where;
  darknessResult = dark;
  darknessCache.set(0.1f);
  return dark;
}

// Succeeds when the trace hits the entity itself or arrives unobstructed. Each success overwrites
// enemyAimPoint, so after several tests the last visible point is the one aimed at.
bool Bot::IsPartVisible(Edict* other, const tstd::Vec3D& point) {
  static ConVar& glass = cv("aim_trace_consider_glass");
  // A bot in a nonHumanRole traces with no flags, so other players can block its view. For the
  // rest, glass is passed through unless the variable is on.
  int flags = nonHumanRole ? 0 : (kTraceIgnoreMonsters | (glass.enabled() ? 0 : kTraceThroughGlass));
  TraceResult tr{};
  game().TraceLine(eyes(), point, flags, entity, tr);
  if (tr.hit == other || (tr.fraction >= 1.0f && tr.startsolid == 0 && tr.allsolid == 0)) {
    enemyAimPoint = tstd::Vec3D(tr.endpos[0], tr.endpos[1], tr.endpos[2]);
    return true;
  }
  return false;
}

// Tests the origin, then a point 25 units above it; when both are visible the parts are 6 and the
// aim stays on the upper one. Only if both fail are the low point and the two sides tried, and the
// first of these to succeed ends the search.
bool Bot::CheckBodyParts(Edict* other) {
  visibleParts = 0;
  const tstd::Vec3D origin = ToVec(other->v.origin);
  if (IsPartVisible(other, origin)) visibleParts |= 4;
  if (IsPartVisible(other, origin + tstd::Vec3D(0, 0, 25))) visibleParts |= 2;
  if (visibleParts != 0) return true;
  const bool ducking = (other->v.flags & kFlagDucking) != 0;
  if (IsPartVisible(other, origin - tstd::Vec3D(0, 0, ducking ? 14.0f : 34.0f))) {
    visibleParts |= 8;
    return true;
  }
  tstd::Vec3D dir = origin - ToVec(entityVars->origin);
  // Flattened so that the side points lie level with the target's origin, 13 units to either side.
  dir.z = 0.0f;
  dir = dir.normalize();
  const tstd::Vec3D side(-dir.y, dir.x, 0.0f);  // left of the line of sight
  for (float s : {13.0f, -13.0f})
    if (IsPartVisible(other, origin + side * s)) {
      visibleParts |= 8;
      return true;
    }
  return false;
}

// The hitbox counterpart of CheckBodyParts, with the same part bits. The head comes after the
// stomach so that its aim point wins when both are visible. hitboxCache must not be null;
// IsEnemyVisible checks it first.
bool Bot::CheckHitboxes(Edict* other) {
  visibleParts = 0;
  const float age = 1.5f * thinkInterval;
  if (IsPartVisible(other, hitboxCache->GetHitboxPoint(other, kAimStomach, age))) visibleParts |= 4;
  if (IsPartVisible(other, hitboxCache->GetHitboxPoint(other, kAimHead, age))) visibleParts |= 2;
  if (visibleParts != 0) return true;
  for (int32_t kind : {kAimLeftArm, kAimRightArm, kAimBody})
    if (IsPartVisible(other, hitboxCache->GetHitboxPoint(other, kind, age))) {
      visibleParts |= 8;
      return true;
    }
  return false;
}

// Cheap rejections come first and the traces last. A false answer may leave visibleParts and
// enemyAimPoint from an earlier test, so they mean something for this entity only after a true
// one.
bool Bot::IsEnemyVisible(Edict* other) {
  if (!game().IsValidEntity(other)) return false;
  const tstd::Vec3D origin = ToVec(other->v.origin);
  static ConVar& daddy = cv("whose_your_daddy");
  Edict* attacker = entityVars->dmg_inflictor;
  // While the last damage came from an enemy player the view cone is skipped, for whichever
  // candidate is tested and not just the attacker. The frustum test below still applies.
  const bool hurtByEnemy = daddy.enabled() && game().IsValidPlayer(attacker) && BotRoster::TeamOf(attacker) != team;
  if (!hurtByEnemy && !IsInViewCone(origin)) return false;
  const float h = (other->v.flags & kFlagDucking) != 0 ? 36.0f : 72.0f;
  // Radius of a sphere around the player: about 39.4 standing and 24.1 ducking. With the 16 units
  // of slack, a standing player is rejected once his origin is more than about 55 units outside a
  // plane.
  const float r = std::sqrt((h / 2) * (h / 2) + 256.0f);
  for (const Plane& p : viewFrustum.planes)
    if (p.normal.dot(origin) + p.distance + r < -16.0f) return false;
  static ConVar& smoke = cv("smoke_grenade_checks");
  if (smoke.int_value() == 2 && SmokeBlocksLine(eyes(), origin)) return false;
  // The current enemy is exempt, so a fight does not end because he steps into the dark.
  const bool dark = other != enemy && IsHiddenByDarkness(other);
  if (IsInvisibleByRendering(other) || IsInvulnerable(other) || (other->v.flags & kFlagNoTarget) != 0 || dark) {
    visibleParts = 0;
    enemyAimPoint = tstd::Vec3D();
    return false;
  }
  static ConVar& hitboxes = cv("use_hitbox_enemy_targeting");
  if (game().flags.has(GameFlag::HitboxTargeting) && hitboxes.enabled() && hitboxCache != nullptr)
    return CheckHitboxes(other);
  return CheckBodyParts(other);
}

// Fills a meter per entity over repeated sightings and answers true once it reaches 1. It reads
// visibleParts, so IsEnemyVisible must have just succeeded for the same entity. The first sighting
// only opens the meter, and a gap of over a second empties it.
bool Bot::NoticeEnemy(Edict* other) {
  const int32_t index = game().EntityIndex(other);
  const float now = tstd::engine_time();
  // At 32 entries the whole list is dropped, which bounds its size but makes each player start
  // over.
  if (noticeMeters.length() > 31) noticeMeters.clear();
  NoticeMeter* m = nullptr;
  for (NoticeMeter& n : noticeMeters)
    if (n.index == index) m = &n;
  if (m == nullptr) {
    noticeMeters.push(NoticeMeter{index, 0.0f, now});
    return false;
  }
  if (now - m->last > 1.0f) {
    m->meter = 0.0f;
    m->last = now;
    return false;
  }
  // At most a quarter of a second is credited per call, so a pause between sightings cannot fill
  // the meter by itself.
  const float dt = std::clamp(now - m->last, 0.0f, 0.25f);
  m->last = now;
  // Someone pressing fire is noticed after only 0.01 seconds of credited time.
  float rate = 100.0f;
  if (!PressesFire(other)) {
    const float distance = (ToVec(other->v.origin) - ToVec(entityVars->origin)).length();
    const float speed = std::hypot(other->v.velocity[0], other->v.velocity[1]);
    float k = speed > 200.0f ? 2.5f : speed > 30.0f ? 1.5f : (other->v.flags & kFlagDucking) != 0 ? 0.6f : 0.8f;
    // At 400 units, standing still and fully visible, this gives 12 / 3 * 0.8 = 3.2 a second.
    // Difficulty 2 leaves that unchanged, so noticing takes about 0.31 seconds.
    rate = 12.0f / (distance / 200.0f + 1.0f) * k;
    // With only the upper point in view the rate drops to 0.6, and with just a fallback part to
    // 0.4.
    if ((visibleParts & 6) == 2) rate *= 0.6f;
    else if ((visibleParts & 6) == 0) rate *= 0.4f;
    rate *= 0.7f + 0.6f * static_cast<float>(difficulty) * 25.0f / 100.0f;
    if ((senseFlags & kSenseSuspect) != 0) rate *= 2.0f;
  }
  m->meter += rate * dt;
  return m->meter >= 1.0f;
}

// Turns the answer of LookupEnemies into the see flag. On failure enemy is dropped, but lastEnemy
// and its position stay as memory. A bot holding a melee weapon then changes to a gun if the enemy
// is over 240 units away and it has loaded and spare ammunition.
void Bot::UpdateEnemy() {
  if (LookupEnemies()) {
    senseFlags |= kSenseSee;
  } else {
    senseFlags &= ~kSenseSee;
    enemy = nullptr;
    headshotTarget = nullptr;
  }
  static ConVar& jason = cv("jasonmode");
  // LookupEnemies can answer true with a null enemy just after a kill, hence the pointer test.
  if ((senseFlags & kSenseSee) != 0 && currentWeaponType == kWeaponMelee && !jason.enabled() && enemy != nullptr) {
    const bool ownsGun = (OwnedWeapons() & ~kNotGuns) != 0;
    const bool grounded = (entityVars->flags & (kFlagOnGround | kFlagPartialGround)) != 0;
    if (ownsGun && !nonHumanRole && HasLoadedWeapon() && HasReserveAmmo() && grounded &&
        (ToVec(enemy->v.origin) - ToVec(entityVars->origin)).length_sq() > 240.0f * 240.0f)
      SelectBestWeapon();
  }
}

// The call times belong to the team, so one bot's call silences its teammates too. A negative time
// means no call yet. The stamps are set even when radio_mode selects neither kind of message.
void Bot::MakeSpottedCall() {
  if (team != 0 && team != 1) return;
  float(&calls)[2] = roster().teams[team].enemyCallTimes;
  const float now = tstd::engine_time();
  if ((calls[0] >= 0.0f && now - calls[0] < 2.0f) || (calls[1] >= 0.0f && now - calls[1] < 1.5f)) return;
  calls[0] = calls[1] = now;
  static ConVar& radio = cv("radio_mode");
  if (radio.int_value() == 2) ReportEnemyCount();
  else if (radio.int_value() == 1) PushChatterMessage(22);
}

// Takes up an enemy the bot cannot see, for 1 to 1.5 seconds per wall shot. It answers true so
// that LookupEnemies can pass the result straight on.
bool Bot::TargetThroughWall(Edict* hidden) {
  // Only a new wall shot is timed; renewing a running one at every think would keep the hidden enemy for good
  // and leave the chance roll nothing to decide.
  if (wallShotTimer.passed()) wallShotTimer.set(1.0f + 0.5f * random.get_float(0.0f, 1.0f));
  enemySeenTime.start();
  senseFlags |= kSenseSuspect;
  aimFlags |= kAimLast;
  enemy = lastEnemy = hidden;
  lastEnemyOrigin = ToVec(hidden->v.origin);
  return true;
}

bool Bot::LookupEnemies() {
  visibleParts = 0;
  enemyAimPoint = tstd::Vec3D();
  static ConVar& ignore = cv("ignore_enemies");
  // A false answer here makes UpdateEnemy drop the enemy, so a blinded bot loses its target at
  // once.
  if (!ignoreEnemiesTimer.passed() || !blindTimer.passed() || ignore.enabled()) return false;
  const float radius2 = viewDistance * viewDistance;
  const tstd::Vec3D origin = ToVec(entityVars->origin);
  Game& g = game();

  if (g.IsValidEntity(enemy) && (senseFlags & kSenseSee) != 0) {
    senseFlags &= ~kSenseSuspect;
  } else if (!g.IsValidEntity(enemy)) {
    const float a = std::clamp(aggression, 0.0f, 1.0f);
    const bool remembered = lastEnemyOrigin.length_sq() > 0.0f;
    const float f = remembered ? std::clamp(1.0f - (lastEnemyOrigin - origin).length() / 2048.0f, 0.0f, 1.0f) : 0.0f;
    // How long an unseen enemy stays suspected, from 3 to 8 seconds. Difficulty 2, aggression 0.5
    // and a last position 1024 units away give 1.5 + 3 + 0.75 + 1 = 6.25.
    const float window =
        std::clamp(3.0f * static_cast<float>(difficulty) * 25.0f / 100.0f + 3.0f + 1.5f * a + 2.0f * f, 3.0f, 8.0f);
    if (enemySeenTime.elapsed() < window && g.IsAlive(lastEnemy)) {
      senseFlags |= kSenseSuspect;
      const bool moving = ToVec(entityVars->velocity).length_sq() > 0.0f;
      const bool nearLast = (lastEnemyOrigin - origin).length_sq() < 256.0f * 256.0f;
      // The remembered spot must not pull the aim away from a stronger aim reason, or while the
      // bot moves close to that spot within 1.5 seconds of shooting.
      const bool busy = (aimFlags & (kAimPredict | kAimEnemy | kAimDanger)) != 0 ||
                        (moving && nearLast && tstd::engine_time() - shootTime < 1.5f);
      if (!busy && IsVisible(lastEnemyOrigin, true)) aimFlags |= kAimLast;
    }
  }

  Edict* candidate = nullptr;
  // Each successful check renews the timer, so an enemy who stays visible is kept without a full
  // search, even if someone else comes closer.
  if (g.IsValidEntity(enemy) && !enemyUpdateTimer.passed()) {
    if ((ToVec(enemy->v.origin) - origin).length_sq() <= radius2 && g.IsAlive(enemy) && IsEnemyVisible(enemy)) {
      candidate = enemy;
      enemyUpdateTimer.set(MeleeKeep(*this));
    }
  }

  if (candidate == nullptr) {
    static ConVar& pvs = cv("use_engine_pvs_check");
    static ConVar& monsters = cv("attack_monsters");
    static ConVar& daddy = cv("whose_your_daddy");
    static ConVar& notice = cv("notice_model");
    const uint8_t* set = pvs.enabled() ? GetEyeSet(true) : nullptr;
    auto inSet = [&](const Edict* e) { return set == nullptr || IsEntityInSet(e, set); };
    // Every visibility test rewrites the parts and the aim point; the one engaged keeps its own.
    Sight taken, shieldedSight;
    // Squared distance a candidate must beat. It shrinks to that of the best one so far, so the
    // nearest usually wins.
    float bound = radius2;
    if (monsters.enabled()) {
      const float own = Surface(entity);
      for (const InterestingEntity& ie : GameState::instance().interesting) {
        if (ie.kind != kInterestMonster || !g.IsValidEntity(ie.entity) || !inSet(ie.entity)) continue;
        const float theirs = Surface(ie.entity);
        // Larger monsters count as nearer: one with twice the bot's surface at 400 units scores
        // 80000, as if it stood at about 283.
        const float score = (ToVec(ie.entity->v.origin) - origin).length_sq() * (theirs > 0.0f ? own / theirs : 1.0f);
        if (score < bound && IsEnemyVisible(ie.entity)) {
          bound = score;
          candidate = ie.entity;
          taken = SightOf(*this);
        }
      }
    }
    Edict* shielded = nullptr;
    const bool vipMap = (g.map_flags & MapVip) != 0;
    for (int i = 1; i < ClientTable::kSlots; ++i) {
      const ClientEntry& e = ClientTable::instance().entry(i);
      if ((e.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive) || e.entity == entity) continue;
      if (e.compare_team == team) continue;
      float limit = bound;
      // Raises the limit for this player alone, so someone firing can be taken from beyond
      // viewDistance, even over a nearer candidate found before.
      if (daddy.enabled() && PressesFire(e.entity) && maxViewDistance > viewDistance)
        limit = std::max(limit, maxViewDistance * maxViewDistance);
      const float d2 = (e.origin - origin).length_sq();
      // The visibility test comes last because it is the costly one and because it sets the parts
      // NoticeEnemy reads next.
      if (d2 >= limit || !inSet(e.entity) || !IsEnemyVisible(e.entity)) continue;
      if (notice.enabled() && e.entity != enemy && !NoticeEnemy(e.entity)) continue;
      // A shielded enemy is set aside without narrowing the bound, and is used only if the search
      // ends with no other candidate.
      if (IsEnemyShieldProtected(e.entity)) {
        shielded = e.entity;
        shieldedSight = SightOf(*this);
        continue;
      }
      candidate = e.entity;
      taken = SightOf(*this);
      bound = d2;
      // On a VIP map a visible VIP ends the search, so no nearer player can replace him.
      if (vipMap && g.IsPlayerVip(e.entity)) break;
    }
    // Must come before ProtectTeammate, which saves the present sight as the candidate's own.
    Restore(*this, taken);
    if (candidate != nullptr) ProtectTeammate(candidate);
    enemyUpdateTimer.set(MeleeKeep(*this));
    if (candidate == nullptr && g.IsValidEntity(shielded)) {
      candidate = shielded;
      Restore(*this, shieldedSight);
    }
  }

  static ConVar& monsters = cv("attack_monsters");
  const bool engaged =
      candidate != nullptr &&
      (g.IsValidPlayer(candidate) || (monsters.enabled() && g.IsMonster(candidate) && !g.IsHostage(candidate)));
  if (engaged) {
    roster().behaviourRoundFlag = true;
    aimFlags |= kAimEnemy;
    senseFlags |= kSenseSee;
    const tstd::Vec3D where = ToVec(candidate->v.origin);
    // The same enemy again: only the memory is refreshed, with no new reaction delay and no call.
    if (candidate == enemy) {
      enemySeenTime.start();
      reactionTime = 0.0f;
      lastEnemy = candidate;
      lastEnemyOrigin = where;
      roster().RecordTeamSighting(team, candidate, where, 1);
      return true;
    }
    bool called = false;
    // Has to run before followUser is cleared and enemySeenTime restarted below, since it depends
    // on both.
    if (enemySeenTime.elapsed() > 3.0f && (hasBomb || hasHostages || g.IsValidEntity(followUser))) {
      MakeSpottedCall();
      called = true;
    }
    static ConVar& daddy = cv("whose_your_daddy");
    // The stored reaction time is spent on this new enemy and then zeroed, so it delays just one
    // engagement.
    enemyReaction.set(daddy.enabled() ? reactionTime * 0.5f : reactionTime);
    reactionTime = 0.0f;
    followUser = nullptr;
    enemy = lastEnemy = candidate;
    headshotTarget = nullptr;
    lastEnemyOrigin = where;
    engageTimer.clear();
    roster().RecordTeamSighting(team, candidate, where, CountEnemiesNear(where, 1024.0f));
    if (!called) MakeSpottedCall();
    enemySeenTime.start();
    if ((lastButtons & kButtonAttack) != 0) ShareSighting(candidate);
    return true;
  }

  if (g.IsValidEntity(enemy)) {
    lastEnemy = enemy;
    if (!g.IsAlive(enemy)) {
      enemy = nullptr;
      headshotTarget = nullptr;
      // An enemy who died within 0.1 seconds of being seen gets a short burst more, except from a
      // sniper. Aggression 0.16 gives 0.2 seconds, and from 0.2 upwards the limit of 0.25 holds.
      if (enemySeenTime.elapsed() < 0.1f) {
        if (currentWeaponType == kWeaponSniper) return false;
        keepFiringTimer.set(std::clamp(aggression * 1.25f, 0.15f, 0.25f));
      } else if (keepFiringTimer.passed()) {
        return false;
      }
      reactionTime = 0.0f;
      senseFlags |= kSenseSuspect;
      return true;
    }
    static ConVar& walls = cv("shoots_thru_walls");
    // The enemy is alive but out of sight behind something penetrable. A running wall shot goes
    // on; otherwise a roll, at most one per 0.75 to 1.5 seconds, decides on a new one. If it
    // fails, UpdateEnemy drops the enemy.
    if (walls.enabled() && IsPenetrableObstacleCached(ToVec(enemy->v.origin))) {
      if (!wallShotTimer.passed()) return TargetThroughWall(enemy);
      if (wallShotRollTimer.passed()) {
        wallShotRollTimer.set(0.75f + 0.75f * random.get_float(0.0f, 1.0f));
        const int32_t chance = difficultyData != nullptr ? difficultyData->seenThruWallChance : 0;
        if (RollChance(chance)) return TargetThroughWall(enemy);
      }
    }
  }

  const bool calmAim = (aimFlags & ~(kAimNav | kAimCamp | kAimPredict)) == 0;
  const int32_t task = tasks.empty() ? -1 : tasks.last().kind;
  const bool calm = calmAim && enemySeenTime.elapsed() > 3.0f && !g.IsValidEntity(lastEnemy) &&
                    !g.IsValidEntity(enemy) && task != kTaskShootBreakable && task != kTaskPlantBomb &&
                    task != kTaskDefuseBomb;
  // Asks for a reload in quiet moments or after the round, but only from state 0, so one already
  // under way is not restarted.
  if ((calm || GameState::instance().round_ended) && reloadState == 0) reloadState = 1;

  // Once the zoom timer has been over for more than a second, the secondary attack is pressed
  // until the field of view is no longer between 0 and 90; then the timer is cleared.
  if ((currentWeaponType == kWeaponSniper || currentWeaponType == kWeaponZoomRifle) && zoomTimer.remaining() < -1.0f) {
    if (entityVars->fov > 0.0f && entityVars->fov < 90.0f) entityVars->button |= kButtonAttack2;
    else zoomTimer.clear();
  }
  return false;
}

void Bot::ProtectTeammate(Edict*& candidate) {
  const float ours = 1.5f * static_cast<float>(CountTeammatesTargeting(candidate)) + EnemyThreat(candidate);
  Edict* best = nullptr;
  float bestThreat = -1.0f;
  const Sight kept = SightOf(*this);
  Sight bestSight;
  const tstd::Vec3D origin = ToVec(entityVars->origin);
  for (Bot* b : roster().bots) {
    if (b == this || !b->alive || b->team != team) continue;
    if ((ToVec(b->entityVars->origin) - origin).length_sq() >= 900.0f * 900.0f) continue;
    Edict* theirEnemy = b->enemy;
    if (!game().IsValidEntity(theirEnemy) || theirEnemy == candidate) continue;
    const int32_t count = CountTeammatesTargeting(theirEnemy);
    // The teammate himself is counted, so enemies left after this line have exactly one bot on
    // them.
    if (count >= 2 || !IsEnemyVisible(theirEnemy)) continue;
    const float threat = EnemyThreat(theirEnemy);
    const float theirs = 1.5f * static_cast<float>(count) + threat + 0.5f;
    if (theirs > 1.2f * ours && threat > bestThreat) {
      bestThreat = threat;
      best = theirEnemy;
      bestSight = SightOf(*this);
    }
  }
  // Swaps happen at most once in 1.5 seconds, which keeps the bot from flitting between targets.
  // Without a swap the candidate's own sight is put back, because the tests above overwrote it.
  if (best != nullptr && protectTeammateTimer.passed()) {
    candidate = best;
    protectTeammateTimer.set(1.5f);
    Restore(*this, bestSight);
  } else {
    Restore(*this, kept);
  }
}

// Passes the enemy to teammates who have no valid last enemy and have seen none for over 2
// seconds. They must be able to see this bot, not the enemy: `origin` is the sharer's position.
void Bot::ShareSighting(Edict* seen) {
  const tstd::Vec3D origin = ToVec(entityVars->origin);
  for (Bot* b : roster().bots) {
    if (b == this || !b->alive || b->team != team) continue;
    if (b->enemySeenTime.elapsed() <= 2.0f || game().IsValidEntity(b->lastEnemy)) continue;
    if (!game().CanSeePoint(b->entity, origin)) continue;
    // Qualified because the member function of that name would hide the free one, which takes the
    // viewer as an argument.
    if (!bot::IsInViewCone(origin, b->entity)) continue;
    b->lastEnemy = seen;
    b->lastEnemyOrigin = ToVec(seen->v.origin);
    // Marked as heard and suspected, not seen: the teammate looks towards the spot but still has
    // to find the enemy himself.
    b->senseFlags |= kSenseHear | kSenseSuspect;
    b->aimFlags |= kAimLast;
    b->enemySeenTime.start();
  }
}

}  // namespace bot
