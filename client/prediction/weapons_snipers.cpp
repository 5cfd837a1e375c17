// The sniper rifles: two bolt-action and two automatic, one table row per class.
#include <cmath>

#include "prediction/shared_random.h"
#include "prediction/weapon_classes.h"

namespace {

// The kind selects the rules for spread, zoom and kick; plain numbers that differ between rifles
// sit in the table row instead.
enum Kind { kAwp, kScout, kG3sg1, kSg550 };

struct SniperRow {
  int id;
  Kind kind;
  const char* script;
  int rounds;
  const char* viewModel;
  const char* weaponModel;
  int drawAnim;
  const char* pose;
  float boltDelay;  // bolt-action: the attack delay after the take-out
  float cycle;
  float unzoomedRaise;
  float idleAfterShot;
  int secondStep;  // the zoom's second step
  bool otherZoomGoesTo90;
  int caliber;  // 0: no test
  int reloadAnim;
  float reloadDelay;
  float speed, zoomedSpeed;
};

constexpr SniperRow kRows[] = {
    {18, kAwp, "events/awp.sc", 10, "models/v_awp.mdl", "models/p_awp.mdl", 5, "rifle", 1.45f, 1.45f, 0.08f, 2, 10,
     true, 8, 4, 2.5f, 210, 150},
    {3, kScout, "events/scout.sc", 10, "models/v_scout.mdl", "models/p_scout.mdl", 4, "rifle", 1.25f, 1.25f, 0.025f,
     1.8f, 15, false, 0, 3, 2, 260, 220},
    {24, kG3sg1, "events/g3sg1.sc", 20, "models/v_g3sg1.mdl", "models/p_g3sg1.mdl", 4, "mp5", 0, 0.25f, 0.025f, 1.8f,
     15, true, 5, 3, 3.5f, 210, 150},
    {13, kSg550, "events/sg550.sc", 30, "models/v_sg550.mdl", "models/p_sg550.mdl", 4, "rifle", 0, 0.25f, 0.025f, 1.8f,
     15, false, 3, 3, 3.35f, 210, 150},
};

// An id without a row falls back to the first one, so a class whose kId is missing from the table
// would behave as the AWP.
const SniperRow& RowOf(int id) {
  for (const SniperRow& r : kRows)
    if (r.id == id) return r;
  return kRows[0];
}

// Only the horizontal part counts, so rising or falling does not raise this speed.
float Speed(const EntityVars& ev) {
  return std::sqrt(ev.velocity[0] * ev.velocity[0] + ev.velocity[1] * ev.velocity[1]);
}

// The tests run from the worst case to the best, and the first match decides: airborne, then
// moving, then ducking or standing. An AWP on the ground gets 0.25 at speed 150, 0.1 at speed 100,
// and 0.001 standing at speed 5. Swapping the speed tests would hide the higher threshold.
float SpreadOf(const CBasePlayerWeapon& w, const SniperRow& r) {
  const EntityVars& ev = *w.owner->vars;
  const bool airborne = !(ev.flags & 512);
  const bool ducking = (ev.flags & 16384) != 0;
  const float speed = Speed(ev);
  // Used by the SG550 alone, whose factor is part of the spread here. At the cap of 0.98 this is
  // 0.02, so a standing shot spreads 0.05 * 0.02 = 0.001.
  const double open = 1.0 - static_cast<double>(w.spreadFactor);
  switch (r.kind) {
    case kAwp:
      if (airborne) return 0.85f;
      if (speed > 140.0f) return 0.25f;
      if (speed > 10.0f) return 0.1f;
      return ducking ? 0.0f : 0.001f;
    case kScout:
      if (airborne) return 0.2f;
      if (speed > 170.0f) return 0.075f;
      return ducking ? 0.0f : 0.007f;
    case kG3sg1:
      if (airborne) return 0.45f;
      // The automatic rifles have no slow-walk allowance: any horizontal speed above zero takes
      // the moving value.
      if (speed > 0.0f) return 0.15f;
      return ducking ? 0.035f : 0.055f;
    case kSg550:
      if (airborne) return static_cast<float>(0.45 * open);
      if (speed > 0.0f) return 0.15f;
      return static_cast<float>((ducking ? 0.04 : 0.05) * open);
  }
  return 0.0f;
}

// Spread and zoom are settled first, then the spread factor, and only then is the clip tested, so
// a pull on an empty clip still changes the zoom and the factor. The kick comes last and is
// skipped when nothing is fired.
void FireSniper(CBasePlayerWeapon& w, const SniperRow& r) {
  CBasePlayer& owner = *w.owner;
  EntityVars& ev = *owner.vars;
  // Read before spreadFactor is renewed below, so an SG550 shot uses the factor left by the shot
  // before it. The G3SG1 applies its factor after the renewal.
  float spread = SpreadOf(w, r);
  const float time = ClientGlobals.time;
  const bool boltAction = r.kind == kAwp || r.kind == kScout;
  // A fov of 90 is the unzoomed view. An AWP standing still goes from 0.001 to 0.081 here.
  if (ev.fov == 90.0f) {
    spread += r.unzoomedRaise;
  } else if (boltAction) {
    // The bolt is worked unzoomed; the zoom comes back once the attack is ready again.
    owner.restoreZoom = 1;
    // The zoom must be saved before zoomFov is overwritten, or 90 would be what comes back.
    owner.zoomToRestore = owner.zoomFov;
    owner.zoomFov = 90;
    if (r.kind == kAwp) ev.fov = 90.0f;
  }
  if (!boltAction) {
    if (r.kind == kG3sg1) {
      // A lastShotTime of zero means no shot since Setup. After that the factor grows with the
      // pause: 0.5 seconds gives 0.5 * 0.3 + 0.55 = 0.70.
      if (w.lastShotTime == 0.0f) w.spreadFactor = 0.98f;
      else w.spreadFactor = (time - w.lastShotTime) * 0.3f + 0.55f;
    } else if (w.lastShotTime != 0.0f) {
      // The first shot leaves the factor as it was. A pause of 0.5 seconds gives 0.5 * 0.35 + 0.65
      // = 0.825.
      w.spreadFactor = (time - w.lastShotTime) * 0.35f + 0.65f;
    }
    // The cap keeps 1 - spreadFactor at 0.02 or more, so a long pause can neither remove the
    // spread nor turn it negative. The G3SG1 reaches it after about 1.43 seconds, the SG550 after
    // about 0.94.
    if (w.spreadFactor > 0.98f) w.spreadFactor = 0.98f;
    w.lastShotTime = time;
  }
  if (w.roundsInClip <= 0) {
    if (w.emptyTrigger) w.primaryReady = CBasePlayerWeapon::AttackDelay(0.2f);
    return;
  }
  // The unzoomed raise is already in the spread and is scaled with it. Standing unzoomed with a
  // factor of 0.70 gives 0.3 * (0.055 + 0.025) = 0.024.
  if (r.kind == kG3sg1) spread = (1.0f - w.spreadFactor) * spread;
  w.Shot(spread, {r.cycle, r.idleAfterShot});
  float* punch = ev.punchAngles;
  // The offsets 4 and 5 give pitch and yaw separate rolls from one seed, so the same seed repeats
  // the same kick.
  const uint32_t seed = owner.randomSeed;
  if (boltAction) {
    punch[0] -= 2.0f;
  } else if (r.kind == kG3sg1) {
    // A quarter of the present pitch is given back before the roll is taken off, so rapid fire
    // levels out instead of climbing without end. At -4 with a roll of 1 the result is -4 - (-1 +
    // 1) = -4.
    punch[0] = punch[0] - (punch[0] * 0.25f + SharedRandomFloat(seed + 4, 0.75f, 1.75f));
    punch[1] += SharedRandomFloat(seed + 5, -0.75f, 0.75f);
  } else {
    // The sum is done in double and rounded once at the end; float arithmetic as in the branch
    // above could differ in the last bits.
    const double pitch = punch[0];
    punch[0] =
        static_cast<float>(pitch - (pitch * 0.25 + static_cast<double>(SharedRandomFloat(seed + 4, 0.75f, 1.25f))));
    punch[1] += SharedRandomFloat(seed + 5, -0.75f, 0.75f);
  }
}

// Steps the zoom in a circle: 90, 40, the row's second step, then 90 again. For the AWP that is
// 90, 40, 10, 90, and for the scout 90, 40, 15, 90.
void Zoom(CBasePlayerWeapon& w, const SniperRow& r) {
  CBasePlayer& owner = *w.owner;
  // Set before the early return below, so a press that changes no zoom still arms the delay.
  w.secondaryReady = 0.3f;
  int next;
  if (owner.zoomFov == 90) next = 40;
  else if (owner.zoomFov == 40) next = r.secondStep;
  else if (owner.zoomFov == r.secondStep || r.otherZoomGoesTo90) next = 90;
  else return;  // a zoom left by another weapon stays
  // zoomFov drives the zoom steps and the speed limit, while vars->fov is what the shot and reload
  // code test against 90, so both must change together.
  owner.zoomFov = next;
  owner.vars->fov = static_cast<float>(next);
}

}  // namespace

