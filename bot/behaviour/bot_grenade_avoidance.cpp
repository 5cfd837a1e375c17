// Live grenades the bot turns from, sidesteps or cannot see through, and the breakables it shoots its way through.
#include <cmath>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/weapon_type.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/round_state.h"
#include "engine/trace_cache.h"

namespace bot {

namespace {
// Turns the live grenades into steering state: a timer and a look-away point for flashbangs, a
// side to dodge for explosives and a shorter viewDistance for smoke. The other half deals with
// breakables: HandleTouch reacts to contact and CheckBreakablesAround looks for targets nearby,
// and both set breakable and breakableOrigin before starting the shooting task. FindBreakable
// serves the contact case with TraceForBreakable, which stores what it hits, and AcceptBreakable,
// which then refuses the other team's objects.
constexpr int32_t kPrimaryWeapons = 0x59FCF1A8;  // weapon bits of the primary weapons
constexpr uint32_t kWorldBrush = 0x2000000;
constexpr int32_t kChatterBehindSmoke = 87;
constexpr float kFlashReach = 1500.0f;
constexpr float kDodgeReach = 500.0f;
constexpr float kGiveUpAfter = 1.5f;  // seconds at one breakable before the check around the bot drops it

tstd::Vec3D V(const float (&v)[3]) { return tstd::Vec3D(v[0], v[1], v[2]); }

// A vector within 0.01 of zero on all three axes counts as not set.
bool IsSet(const tstd::Vec3D& v) {
  return std::fabs(v.x) >= 0.01f || std::fabs(v.y) >= 0.01f || std::fabs(v.z) >= 0.01f;
}

// The chance in percent of turning from a flashbang that bursts in t seconds: the later, the likelier.
int32_t FlashReactChance(float t) {
  // A flashbang bursting in 0.5 seconds gives 90, so a draw from 0 to 99 succeeds nine times in
  // ten; at 0.1 seconds there is hardly time to react.
  if (t <= 0.15f) return 5;
  if (t <= 0.25f) return 20;
  if (t <= 0.4f) return 50;
  if (t <= 0.6f) return 90;
  return 95;
}

// Computed at compile time, so the hashes can serve as case labels for the class name.
constexpr uint32_t kBreakableHash = Bot::ClassNameHash("func_breakable");
constexpr uint32_t kWallHash = Bot::ClassNameHash("func_wall");
constexpr uint32_t kPushableHash = Bot::ClassNameHash("func_pushable");
}  // namespace

// First refreshes the state left by earlier calls, then goes through the live grenades by kind. A
// grenade the bot hasn't noticed has no effect on it.
void Bot::AvoidGrenades() {
  Game& g = game();
  if (entity == nullptr || entityVars == nullptr) return;
  const bool blind = !blindTimer.passed();
  // Worked out anew on each call: the flag goes as soon as the escape time ends, the bot is
  // blinded or it sees an enemy, since fighting comes before looking away.
  if (!flashEscapeTimer.passed() && !blind && (senseFlags & kSenseSee) == 0) aimFlags |= kAimFlash;
  else aimFlags &= ~static_cast<uint32_t>(kAimFlash);

  // The validity test comes first because the others read the entity. A grenade that has landed or
  // vanished no longer needs dodging.
  if (dodgeGrenade != nullptr && (!g.IsValidEntity(dodgeGrenade) || (dodgeGrenade->v.flags & kFlagOnGround) != 0 ||
                                  (dodgeGrenade->v.effects & kEffectNoDraw) != 0)) {
    dodgeGrenade = nullptr;
    dodgeDirection = 0;
  }

  static ConVar& daddy = cv("whose_your_daddy");
  static ConVar& smokeChecks = cv("smoke_grenade_checks");
  const float now = tstd::engine_time();
  const tstd::Vec3D here = origin();
  const tstd::Vec3D eye = eyes();
  const float fov = entityVars->fov > 0.0f ? entityVars->fov : 90.0f;
  const tstd::Array<ActiveGrenade>& live = GameState::instance().grenades;
  for (size_t i = 0; i < live.length(); ++i) {
    Edict* e = live[i].entity;
    if (!g.IsValidEntity(e) || (e->v.effects & kEffectNoDraw) != 0) continue;
    const tstd::Vec3D at = V(e->v.origin);
    const int32_t kind = live[i].type;
    // A flashbang matters when there is a clear line to it, whichever way the bot faces. The
    // others are also noticed inside half the field of view.
    const bool noticed = kind == kGrenadeFlash ? IsVisible(at) : YawDeviation(at - eye) < fov * 0.5f || IsVisible(at);
    if (!noticed) continue;

    if (kind == kGrenadeFlash) {
      if (blind || (senseFlags & kSenseSee) != 0) continue;
      const float t = e->v.dmgtime - now;
      if (t <= 0.0f || t > 1.0f || (at - here).length_sq() > kFlashReach * kFlashReach) continue;
      // Each flashbang gets a single roll. Without this the chance would be rolled again at every
      // think, and even a 5 percent chance would soon come true. The burst time is compared too,
      // as the engine can reuse an entity for a later grenade.
      const bool judged = lastFlashbang == e && std::fabs(lastFlashbangTime - e->v.dmgtime) <= 0.001f;
      if (!judged) {
        const int32_t chance = daddy.value() > 0.0f ? 100 : FlashReactChance(t);
        if (random.get_int(0, 99) < chance) {
          // The look away lasts 0.3 seconds past the burst, toward a point 500 units from the eyes
          // directly opposite the grenade.
          flashEscapeTimer.set(t + 0.3f);
          flashLookAt = eye + (eye - at).normalize() * 500.0f;
          aimFlags |= kAimFlash;
        }
      }
      lastFlashbang = e;
      lastFlashbangTime = e->v.dmgtime;
    } else if (kind == kGrenadeExplosive) {
      // One grenade is dodged at a time; the current one holds until it is released at the top.
      if (dodgeGrenade != nullptr) continue;
      Edict* owner = e->v.owner;
      if (owner == entity || !g.IsValidEntity(owner) || BotRoster::TeamOf(owner) == team) continue;
      if ((e->v.flags & kFlagOnGround) != 0) continue;
      const float nowSq = (at - here).length_sq();
      // The position one think ahead must be closer than now, so grenades flying past or away are
      // ignored. At 400 units, closing at 600 units a second with a 0.1 second think, the next
      // distance is 340 and the bot dodges.
      const tstd::Vec3D next = at + V(e->v.velocity) * thinkInterval;
      if ((next - here).length_sq() >= nowSq || nowSq >= kDodgeReach * kDodgeReach) continue;
      tstd::Vec3D forward, right;
      V(entityVars->v_angle).make_vectors(&forward, &right, nullptr);
      const tstd::Vec3D away = (here - at).normalize2d();
      // The side is the one facing away from the grenade: if it comes from the left, away points
      // right and the result is 1.
      dodgeDirection = away.dot(right) > 0.0f ? 1 : -1;
      dodgeGrenade = e;
    } else if (kind == kGrenadeSmoke) {
      if (smokeChecks.int_value() != 1 || (e->v.flags & kFlagOnGround) == 0) continue;
      if (!IsVisible(at) || YawDeviation(at - eye) >= fov / 3.0f) continue;
      const tstd::Vec3D u = (at - here).normalize();
      const tstd::Vec3D flat = (at - here).normalize2d();
      const tstd::Vec3D beyond(at.x + flat.x * 150.0f, at.y + flat.y * 150.0f, at.z);
      const tstd::Vec3D w = (beyond - here).normalize();
      if (V(entityVars->v_angle).forward().dot(u) <= u.dot(w)) continue;
      const float distance = at.distance(here);
      // Smoke can shorten the view but not lengthen it, so of several clouds the nearest sets the
      // limit.
      if (distance < viewDistance) {
        viewDistance = distance;
        if (random.get_int(0, 99) < 45) PushChatterMessage(kChatterBehindSmoke);
      }
    }
  }
}

// Chooses what to shoot after a contact. A valid touched entity is taken as it is; without one,
// FindBreakable searches along the bot's path.
void Bot::HandleTouch(Edict* touched) {
  Game& g = game();
  if (!Breakables::instance().present || g.IsValidEntity(enemy) || entityVars == nullptr) return;
  // A bot that can hardly move, or is in the first five seconds of a round, is not blocked by the
  // object, so any old target is dropped.
  if (entityVars->maxspeed < 10.0f || roundStartTime.elapsed() < 5.0f) {
    breakable = nullptr;
    breakableOrigin = tstd::Vec3D();
    return;
  }
  const bool valid = g.IsValidEntity(touched);
  if (nonHumanRole && !valid) return;
  Edict* before = breakable;
  if (!valid) {
    Edict* found = FindBreakable();
    breakable = found;
    breakableOrigin = found != nullptr ? g.GetEntityOrigin(found) : tstd::Vec3D();
  } else {
    ForgetBreakable(touched);
    breakable = touched;
    breakableOrigin = g.GetEntityOrigin(touched);
  }
  // The timer restarts for a new target alone, so repeated contact with the same one keeps its
  // running time.
  if (breakable != before) breakableTimer.clear();
  if (g.IsValidEntity(breakable) && IsSet(breakableOrigin)) {
    // A bot that is ducking now should go on doing so while it shoots.
    preferCrouch = (buttons.value() & kButtonDuck) != 0;
    StartTask(kTaskShootBreakable, 100.0f, -1, 0.0f, false);
  }
}

int32_t Bot::OwnRealTeam() const { return BotRoster::TeamOf(entity); }

// Keeps the current breakable while it can still be shot, and otherwise traces toward the
// destination at two heights.
Edict* Bot::FindBreakable() {
  if (breakable != nullptr && Breakables::instance().IsShootable(breakable, false)) {
    const int32_t owner = breakable->v.team;
    // The entity's team is 0 for nobody's, else one above the bot's team index: index 0 matches
    // owner 1, and owner 2 is the other team's and is dropped.
    if (owner > 0 && owner != OwnRealTeam() + 1) {
      breakable = nullptr;
      breakableOrigin = tstd::Vec3D();
    } else {
      ForgetBreakable(breakable);
      return breakable;
    }
  }
  const bool onLadder = entityVars != nullptr && entityVars->movetype == kMoveFly;
  const float range = currentWeaponType == kWeaponMelee || onLadder ? 32.0f : 164.0f;
  // The body's height is tried first, then the eyes', since a low or a high obstacle may be met by
  // just one of the lines.
  if (Edict* hit = TraceForBreakable(origin(), destination, range); AcceptBreakable(hit)) return hit;
  if (Edict* hit = TraceForBreakable(eyes(), destination, range); AcceptBreakable(hit)) return hit;
  // TraceForBreakable stores its hit before AcceptBreakable judges it, so a refused one has to be
  // cleared here.
  breakable = nullptr;
  breakableOrigin = tstd::Vec3D();
  return nullptr;
}

// On success it also sets breakable and breakableOrigin; on failure it leaves them as they were.
Edict* Bot::TraceForBreakable(const tstd::Vec3D& from, const tstd::Vec3D& towards, float range) {
  Game& g = game();
  tstd::Vec3D direction = (towards - from).normalize();
  // When both points coincide there is no direction; this tiny upward one keeps the end of the
  // trace practically at its start.
  if (!IsSet(direction)) direction = tstd::Vec3D(0.0f, 0.0f, 1.1920929e-7f);
  TraceResult tr{};
  g.TraceLine(from, from + direction * range, 0, entity, tr);
  const Breakables& set = Breakables::instance();
  Edict* hit = tr.hit;
  if (tr.fraction >= 1.0f || !set.present || hit == nullptr || !g.IsValidEntity(hit) || !set.Contains(hit))
    return nullptr;
  const EntityVars& v = hit->v;
  static ConVar& healthLimit = cv("breakable_health_limit");
  // Filters out objects that shots can't break or that have too much health: with a limit of 500,
  // health 499 passes and 500 doesn't.
  if (v.solid == 0 || v.health < 0.0f || v.health >= healthLimit.value() || v.takedamage <= 0.0f || v.impulse > 0 ||
      (static_cast<uint32_t>(v.flags) & kWorldBrush) != 0 || (v.spawnflags & 1) != 0)
    return nullptr;
  bool kind = false;
  switch (ClassNameHash(g.ClassName(hit))) {
    case kBreakableHash:
    case kWallHash: kind = true; break;
    case kPushableHash: kind = (v.spawnflags & 128) != 0; break;
    default: break;
  }
  if (!kind || (v.movetype != kMovePush && v.movetype != kMovePushStep)) return nullptr;
  // Brush entities often have their origin at zero, so the middle of the bounding box stands in:
  // bounds of 100 and 140 on an axis give 120.
  breakableOrigin = IsSet(V(v.origin)) ? V(v.origin) : (V(v.absmin) + V(v.absmax)) * 0.5f;
  breakable = hit;
  return hit;
}

bool Bot::AcceptBreakable(Edict* candidate) {
  if (!game().IsValidEntity(candidate)) return false;
  const int32_t owner = candidate->v.team;
  if (owner > 0 && owner != OwnRealTeam() + 1) return false;
  ForgetBreakable(candidate);
  return true;
}

// Shoots at nearby breakables when nothing better is going on. The cheap state tests come first,
// so a busy bot doesn't reach the list or the traces.
void Bot::CheckBreakablesAround() {
  Game& g = game();
  static ConVar& around = cv("destroy_breakables_around");
  static ConVar& radius = cv("object_destroy_radius");
  if (!buyingDone || nonHumanRole || entity == nullptr || entityVars == nullptr) return;
  if (!tasks.empty() && GetCurrentTask().kind == kTaskShootBreakable) return;
  if (around.value() <= 0.0f || currentWeaponType == kWeaponMelee || currentWeaponType == kWeaponSniper) return;
  if (entityVars->movetype == kMoveFly || random.get_int(0, 99) >= 75) return;
  Breakables& set = Breakables::instance();
  if (!set.present || enemySeenTime.elapsed() <= 4.0f || g.IsValidEntity(enemy)) return;
  if ((aimFlags & (kAimPredict | kAimDanger)) != 0 || (entityVars->weapons & kPrimaryWeapons) == 0) return;
  if (!IsPastRoundStart()) return;

  const tstd::Vec3D here = origin();
  const tstd::Vec3D eye = eyes();
  const float fov = entityVars->fov > 0.0f ? entityVars->fov : 90.0f;
  const tstd::Array<InterestingEntity>& list = GameState::instance().interesting;
  for (size_t i = 0; i < list.length(); ++i) {
    if (list[i].kind != kInterestBreakable) continue;
    Edict* e = list[i].entity;
    bool given_up = false;
    for (size_t k = 0; k < breakableList.length() && !given_up; ++k) given_up = breakableList[k] == e;
    if (given_up || !set.IsShootable(e, false)) continue;
    const tstd::Vec3D at = g.GetEntityOrigin(e);
    const float flat = at.distance2d(here);
    if (flat > radius.value() || flat < 100.0f) continue;
    // The time for this one ran out while it still stands, so it joins the given-up list and later
    // calls pass over it.
    if (e == lastBreakable && breakableShootTimer.passed()) {
      breakableList.push(e);
      breakable = lastBreakable = nullptr;
      breakableOrigin = tstd::Vec3D();
      continue;
    }
    if (YawDeviation(at - eye) >= fov) continue;
    TraceResult tr{};
    g.TraceLine(eye, at, kTraceIgnoreMonsters, entity, tr);
    // The line to a solid breakable's centre ends on the breakable itself; that reaches it too.
    const bool reached = tr.fraction >= 1.0f || tr.hit == e;
    if (!reached || tr.startsolid != 0 || tr.allsolid != 0) continue;
    // The timer starts when the target changes, not each time it is chosen again; otherwise the
    // 1.5 seconds would never run out.
    if (e != lastBreakable) {
      breakableShootTimer.set(kGiveUpAfter);
      lastBreakable = e;
    }
    breakableOrigin = at;
    breakable = e;
    preferCrouch = (buttons.value() & kButtonDuck) != 0;
    StartTask(kTaskShootBreakable, 100.0f, -1, 0.0f, false);
    // The first breakable in list order that passes is taken, which need not be the nearest.
    return;
  }
}

}  // namespace bot
