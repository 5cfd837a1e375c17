// The three hand grenades and the bomb: pin pull, throw with its radio call, re-draw, shield and idles.
#include <cstring>

#include "prediction/weapon_classes.h"

namespace {

// The kind, not the id, steers the shared code: kExplosive cannot be put away between pin pull and
// throw and skips the idle roll, kFlash gets no re-draw, and kSmoke may stamp its release without
// a started throw.
enum Kind { kExplosive, kFlash, kSmoke };

struct GrenadeRow {
  int id;
  Kind kind;
  const char* script;  // null: none
  const char* viewModel;
  const char* weaponModel;
  const char* shieldViewModel;
  const char* shieldWeaponModel;
};

// RowOf picks these rows by position, so the order of ids 4, 25, 9 is fixed; moving a row means
// changing the indexes there too.
constexpr GrenadeRow kRows[] = {
    {4, kExplosive, "events/createexplo.sc", "models/v_hegrenade.mdl", "models/p_hegrenade.mdl",
     "models/shield/v_shield_hegrenade.mdl", "models/shield/p_shield_hegrenade.mdl"},
    {25, kFlash, nullptr, "models/v_flashbang.mdl", "models/p_flashbang.mdl", "models/shield/v_shield_flashbang.mdl",
     "models/shield/p_shield_flashbang.mdl"},
    {9, kSmoke, "events/createsmoke.sc", "models/v_smokegrenade.mdl", "models/p_smokegrenade.mdl",
     "models/shield/v_shield_smokegrenade.mdl", "models/shield/p_shield_smokegrenade.mdl"},
};

// Ids 25 and 9 give rows 1 and 2; every other id falls through to row 0, so the reference is valid
// for any input.
const GrenadeRow& RowOf(int id) { return id == 25 ? kRows[1] : id == 9 ? kRows[2] : kRows[0]; }

// With no server hook set, the low bound comes back: a wait of 10 to 15 becomes 10, and a roll of
// 0 to 1 becomes 0.
float RandomFloat(float low, float high) { return ServerStyle.randomFloat ? ServerStyle.randomFloat(low, high) : low; }

// Returns a reference into the owner's ammo, so IdleGrenade can take a grenade off the count
// through it; owner must be set.
int32_t& Carried(CBasePlayerWeapon& w) { return w.owner->Ammo(w.ammoKind); }

// Finishes what FirePrimary starts: the throw itself happens here. throwStart is the clock time of
// the pin pull and goes back to 0 at the throw; throwRelease is -1 at rest, 0 once pulled and a
// clock time after that. idleDue is a remaining wait, compared with zero and not with the clock.
void IdleGrenade(CBasePlayerWeapon& w, const GrenadeRow& r) {
  const float time = ClientGlobals.time;
  // Stamped ahead of the idleDue test, so the first Idle after the pull records the release even
  // while the 0.5 wait still runs. The positive value is what later leads to the re-draw branch.
  if (w.throwRelease == 0.0f && (w.throwStart != 0.0f || r.kind == kSmoke)) w.throwRelease = time;
  if (w.idleDue > 0.0f) return;
  // A pull at time 20 leaves throwStart at 20 and idleDue at 0.5; once that wait has run out, this
  // branch throws. Clearing throwStart keeps the next Idle from throwing a second grenade.
  if (w.throwStart != 0.0f) {
    PlayRadioLocally("%!MRAD_FIREINHOLE", "#Fire_in_the_hole", 100);
    w.PlayViewAnimation(2, 1);
    w.throwStart = 0.0f;
    w.primaryReady = CBasePlayerWeapon::AttackDelay(0.5f);
    w.idleDue = 0.75f;
    int32_t& carried = Carried(w);
    carried = SaturatedAdd(carried, -1);
    // When the last grenade goes, 1 down to 0, this overrides the 0.75 idle wait just set and
    // gives both attacks and the idle the same delay.
    if (carried <= 0) w.primaryReady = w.secondaryReady = w.idleDue = CBasePlayerWeapon::AttackDelay(0.5f);
    if (HoldingShield()) std::strcpy(w.owner->poseName, "shieldgren");
    return;
  }
  // Reached once the wait after the throw is over. Setting throwRelease to -1 ends the cycle; for
  // a flashbang, or with none left, it stays positive and Idle keeps returning here until TakeOut,
  // PutAway or a new pull resets it.
  if (w.throwRelease > 0.0f) {
    w.throwStart = 0.0f;
    // The flashbang is not re-drawn in the client.
    if (r.kind != kFlash && Carried(w) != 0) {
      w.PlayViewAnimation(3, 1);
      w.idleDue = RandomFloat(10.0f, 15.0f);
      w.throwRelease = -1.0f;
    }
    return;
  }
  if (Carried(w) == 0) return;
  // The explosive grenade's fixed 0 passes the 0.75 test below, so it waits 10 to 15; the others
  // wait only 2.5 on a higher roll such as 0.8.
  const float roll = r.kind == kExplosive ? 0.0f : RandomFloat(0.0f, 1.0f);
  if (HoldingShield()) {
    w.idleDue = 20.0f;
    if (w.modeBits & kModeShieldRaised) w.PlayViewAnimation(4, 1);
    return;
  }
  w.PlayViewAnimation(0, 1);
  w.idleDue = roll <= 0.75f ? RandomFloat(10.0f, 15.0f) : 2.5f;
}

}  // namespace

