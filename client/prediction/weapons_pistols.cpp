// The pistols and the shield: one table row per class, read by the semi-automatic shape.
#include <cstring>

#include "prediction/weapon_classes.h"

namespace {

// These bits share modeBits with kModeShieldRaised, so code here sets, clears or flips one bit by
// mask and never assigns the whole field.
constexpr int32_t kModeUspSilencer = 1;
constexpr int32_t kModeGlockBurst = 2;
constexpr int32_t kModeEliteLeft = 8;

enum Kind { kUsp, kGlock, kP228, kDeagle, kFiveSeven, kElite };
// kBothPoses sets the rest pose on entry to FirePistol, even when no shot follows, and the fire
// pose after a shot; kFirePoseAfter does only the second, kNoPoses neither.
enum Poses { kNoPoses, kFirePoseAfter, kBothPoses };

// A larger spreadFactor means a tighter shot. For the USP at 0.92, standing still gives 0.1 * (1 -
// 0.92) = 0.008 and airborne 1.2 * 0.08 = 0.096. cycle is the wait between shots before the row's
// decrement comes off.
struct Spreads {
  double airborne, moving, ducking, still;  // multiples of (1 - spreadFactor)
  float cycle;
};

struct PistolRow {
  int id;
  Kind kind;
  const char* script;
  int rounds;
  float spreadFactor;  // at set-up, take-out and reload
  const char* viewModel;
  const char* weaponModel;
  int drawAnim;
  const char* pose;
  // Null for the Elite, which is why TakeOutPistol returns for that kind before it reaches the
  // shield models.
  const char* shieldViewModel;
  const char* shieldWeaponModel;
  // Rows without a second mode repeat the same numbers; Alternate is false for them, so their
  // second set is not read.
  Spreads spreads, alternate;  // alternate: the USP's silencer, the Glock's burst mode
  // window, scale, low and high drive the spreadFactor update in FirePistol. In each row high
  // equals the starting spreadFactor, so waiting between shots restores that value but cannot
  // exceed it.
  float decrement, window, scale, low, high, idleAfterShot;
  Poses poses;
  int caliber;
  float reloadDelay;
};

// clang-format off
constexpr PistolRow kRows[] = {
  {16, kUsp, "events/usp.sc", 12, 0.92f, "models/v_usp.mdl", "models/p_usp.mdl", 14, "onehanded",
   "models/shield/v_shield_usp.mdl", "models/shield/p_shield_usp.mdl",
   {1.2, 0.225, 0.08, 0.1, 0.225f}, {1.3, 0.25, 0.125, 0.15, 0.225f},
   0.075f, 0.3f, 0.275f, 0.6f, 0.92f, 2, kBothPoses, 6, 2.7f},
  {17, kGlock, "events/glock18.sc", 20, 0.9f, "models/v_glock18.mdl", "models/p_glock18.mdl", 11, "onehanded",
   "models/shield/v_shield_glock18.mdl", "models/shield/p_shield_glock18.mdl",
   {1.0, 0.165, 0.075, 0.1, 0.2f}, {1.2, 0.185, 0.095, 0.3, 0.5f},
   0.05f, 0.325f, 0.275f, 0.6f, 0.9f, 2.5f, kFirePoseAfter, 2, 2.2f},
  {1, kP228, "events/p228.sc", 13, 0.9f, "models/v_p228.mdl", "models/p_p228.mdl", 6, "onehanded",
   "models/shield/v_shield_p228.mdl", "models/shield/p_shield_p228.mdl",
   {1.5, 0.255, 0.075, 0.15, 0.2f}, {1.5, 0.255, 0.075, 0.15, 0.2f},
   0.05f, 0.325f, 0.3f, 0.6f, 0.9f, 2, kBothPoses, 10, 2.7f},
  {26, kDeagle, "events/deagle.sc", 7, 0.9f, "models/v_deagle.mdl", "models/p_deagle.mdl", 5, "onehanded",
   "models/shield/v_shield_deagle.mdl", "models/shield/p_shield_deagle.mdl",
   {1.5, 0.25, 0.115, 0.13, 0.3f}, {1.5, 0.25, 0.115, 0.13, 0.3f},
   0.075f, 0.4f, 0.35f, 0.55f, 0.9f, 1.8f, kBothPoses, 7, 2.2f},
  {11, kFiveSeven, "events/fiveseven.sc", 20, 0.92f, "models/v_fiveseven.mdl", "models/p_fiveseven.mdl", 5,
   "onehanded", "models/shield/v_shield_fiveseven.mdl", "models/shield/p_shield_fiveseven.mdl",
   {1.5, 0.255, 0.075, 0.15, 0.2f}, {1.5, 0.255, 0.075, 0.15, 0.2f},
   0.05f, 0.275f, 0.25f, 0.725f, 0.92f, 2, kBothPoses, 9, 2.7f},
  {10, kElite, "events/elite_left.sc", 30, 0.88f, "models/v_elite.mdl", "models/p_elite.mdl", 15, "dualpistols",
   nullptr, nullptr,
   {1.3, 0.175, 0.08, 0.1, 0.2f}, {1.3, 0.175, 0.08, 0.1, 0.2f},
   0.125f, 0.325f, 0.275f, 0.55f, 0.88f, 2, kNoPoses, 2, 4.5f},
};
// clang-format on

const PistolRow& RowOf(int id) {
  // An id that matches no row gets the first one, the USP's, so callers need no null test.
  for (const PistolRow& r : kRows)
    if (r.id == id) return r;
  return kRows[0];
}

// The kind is tested before the bit, so a bit left in modeBits cannot switch the spreads of a
// pistol that has no second mode.
bool Alternate(const CBasePlayerWeapon& w, const PistolRow& r) {
  if (r.kind == kUsp) return (w.modeBits & kModeUspSilencer) != 0;
  if (r.kind == kGlock) return (w.modeBits & kModeGlockBurst) != 0;
  return false;
}

bool ShieldRaised(const CBasePlayerWeapon& w) { return (w.modeBits & kModeShieldRaised) != 0; }

// Scales the multiplier for the current movement by 1 - spreadFactor, in double, and narrows to
// float at the end. The final return is reached only if MovementState yields a value outside the
// four cases.
float SpreadOf(const CBasePlayerWeapon& w, const Spreads& s) {
  const double open = 1.0 - static_cast<double>(w.spreadFactor);
  switch (w.MovementState(0.0f)) {
    case CBasePlayerWeapon::MoveState::Airborne: return static_cast<float>(s.airborne * open);
    case CBasePlayerWeapon::MoveState::Moving: return static_cast<float>(s.moving * open);
    case CBasePlayerWeapon::MoveState::Ducking: return static_cast<float>(s.ducking * open);
    case CBasePlayerWeapon::MoveState::Still: return static_cast<float>(s.still * open);
  }
  return 0.0f;
}

// The semi-automatic shape; the Glock's burst skips the once-per-pull test and the cycle decrement.
void FirePistol(CBasePlayerWeapon& w, const PistolRow& r, float& previousShotTime) {
  const bool alternate = Alternate(w, r);
  const Spreads& spreads = alternate ? r.alternate : r.spreads;
  // Taken before spreadFactor is updated below, so the gap since the last shot affects the next
  // shot's spread and not this one's.
  const float spread = SpreadOf(w, spreads);
  const bool burst = r.kind == kGlock && alternate;
  if (r.poses == kBothPoses) w.ShieldRestPose();
  float cycle = spreads.cycle;
  // The first call raises recoilShots from 0 to 1 and goes on; with the count not reset, the next
  // makes it 2 and returns before shot times, spreadFactor or clip are looked at. For an
  // unsilenced USP the cycle is then 0.225 - 0.075 = 0.15, while a Glock burst keeps its full 0.5.
  if (!burst) {
    w.recoilShots = SaturatedAdd(w.recoilShots, 1);
    if (w.recoilShots > 1) return;
    cycle -= r.decrement;
  }
  const float time = ClientGlobals.time;
  // A lastShotTime of 0 means no earlier shot, so the factor is left alone. Otherwise a gap
  // shorter than window lowers it and a longer one raises it, within low and high. USP at 0.92,
  // gap 0.15: (0.3 - 0.15) * 0.275 = 0.04125, giving 0.87875. With a gap of 1.3 the sum is 1.195
  // and is cut to 0.92.
  if (w.lastShotTime != 0.0f) {
    w.spreadFactor -= (r.window - (time - w.lastShotTime)) * r.scale;
    if (w.spreadFactor > r.high) w.spreadFactor = r.high;
    else if (w.spreadFactor < r.low) w.spreadFactor = r.low;
  }
  // The old time must be saved before it is overwritten: LayoutShotEvent subtracts
  // previousShotTime from the clock for the Elite, and in the other order that difference would be
  // 0.
  previousShotTime = w.lastShotTime;
  w.lastShotTime = time;
  // Tested after the times and spreadFactor are updated, so a pull on an empty clip counts as a
  // shot for the next gap. The 0.2 delay is applied only while emptyTrigger is set.
  if (w.roundsInClip <= 0) {
    if (w.emptyTrigger) w.primaryReady = CBasePlayerWeapon::AttackDelay(0.2f);
    return;
  }
  // The burst count restarts before Shot and goes up after it; pistolBurstTime is then set 0.1
  // past the time of this shot.
  if (burst) w.pistolBurstShots = 0;
  w.Shot(spread, {cycle, r.idleAfterShot});
  if (burst) {
    w.pistolBurstShots = SaturatedAdd(w.pistolBurstShots, 1);
    w.pistolBurstTime = time + 0.1f;
  }
  if (r.poses != kNoPoses) w.ShieldFirePose();
}

// Falls back to the low bound when the server hook is not set, so the Glock's choices between 0
// and 1 then take the 0 side: draw sequence 11 and reload sequence 12.
int RandomLong(int32_t low, int32_t high) { return ServerStyle.randomLong ? ServerStyle.randomLong(low, high) : low; }
float RandomFloat(float low, float high) { return ServerStyle.randomFloat ? ServerStyle.randomFloat(low, high) : low; }

// The empty click is armed on every call, before the idle wait is tested. After that the kinds
// split, and each path that plays a sequence also sets idleDue, so it is not restarted on the next
// call.
void IdlePistol(CBasePlayerWeapon& w, const PistolRow& r) {
  w.ArmEmptyClick();
  if (w.idleDue > 0.0f) return;
  if (r.kind == kDeagle) {
    // It does not ask whether a shield is held.
    w.idleDue = 20.0f;
    if (ShieldRaised(w)) w.PlayViewAnimation(6, 1);
    return;
  }
  // An empty clip returns with idleDue unchanged. With exactly one round left sequence 1 plays,
  // otherwise 0.
  if (r.kind == kElite) {
    if (w.roundsInClip <= 0) return;
    w.idleDue = 60.0f;
    w.PlayViewAnimation(w.roundsInClip == 1 ? 1 : 0, 1);
    return;
  }
  // Stands before the clip test, so a held shield gets its 20 wait even with an empty clip. Only a
  // raised shield plays a sequence.
  if (HoldingShield()) {
    w.idleDue = 20.0f;
    if (ShieldRaised(w)) w.PlayViewAnimation(6, 1);
    return;
  }
  if (w.roundsInClip <= 0) return;
  if (r.kind == kUsp) {
    w.idleDue = 60.0f;
    w.PlayViewAnimation(Alternate(w, r) ? 0 : 8, 1);
  } else if (r.kind == kGlock) {
    // Three bands: up to 0.3 plays sequence 2, up to 0.6 plays 0, the rest plays 1, each with its
    // own wait. A roll of 0.5 gives sequence 0 and 3.75.
    const float roll = RandomFloat(0.0f, 1.0f);
    if (roll <= 0.3f) {
      w.idleDue = 3.0625f;
      w.PlayViewAnimation(2, 1);
    } else if (roll <= 0.6f) {
      w.idleDue = 3.75f;
      w.PlayViewAnimation(0, 1);
    } else {
      w.idleDue = 2.5f;
      w.PlayViewAnimation(1, 1);
    }
  } else {
    w.idleDue = 3.0625f;
    w.PlayViewAnimation(0, 1);
  }
}

// A held shield is asked about first and outranks silencer and random choice. The Deagle and
// Five-Seven use 4 either way, so they need no test.
int ReloadAnimation(const CBasePlayerWeapon& w, const PistolRow& r) {
  switch (r.kind) {
    case kUsp: return HoldingShield() ? 4 : Alternate(w, r) ? 5 : 13;
    case kGlock: return HoldingShield() ? 4 : RandomLong(0, 1) == 1 ? 7 : 12;
    case kP228: return HoldingShield() ? 4 : 5;
    case kDeagle:
    case kFiveSeven: return 4;
    case kElite: return 14;
  }
  return 0;
}

void SecondaryPistol(CBasePlayerWeapon& w, const PistolRow& r) {
  if (r.kind == kElite) return;
  // When ToggleShield reports true the call ends here, so the silencer or burst mode cannot change
  // on the same press.
  if (w.ToggleShield(7, 8)) return;
  if (r.kind == kUsp) {
    // Read before the flip, since afterwards the bit tells the new state: removing the silencer
    // plays 15, fitting it plays 7. Both attacks and the idle then wait 3.0, whereas the Glock's
    // switch delays only the secondary attack, by 0.3.
    const bool detaching = (w.modeBits & kModeUspSilencer) != 0;
    w.modeBits ^= kModeUspSilencer;
    w.PlayViewAnimation(detaching ? 15 : 7, w.UsesLocalTimers());
    std::strcpy(w.owner->poseName, "onehanded");
    w.idleDue = w.secondaryReady = w.primaryReady = 3.0f;
  } else if (r.kind == kGlock) {
    w.secondaryReady = 0.3f;
    w.modeBits ^= kModeGlockBurst;
  }
}

int TakeOutPistol(CBasePlayerWeapon& w, const PistolRow& r) {
  w.spreadFactor = r.spreadFactor;
  if (r.kind == kElite) {
    // An even clip sets the left bit, so a full 30 starts with the left pistol; an odd clip leaves
    // the bit as it was.
    if (w.roundsInClip % 2 == 0) w.modeBits |= kModeEliteLeft;
    return w.TakeOutWith(r.viewModel, r.weaponModel, r.drawAnim, r.pose, w.UsesLocalTimers() != 0);
  }
  w.modeBits &= ~kModeShieldRaised;
  w.speedCap = 250;
  w.owner->shieldRaised = 0;
  if (r.kind == kGlock) {
    // Clears what an earlier burst left behind, so a freshly drawn Glock starts with no burst time
    // or count.
    w.pistolBurstTime = 0.0f;
    w.pistolBurstShots = 0;
  }
  const int skipLocal = w.UsesLocalTimers() != 0;
  // With a shield the silencer and burst bits are dropped as well as the plain models. Alternate
  // reads those bits, so leaving one set would make FirePistol use the alternate spreads behind a
  // shield.
  if (HoldingShield()) {
    if (r.kind == kUsp) w.modeBits &= ~kModeUspSilencer;
    if (r.kind == kGlock) w.modeBits &= ~kModeGlockBurst;
    return w.TakeOutWith(r.shieldViewModel, r.shieldWeaponModel, 5, "shieldgun", skipLocal);
  }
  int animation = r.drawAnim;
  // A USP whose silencer is still on draws with 6 in place of the row's 14; the Glock ignores its
  // row value and picks 8 or 11.
  if (r.kind == kUsp && Alternate(w, r)) animation = 6;
  if (r.kind == kGlock) animation = RandomLong(0, 1) == 1 ? 8 : 11;
  return w.TakeOutWith(r.viewModel, r.weaponModel, animation, r.pose, skipLocal);
}

}  // namespace