// OnReloadStarted leaves a zoom by setting both zoom values to the second step and then calling
// FireSecondary, which goes from there to 90 and arms the secondary delay. TakeOut applies the
// bolt delay after TakeOutWith succeeds, and a row with boltDelay 0 skips it. Idle returns on an
// empty clip without renewing idleDue. Setup clears lastShotTime for the automatic rifles, so
// their next shot counts as a first one.
#define DM_SNIPER_DEFINE(name)                                                         \
  const char* name::EventScript() const { return RowOf(kId).script; }                  \
  int32_t name::StartingRounds() const { return RowOf(kId).rounds; }                   \
  void name::Setup() {                                                                 \
    CBasePlayerWeapon::Setup();                                                        \
    const Kind kind = RowOf(kId).kind;                                                 \
    if (kind == kG3sg1 || kind == kSg550) lastShotTime = 0.0f;                         \
  }                                                                                    \
  int name::TakeOut() {                                                                \
    const SniperRow& r = RowOf(kId);                                                   \
    if (r.kind == kG3sg1) spreadFactor = 0.2f;                                         \
    const int result = TakeOutWith(r.viewModel, r.weaponModel, r.drawAnim, r.pose, 1); \
    if (result && r.boltDelay > 0.0f) {                                                \
      owner->attackReady = AttackDelay(r.boltDelay);                                   \
      primaryReady = owner->attackReady;                                               \
      secondaryReady = 1.0f;                                                           \
    }                                                                                  \
    return result;                                                                     \
  }                                                                                    \
  void name::FirePrimary() { FireSniper(*this, RowOf(kId)); }                          \
  void name::FireSecondary() { Zoom(*this, RowOf(kId)); }                              \
  void name::StartReload() {                                                           \
    const SniperRow& r = RowOf(kId);                                                   \
    ReloadShape(r.caliber, r.reloadAnim, r.reloadDelay);                               \
  }                                                                                    \
  void name::OnReloadStarted() {                                                       \
    const SniperRow& r = RowOf(kId);                                                   \
    if (r.kind == kG3sg1) spreadFactor = 0.2f;                                         \
    if (owner->vars->fov != 90.0f) {                                                   \
      owner->zoomFov = r.secondStep;                                                   \
      owner->vars->fov = static_cast<float>(r.secondStep);                             \
      FireSecondary();                                                                 \
    }                                                                                  \
  }                                                                                    \
  void name::Idle() {                                                                  \
    ArmEmptyClick();                                                                   \
    if (idleDue > 0.0f || roundsInClip == 0) return;                                   \
    idleDue = 60.0f;                                                                   \
    PlayViewAnimation(0, 1);                                                           \
  }                                                                                    \
  float name::MoveSpeedLimit() {                                                       \
    const SniperRow& r = RowOf(kId);                                                   \
    return owner->zoomFov == 90 ? r.speed : r.zoomedSpeed;                             \
  }                                                                                    \
  void name::LayoutShotEvent(ShotEvent& event, const float* offset) {                  \
    const SniperRow& r = RowOf(kId);                                                   \
    event.int2 = event.int1;                                                           \
    if (r.kind == kScout) {                                                            \
      event.float1 = offset[0] * 1000.0f;                                              \
      event.float2 = offset[1] * 1000.0f;                                              \
    }                                                                                  \
    if (r.kind == kSg550) event.flag1 = 5;                                             \
  }

DM_SNIPER_DEFINE(CAWP)
DM_SNIPER_DEFINE(CSCOUT)
DM_SNIPER_DEFINE(CG3SG1)
DM_SNIPER_DEFINE(CSG550)
