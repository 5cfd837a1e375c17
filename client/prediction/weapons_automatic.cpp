// The automatic rifles, submachine guns and machine gun: one table row per class, read by shared code.
#include <cmath>
#include <cstring>
#include <limits>

#include "prediction/weapon_classes.h"

namespace {

// NaN equals nothing, itself included, so it has to be tested with isnan. Zero would not do as the
// marker because several rows really reset the spread to 0.
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
// Both 0 and 1 are real latch values, hence a negative marker.
constexpr int kUntouched = -1;
constexpr int kFlagSilencer = -1;  // flag 1 of the event is the silencer bit

// Mode bits live in modeBits, which the post-think loads and saves with each weapon's record, so
// the silencer and burst choices survive a replayed command.
constexpr int32_t kModeSilencer = 4;
constexpr int32_t kModeBurst = 16;

// Separate bits, tested with &, so a row could combine them. kRealDivision picks the arithmetic of
// the recoil; the others choose what the secondary attack does.
enum Special { kPlain = 0, kSilencer = 1, kBurst = 2, kScope = 4, kRealDivision = 8 };

// The rows below fill this by position, so a field added, removed or moved here must be changed at
// the same place in each row. Neighbouring numbers convert silently, and a slip would not always
// stop the build.
struct AutomaticRow {
  int id;
  int special;
  const char* script;
  int rounds;
  // Set-up and take-out: spreadFactor (kNone: left), recoilShots reset, triggerLatched (kUntouched: left).
  float setupSpread;
  // When false, recoilShots carries over, as the MP5 row has it for both set-up and take-out.
  bool setupResetsRecoil;
  int setupTrigger;
  float takeOutSpread;
  bool takeOutResetsRecoil;
  int takeOutTrigger;
  const char* viewModel;
  const char* weaponModel;
  // The pair differs only in the M4A1 row; elsewhere both hold the same number, so the choice by
  // silencer bit has no effect.
  int drawAnim, drawAnimSilenced;
  const char* pose;
  // Spread: airborne a0 + a1 s, moving m0 + m1 s above the threshold (negative: no moving state), else e1 s.
  bool refusesUnderWater;
  // Kept as doubles so that the sum is rounded to float once, when SpreadOf returns it.
  double air0, air1, move0, move1;
  // The speed must exceed this. Most rows use 140 and the P90 170; the four rows with -1 go
  // straight from airborne to the last case.
  float moveThreshold;
  double else1, else1Silenced;
  float cycle, zoomedCycle;  // zoomedCycle: in the "else" state while the view is zoomed (0: none)
  // Recoil of the automatic shape.
  bool squared;
  // Cut to a whole number unless the row has kRealDivision. Only the MP5, with 220.1, uses the
  // fraction. It must stay at 1 or more, because the whole-number path divides by the cut value.
  double divisor;
  // The base is the factor after a short burst, the cap its upper limit; a later shot multiplies
  // its spread slope by the result.
  float base, cap;
  float idleAfterShot;
  // Scales the punch angles before they are sent as integers: an angle of -1.5 with 100 becomes
  // -150. Receivers have to divide by the same number.
  float punchMultiplier;
  int flag1;
  // Reload.
  int caliber;  // 0: no test
  int reloadAnim, reloadAnimSilenced;
  float reloadDelay;
  float reloadSpread;
  // When false, the reload leaves triggerLatched as the last shot set it.
  bool reloadResetsTrigger;
  int idleAnim, idleAnimSilenced;
  float speed, zoomedSpeed;  // zoomedSpeed 0: the same
};

// clang-format off
constexpr AutomaticRow kRows[] = {
  {28, kPlain, "events/ak47.sc", 30, 0.2f, true, kUntouched, 0.2f, true, kUntouched,
   "models/v_ak47.mdl", "models/p_ak47.mdl", 2, 2, "ak47",
   false, 0.04, 0.4, 0.04, 0.07, 140, 0.0275, 0.0275, 0.0955f, 0,
   false, 200, 0.35f, 1.25f, 1.9f, 100, 0, 5, 1, 1, 2.45f, 0.2f, true, 0, 0, 221, 0},
  {22, kSilencer, "events/m4a1.sc", 30, 0.2f, true, 1, 0.2f, true, 1,
   "models/v_m4a1.mdl", "models/p_m4a1.mdl", 12, 5, "rifle",
   false, 0.035, 0.4, 0.035, 0.07, 140, 0.02, 0.025, 0.0875f, 0,
   false, 220, 0.3f, 1, 1.5f, 100, kFlagSilencer, 3, 11, 4, 3.05f, 0.2f, true, 7, 0, 230, 0},
  {14, kPlain, "events/galil.sc", 35, kNone, false, kUntouched, 0.2f, true, kUntouched,
   "models/v_galil.mdl", "models/p_galil.mdl", 2, 2, "ak47",
   true, 0.04, 0.3, 0.04, 0.07, 140, 0.0375, 0.0375, 0.0875f, 0,
   false, 200, 0.35f, 1.25f, 1.28f, 10000000, 0, 3, 1, 1, 2.45f, 0.2f, true, 0, 0, 240, 0},
  {15, kBurst, "events/famas.sc", 25, kNone, false, kUntouched, 0.2f, true, kUntouched,
   "models/v_famas.mdl", "models/p_famas.mdl", 2, 2, "carbine",
   true, 0.03, 0.3, 0.03, 0.07, 140, 0.02, 0.02, 0.0825f, 0,
   false, 215, 0.3f, 1, 1.1f, 10000000, 0, 3, 1, 1, 3.3f, 0, true, 0, 0, 240, 0},
  {8, kScope, "events/aug.sc", 30, 0.2f, true, kUntouched, 0.2f, true, kUntouched,
   "models/v_aug.mdl", "models/p_aug.mdl", 2, 2, "carbine",
   false, 0.035, 0.4, 0.035, 0.07, 140, 0.02, 0.02, 0.0825f, 0.135f,
   false, 215, 0.3f, 1, 1.9f, 100, 0, 3, 1, 1, 3.3f, 0, true, 0, 0, 240, 0},
  {27, kScope, "events/sg552.sc", 30, 0.2f, true, kUntouched, 0.2f, true, kUntouched,
   "models/v_sg552.mdl", "models/p_sg552.mdl", 2, 2, "mp5",
   false, 0.035, 0.45, 0.035, 0.075, 140, 0.02, 0.02, 0.0825f, 0.135f,
   false, 220, 0.3f, 1, 2, 100, 5, 3, 1, 1, 3, 0.2f, true, 0, 0, 235, 200},
  {19, kRealDivision, "events/mp5n.sc", 30, 0, false, 0, 0, false, 0,
   "models/v_mp5.mdl", "models/p_mp5.mdl", 2, 2, "mp5",
   false, 0, 0.2, 0, 0, -1, 0.04, 0.04, 0.075f, 0,
   true, 220.1, 0.45f, 0.75f, 2, 100, 0, 2, 1, 1, 2.63f, 0, false, 0, 0, 250, 0},
  {23, kPlain, "events/tmp.sc", 30, 0.2f, true, 0, 0.2f, true, 0,
   "models/v_tmp.mdl", "models/p_tmp.mdl", 2, 2, "onehanded",
   false, 0, 0.25, 0, 0, -1, 0.03, 0.03, 0.07f, 0,
   false, 200, 0.55f, 1.4f, 2, 100, 5, 0, 1, 1, 2.12f, 0.2f, false, 0, 0, 250, 0},
  {7, kPlain, "events/mac10.sc", 30, 0.15f, false, 0, 0.15f, false, 0,
   "models/v_mac10.mdl", "models/p_mac10.mdl", 2, 2, "onehanded",
   false, 0, 0.375, 0, 0, -1, 0.03, 0.03, 0.07f, 0,
   false, 200, 0.6f, 1.65f, 2, 100, 0, 6, 1, 1, 3.15f, 0, false, 0, 0, 250, 0},
  {12, kPlain, "events/ump45.sc", 25, 0, false, 0, 0, false, 0,
   "models/v_ump45.mdl", "models/p_ump45.mdl", 2, 2, "carbine",
   false, 0, 0.24, 0, 0, -1, 0.04, 0.04, 0.1f, 0,
   true, 210, 0.5f, 1, 2, 100, 0, 6, 1, 1, 3.5f, 0, false, 0, 0, 250, 0},
  {30, kPlain, "events/p90.sc", 50, 0.2f, true, 0, 0.2f, true, 0,
   "models/v_p90.mdl", "models/p_p90.mdl", 2, 2, "carbine",
   false, 0, 0.3, 0, 0.115, 170, 0.045, 0.045, 0.066f, 0,
   true, 175, 0.45f, 1, 2, 100, 5, 9, 1, 1, 3.4f, 0.2f, false, 0, 0, 245, 0},
  {20, kPlain, "events/m249.sc", 100, 0.2f, true, kUntouched, 0.2f, true, kUntouched,
   "models/v_m249.mdl", "models/p_m249.mdl", 4, 4, "m249",
   false, 0.045, 0.5, 0.045, 0.095, 140, 0.03, 0.03, 0.1f, 0,
   false, 175, 0.4f, 0.9f, 1.6f, 100, 0, 0, 3, 3, 4.7f, 0.2f, true, 0, 0, 220, 0},
};
// clang-format on

const AutomaticRow& RowOf(int id) {
  // An id without a row gets the first one, the AK-47, rather than an error, so a missing row
  // shows up as wrong behaviour and not as a crash.
  for (const AutomaticRow& r : kRows)
    if (r.id == id) return r;
  return kRows[0];
}

// Looks at the bit alone and not at the class, so SpreadOf also checks that the row has a
// silencer.
bool Silenced(const CBasePlayerWeapon& w) { return (w.modeBits & kModeSilencer) != 0; }

// Shared by set-up and take-out, each with its own three columns. The markers let a row keep a
// value: the Galil's set-up changes nothing, while its take-out sets the spread to 0.2 and clears
// the shots.
void ApplyResets(CBasePlayerWeapon& w, float spread, bool recoil, int trigger) {
  if (!std::isnan(spread)) w.spreadFactor = spread;
  if (recoil) w.recoilShots = 0;
  if (trigger != kUntouched) w.triggerLatched = static_cast<uint8_t>(trigger);
}

// Called on set-up and take-out, so a follow-up shot scheduled before the weapon was changed does
// not carry over to the next draw.
void ResetBurst(CBasePlayerWeapon& w) {
  w.rifleBurstTime = 0.0f;
  w.rifleBurstShots = 0;
}

// Cases are tried in order: airborne, moving, otherwise. For the AK-47 with a factor of 0.35 they
// give 0.04 + 0.4 * 0.35 = 0.18, then 0.04 + 0.07 * 0.35 = 0.0645, then 0.0275 * 0.35 = 0.009625.
// Ducking gets no case of its own and counts as standing.
float SpreadOf(const CBasePlayerWeapon& w, const AutomaticRow& r, float& cycle) {
  const double s = w.spreadFactor;
  cycle = r.cycle;
  if (!(w.owner->vars->flags & 512)) return static_cast<float>(r.air0 + r.air1 * s);
  if (r.moveThreshold >= 0.0f && w.MovementState(r.moveThreshold) == CBasePlayerWeapon::MoveState::Moving)
    return static_cast<float>(r.move0 + r.move1 * s);
  // Sits after the two early returns, so the slower zoomed rate applies only on the ground and not
  // moving: the AUG then waits 0.135 s instead of 0.0825.
  if (r.zoomedCycle > 0.0f && w.owner->vars->fov != 90.0f) cycle = r.zoomedCycle;
  return static_cast<float>(((r.special & kSilencer) && Silenced(w) ? r.else1Silenced : r.else1) * s);
}

// The power is the square or cube of the shot count. The UMP45, squared with divisor 210, stays at
// 0.5 through 14 shots (196) and reaches 1.5, capped to 1, at 15 (225). The MP5 divides exactly,
// so it climbs from the first shots: five give 25 / 220.1 + 0.45, about 0.564.
void NextSpreadFactor(CBasePlayerWeapon& w, const AutomaticRow& r) {
  constexpr int64_t kLargest = 2000000;  // the cube stays within 64 bits; the cap holds long before
  const int64_t n = w.recoilShots > kLargest ? kLargest : w.recoilShots < -kLargest ? -kLargest : w.recoilShots;
  const int64_t power = r.squared ? n * n : n * n * n;
  if (r.special & kRealDivision) {
    w.spreadFactor = static_cast<float>(static_cast<double>(power) / r.divisor + static_cast<double>(r.base));
  } else {
    // Whole numbers only: nothing is added until the power reaches the divisor.
    w.spreadFactor = r.base + static_cast<float>(power / static_cast<int64_t>(r.divisor));
  }
  if (w.spreadFactor > r.cap) w.spreadFactor = r.cap;
}

// The order matters. A refusal under water comes before anything is counted; the spread is taken
// from the old factor, so this shot's recoil widens the next one; and an empty clip still adds to
// recoilShots and latches the trigger before the function leaves.
void FireAutomatic(CBasePlayerWeapon& w, const AutomaticRow& r) {
  if (r.refusesUnderWater && w.RefusedUnderWater()) return;
  float cycle = 0.0f;
  float spread = SpreadOf(w, r, cycle);
  const bool burst = (r.special & kBurst) && (w.modeBits & kModeBurst);
  // Burst mode waits 0.55 s between bursts in place of the row's cycle. Outside burst mode the
  // FAMAS pays with 0.01 of extra spread.
  if (burst) cycle = 0.55f;
  else if (r.special & kBurst) spread += 0.01f;

  w.recoilShots = SaturatedAdd(w.recoilShots, 1);
  w.triggerLatched = 1;
  NextSpreadFactor(w, r);
  if (w.roundsInClip <= 0) {
    // Without this delay an empty gun would be ready to try again at once.
    if (w.emptyTrigger) w.primaryReady = CBasePlayerWeapon::AttackDelay(0.2f);
    return;
  }
  if (burst) w.rifleBurstShots = 0;
  w.Shot(spread, {cycle, r.idleAfterShot});
  // Depends on the row, not on whether the silencer is fitted. It is the same counter that the
  // M4A1's reload tests through caliber 3.
  if (r.special & kSilencer) w.owner->caliberCounters[2] = SaturatedAdd(w.owner->caliberCounters[2], -1);
  if (burst) {
    // The shot just fired is the first of the burst, so the count becomes 1. Its spread is kept
    // for the follow-up shots, and the next is due 0.05 s later.
    w.rifleBurstShots = SaturatedAdd(w.rifleBurstShots, 1);
    w.rifleBurstSpread = spread;
    w.rifleBurstTime = ClientGlobals.time + 0.05f;
  }
}

// Changes the view, the silencer or the burst mode according to the row; plain rows and the MP5 do
// nothing and leave the timers alone.
void Secondary(CBasePlayerWeapon& w, const AutomaticRow& r) {
  EntityVars& ev = *w.owner->vars;
  if (r.special & kScope) {
    // Any zoom other than 90 goes back to 90. Both copies of the field of view must change
    // together: SpreadOf reads ev.fov, while the speed limit and the reload read zoomFov.
    if (w.owner->zoomFov == 90) {
      w.owner->zoomFov = 55;
      ev.fov = 55.0f;
    } else {
      w.owner->zoomFov = 90;
      ev.fov = 90.0f;
    }
    w.secondaryReady = 0.3f;
  } else if (r.special & kSilencer) {
    // Read before the bit is flipped, because the animation depends on the old state: 13 takes the
    // silencer off, 6 puts it on.
    const bool detaching = Silenced(w);
    w.modeBits ^= kModeSilencer;
    w.PlayViewAnimation(detaching ? 13 : 6, w.UsesLocalTimers());
    std::strcpy(w.owner->poseName, "rifle");
    // Holds back firing, another toggle and the idle animation for the two seconds the silencer
    // change takes.
    w.secondaryReady = w.idleDue = w.primaryReady = 2.0f;
  } else if (r.special & kBurst) {
    w.secondaryReady = 0.3f;
    w.modeBits ^= kModeBurst;
  }
}

}  // namespace

