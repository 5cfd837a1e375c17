// Where the bot aims at its enemy: head or body, lead, weapon sway, recoil compensation and the aim errors.
#include <cmath>

#include "behaviour/bot.h"
#include "console/config.h"
#include "engine/game.h"

namespace bot {

namespace {

// Turns what the bot sees of its enemy into one world point to aim at. GetEnemyAimPoint picks the
// head, the body or a remembered point, adds lead, sway and recoil compensation, and stores that
// result before it adds the aim errors. The errors, the headshot choice and the recoil value live
// in Bot fields between calls, so a result depends on earlier calls and on how often they come.
constexpr float kPi = 3.14159265358979f;
constexpr uint8_t kPartHead = 2, kPartBody = 4;
constexpr int32_t kScoutId = 3;

struct SkillRow {
  float decay, gain, maximum;
};
// One row for each difficulty from 0 to 4. The decay is in seconds, the gain turns degrees per
// second into degrees of error, and the maximum caps that error in degrees.
constexpr SkillRow kTracking[5] = {
    {1.6f, 0.35f, 10.0f}, {1.2f, 0.30f, 8.0f}, {0.9f, 0.25f, 6.0f}, {0.6f, 0.20f, 4.0f}, {0.3f, 0.15f, 2.0f}};

struct SwayRow {
  float drop, sway;
};
constexpr SwayRow kSway[9] = {{0.0f, 0.0f}, {0.0f, 0.0f}, {2.0f, 1.4f}, {1.0f, 3.2f}, {4.0f, 0.9f},
                              {5.0f, 1.8f}, {3.0f, 2.2f}, {1.5f, 0.5f}, {6.0f, 2.6f}};

tstd::Vec3D ToVec(const float* v) { return tstd::Vec3D(v[0], v[1], v[2]); }

int32_t ClampIndex(int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// A uniform draw in [lo, hi); an empty range gives lo.
float Uniform(tstd::Random& r, float lo, float hi) { return hi > lo ? r.get_float(lo, hi) : lo; }

}  // namespace

tstd::Vec3D Bot::AimErrorOffset(Edict* target, float distance) {
  if (!game().IsValidEntity(target)) return tstd::Vec3D();
  // The offset is held until the timer passes, even if the target or distance changes meanwhile,
  // so the aim shifts in steps instead of jittering on every call.
  if (!aimErrorTimer.passed()) return aimErrorOffset;
  float level = static_cast<float>(difficulty) + 0.5f;
  // The error grows with distance and shrinks with difficulty: difficulty 1 at 960 units gives 960
  // / (1.5 * 1280) = 0.5, so the base error spans half the target's box.
  float s = distance / ((level > 1.0f ? level : 1.0f) * 1280.0f);
  const float* mins = target->v.mins;
  const float* maxs = target->v.maxs;
  tstd::Vec3D base(Uniform(random, s * mins[0], s * maxs[0]), Uniform(random, s * mins[1], s * maxs[1]),
                   Uniform(random, 0.5f * s * mins[2], 0.5f * s * maxs[2]));
  const float* e = difficultyData != nullptr ? difficultyData->aimError : nullptr;
  tstd::Vec3D spread;
  if (e != nullptr)
    spread = tstd::Vec3D(Uniform(random, -e[0], e[0]), Uniform(random, -e[1], e[1]), Uniform(random, -e[2], e[2]));
  aimErrorOffset = base + spread;
  aimErrorTimer.set(0.4f + 0.4f * random.get_float(0.0f, 1.0f));
  return aimErrorOffset;
}

tstd::Vec3D Bot::AimTrackingError(Edict* target, float distance) {
  if (!game().IsValidEntity(target)) return tstd::Vec3D();
  float now = tstd::engine_time();
  float dt = Clamp(now - trackingTime, 0.0f, 0.25f);
  trackingTime = now;
  const SkillRow& row = kTracking[ClampIndex(difficulty, 4)];
  float kept = (1.0f - dt / row.decay) * trackingError;
  trackingError = kept > 0.0f ? kept : 0.0f;
  tstd::Vec3D dir = (ToVec(target->v.origin) - eyes()).normalize();
  // The first call has no earlier direction and a repeat at the same time has dt 0; neither adds
  // error, and the division below stays valid.
  if (!trackingDirection.empty() && dt > 0.0f) {
    // At difficulty 2 a target crossing at 20 degrees per second gives 20 * 0.25 = 5 degrees of
    // error; at 30 it gives 7.5, which is held to 6.
    float rate = (dir - trackingDirection).length() * 57.2958f / dt * row.gain;
    float grown = trackingError > rate ? trackingError : rate;
    trackingError = grown < row.maximum ? grown : row.maximum;
  }
  trackingDirection = dir;
  if (trackingAngleTimer.passed()) {
    trackingAngle = random.get_float(0.0f, 1.0f) * 2.0f * kPi;
    trackingAngleTimer.set(0.4f + 0.4f * random.get_float(0.0f, 1.0f));
  }
  float r = trackingError * kPi / 180.0f * distance;
  return tstd::Vec3D(std::cos(trackingAngle) * r, std::sin(trackingAngle) * r, 0.0f);
}

tstd::Vec3D Bot::GetEnemyAimPoint() {
  Game& g = game();
  if (visibleParts == 0 || !g.IsValidEntity(enemy)) {
    if (enemyAimPoint.empty() && !lastEnemyOrigin.empty() && g.IsValidEntity(lastEnemy) &&
        (senseFlags & kSenseSuspect) != 0)
      return lastEnemyOrigin + AimErrorOffset(lastEnemy, origin().distance(lastEnemyOrigin));
    return enemyAimPoint.empty() ? lastEnemyOrigin : enemyAimPoint;
  }
  const tstd::Vec3D enemyOrigin = ToVec(enemy->v.origin);
  const float d = origin().distance(enemyOrigin);
  const int32_t type = currentWeaponType;
  uint8_t parts = visibleParts;
  // A visible body rules out the head beyond a range that grows with skill: 2 * 250 + 1000 = 1500
  // units at difficulty 2.
  if (((parts & kPartBody) != 0 && type != kWeaponSniper && d > static_cast<float>(difficulty * 25 * 10) + 1000.0f) ||
      (d < 800.0f && type == kWeaponSniper && currentWeapon != kScoutId))
    parts = static_cast<uint8_t>(parts & ~kPartHead);

  tstd::Vec3D lead;
  if (type != kWeaponSniper && type != kWeaponMelee && d > 272.0f) {
    tstd::Vec3D rel = (ToVec(enemy->v.velocity) - ToVec(entityVars->velocity)) * (thinkInterval * 1.8f);
    lead = tstd::Vec3D(rel.x, rel.y, 0.0f);
  }

  const float boxBottom = enemyOrigin.z + enemy->v.mins[2];
  const float boxHeight = enemy->v.maxs[2] - enemy->v.mins[2];
  auto headPoint = [&](bool sniperCorrection) {
    tstd::Vec3D p(enemyOrigin.x, enemyOrigin.y, boxBottom + 0.81f * boxHeight);
    if (sniperCorrection && type == kWeaponSniper) p.z -= 0.15f * entityVars->view_ofs[2];
    return p;
  };
  const bool player = g.IsValidPlayer(enemy);
  tstd::Vec3D point;
  bool head = (parts & kPartHead) != 0, body = (parts & kPartBody) != 0;
  if (!player) {
    point = enemyOrigin;
  } else if (head && body) {
    int32_t m = difficultyData != nullptr ? difficultyData->headshotChance : 0;
    bool pause = CheckRecoilPause(d);
    bool big = entityVars->punchangle[0] < -1.45f;
    if (big || pause) m = d > 272.0f ? 6 : (m < 20 ? m : 20);
    else if (type == kWeaponShotgun && d > 272.0f) m = 6;
    // A failed draw stands until the timer passes. A won one lasts until the enemy changes or a
    // kick or pause clears it, so the chance is not rolled again on every call.
    if (headshotTarget != enemy && headshotTimer.passed()) {
      headshotTimer.set(0.5f + 0.5f * random.get_float(0.0f, 1.0f));
      headshotTarget = random.get_int(0, 99) < m ? enemy : nullptr;
    }
    if (headshotTarget == enemy && (big || pause)) headshotTarget = nullptr;
    if (headshotTarget == enemy) {
      point = headPoint(true);
    } else {
      point = enemyOrigin;
      if (difficulty == 4) point.z += 0.1f * boxHeight;
    }
  } else if (body) {
    point = enemyOrigin;
  } else if (head) {
    point = headPoint(false);
  } else if (parts != 0) {
    point = enemyAimPoint;
  } else {
    point = enemyOrigin;
  }
  point.x += lead.x;
  point.y += lead.y;

  if (type == kWeaponMelee && difficulty >= 2) point = enemyAimPoint;

  if (player) {
    bool ducking = (entityVars->flags & kFlagDucking) != 0;
    int32_t stance = 0, motion = 1;
    if (!ducking) {
      stance = (aimFlags & kAimCamp) != 0 ? 1 : 2;
      motion = ToVec(entityVars->velocity).length2d() > 50.0f ? 2 : 0;
    }
    const SwayRow& row = kSway[ClampIndex(type, 8)];
    // Runs from 0 at 256 units to 1 at 1536. At 896 it is 0.5, so a row with drop 4 lowers the aim
    // by 2 before the stance and skill factors.
    float b = Clamp((d - 256.0f) / 1280.0f, 0.0f, 1.0f);
    float drop = b * row.drop;
    if (motion == 1) drop *= 0.5f;
    float sway = (0.75f * b + 0.25f) * row.sway;
    if (motion == 1) sway *= 0.4f;
    else if (motion == 2) sway *= 2.0f;
    if (stance == 0) sway *= 0.5f;
    else if (stance == 1) sway *= 1.25f;
    float f = 1.0f - static_cast<float>(difficulty * 25) / 100.0f * 0.5f;
    point.z -= drop * f;
    point.x += std::sin(tstd::engine_time() * 1.7f + static_cast<float>(type)) * sway * f;
  }

  if (type != kWeaponSniper && type != kWeaponMelee && d > 272.0f) {
    float c = std::tan(entityVars->punchangle[0] * kPi / 180.0f) * d;
    float step = 10.0f * thinkInterval;
    // A think interval of 0.05 s closes half of the gap per call; the limit of 1 stops long
    // intervals from overshooting.
    recoilCompensation += (c - recoilCompensation) * (step < 1.0f ? step : 1.0f);
    // A kick is a negative pitch that lifts the shot: aim that much lower, not higher.
    point.z += recoilCompensation;
  } else {
    recoilCompensation = 0.0f;
  }

  // Saved before the errors go in, so a later fallback to this point does not stack new error on
  // old. It includes lead and sway, so it is not the entity's plain origin.
  lastEnemyOrigin = point;
  if (difficulty < 2) point += AimErrorOffset(enemy, d);
  return point + AimTrackingError(enemy, d);
}

}  // namespace bot
