// The knife: slash, thrust and the shield; the client's trace never hits, so only misses are predicted.
#include <cstring>

#include "prediction/weapon_classes.h"

namespace {

// The trace ahead of the owner; true when it met something (never in the client).
bool TraceAhead(CBasePlayer& owner, float reach) {
  // The aim vectors are built from the current view angles before ClientGlobals.forward is read
  // below; the end point is the muzzle origin plus forward times reach, so 48 ahead for a slash.
  MakeAimVectors(owner.vars->viewAngles);
  float start[3], end[3];
  owner.MuzzleOrigin(start);
  for (int i = 0; i < 3; ++i) end[i] = start[i] + ClientGlobals.forward[i] * reach;
  ClientTraceResult result{};
  ClientTraceLine(start, end, 0, owner.vars->engineEntity, &result);
  return result.fraction < 1.0f;
}

}  // namespace

// Sets the fields itself and does not call the base Setup. The clip is -1, which cannot be
// mistaken for the 0 of an emptied clip.
void CKnife::Setup() {
  LoadResources();
  modeBits &= ~kModeShieldRaised;
  id = kId;
  roundsInClip = -1;
}

int CKnife::TakeOut() {
  modeBits &= ~kModeShieldRaised;
  // Restarting the count makes the first slash after each draw use sequence 6.
  strikeCount = 0;
  speedCap = 250;
  owner->shieldRaised = 0;
  if (HoldingShield())
    return TakeOutWith("models/shield/v_shield_knife.mdl", "models/shield/p_shield_knife.mdl", 3, "shieldknife",
                       UsesLocalTimers() != 0);
  return TakeOutWith("models/v_knife.mdl", "models/p_knife.mdl", 3, "knife", UsesLocalTimers() != 0);
}

void CKnife::FirePrimary() { Slash(true); }

void CKnife::FireSecondary() {
  if (!HoldingShield()) {
    Thrust(true);
    return;
  }
  if (modeBits & kModeShieldRaised) {
    modeBits &= ~kModeShieldRaised;
    PlayViewAnimation(6, UsesLocalTimers());
    std::strcpy(owner->poseName, "shieldknife");
    speedCap = 250;
    owner->shieldRaised = 0;
  } else {
    modeBits |= kModeShieldRaised;
    PlayViewAnimation(5, UsesLocalTimers());
    std::strcpy(owner->poseName, "shielded");
    speedCap = 180;
    owner->shieldRaised = 1;
  }
  primaryReady = AttackDelay(0.4f);
  secondaryReady = 0.4f;
  idleDue = 0.6f;
}

void CKnife::SwingAgain() { Slash(false); }

// Only a first strike that misses has any effect; SwingAgain passes false and so changes nothing
// here. Without a shield the old count picks the sequence: 0 gives 6, 1 gives 7, 2 gives 6 again.
// With a shield the count stays put and the delays are longer, 1.0 against 0.35.
int CKnife::Slash(bool firstStrike) {
  if (TraceAhead(*owner, 48.0f)) return 0;  // hits are the server's
  if (!firstStrike) return 0;
  if (!HoldingShield()) {
    const int32_t n = strikeCount;
    strikeCount = SaturatedAdd(n, 1);
    if (n % 2 == 0) PlayViewAnimation(6, UsesLocalTimers());
    else if (n > 0) PlayViewAnimation(7, UsesLocalTimers());
    primaryReady = AttackDelay(0.35f);
    secondaryReady = 0.5f;
  } else {
    PlayViewAnimation(2, UsesLocalTimers());
    primaryReady = AttackDelay(1.0f);
    secondaryReady = 1.2f;
  }
  idleDue = 2.0f;
  return 0;
}

// The thrust reaches 32, shorter than the 48 of a slash, and leaves strikeCount alone, so it does
// not disturb the slash alternation.
int CKnife::Thrust(bool firstStrike) {
  if (TraceAhead(*owner, 32.0f)) return 0;
  if (!firstStrike) return 0;
  PlayViewAnimation(5, UsesLocalTimers());
  primaryReady = AttackDelay(1.0f);
  secondaryReady = 1.0f;
  return 0;
}

void CKnife::PutAway(int skipLocal) {
  CBasePlayerWeapon::PutAway(skipLocal);
  owner->attackReady = 0.5f;
}

void CKnife::Idle() {
  ArmEmptyClick();
  // A raised shield returns before idleDue is touched, so the idle sequence can start as soon as
  // the shield is lowered and the wait is over.
  if (idleDue > 0.0f || owner->shieldRaised != 0) return;
  idleDue = 20.0f;
  PlayViewAnimation(0, 1);
}