// Defines the overrides of one class, each looking up its row through the class's own kId. The
// base LoadResources must run first, since the burst event is a copy of the fireEvent it sets.
// TakeOut applies the row's resets before it draws the weapon. ReloadShape calls OnReloadStarted
// only for an accepted reload, and there a zoomed scope is closed through FireSecondary before the
// recoil is cleared. LayoutShotEvent replaces the punch values that Shot filled in, using the
// row's multiplier, and leaves the two spread offsets as they are.
#define DM_AUTOMATIC_DEFINE(name)                                                                             \
  const char* name::EventScript() const { return RowOf(kId).script; }                                         \
  int32_t name::StartingRounds() const { return RowOf(kId).rounds; }                                          \
  void name::LoadResources() {                                                                                \
    CBasePlayerWeapon::LoadResources();                                                                       \
    if (RowOf(kId).special & kBurst) rifleBurstEvent = fireEvent;                                             \
  }                                                                                                           \
  void name::Setup() {                                                                                        \
    CBasePlayerWeapon::Setup();                                                                               \
    const AutomaticRow& r = RowOf(kId);                                                                       \
    ApplyResets(*this, r.setupSpread, r.setupResetsRecoil, r.setupTrigger);                                   \
    if (r.special & kBurst) ResetBurst(*this);                                                                \
  }                                                                                                           \
  int name::TakeOut() {                                                                                       \
    const AutomaticRow& r = RowOf(kId);                                                                       \
    ApplyResets(*this, r.takeOutSpread, r.takeOutResetsRecoil, r.takeOutTrigger);                             \
    if (r.special & kBurst) ResetBurst(*this);                                                                \
    return TakeOutWith(r.viewModel, r.weaponModel, Silenced(*this) ? r.drawAnimSilenced : r.drawAnim, r.pose, \
                       UsesLocalTimers() != 0);                                                               \
  }                                                                                                           \
  void name::FirePrimary() { FireAutomatic(*this, RowOf(kId)); }                                              \
  void name::FireSecondary() { Secondary(*this, RowOf(kId)); }                                                \
  void name::StartReload() {                                                                                  \
    const AutomaticRow& r = RowOf(kId);                                                                       \
    ReloadShape(r.caliber, Silenced(*this) ? r.reloadAnimSilenced : r.reloadAnim, r.reloadDelay);             \
  }                                                                                                           \
  void name::OnReloadStarted() {                                                                              \
    const AutomaticRow& r = RowOf(kId);                                                                       \
    if ((r.special & (kScope | kBurst)) && owner->zoomFov != 90) FireSecondary();                             \
    spreadFactor = r.reloadSpread;                                                                            \
    recoilShots = 0;                                                                                          \
    if (r.reloadResetsTrigger) triggerLatched = 0;                                                            \
  }                                                                                                           \
  void name::Idle() {                                                                                         \
    const AutomaticRow& r = RowOf(kId);                                                                       \
    IdleShape(20.0f, Silenced(*this) ? r.idleAnimSilenced : r.idleAnim);                                      \
  }                                                                                                           \
  float name::MoveSpeedLimit() {                                                                              \
    const AutomaticRow& r = RowOf(kId);                                                                       \
    return r.zoomedSpeed > 0.0f && owner->zoomFov != 90 ? r.zoomedSpeed : r.speed;                            \
  }                                                                                                           \
  void name::LayoutShotEvent(ShotEvent& event, const float*) {                                                \
    const AutomaticRow& r = RowOf(kId);                                                                       \
    const float* punch = owner->vars->punchAngles;                                                            \
    event.int1 = SaturatedInt(punch[0] * r.punchMultiplier);                                                  \
    event.int2 = SaturatedInt(punch[1] * r.punchMultiplier);                                                  \
    event.flag1 = r.flag1 == kFlagSilencer ? (Silenced(*this) ? 1 : 0) : r.flag1;                             \
  }

// A new gun needs more than a line here: a row in this table, a row in the id table and an object
// in the list that InitClientWeapons prepares. Without the row here it would behave as the AK-47.
DM_AUTOMATIC_DEFINE(CAK47)
DM_AUTOMATIC_DEFINE(CM4A1)
DM_AUTOMATIC_DEFINE(CGalil)
DM_AUTOMATIC_DEFINE(CFamas)
DM_AUTOMATIC_DEFINE(CAUG)
DM_AUTOMATIC_DEFINE(CSG552)
DM_AUTOMATIC_DEFINE(CMP5N)
DM_AUTOMATIC_DEFINE(CTMP)
DM_AUTOMATIC_DEFINE(CMAC10)
DM_AUTOMATIC_DEFINE(CUMP45)
DM_AUTOMATIC_DEFINE(CP90)
DM_AUTOMATIC_DEFINE(CM249)