#define DM_PISTOL_DEFINE(name)                                                                                     \
  const char* name::EventScript() const { return RowOf(kId).script; }                                              \
  int32_t name::StartingRounds() const { return RowOf(kId).rounds; }                                               \
  void name::LoadResources() {                                                                                     \
    const PistolRow& r = RowOf(kId);                                                                               \
    if (r.kind == kElite) {                                                                                        \
      if (!ServerStyle.precacheEvent) return;                                                                      \
      leftEvent = ServerStyle.precacheEvent(1, "events/elite_left.sc");                                            \
      rightEvent = ServerStyle.precacheEvent(1, "events/elite_right.sc");                                          \
      return;                                                                                                      \
    }                                                                                                              \
    CBasePlayerWeapon::LoadResources();                                                                            \
    if (r.kind == kGlock) pistolBurstEvent = fireEvent;                                                            \
  }                                                                                                                \
  void name::Setup() {                                                                                             \
    CBasePlayerWeapon::Setup();                                                                                    \
    const PistolRow& r = RowOf(kId);                                                                               \
    if (r.kind != kElite) modeBits &= ~kModeShieldRaised;                                                          \
    if (r.kind == kGlock) pistolBurstTime = 0.0f, pistolBurstShots = 0;                                            \
    if (r.kind == kDeagle) speedCap = 250;                                                                         \
    spreadFactor = r.spreadFactor;                                                                                 \
  }                                                                                                                \
  int name::TakeOut() { return TakeOutPistol(*this, RowOf(kId)); }                                                 \
  void name::FirePrimary() {                                                                                       \
    const PistolRow& r = RowOf(kId);                                                                               \
    if (r.kind == kElite) {                                                                                        \
      /* The left pistol fires when bit 8 is set; the bit alternates with every shot. */                           \
      const bool left = (modeBits & kModeEliteLeft) != 0;                                                          \
      if (left) modeBits &= ~kModeEliteLeft;                                                                       \
      else modeBits |= kModeEliteLeft;                                                                             \
      fireEvent = left ? leftEvent : rightEvent;                                                                   \
    }                                                                                                              \
    FirePistol(*this, r, previousShotTime);                                                                        \
  }                                                                                                                \
  void name::FireSecondary() { SecondaryPistol(*this, RowOf(kId)); }                                               \
  void name::StartReload() {                                                                                       \
    const PistolRow& r = RowOf(kId);                                                                               \
    ReloadShape(r.caliber, ReloadAnimation(*this, r), r.reloadDelay);                                              \
  }                                                                                                                \
  void name::OnReloadStarted() { spreadFactor = RowOf(kId).spreadFactor; }                                         \
  void name::Idle() { IdlePistol(*this, RowOf(kId)); }                                                             \
  float name::MoveSpeedLimit() {                                                                                   \
    const Kind kind = RowOf(kId).kind;                                                                             \
    return kind == kUsp || kind == kElite ? 250.0f : static_cast<float>(speedCap);                                 \
  }                                                                                                                \
  void name::LayoutShotEvent(ShotEvent& event, const float* offset) {                                              \
    const PistolRow& r = RowOf(kId);                                                                               \
    const int empty = roundsInClip == 0 ? 1 : 0;                                                                   \
    if (r.kind == kElite) {                                                                                        \
      event = {                                                                                                    \
          ClientGlobals.time - previousShotTime, offset[0], SaturatedInt(offset[1] * 100.0f), roundsInClip, 0, 0}; \
    } else if (r.kind == kUsp) {                                                                                   \
      event.int2 = 0;                                                                                              \
      event.flag1 = empty;                                                                                         \
      event.flag2 = (modeBits & kModeUspSilencer) ? 1 : 0;                                                         \
    } else {                                                                                                       \
      event.flag1 = empty;                                                                                         \
    }                                                                                                              \
  }                                                                                                                \
  void name::AfterShotKick() {                                                                                     \
    if (RowOf(kId).kind != kGlock) owner->vars->punchAngles[0] -= 2.0f;                                            \
  }

// The tests on kind are ordinary run-time ifs, so the whole body is compiled for each class: every
// one must declare kId, leftEvent, rightEvent and previousShotTime, even where its kind never uses
// them. A new pistol also needs its own row, or RowOf would hand it the USP's.
DM_PISTOL_DEFINE(CUSP)
DM_PISTOL_DEFINE(CGLOCK18)
DM_PISTOL_DEFINE(CP228)
DM_PISTOL_DEFINE(CDEAGLE)
DM_PISTOL_DEFINE(CFiveSeven)
DM_PISTOL_DEFINE(CELITE)
