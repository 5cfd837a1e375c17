// The shape the weapon classes share: set-up, item info, firing families, the shot, reload and idle.
#include <cmath>

#include "core/bridge.h"
#include "prediction/weapon_base.h"
#include "prediction/weapon_world.h"

// Runs before DescribeItem, which publishes whatever className holds. A row without a weaponName
// leaves className as it was.
void CBasePlayerWeapon::Setup() {
  const WeaponItemInfo& row = WeaponTableRow(classId_);
  if (row.weaponName) vars->className = row.weaponName;
  LoadResources();
  id = classId_;
  startingRounds = StartingRounds();
}

// Needs ServerStyle.precacheEvent to be installed first. Without it, or without a script,
// fireEvent keeps its earlier value and Shot plays that.
void CBasePlayerWeapon::LoadResources() {
  const char* script = EventScript();
  if (script && ServerStyle.precacheEvent) fireEvent = ServerStyle.precacheEvent(1, script);
}

// Starts from the constant row, then replaces its name with the one in the entity block, and takes
// the weapon's id from the row.
int CBasePlayerWeapon::DescribeItem(WeaponItemInfo* info) {
  *info = WeaponTableRow(classId_);
  info->weaponName = vars->className;
  id = info->id;
  return 1;
}

// The order decides ties: being off the ground wins, and a ducking player above the threshold
// counts as Moving. Only horizontal speed matters, so velocity (120, 90, 50) gives 150; a speed
// equal to the threshold is not Moving.
CBasePlayerWeapon::MoveState CBasePlayerWeapon::MovementState(float speedThreshold) const {
  const EntityVars& ev = *owner->vars;
  if (!(ev.flags & 512)) return MoveState::Airborne;
  const float speed = std::sqrt(ev.velocity[0] * ev.velocity[0] + ev.velocity[1] * ev.velocity[1]);
  if (speed > speedThreshold) return MoveState::Moving;
  if (ev.flags & 16384) return MoveState::Ducking;
  return MoveState::Still;
}

// True means the attempt is used up and the caller must stop. Water level 3 is full submersion.
bool CBasePlayerWeapon::RefusedUnderWater() {
  if (owner->vars->waterLevel != 3) return false;
  primaryReady = AttackDelay(0.15f);
  return true;
}

// The caller worked out spread beforehand, so the factor computed here widens the next shot, not
// this one. With base 0.35, divisor 200 and cap 1.25, five shots give 125 / 200 = 0 and 0.35; six
// give 1 and 1.35, capped to 1.25. An empty clip still counts as a shot.
void CBasePlayerWeapon::FireShotAutomatic(float spread, ShotTiming timing, const AutomaticRecoil& recoil) {
  recoilShots = SaturatedAdd(recoilShots, 1);
  triggerLatched = 1;
  // Beyond this the cube would not fit 64 bits; the cap holds long before.
  constexpr int64_t kLargest = 2000000;
  const int64_t n = recoilShots > kLargest ? kLargest : recoilShots < -kLargest ? -kLargest : recoilShots;
  // Whole numbers only: the server adds nothing until the power reaches the divisor.
  const int64_t power = recoil.squared ? n * n : n * n * n;
  const int64_t quotient = recoil.divisor != 0 ? power / recoil.divisor : 0;
  spreadFactor = recoil.base + static_cast<float>(quotient);
  if (spreadFactor > recoil.cap) spreadFactor = recoil.cap;
  if (roundsInClip <= 0) {
    if (emptyTrigger) primaryReady = AttackDelay(0.2f);
    return;
  }
  Shot(spread, timing);
}

void CBasePlayerWeapon::FireShotSemiAutomatic(float spread, ShotTiming timing, const SemiAutomaticRecoil& recoil) {
  recoilShots = SaturatedAdd(recoilShots, 1);
  // A held trigger fires once: later calls stop here until recoilShots is cleared elsewhere.
  if (recoilShots > 1) return;
  timing.cycle -= recoil.cycleDecrement;
  const float time = ClientGlobals.time;
  if (lastShotTime != 0.0f) {
    // With window 0.3 and scale 0.25, a shot 0.1 s after the last lowers the factor by 0.05, while
    // one after 0.7 s raises it by 0.1. A lastShotTime of 0 means no earlier shot, so nothing
    // changes.
    spreadFactor -= (recoil.window - (time - lastShotTime)) * recoil.scale;
    if (spreadFactor > recoil.high) spreadFactor = recoil.high;
    else if (spreadFactor < recoil.low) spreadFactor = recoil.low;
  }
  lastShotTime = time;
  if (roundsInClip <= 0) {
    if (emptyTrigger) primaryReady = AttackDelay(0.2f);
    return;
  }
  Shot(spread, timing);
}

void CBasePlayerWeapon::Shot(float spread, ShotTiming timing) {
  roundsInClip = SaturatedAdd(roundsInClip, -1);
  float offset[3];
  BulletSpread(spread, true, owner->randomSeed, offset);
  const float* punch = owner->vars->punchAngles;
  ShotEvent event{offset[0], offset[1], SaturatedInt(punch[0] * 100.0f), SaturatedInt(punch[1] * 100.0f), 0, 0};
  // The class may overwrite any default field here, so this must precede the playback.
  LayoutShotEvent(event, offset);
  static const float kZero[3] = {0, 0, 0};
  if (ServerStyle.playbackEvent)
    ServerStyle.playbackEvent(1, owner->vars->engineEntity, fireEvent, 0.0f, kZero, kZero, event.float1, event.float2,
                              event.int1, event.int2, event.flag1, event.flag2);
  primaryReady = secondaryReady = AttackDelay(timing.cycle);
  idleDue = timing.idle;
  // Kicks after the event has been filled, so the event carries the punch angles from before this
  // shot.
  AfterShotKick();
}

int CBasePlayerWeapon::ReloadShape(int caliberCounter, int animation, float delay) {
  if (caliberCounter >= 1 && caliberCounter <= kCaliberCounters && owner->caliberCounters[caliberCounter - 1] < 1)
    return 0;
  // OnReloadStarted resets recoil in the classes, so a refused reload must not reach it.
  if (!ReloadWith(ClipSize(), animation, delay)) return 0;
  OnReloadStarted();
  return 1;
}

void CBasePlayerWeapon::IdleShape(float again, int animation, bool armEmptyClick) {
  // Placed before the timer test, so it happens even while the idle animation is not yet due.
  if (armEmptyClick) ArmEmptyClick();
  if (idleDue > 0.0f) return;
  idleDue = again;
  PlayViewAnimation(animation, 1);
}
