// The two shotguns: one event per shot, whole-degree kicks and a reload staged shell by shell.
#include "prediction/shared_random.h"
#include "prediction/weapon_classes.h"

namespace {

// A row feeds Fire, Reload and the class macro: the four time values arm the pump, attack and idle
// timers, and the low and high pairs bound the kick on the ground and in the air.
struct ShotgunRow {
  int id;
  const char* script;
  int rounds;
  const char* viewModel;
  const char* weaponModel;
  const char* pose;
  float pump, cycle, idleLeft, idleEmpty;
  int groundLow, groundHigh, airLow, airHigh;
  float insertion;
  float speed;
  bool xm1014Layout;
};

constexpr ShotgunRow kRows[] = {
    {21, "events/m3.sc", 8, "models/v_m3.mdl", "models/p_m3.mdl", "shotgun", 0.5f, 0.875f, 2.5f, 0.875f, 4, 6, 8, 11,
     0.45f, 230, false},
    {5, "events/xm1014.sc", 7, "models/v_xm1014.mdl", "models/p_xm1014.mdl", "m249", 0.125f, 0.25f, 2.25f, 0.75f, 3, 5,
     7, 10, 0.3f, 240, true},
};

// An id other than 5 gets the first row, so another shotgun needs a case here as well as a row.
const ShotgunRow& RowOf(int id) { return id == 5 ? kRows[1] : kRows[0]; }

void Fire(CBasePlayerWeapon& w, const ShotgunRow& r, float& pumpDue) {
  if (w.RefusedUnderWater()) return;
  if (w.roundsInClip <= 0) {
    // The reload has to be asked for first, because Reload returns at once while primaryReady is
    // above zero; the delay set next replaces the one Reload set.
    w.StartReload();
    w.primaryReady = CBasePlayerWeapon::AttackDelay(1.0f);
    return;
  }
  w.roundsInClip = SaturatedAdd(w.roundsInClip, -1);
  static const float kZero[3] = {0, 0, 0};
  const int empty = w.roundsInClip == 0 ? 1 : 0;
  if (ServerStyle.playbackEvent)
    ServerStyle.playbackEvent(1, w.owner->vars->engineEntity, w.fireEvent, 0.0f, kZero, kZero, 0.0f, 0.0f,
                              r.xm1014Layout ? 7 : 0, 0, r.xm1014Layout ? empty : 0, 0);
  if (!empty) pumpDue = r.pump;
  w.primaryReady = w.secondaryReady = CBasePlayerWeapon::AttackDelay(r.cycle);
  // The last shell shortens the wait, 0.875 instead of 2.5 in the first row, so IdleShotgun gets
  // to its automatic reload sooner.
  w.idleDue = empty ? r.idleEmpty : r.idleLeft;
  // A shot breaks off a staged reload; the next one begins again with the opening step.
  w.reloadStage = 0;
  const bool onGround = (w.owner->vars->flags & 512) != 0;
  // The same randomSeed gives the same kick. In the first row a roll of 5 on the ground takes a
  // pitch of 0 to -5, while in the air the roll lies between 8 and 11.
  const int32_t kick =
      SharedRandomLong(w.owner->randomSeed + 1, onGround ? r.groundLow : r.airLow, onGround ? r.groundHigh : r.airHigh);
  w.owner->vars->punchAngles[0] -= static_cast<float>(kick);
}

// One call makes one step: stage 0 opens the reload, stage 1 starts an insertion once idleDue has
// run out, and the last branch counts the shell and returns to stage 1.
void Reload(CBasePlayerWeapon& w, const ShotgunRow& r) {
  int32_t& carried = w.owner->Ammo(w.ammoKind);
  if (carried <= 0 || w.roundsInClip == w.ClipSize() || w.primaryReady > 0.0f) return;
  if (w.reloadStage == 0) {
    w.PlayViewAnimation(5, 1);
    w.reloadStage = 1;
    w.owner->attackReady = 0.55f;
    w.idleDue = 0.55f;
    w.secondaryReady = 0.55f;
    w.primaryReady = CBasePlayerWeapon::AttackDelay(0.55f);
  } else if (w.reloadStage == 1) {
    if (w.idleDue > 0.0f) return;
    w.reloadStage = 2;
    w.PlayViewAnimation(3, 1);
    w.nextReloadStep = w.idleDue = r.insertion;
  } else {
    // Shells move singly, so a broken-off reload keeps those already counted: 3 in the clip and 10
    // carried become 4 and 9.
    w.roundsInClip = SaturatedAdd(w.roundsInClip, 1);
    carried = SaturatedAdd(carried, -1);
    w.owner->caliberCounters[0] = SaturatedAdd(w.owner->caliberCounters[0], -1);
    w.reloadStage = 1;
  }
}

void IdleShotgun(CBasePlayerWeapon& w, float& pumpDue) {
  w.ArmEmptyClick();
  if (pumpDue < 0.0f) pumpDue = 0.0f;
  // The test is strict, so an idleDue of exactly zero still waits.
  if (!(w.idleDue < 0.0f)) return;
  const int32_t carried = w.owner->Ammo(w.ammoKind);
  if (w.roundsInClip == 0 && w.reloadStage == 0 && carried != 0) {
    w.StartReload();
  } else if (w.reloadStage == 0) {
    // idleDue is not renewed: the idle animation goes again at every idle call.
    w.PlayViewAnimation(0, 1);
  } else if (w.roundsInClip == w.ClipSize() || carried == 0) {
    // A full clip or no shells left closes the reload, and stage 0 lets the plain idle branch run
    // again.
    w.PlayViewAnimation(4, 1);
    w.reloadStage = 0;
    w.idleDue = 1.5f;
  } else {
    w.StartReload();
  }
}

}  // namespace

#define DM_SHOTGUN_DEFINE(name)                                                        \
  const char* name::EventScript() const { return RowOf(kId).script; }                  \
  int32_t name::StartingRounds() const { return RowOf(kId).rounds; }                   \
  int name::TakeOut() {                                                                \
    const ShotgunRow& r = RowOf(kId);                                                  \
    return TakeOutWith(r.viewModel, r.weaponModel, 6, r.pose, UsesLocalTimers() != 0); \
  }                                                                                    \
  void name::FirePrimary() { Fire(*this, RowOf(kId), pumpDue); }                       \
  void name::StartReload() { Reload(*this, RowOf(kId)); }                              \
  void name::Idle() { IdleShotgun(*this, pumpDue); }                                   \
  float name::MoveSpeedLimit() { return RowOf(kId).speed; }

DM_SHOTGUN_DEFINE(CM3)
DM_SHOTGUN_DEFINE(CXM1014)
