// Entity defaults and the base weapon's per-command logic, bursts, reload, shield and spread.
#include "prediction/weapon_base.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/bridge.h"
#include "core/prediction_outputs.h"
#include "hud/hud.h"
#include "prediction/shared_random.h"
#include "prediction/weapon_world.h"

// Runs the weapon part of client prediction: for each command, CommandThink continues bursts,
// finishes reloads and turns the buttons into virtual fire, reload and idle calls that weapon
// classes override. Those overrides can use the helpers here for drawing, reloading, spread and
// shield poses, which report back through timers and counters on the weapon and its owner. A timer
// set by one helper therefore decides which branch a later command takes. A weapon needs its
// owner, and the owner its vars, before any of this runs, and bursts call
// ServerStyle.playbackEvent without a null check.
ClientGlobalsRecord ClientGlobals{};
ServerStyleTable ServerStyle{};

// Converting an out-of-range float to an integer is undefined in C++, so the limits are tested
// first. The upper test uses 2147483648 because a float cannot hold 2147483647 exactly.
int32_t SaturatedInt(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// The sum is formed in 64 bits, so 2147483647 + 1 is seen as too large and clamps instead of
// wrapping.
int32_t SaturatedAdd(int32_t a, int64_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

namespace {
void VecAdd(const float* a, const float* b, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] + b[i];
}
}  // namespace

// --- Entities -------------------------------------------------------------

void CBaseEntity::OnKilled(int) {}
bool CBaseEntity::HasVelocity() const {
  return vars->velocity[0] != 0.0f || vars->velocity[1] != 0.0f || vars->velocity[2] != 0.0f;
}
// Both conditions must hold: an entity with health left but a non-zero deadState does not count as
// living.
bool CBaseEntity::IsLiving() const { return vars->deadState == 0 && vars->health > 0.0f; }
bool CBaseEntity::IsBrushEntity() const { return vars->solid == 4 || vars->moveType == 13; }
void CBaseEntity::RunThink() {
  if (think) think(this);
}
// The callback receives only this entity; the other party of the touch is not passed on.
void CBaseEntity::RunTouch(CBaseEntity*) {
  if (touch) touch(this);
}
void CBaseEntity::RunUse(CBaseEntity* activator, CBaseEntity* caller, int useType, float value) {
  if (use) use(this, activator, caller, useType, value);
}
void CBaseEntity::RunBlocked(CBaseEntity*) {
  if (blocked) blocked(this);
}
void CBaseEntity::BoxCentre(float* out) const {
  for (int i = 0; i < 3; ++i) out[i] = (vars->absMin[i] + vars->absMax[i]) * 0.5f;
}
void CBaseEntity::EyePoint(float* out) const { VecAdd(vars->origin, vars->viewOffset, out); }
void CBaseEntity::EarPoint(float* out) const { VecAdd(vars->origin, vars->viewOffset, out); }
void CBaseEntity::AimPoint(float* out) const { BoxCentre(out); }

void CBaseEntity::SUB_CallUseToggle() { RunUse(this, this, 3, 0.0f); }

void CBasePlayer::Setup() {
  if (activeWeapon) activeWeapon->TakeOut();
}
// The active weapon is put away through its virtual PutAway, which in the base version also drops
// a reload in progress.
void CBasePlayer::OnKilled(int) {
  if (activeWeapon) activeWeapon->PutAway(0);
}
// The aim point is the box centre raised by a random 0.5 to 1.1 of the view offset, or by exactly
// half of it when no random source is installed.
void CBasePlayer::AimPoint(float* out) const {
  BoxCentre(out);
  const float factor = ServerStyle.randomFloat ? ServerStyle.randomFloat(0.5f, 1.1f) : 0.5f;
  for (int i = 0; i < 3; ++i) out[i] += vars->viewOffset[i] * factor;
}
// Without the engine's view height service the height stays zero and the result is the plain
// origin.
void CBasePlayer::MuzzleOrigin(float* out) const {
  float height[3] = {0, 0, 0};
  if (Engine().eventApi && Engine().eventApi->localViewHeight) Engine().eventApi->localViewHeight(height);
  VecAdd(vars->origin, height, out);
}
// The scratch slot is zeroed on each out-of-range call, so such a kind reads as no ammunition and
// whatever was written to it is gone by the next such call. Callers can then use the reference
// without checking the kind.
int32_t& CBasePlayer::Ammo(int32_t kind) {
  if (kind < 0 || kind >= kAmmoKinds) {
    scratchAmmo_ = 0;
    return scratchAmmo_;
  }
  return ammoByKind[kind];
}

void CBasePlayerItem::PutAway(int) {}
void CBasePlayerItem::OnKilled(int) { vars->effects |= kEffectNoDraw; }

// --- Weapon services ------------------------------------------------------

const WeaponItemInfo& CBasePlayerWeapon::ItemInfo() const { return WeaponItemInfoOf(id); }

// Clearing reloading here keeps CommandThink from completing the reload later and filling the clip
// of a weapon that was put away.
void CBasePlayerWeapon::PutAway(int) {
  reloading = 0;
  owner->vars->viewModel = 0;
}

void CBasePlayerWeapon::PlayViewAnimation(int animation, int) {
  owner->vars->weaponAnimation = animation;
  SendWeaponAnimation(animation, id, 0, 0);
}

// A refused draw returns 0 before anything changes. Otherwise the owner cannot attack for 0.75 s,
// and idling is held off for 1.5 s so that the draw animation can play. The model index stays 0
// when the engine offers no loader.
int CBasePlayerWeapon::TakeOutWith(const char* viewModel, const char*, int animation, const char*, int skipLocal) {
  if (!MayTakeOut()) return 0;
  int index = 0;
  if (Engine().loadModel) Engine().loadModel(viewModel, &index);
  owner->vars->viewModel = index;
  PlayViewAnimation(animation, skipLocal);
  owner->attackReady = 0.75f;
  idleDue = 1.5f;
  return 1;
}

// Only starts the reload; no cartridges move yet. CommandThink transfers them once attackReady has
// counted down from delay. Returns 0 when there is no active weapon, nothing is carried or the
// clip is already full.
int CBasePlayerWeapon::ReloadWith(int clipSize, int animation, float delay) {
  if (!owner->activeWeapon) return 0;
  const int32_t carried = owner->Ammo(ammoKind);
  if (carried <= 0) return 0;
  // Widened to 64 bits so that the subtraction cannot overflow for extreme clip values.
  const int64_t room = static_cast<int64_t>(clipSize) - roundsInClip;
  if ((room < carried ? room : carried) == 0) return 0;
  owner->attackReady = delay;
  PlayViewAnimation(animation, UsesLocalTimers());
  reloading = 1;
  idleDue = delay + 0.5f;
  return 1;
}

// Each coordinate is the sum of two draws from -0.5 to 0.5, so it lies between -1 and 1 and
// gathers around 0. With an attacker the four draws use seed to seed + 3, tying the pair to the
// command's seed; otherwise ServerStyle's generator is used and pairs outside the unit circle are
// drawn again.
void CBasePlayerWeapon::SpreadPair(uint32_t seed, bool attackerPresent, float& x, float& y) {
  if (attackerPresent) {
    x = SharedRandomFloat(seed + 1, -0.5f, 0.5f) + SharedRandomFloat(seed, -0.5f, 0.5f);
    y = SharedRandomFloat(seed + 3, -0.5f, 0.5f) + SharedRandomFloat(seed + 2, -0.5f, 0.5f);
    return;
  }
  // A scripted source may never land in the disc; after a bounded number of draws take the centre.
  for (int tries = 0; tries < 64; ++tries) {
    x = ServerStyle.randomFloat(-0.5f, 0.5f) + ServerStyle.randomFloat(-0.5f, 0.5f);
    y = ServerStyle.randomFloat(-0.5f, 0.5f) + ServerStyle.randomFloat(-0.5f, 0.5f);
    if (x * x + y * y <= 1.0f) return;
  }
  x = y = 0.0f;
}

// Scales the pair to the weapon's spread: x = 0.4 with a spread of 0.05 gives a sideways offset of
// 0.02. The third component is always 0.
void CBasePlayerWeapon::BulletSpread(float spread, bool attackerPresent, uint32_t seed, float* out) {
  float x = 0.0f, y = 0.0f;
  SpreadPair(seed, attackerPresent, x, y);
  out[0] = x * spread;
  out[1] = y * spread;
  out[2] = 0.0f;
}

// Fires one follow-up round of a burst. A shotTime of 0 means no burst is running, and shots
// reaching 3 ends it: entering with shots at 1 gives 2 and a next round 0.1 s later, entering with
// 2 gives 3 and clears shotTime. Both are references, so the same code serves the pistol and the
// rifle fields.
void CBasePlayerWeapon::ContinueBurst(int32_t& shots, float& shotTime, bool pistolBurst) {
  roundsInClip = SaturatedAdd(roundsInClip, -1);
  // With no cartridge left the burst is closed as if complete, without an event or a muzzle flash,
  // and the clip is put back to 0.
  if (roundsInClip < 0) {
    roundsInClip = 0;
    shots = 3;
    shotTime = 0.0f;
    return;
  }
  float angles[3];
  // The aim includes the recoil punch; MakeAimVectors leaves its result in ClientGlobals.
  VecAdd(owner->vars->viewAngles, owner->vars->punchAngles, angles);
  MakeAimVectors(angles);
  float x = 0.0f, y = 0.0f;
  SpreadPair(owner->randomSeed, owner->vars != nullptr, x, y);
  static const float kZero[3] = {0, 0, 0};
  const float* punch = owner->vars->punchAngles;
  if (pistolBurst) {
    // The event carries the punch angles as integers, so they are scaled to keep their fraction:
    // 1.5 degrees becomes 15000 here, and 15000000 in the rifle event, whose factor is 1000 times
    // larger. SaturatedInt guards the conversion against huge angles. The first flag tells the
    // event that this round emptied the clip.
    ServerStyle.playbackEvent(1, nullptr, pistolBurstEvent, 0.0f, kZero, kZero, x * 0.05f, y * 0.05f,
                              SaturatedInt(punch[0] * 10000.0f), SaturatedInt(punch[1] * 10000.0f),
                              roundsInClip == 0 ? 1 : 0, 0);
    owner->caliberCounters[1] = SaturatedAdd(owner->caliberCounters[1], -1);
  } else {
    ServerStyle.playbackEvent(1, nullptr, rifleBurstEvent, 0.0f, kZero, kZero, x * rifleBurstSpread,
                              y * rifleBurstSpread, SaturatedInt(punch[0] * 10000000.0f),
                              SaturatedInt(punch[1] * 10000000.0f), 0, 0);
    owner->caliberCounters[2] = SaturatedAdd(owner->caliberCounters[2], -1);
  }
  owner->vars->effects |= kEffectMuzzleFlash;
  shots = SaturatedAdd(shots, 1);
  if (shots == 3) shotTime = 0.0f;
  else shotTime = ClientGlobals.time + 0.1f;
}

// Flips the raised bit and keeps pose, speed cap and the owner's shieldRaised in step with it;
// changing one alone would make them disagree. Returns false, with nothing touched, when no shield
// is held. Both attacks then wait 0.4 s, which also stops a held button from flipping the shield
// again on the next command.
bool CBasePlayerWeapon::ToggleShield(int raiseAnimation, int lowerAnimation) {
  if (!HoldingShield()) return false;
  if (modeBits & kModeShieldRaised) {
    modeBits &= ~kModeShieldRaised;
    PlayViewAnimation(lowerAnimation, UsesLocalTimers());
    std::strcpy(owner->poseName, "shieldgun");
    speedCap = 250;
    owner->shieldRaised = 0;
  } else {
    modeBits |= kModeShieldRaised;
    PlayViewAnimation(raiseAnimation, UsesLocalTimers());
    std::strcpy(owner->poseName, "shielded");
    speedCap = 180;
    owner->shieldRaised = 1;
  }
  secondaryReady = 0.4f;
  primaryReady = 0.4f;
  idleDue = 0.6f;
  return true;
}

void CBasePlayerWeapon::ShieldFirePose() {
  if (HoldingShield() && (modeBits & kModeShieldRaised)) std::strcpy(owner->poseName, "shieldgun");
}

void CBasePlayerWeapon::ShieldRestPose() {
  if (!HoldingShield()) return;
  std::strcpy(owner->poseName, (modeBits & kModeShieldRaised) ? "shield" : "shieldgun");
}

// --- Per-command logic ----------------------------------------------------

namespace {
bool InGroup(const int* ids, int count, int id) {
  for (int i = 0; i < count; ++i)
    if (ids[i] == id) return true;
  return false;
}
constexpr int kSecondaryIgnored[] = {1, 5, 6, 7, 10, 11, 14, 19, 20, 21, 23, 26, 28, 30};
constexpr int kPistols[] = {1, 10, 11, 16, 17, 26};
}  // namespace

bool IgnoresSecondaryButton(int id) { return InGroup(kSecondaryIgnored, std::size(kSecondaryIgnored), id); }
bool IsPistol(int id) { return InGroup(kPistols, std::size(kPistols), id); }

// Steps run in a fixed order: burst, zoom, reload completion, then buttons. Secondary fire comes
// before primary, primary before reload, and the first of these branches to apply ends the
// command, so the recoil decay and idling at the end run only when none did.
void CBasePlayerWeapon::CommandThink() {
  EntityVars& ev = *owner->vars;
  const float time = ClientGlobals.time;
  const WeaponItemInfo& info = ItemInfo();

  int32_t usable = ev.buttons;
  // Only the local copy is masked, so a weapon that ignores the button can still idle while it is
  // held. With a shield the button counts for every id.
  if (!HoldingShield() && IgnoresSecondaryButton(id)) usable &= ~kButtonAttack2;

  // Each continued burst round costs the clip two cartridges: one here, one in ContinueBurst.
  if (pistolBurstTime != 0.0f) {
    roundsInClip = SaturatedAdd(roundsInClip, -1);
    if (roundsInClip < 0) {
      pistolBurstShots = 0;
      roundsInClip = 0;
    }
    // With an empty clip the count was just reset to 0, so ContinueBurst takes it below zero again
    // and ends the burst.
    ContinueBurst(pistolBurstShots, pistolBurstTime, true);
  } else if (time > rifleBurstTime && rifleBurstTime != 0.0f) {
    roundsInClip = SaturatedAdd(roundsInClip, -1);
    if (roundsInClip < 0) {
      rifleBurstShots = 0;
      roundsInClip = 0;
    }
    ContinueBurst(rifleBurstShots, rifleBurstTime, false);
  }

  // The zoom comes back only after the primary delay has run out, and is written both to the
  // player's zoomFov and to the fov in vars.
  if (primaryReady <= 0.0f && owner->restoreZoom) {
    owner->zoomFov = owner->zoomToRestore;
    ev.fov = static_cast<float>(owner->zoomFov);
    if (owner->zoomFov == owner->zoomToRestore) owner->restoreZoom = 0;
  }

  // Using the shield interrupts a reload. This must come before the completion step below: with
  // reloading cleared, no cartridges are transferred, and zeroing attackReady lifts the wait the
  // reload had imposed.
  if (HoldingShield() && reloading && (ev.buttons & kButtonAttack2)) {
    FireSecondary();
    ev.buttons &= ~kButtonAttack2;
    reloading = 0;
    owner->attackReady = 0.0f;
  }

  // Moves the smaller of free room and carried rounds. With a clip size of 30, 7 loaded and 90
  // carried, 23 move, leaving 30 and 67; with only 10 carried, the clip ends at 17 and the reserve
  // at 0.
  if (reloading && owner->attackReady <= 0.0f) {
    int32_t& carried = owner->Ammo(ammoKind);
    const int64_t room = static_cast<int64_t>(ClipSize()) - roundsInClip;
    const int64_t n = room < carried ? room : carried;
    roundsInClip = SaturatedAdd(roundsInClip, n);
    carried = SaturatedAdd(carried, -n);
    reloading = 0;
  }

  if ((usable & kButtonAttack2) && secondaryReady <= 0.0f) {
    if (info.secondaryAmmoName && owner->Ammo(secondaryAmmoKind) <= 0) emptyTrigger = 1;
    FireSecondary();
    ev.buttons &= ~kButtonAttack2;
    return;
  }

  if ((ev.buttons & kButtonAttack) && primaryReady <= 0.0f) {
    // Empty means a clip at 0 on a weapon that names an ammunition type, or no reserve on a weapon
    // without a clip. FirePrimary is still called and can read emptyTrigger to react.
    if ((roundsInClip == 0 && info.ammoName) || (ClipSize() == -1 && owner->Ammo(ammoKind) <= 0)) emptyTrigger = 1;
    if (owner->mayFire == 1) FirePrimary();
    return;
  }

  const bool shieldRaised = (modeBits & kModeShieldRaised) != 0;
  const bool burstRunning = rifleBurstTime != 0.0f || pistolBurstTime != 0.0f;
  // A reload press ends the command even if the reload is not allowed yet. The test is strict: at
  // a primaryReady of exactly 0 the weapon may fire but not reload.
  if ((ev.buttons & kButtonReload) && ClipSize() != -1 && !reloading) {
    if (primaryReady < 0.0f && !burstRunning && !shieldRaised) StartReload();
    return;
  }

  // An attack button held while its delay is still running stops here, so recoil does not recover
  // between the shots of sustained fire.
  if (usable & (kButtonAttack | kButtonAttack2)) return;

  // Runs once after the trigger is let go. Recoil is capped at 15 shots and starts to fall after
  // 0.4 s, one shot per command and at least 0.0225 s apart, so a full 15 needs at least 0.4 + 14
  // * 0.0225 = 0.715 s to clear.
  if (triggerLatched) {
    triggerLatched = 0;
    if (recoilShots > 15) recoilShots = 15;
    recoilDecayTime = time + 0.4f;
  }
  emptyTrigger = 0;
  // Pistols skip the gradual decay and lose their recoil count at once.
  if (IsPistol(id)) {
    recoilShots = 0;
  } else if (recoilShots > 0 && time > recoilDecayTime) {
    recoilShots -= 1;
    recoilDecayTime = time + 0.0225f;
  }
  // An empty clip reloads by itself unless the item flag forbids it, the shield is up, a burst is
  // running or the primary delay has not passed; in those cases the weapon idles.
  if (!shieldRaised && roundsInClip == 0 && !(info.flags & kItemNoAutoReload) && primaryReady < 0.0f && !burstRunning)
    StartReload();
  else Idle();
}

// --- Free services --------------------------------------------------------

bool HoldingShield() { return PredictionOutputs.holdingShield != 0; }

// Overwrites the shared vectors in ClientGlobals; without the engine service they keep their
// previous values.
void MakeAimVectors(const float* angles) {
  if (Engine().angleVectors)
    Engine().angleVectors(angles, ClientGlobals.forward, ClientGlobals.right, ClientGlobals.up);
}

// Tests nothing and ignores its inputs: the result is zeroed and a fraction of 1 reports a line
// that reached its end without a hit.
void ClientTraceLine(const float*, const float*, int, void*, ClientTraceResult* result) {
  if (!result) return;
  *result = ClientTraceResult{};
  result->fraction = 1.0f;
}

void PlayRadioLocally(const char* sound, const char*, int pitch) { g_hud.m_radio.PlayNamedSound(sound, pitch); }

void ClientAlert(const char* format, ...) {
  char text[1024];
  // Copies the prefix without a terminator, since vsnprintf writes on from offset 5 and ends the
  // string. At most 1018 characters of message fit; longer text is cut.
  std::memcpy(text, "cl:  ", 5);
  va_list args;
  va_start(args, format);
  std::vsnprintf(text + 5, sizeof text - 5, format, args);
  va_end(args);
  // Passed as an argument to "%s" so that percent signs in the finished text are not read as
  // format directives.
  if (Engine().conPrintf) Engine().conPrintf("%s", text);
}