// Defines the methods of one grenade class, with kId choosing its row. FirePrimary only pulls the
// pin: it refuses with the shield raised, a throw already started or nothing carried, and takes no
// ammo. FireSecondary toggles a held shield, keeping mode bit, pose, speedCap and
// owner->shieldRaised in step, and refuses during a throw. PutAway clears both throw fields, so a
// flashbang or smoke grenade put away with its pin pulled does not go off on the next Idle after a
// re-draw.
#define DM_GRENADE_DEFINE(name)                                                                            \
  const char* name::EventScript() const { return RowOf(kId).script; }                                      \
  void name::Setup() {                                                                                     \
    CBasePlayerWeapon::Setup();                                                                            \
    modeBits &= ~kModeShieldRaised;                                                                        \
    throwStart = 0.0f;                                                                                     \
    throwRelease = -1.0f;                                                                                  \
  }                                                                                                        \
  int name::TakeOut() {                                                                                    \
    const GrenadeRow& r = RowOf(kId);                                                                      \
    modeBits &= ~kModeShieldRaised;                                                                        \
    throwRelease = -1.0f;                                                                                  \
    speedCap = 250;                                                                                        \
    owner->shieldRaised = 0;                                                                               \
    if (HoldingShield())                                                                                   \
      return TakeOutWith(r.shieldViewModel, r.shieldWeaponModel, 3, "shieldgren", UsesLocalTimers() != 0); \
    return TakeOutWith(r.viewModel, r.weaponModel, 3, "grenade", UsesLocalTimers() != 0);                  \
  }                                                                                                        \
  bool name::MayTakeOut() { return Carried(*this) != 0; }                                                  \
  bool name::MayPutAway() { return RowOf(kId).kind != kExplosive || throwStart == 0.0f; }                  \
  void name::PutAway(int skipLocal) {                                                                      \
    CBasePlayerWeapon::PutAway(skipLocal);                                                                 \
    owner->attackReady = 0.5f;                                                                             \
    throwRelease = -1.0f;                                                                                  \
    throwStart = 0.0f;                                                                                     \
  }                                                                                                        \
  void name::FirePrimary() {                                                                               \
    if ((modeBits & kModeShieldRaised) || throwStart != 0.0f || Carried(*this) <= 0) return;               \
    throwRelease = 0.0f;                                                                                   \
    throwStart = ClientGlobals.time;                                                                       \
    PlayViewAnimation(1, 1);                                                                               \
    idleDue = 0.5f;                                                                                        \
  }                                                                                                        \
  void name::FireSecondary() {                                                                             \
    if (!HoldingShield() || throwStart > 0.0f) return;                                                     \
    if (modeBits & kModeShieldRaised) {                                                                    \
      modeBits &= ~kModeShieldRaised;                                                                      \
      PlayViewAnimation(6, UsesLocalTimers());                                                             \
      std::strcpy(owner->poseName, "shieldgren");                                                          \
      speedCap = 250;                                                                                      \
      owner->shieldRaised = 0;                                                                             \
    } else {                                                                                               \
      modeBits |= kModeShieldRaised;                                                                       \
      PlayViewAnimation(5, UsesLocalTimers());                                                             \
      std::strcpy(owner->poseName, "shielded");                                                            \
      speedCap = 180;                                                                                      \
      owner->shieldRaised = 1;                                                                             \
    }                                                                                                      \
    secondaryReady = 0.4f;                                                                                 \
    primaryReady = AttackDelay(0.4f);                                                                      \
    idleDue = 0.6f;                                                                                        \
  }                                                                                                        \
  void name::Idle() { IdleGrenade(*this, RowOf(kId)); }

DM_GRENADE_DEFINE(CHEGrenade)
DM_GRENADE_DEFINE(CFlashbang)
DM_GRENADE_DEFINE(CSmokeGrenade)

int CC4::TakeOut() { return TakeOutWith("models/v_c4.mdl", "models/p_c4.mdl", 1, "c4", UsesLocalTimers() != 0); }

void CC4::FirePrimary() {
  // The bomb zone is never set in the client, so planting never starts here.
  if (Carried(*this) > 0) primaryReady = AttackDelay(1.0f);
}

// Sequence 0 is requested straight after 1, so their order decides which request comes last.
void CC4::Idle() {
  if (idleDue > 0.0f || Carried(*this) <= 0) return;
  PlayViewAnimation(1, 1);
  PlayViewAnimation(0, 1);
}

// The 0.5 is written after the base call, so it stands whatever value the base leaves in
// attackReady.
void CC4::PutAway(int skipLocal) {
  CBasePlayerWeapon::PutAway(skipLocal);
  owner->attackReady = 0.5f;
}
