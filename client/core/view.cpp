// The view calculation: eye position and angles, the gun model, smoothing and every spectator camera.
#include "core/view.h"

#include <cmath>
#include <cstring>

#include "core/bridge.h"
#include "core/client_state.h"
#include "core/core_hooks.h"
#include "core/director_camera.h"
#include "core/entry_points.h"
#include "core/fast_math.h"
#include "core/input.h"
#include "core/input_state.h"
#include "core/spectator_state.h"
#include "core/vector_ops.h"

// Computes where the eye is and where it looks for each rendered view, and places the gun model to
// match. V_CalcRefdef picks one path (intermission, spectator, third person or normal) and that
// path fills the ViewParams it was given. Spectator cameras work on LastView and copy it to the
// parameters at the end, while the normal path writes both. Bob, stair smoothing, origin history
// and chase camera state persist between calls in g_view, so the order of reads and writes within
// a frame matters. View_ResetState clears that memory; View_Init registers the settings and leaves
// it alone.
LastViewRecord LastView{};

namespace {

constexpr double kPi = 3.141592653589793;
// A power of two, so slot numbers stay consecutive even when the 32-bit history counter wraps.
constexpr int kHistory = 64;

struct ViewCvars {
  CvarRecord* ofsX;
  CvarRecord* ofsY;
  CvarRecord* ofsZ;
  CvarRecord* centerMove;
  CvarRecord* centerSpeed;
  CvarRecord* bobCycle;
  CvarRecord* bob;
  CvarRecord* bobUp;
  CvarRecord* waterDist;
  CvarRecord* chaseDist;
  CvarRecord* quakeGuns;
  CvarRecord* weaponLag;
};

// Carries the chase camera from one frame to the next: the cameras turn from lastAngles towards
// the wanted angles and let the distance grow from lastDistance.
struct ChaseStateRecord {
  // The normal and third-person views write this too, so a chase that starts later turns from the
  // angles last seen.
  float lastAngles[3]{};
  float lastDistance = 0.0f;
  // CalcSpectator copies this from the view parameters before it runs a camera; SmoothAngles and
  // the distance growth depend on it.
  float frameTime = 0.0f;
  bool reset = true;
  int mode = 2;  // 1 relax, 2 focus
};

struct HistoryEntry {
  float origin[3];
  // Zero marks a slot that was never filled; OriginSmoothing stops at such a slot.
  float time;
};

struct ViewState {
  float idleScale = 0.0f;
  // bob
  float bob = 0.0f;
  double bobClock = 0.0;
  // Time of the last bob calculation, so that a second call at the same time does not advance the
  // clock twice.
  float bobTime = 0.0f;
  // stair steps
  float stepHeight = 0.0f, stepTime = 0.0f;
  float thirdStepHeight = 0.0f, thirdStepTime = 0.0f;
  // origin history
  HistoryEntry history[kHistory]{};
  // Index of the next slot to write, taken modulo kHistory; the newest entry is one before it.
  uint32_t historyCounter = 0;
  float lastStored[3]{};
  // weapon lag
  float lagDirection[3]{};
  // spectator in-eye
  float targetVelocity[3]{};
  // World weapon model last looked up and the view model found for it. A zero lastViewModel means
  // none was found.
  int lastWeaponModel = 0;
  int lastViewModel = 0;
  char modelName[64]{};
  // self-target chase
  float lastTargetOrigin[3]{};
  ChaseStateRecord chase;
};

ViewCvars g_viewCvars{};
ViewState g_view;

// The fallback covers only a missing record; a setting of 0 is returned as 0.
float Value(const CvarRecord* cvar, float fallback) { return cvar ? cvar->value : fallback; }

// The spectator HUD's variables, looked up until found and then kept (View_Init forgets them).
CvarRecord* g_autoDirector = nullptr;
CvarRecord* g_pip = nullptr;
float SpectatorCvar(CvarRecord*& cached, const char* name) {
  // A failed lookup is tried again on the next call. Until it succeeds the variable reads as 0,
  // meaning no automatic director and no inset.
  if (!cached && Engine().findCvar) cached = Engine().findCvar(name);
  return cached ? cached->value : 0.0f;
}
float AutoDirector() { return SpectatorCvar(g_autoDirector, "spec_autodirector_internal"); }
float InsetMode() { return SpectatorCvar(g_pip, "spec_pip_internal"); }

// Takes off a single turn, which is enough for the difference of two angles already within
// -180..180, as that stays within -360..360.
float Wrap180(float a) {
  if (a > 180.0f) return a - 360.0f;
  if (a < -180.0f) return a + 360.0f;
  return a;
}

// Centred-gun offsets along right, by weapon id.
float QuakeGunOffset(int id) {
  static const float kOffsets[31] = {0,      -4.65f, 0,      -5.14f, 0,      -5.82f, 0,      -5.05f,
                                     -6.02f, 0,      0,      -4.84f, -5.53f, -7.11f, -4.78f, -4.84f,
                                     -4.64f, -4.55f, -6.02f, -5.53f, -5.13f, -5.03f, -7.0f,  -6.47f,
                                     -6.19f, 0,      -4.71f, -5.27f, -6.79f, 0,      -4.32f};
  // The range test keeps the index inside the table. A result of 0 makes CalcNormal skip the
  // centring altogether.
  return id >= 1 && id <= 30 ? kOffsets[id] : 0.0f;
}

// Three sines at different rates keep the axes from swaying in step. With scale 1 roll moves by up
// to 0.1 degrees and pitch and yaw by up to 0.3; scale 0 adds nothing.
void AddIdle(ViewParams* p, float scale) {
  p->eyeAngles[2] = static_cast<float>(p->eyeAngles[2] + scale * std::sin(p->time * 0.5f) * 0.1);
  p->eyeAngles[0] = static_cast<float>(p->eyeAngles[0] + scale * std::sin(p->time * 1.0f) * 0.3);
  p->eyeAngles[1] = static_cast<float>(p->eyeAngles[1] + scale * std::sin(p->time * 2.0f) * 0.3);
}

// Returns the vertical bob for the current horizontal speed. With a clock of 1.0 and a cycle of
// 0.8, the position in the cycle is 0.2 / 0.8 = 0.25. With up at 0.5 the angle is then pi / 2, so
// speed 250 and factor 0.01 give 0.75 + 1.75 = 2.5.
float CalcBob(ViewParams* p) {
  ViewState& v = g_view;
  // The previous bob is held here, so the eye does not jump when onGround turns to -1.
  if (p->onGround == -1 || p->time == v.bobTime) return v.bob;
  v.bobTime = p->time;
  v.bobClock += p->frameTime;
  const float cycleLen = Value(g_viewCvars.bobCycle, 0.8f);
  const float up = Value(g_viewCvars.bobUp, 0.5f);
  double cycle = 0.0;
  // A cycle length of 0 would divide by zero; the cycle then stays at its start.
  if (cycleLen != 0.0f) {
    cycle = v.bobClock - static_cast<int>(v.bobClock / cycleLen) * cycleLen;
    cycle /= cycleLen;
  }
  // The share "up" of the cycle covers the first half of the sine and the remainder covers the
  // second half, so it sets how long the rise lasts compared with the fall.
  double angle = cycle < up ? kPi * cycle / up : kPi + kPi * (cycle - up) / (1.0 - up);
  float speed =
      std::sqrt(p->predictedVelocity[0] * p->predictedVelocity[0] + p->predictedVelocity[1] * p->predictedVelocity[1]);
  float b = speed * Value(g_viewCvars.bob, 0.01f);
  float bob = static_cast<float>(0.3 * b + 0.7 * b * std::sin(angle));
  // Limits the swing at high speed: a peak of 10 at speed 1000 is cut to 4.
  if (bob > 4.0f) bob = 4.0f;
  else if (bob < -7.0f) bob = -7.0f;
  v.bob = bob;
  return bob;
}

// Turns start towards end by at most degreesPerSecond times the chase frame time, axis by axis.
// Both input arrays are wrapped in place, so the caller's copies change.
void SmoothAngles(float* start, float* end, float* out, float degreesPerSecond) {
  WrapAngles180(start);
  WrapAngles180(end);
  for (int i = 0; i < 3; ++i) {
    // Wrapping the difference picks the short way round: from 170 to -170 it is 20 degrees, not
    // -340.
    float d = Wrap180(end[i] - start[i]);
    float ad = std::fabs(d);
    if (ad <= 0.01f) {
      out[i] = end[i];
      continue;
    }
    float step = degreesPerSecond * g_view.chase.frameTime;
    const float threshold = degreesPerSecond / 4.0f;
    // Slows the turn near its goal. At 120 degrees a second the threshold is 30, so with 15
    // degrees left the step falls to a quarter.
    if (ad < threshold) step *= (ad / threshold) * (ad / threshold);
    // Without this a long frame would swing past the goal and back again.
    if (step > ad) out[i] = end[i];
    else out[i] = d > 0.0f ? start[i] + step : start[i] - step;
  }
  WrapAngles180(out);
}

// Finds a camera position behind origin, against the direction of angles, stopping short where the
// trace is blocked.
void TraceBack(const float* angles, const float* origin, float distance, float* out) {
  EngineFuncTable& e = Engine();
  float forward[3];
  AnglesToVectors(angles, forward, nullptr, nullptr);
  float start[3], end[3];
  VecCopy(origin, start);
  VecMulAdd(origin, -distance, forward, end);
  TraceResult tr{};
  // This default stands when no trace result comes back: the full distance is used, and the zero
  // plane normal adds no shift.
  tr.fraction = 1.0f;
  VecCopy(end, tr.endPos);
  int ignore = -1;
  // The bound keeps the number of traces per call finite.
  for (int i = 0; i < 8; ++i) {
    TraceResult* r = e.traceLine(start, end, 0, 2, ignore);
    if (!r) break;
    tr = *r;
    if (tr.hitEntity <= 0) break;
    EntityRecord* hit = e.entityByIndex(g_corePrediction.physEntIndex(tr.hitEntity));
    if (!hit) break;
    if (!hit->player && hit->curState.solid == 4) break;
    if (tr.fraction < 1.0f) break;
    ignore = tr.hitEntity;
    VecCopy(tr.endPos, start);
  }
  float endPos[3];
  VecCopy(tr.endPos, endPos);
  // Moves the camera 8 units off the surface that was hit, so that it does not sit in the wall.
  VecMulAdd(endPos, 8.0f, tr.planeNormal, out);
  float delta[3];
  VecSubtract(endPos, origin, delta);
  g_view.chase.lastDistance = VecLength(delta);
}

// Entity's pitch in all its angle records, from a camera pitch.
void SetModelPitch(EntityRecord* ent, float pitch) {
  if (!ent) return;
  const float p = static_cast<float>(Wrap180(pitch) / -3.0);
  ent->angles[0] = p;
  ent->curState.angles[0] = p;
  ent->prevState.angles[0] = p;
  ent->prevAngles[0] = p;
}

// Lets the eye climb stairs gradually: height follows the real z at 150 units a second and the eye
// is lowered by what is still missing. A step of 18 with 0.02 seconds passed leaves height 15
// short, so the eye drops by 15. Going down or staying level snaps at once. The caller must store
// lastTime afterwards, as it is only read here.
void StepSmoothing(ViewParams* p, float& height, float& lastTime, float maxStep, float* eye, float* gun) {
  const float z = p->predictedOrigin[2];
  if (!p->smoothing && p->onGround && z > height) {
    float dt = p->time - lastTime;
    // A clock that moved backwards would otherwise lower the height.
    if (dt < 0.0f) dt = 0.0f;
    height += dt * 150.0f;
    if (height > z) height = z;
    // Caps the lag, so a long climb cannot leave the eye more than maxStep below its place.
    if (z - height > maxStep) height = z - maxStep;
    eye[2] += height - z;
    if (gun) gun[2] += height - z;
  } else {
    height = z;
  }
}

// Makes the gun trail behind quick turns: lagDirection chases the gun's forward vector and the gun
// is shifted against the gap between them. A setting of 0 or less also switches off the pitch
// shift at the end.
void WeaponLag(ViewParams* p, float* gunOrigin, const float* gunAngles) {
  const float lag = Value(g_viewCvars.weaponLag, 0.0f);
  if (lag <= 0.0f) return;
  float f[3];
  Engine().angleVectors(gunAngles, f, nullptr, nullptr);
  // With no time passed, neither the stored direction nor the gun's lag changes.
  if (p->frameTime != 0.0f) {
    float diff[3];
    VecSubtract(f, g_view.lagDirection, diff);
    float speed = 5.0f;
    const float len = VecLength(diff);
    // Catches up faster once the gap exceeds the setting: a gap of 1.0 with a setting of 0.5
    // doubles the speed to 10.
    if (len > lag) speed = 5.0f * len / lag;
    VecMulAdd(g_view.lagDirection, p->frameTime * speed, diff, g_view.lagDirection);
    const float inv = FastInvSqrt(VecDot(g_view.lagDirection, g_view.lagDirection));
    // Puts a valid unit direction in place when the blend cannot be normalised.
    if (inv == 0.0f) {
      g_view.lagDirection[0] = g_view.lagDirection[1] = 0.0f;
      g_view.lagDirection[2] = 1.0f;
    } else {
      VecScale(g_view.lagDirection, inv, g_view.lagDirection);
    }
    VecMulAdd(gunOrigin, -speed, diff, gunOrigin);
  }
  if (Value(g_viewCvars.quakeGuns, 0.0f) == 0.0f) {
    float fw[3], rt[3], up[3];
    Engine().angleVectors(LastView.angles, fw, rt, up);
    // LastView still holds the angles from before this calculation, since CalcNormal stores the
    // new ones after this call. Looking down 60 degrees moves the gun 2.1 units back, 1.8 to the
    // left and 1.2 down.
    const float pitch = Wrap180(LastView.angles[0]);
    VecMulAdd(gunOrigin, -pitch * 0.035f, fw, gunOrigin);
    VecMulAdd(gunOrigin, -pitch * 0.03f, rt, gunOrigin);
    VecMulAdd(gunOrigin, -pitch * 0.02f, up, gunOrigin);
  }
}

// Keeps the eye about depth units away from the water surface, so that the surface does not cut
// through the view. The shift is also returned, because the gun has to move by the same amount.
void WaterOffset(ViewParams* p, float* eye, float& offset) {
  EngineFuncTable& e = Engine();
  offset = 0.0f;
  if (p->waterLevel < 2) return;
  int depth = static_cast<int>(Value(g_viewCvars.waterDist, 4.0f));
  if (p->hardware) {
    const int index = e.waterEntityAt(p->predictedOrigin);
    // The index comes from outside, so it is checked before use. A water entity with a scale of
    // 0.5 adds 8 units to the distance.
    if (index >= 0 && index < p->maxEntities) {
      EntityRecord* water = e.entityByIndex(index);
      if (water && water->model) depth = static_cast<int>(water->curState.scale * 16.0f + depth);
    }
  }
  float point[3];
  VecCopy(eye, point);
  // Starts depth below the eye and climbs until it leaves the water. With depth 4 and two units of
  // water above the start, the eye rises by 2.
  if (p->waterLevel == 2) {
    point[2] -= depth;
    for (int i = 0; i < depth; ++i) {
      if (e.pointContents(point, nullptr) > -3) break;
      point[2] += 1.0f;
    }
    offset = (point[2] + depth) - eye[2];
  } else {
    // The opposite search: starts above the eye and sinks until it meets water. If that takes one
    // step, the eye goes down by 1.
    point[2] += depth;
    for (int i = 0; i < depth; ++i) {
      if (e.pointContents(point, nullptr) <= -3) break;
      point[2] -= 1.0f;
    }
    offset = (point[2] - depth) - eye[2];
  }
  eye[2] += offset;
}

// Shows the player slightly in the past by interpolating between stored origins. With a window of
// 0.1 at time 10.0 the target is 9.9; entries at 9.88 and 9.93 give a fraction of 0.4.
void OriginSmoothing(ViewParams* p, float* gunOrigin) {
  CvarRecord* window = g_inputCvars.vSmoothing;
  if (!window || window->value == 0.0f || !p->smoothing || p->maxClients <= 1) return;
  if (window->value < 0.0f) Engine().setCvarFloat("cl_vsmoothing", 0.0f);
  const float t = p->time - window->value;
  ViewState& v = g_view;
  int taken = -1;
  // Begins at the second newest entry, so that the slot after the one taken always holds a newer
  // origin.
  for (int i = 1; i < kHistory - 1; ++i) {
    // A true modulo, also while the counter has not wrapped.
    const int slot = static_cast<int>((v.historyCounter - 1u - static_cast<uint32_t>(i)) % kHistory);
    if (v.history[slot].time <= t) {
      taken = slot;
      break;
    }
  }
  if (taken < 0 || v.history[taken].time == 0.0f) return;
  const HistoryEntry& a = v.history[taken];
  const HistoryEntry& b = v.history[(taken + 1) % kHistory];
  const float dt = b.time - a.time;
  // Equal or backward times cannot be interpolated, and the negated test also rejects a NaN.
  if (!(dt > 0.0f)) return;
  double frac = (t - a.time) / static_cast<double>(dt);
  // When the newest entry is older than the target time, as after standing still, the position
  // stays at that entry.
  if (frac > 1.0) frac = 1.0;
  float delta[3], interp[3];
  VecSubtract(b.origin, a.origin, delta);
  VecMulAdd(a.origin, static_cast<float>(frac), delta, interp);
  // A jump of 64 units or more is treated as a teleport; gliding across it would show places the
  // player never passed.
  if (VecLength(delta) >= 64.0f) return;
  float shift[3];
  // One shift goes to origin, eye and gun, which keeps their distances to each other.
  VecSubtract(interp, p->predictedOrigin, shift);
  VecAdd(p->predictedOrigin, shift, p->predictedOrigin);
  VecAdd(p->eyeOrigin, shift, p->eyeOrigin);
  VecAdd(gunOrigin, shift, gunOrigin);
}

// Builds the first-person view in layers: bob, shake and water on the eye, then roll and idle
// sway, then the gun placed from those angles, and finally punch, stairs and smoothing. Later
// layers read what earlier ones wrote, so moving a step changes the gun as well as the eye.
void CalcNormal(ViewParams* p) {
  EngineFuncTable& e = Engine();
  ViewState& v = g_view;
  EntityRecord* watched = e.spectatorOnly() ? e.entityByIndex(SpectatorState.target) : e.localPlayer();
  EntityRecord* gun = e.viewModel();
  const bool alive = p->health > 0;
  const float* deadAngles = Input_LastViewAngles();
  // With health at 0 or below, the command angles are ignored in favour of the ones the input code
  // kept.
  const float* lookAngles = alive ? p->commandAngles : deadAngles;

  const float bob = CalcBob(p);
  VecAdd(p->predictedOrigin, p->eyeOffset, p->eyeOrigin);
  p->eyeOrigin[2] += bob;
  VecCopy(lookAngles, p->eyeAngles);
  e.calcViewShake();
  e.viewShake(p->eyeOrigin, p->eyeAngles, 1.0f);
  // Shifts whole coordinates off the grid, 100 becoming 100.03125, so that the eye is unlikely to
  // lie exactly on a plane.
  for (float& c : p->eyeOrigin) c = static_cast<float>(c + 1.0 / 32.0);

  float waterOffset = 0.0f;
  WaterOffset(p, p->eyeOrigin, waterOffset);

  if (EntityRecord* viewEnt = e.entityByIndex(p->viewEntity)) {
    float fw[3], rt[3], up[3];
    AnglesToVectors(viewEnt->angles, fw, rt, up);
    const float side = VecDot(p->predictedVelocity, rt);
    const float sign = side < 0.0f ? -1.0f : 1.0f;
    const float a = std::fabs(side);
    const float rollAngle = p->movementVars ? p->movementVars->rollAngle : 0.0f;
    const float rollSpeed = p->movementVars ? p->movementVars->rollSpeed : 0.0f;
    // Leans with sideways speed, in proportion up to rollSpeed: with an angle of 2 and a speed of
    // 200, moving at 100 gives 1 degree. Without movement variables both are 0, so the division is
    // never reached.
    p->eyeAngles[2] += a < rollSpeed ? sign * (a * rollAngle / rollSpeed) : sign * rollAngle;
    // Replaces the lean, but idle sway and punch are still added afterwards.
    if (p->health <= 0 && p->eyeOffset[2] != 0.0f) p->eyeAngles[2] = 80.0f;
  }
  AddIdle(p, v.idleScale);
  // The axes come from the look angles, so shake and roll do not affect the offsets and gun bob
  // built on them.
  e.angleVectors(lookAngles, p->forward, p->right, p->up);
  // The eye offset settings apply only with a single client.
  if (p->maxClients <= 1) {
    VecMulAdd(p->eyeOrigin, Value(g_viewCvars.ofsX, 0.0f), p->forward, p->eyeOrigin);
    VecMulAdd(p->eyeOrigin, Value(g_viewCvars.ofsY, 0.0f), p->right, p->eyeOrigin);
    VecMulAdd(p->eyeOrigin, Value(g_viewCvars.ofsZ, 0.0f), p->up, p->eyeOrigin);
  }

  // Zeroed because OriginSmoothing receives the gun origin even when there is no gun.
  float gunOrigin[3]{}, gunAngles[3]{};
  const bool viewBob = g_client.cvars.viewBob && g_client.cvars.viewBob->value != 0.0f;
  if (gun) {
    VecCopy(lookAngles, gun->angles);
    gunAngles[1] = p->eyeAngles[1] + p->crosshairAngles[1];
    // The gun's pitch runs opposite to the eye's, hence the subtraction.
    gunAngles[0] = static_cast<float>(p->crosshairAngles[0] * 0.25 - p->eyeAngles[0]);
    gunAngles[2] = gun->angles[2];
    gunAngles[2] = static_cast<float>(gunAngles[2] - v.idleScale * std::sin(p->time * 0.5f) * 0.1);
    gunAngles[0] = static_cast<float>(gunAngles[0] - v.idleScale * std::sin(p->time * 1.0f) * (0.3 * 0.5));
    // Takes out the yaw sway that AddIdle put into eyeAngles, so the gun's yaw does not idle.
    gunAngles[1] = static_cast<float>(gunAngles[1] - v.idleScale * std::sin(p->time * 2.0f) * 0.3);
    // Without the bob setting these records get the angles before bob is applied; with it they get
    // the final ones further down.
    if (!viewBob) {
      VecCopy(gunAngles, gun->curState.angles);
      VecCopy(gunAngles, gun->prevAngles);
    }
    VecAdd(p->predictedOrigin, p->eyeOffset, gunOrigin);
    gunOrigin[2] += waterOffset;
    e.viewShake(gunOrigin, gunAngles, 0.9f);
    gunOrigin[0] = static_cast<float>(gunOrigin[0] + p->forward[0] * static_cast<double>(bob) * 0.4);
    gunOrigin[1] = static_cast<float>(gunOrigin[1] + p->forward[1] * static_cast<double>(bob) * 0.4);
    gunAngles[1] = static_cast<float>(gunAngles[1] - bob * 0.5);
    gunAngles[2] -= bob;
    gunAngles[0] = static_cast<float>(gunAngles[0] - bob * 0.3);
    gunOrigin[2] = static_cast<float>(gunOrigin[2] + p->forward[2] * static_cast<double>(bob) * 0.4 + bob - 1.0);
    if (p->viewSize == 110.0f) gunOrigin[2] += 1.0f;
    else if (p->viewSize == 100.0f) gunOrigin[2] += 2.0f;
    else if (p->viewSize == 90.0f) gunOrigin[2] += 1.0f;
    else if (p->viewSize == 80.0f) gunOrigin[2] += 0.5f;
    // Hides the gun in a zoomed view. Only the model is cleared, so its position is still
    // maintained below.
    if (g_client.fov <= 40) gun->model = nullptr;
  }
  // Added after the gun angles were taken from eyeAngles, so punch moves the view and not the gun.
  VecAdd(p->eyeAngles, p->punchAngles, p->eyeAngles);

  StepSmoothing(p, v.stepHeight, v.stepTime, 18.0f, p->eyeOrigin, gun ? gunOrigin : nullptr);

  // Must run before OriginSmoothing, which overwrites predictedOrigin; the history would otherwise
  // feed on its own output. Standing still adds no entries.
  if (!VecEqual(p->predictedOrigin, v.lastStored)) {
    HistoryEntry& slot = v.history[v.historyCounter % kHistory];
    VecCopy(p->predictedOrigin, slot.origin);
    slot.time = p->time;
    ++v.historyCounter;
    VecCopy(p->predictedOrigin, v.lastStored);
  }

  if (gun) {
    if (Value(g_viewCvars.quakeGuns, 0.0f) != 0.0f) {
      const float k = QuakeGunOffset(g_corePrediction.viewModelWeaponId());
      if (k != 0.0f) {
        float fw[3], rt[3], up[3];
        e.angleVectors(LastView.angles, fw, rt, up);
        // Moves the gun one unit forward and one up along with the sideways offset, which is
        // negative in the table and so goes left.
        VecAdd(gunOrigin, fw, gunOrigin);
        VecAdd(gunOrigin, up, gunOrigin);
        VecMulAdd(gunOrigin, k, rt, gunOrigin);
      }
    }
    WeaponLag(p, gunOrigin, gunAngles);
  }
  OriginSmoothing(p, gunOrigin);

  // Stored before the third-person override, so LastView keeps the eye angles and not the
  // camera's.
  VecCopy(p->eyeAngles, LastView.angles);
  VecCopy(p->eyeAngles, v.chase.lastAngles);

  if (CL_IsThirdPerson()) {
    // The camera's own angles when it is on; self-spectating keeps the eye angles.
    if (CAM_ThirdPersonOn()) {
      float offset[3];
      CL_CameraOffset(offset);
      p->eyeAngles[0] = offset[0];
      p->eyeAngles[1] = offset[1];
      p->eyeAngles[2] = 0.0f;
    }
    SetModelPitch(watched, p->eyeAngles[0]);
  }

  // Numbers above maxClients are not player slots, so the view is taken over wholly from that
  // entity, discarding the eye computed above.
  if (p->viewEntity > p->maxClients) {
    if (EntityRecord* viewEnt = e.entityByIndex(p->viewEntity)) {
      VecCopy(viewEnt->origin, p->eyeOrigin);
      VecCopy(viewEnt->angles, p->eyeAngles);
      VecCopy(p->eyeAngles, LastView.angles);
    }
  }
  if (gun && viewBob) {
    VecCopy(gunOrigin, gun->curState.origin);
    VecCopy(gunOrigin, gun->prevOrigin);
    VecCopy(gunAngles, gun->curState.angles);
    VecCopy(gunAngles, gun->prevAngles);
  }
  if (gun) {
    VecCopy(gunOrigin, gun->origin);
    VecCopy(gunAngles, gun->angles);
  }
  VecCopy(p->eyeOrigin, LastView.origin);
  // Set last, because StepSmoothing measures the time passed since the previous call from it.
  v.stepTime = p->time;
}

// Places the eye behind the player using the camera's pitch, yaw and distance, then traces back
// from there. LastView keeps the player's own angles including punch, while the parameters receive
// the camera's.
void CalcThirdPerson(ViewParams* p) {
  EngineFuncTable& e = Engine();
  ViewState& v = g_view;
  VecAdd(p->predictedOrigin, p->eyeOffset, p->eyeOrigin);
  VecAdd(p->commandAngles, p->punchAngles, p->eyeAngles);
  VecCopy(p->eyeAngles, LastView.angles);
  VecCopy(p->eyeAngles, v.chase.lastAngles);
  for (float& c : p->eyeOrigin) c = static_cast<float>(c + 1.0 / 32.0);
  const float stepSize = p->movementVars ? p->movementVars->stepSize : 18.0f;
  // Has its own height and time, so stair smoothing in this view does not disturb the first-person
  // state.
  StepSmoothing(p, v.thirdStepHeight, v.thirdStepTime, stepSize, p->eyeOrigin, nullptr);
  v.thirdStepTime = p->time;

  float offset[3];
  CL_CameraOffset(offset);
  const float camAngles[3] = {offset[0], offset[1], 0.0f};
  float forward[3];
  AnglesToVectors(camAngles, forward, nullptr, nullptr);
  VecMulAdd(p->eyeOrigin, -offset[2], forward, p->eyeOrigin);
  VecCopy(camAngles, p->eyeAngles);
  TraceBack(p->eyeAngles, p->eyeOrigin, Value(g_viewCvars.chaseDist, 112.0f), p->eyeOrigin);
  SetModelPitch(e.localPlayer(), p->eyeAngles[0]);
}

EntityRecord* SecondTarget() {
  // Index 1 and below gives null, in line with the test ChaseCam_GetOrigin passes to
  // ChaseDirected.
  return SpectatorState.secondTarget > 1 ? Engine().entityByIndex(SpectatorState.secondTarget) : nullptr;
}

// Camera for a spectator whose target is the local player: it backs away from 64 to 168 units at
// 96 a second, which takes just over a second, and turns towards the second target if there is
// one.
void ChaseSelf(EntityRecord* ent, EntityRecord* second, float* angles, float* origin) {
  ChaseStateRecord& c = g_view.chase;
  c.lastDistance = c.reset ? 64.0f : c.lastDistance + c.frameTime * 96.0f;
  const float distance = c.lastDistance < 168.0f ? c.lastDistance : 168.0f;
  float base[3];
  VecCopy(ent->origin, base);
  // An all-zero origin counts as missing, and the last known one is used so the camera does not
  // jump to the map's centre.
  if (base[0] == 0.0f && base[1] == 0.0f && base[2] == 0.0f) VecCopy(g_view.lastTargetOrigin, base);
  else VecCopy(ent->origin, g_view.lastTargetOrigin);
  if (ent->player) base[2] += 17.0f;
  // Without a second target the camera turns to look straight down.
  float wanted[3] = {90.0f, 0.0f, 0.0f};
  if (second) {
    float dir[3];
    VecSubtract(second->origin, base, dir);
    VecToAngles(dir, wanted);
    // VecToAngles counts up as positive and the view counts down: a target 45 degrees below gives
    // 315, then -315, which SmoothAngles wraps to 45.
    wanted[0] = -wanted[0];
  }
  SmoothAngles(c.lastAngles, wanted, angles, 120.0f);
  TraceBack(angles, base, distance, origin);
  VecCopy(angles, c.lastAngles);
}

// The chase camera's distance this frame: it grows 32 units a second up to the wanted one.
float ChaseDistance(ChaseStateRecord& c, float f) {
  // Gives 128 for f = 1 and 96 for f = -1, before any doubling.
  float distance = 112.0f + 16.0f * f;
  if (DirectorEventFlags & kDirectorFinalScene) distance *= 2.0f;
  c.lastDistance += c.frameTime * 32.0f;
  return c.lastDistance < distance ? c.lastDistance : distance;
}

// The point the chase camera looks from: the target's origin raised to its eyes (17) or middle (8).
void ChaseBase(EntityRecord* ent, float* base) {
  VecCopy(ent->origin, base);
  base[2] += ent->player ? 17.0f : 8.0f;
}

void ChaseTwo(EntityRecord* ent, EntityRecord* second, float* angles, float* origin) {
  ChaseStateRecord& c = g_view.chase;
  const float f = (DirectorEventFlags & kDirectorDramatic) ? -1.0f : 1.0f;
  const float distance = ChaseDistance(c, f);
  float base[3];
  ChaseBase(ent, base);
  float dir[3], wanted[3];
  VecSubtract(second->origin, ent->origin, dir);
  VecToAngles(dir, wanted);
  // With f = 1 the camera looks down 12.5 degrees more and so sits higher; with f = -1 it sits
  // lower.
  wanted[0] = 12.5f * f - wanted[0];
  wanted[1] += (DirectorEventFlags & kDirectorSide) ? 22.5f : -22.5f;
  WrapAngles180(c.lastAngles);
  WrapAngles180(wanted);
  float diff = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float d = std::fabs(Wrap180(c.lastAngles[i] - wanted[i]));
    if (d > diff) diff = d;
  }
  // Two thresholds stop the camera from twitching. While relaxed it holds still until the largest
  // difference reaches 35 degrees, then it focuses and turns until less than 5 remain, and relaxes
  // again.
  if (diff < 35.0f && c.mode == 1) VecCopy(c.lastAngles, wanted);
  else if (diff < 5.0f && c.mode == 2) c.mode = 1;
  else c.mode = 2;
  if (c.reset || c.mode == 1) VecCopy(wanted, angles);
  else SmoothAngles(c.lastAngles, wanted, angles, 180.0f);
  TraceBack(wanted, base, distance, origin);
  // Lifts a camera that was forced close to the target, to look over it: at 32 units it rises by
  // 8, at 64 or more not at all.
  if (c.lastDistance < 64.0f) origin[2] += 16.0f * (1.0f - c.lastDistance / 64.0f);
}

// Camera of the automatic director. A target that is dead or has no second one is followed by its
// own angles; otherwise ChaseTwo frames both.
void ChaseDirected(EntityRecord* ent, EntityRecord* second, bool noSecond, float* angles, float* origin) {
  ChaseStateRecord& c = g_view.chase;
  // A large start value lets the wanted distance apply at once instead of growing towards it.
  if (c.reset) c.lastDistance = 4096.0f;
  const float f = (DirectorEventFlags & kDirectorDramatic) ? -1.0f : 1.0f;
  const bool dead = ent->player && ent->curState.solid == 0;
  if (noSecond || dead) {
    float distance = 112.0f + 16.0f * f;
    // The final scene takes precedence over death. With f = 1 it gives 256, and a dead target
    // gives 192.
    if (DirectorEventFlags & kDirectorFinalScene) distance *= 2.0f;
    else if (dead) distance *= 1.5f;
    c.lastDistance += c.frameTime * 32.0f;
    if (c.lastDistance < distance) distance = c.lastDistance;
    float base[3];
    VecCopy(ent->origin, base);
    base[2] += ent->player ? (dead ? 2.0f : 17.0f) : 8.0f;
    float wanted[3];
    VecCopy(ent->angles, wanted);
    // Half a turn puts the camera in front of the target, looking back at it.
    if (DirectorEventFlags & kDirectorFacePlayer) wanted[1] += 180.0f;
    wanted[0] += 12.5f * f;
    if (DirectorEventFlags & kDirectorFinalScene) wanted[0] = 22.5f;
    wanted[1] += (DirectorEventFlags & kDirectorSide) ? 22.5f : -22.5f;
    SmoothAngles(c.lastAngles, wanted, angles, 120.0f);
    TraceBack(angles, base, distance, origin);
  } else if (second) {
    ChaseTwo(ent, second, angles, origin);
  } else {
    // The second index is set but has no record, so the angles passed in are kept.
    const float distance = ChaseDistance(c, f);
    float base[3];
    ChaseBase(ent, base);
    TraceBack(angles, base, distance, origin);
  }
  VecCopy(angles, c.lastAngles);
}

// Squeezes the view pitch into a downward range for the map: -90 gives 12.5, 0 gives 51.25 and 90
// stays 90.
float RemapPitch(float pitch) { return 51.25f + 38.75f * (pitch / 90.0f); }

void PullBack(float* origin, const float* angles, float distance) {
  float forward[3];
  AnglesToVectors(angles, forward, nullptr, nullptr);
  VecNormalize(forward);
  VecMulAdd(origin, -distance, forward, origin);
}

void MapFree(const float* clientAngles, float* origin, float* angles) {
  VecCopy(clientAngles, angles);
  angles[0] = RemapPitch(clientAngles[0]);
  VecCopy(OverviewMapView.origin, origin);
  // Lowers the focus towards height 0 as the camera tips down: at pitch 45 half the height
  // remains, at 90 none.
  origin[2] *= (90.0f - angles[0]) / 90.0f;
  // A zoom of 0 would divide by zero, so it counts as 1. Zoom 2 halves the distance to 2048.
  const float zoom = OverviewMapView.zoom != 0.0f ? OverviewMapView.zoom : 1.0f;
  PullBack(origin, angles, 4096.0f / zoom);
}

void MapChase(EntityRecord* target, const float* clientAngles, float* origin, float* angles) {
  // A target without a record takes the form of no target.
  if (target && target->index == 0) target = nullptr;
  if (target && AutoDirector() != 0.0f) {
    // Called for its smoothed yaw; the origin and pitch it returns are replaced right after.
    ChaseCam_GetOrigin(target, clientAngles, origin, angles);
    VecCopy(target->origin, origin);
    angles[0] = 45.0f;
  } else {
    VecCopy(clientAngles, angles);
    angles[0] = RemapPitch(clientAngles[0]);
    if (target) VecCopy(target->origin, origin);
  }
  origin[2] *= (90.0f - angles[0]) / 90.0f;
  angles[2] = 0.0f;
  PullBack(origin, angles, 1536.0f);
}

// Runs once for the main view and, with an inset active, again for the inset, using nextView to
// tell the passes apart. Each camera leaves its result in LastView, which the end copies into the
// parameters.
void CalcSpectator(ViewParams* p) {
  EngineFuncTable& e = Engine();
  ViewState& v = g_view;
  EntityRecord* target = e.entityByIndex(SpectatorState.target);
  p->drawClientOnly = 0;
  VecCopy(p->predictedOrigin, LastView.predictedOrigin);
  // Saved early because the in-eye branch overwrites commandAngles; the end of the function
  // restores them from here.
  VecCopy(p->commandAngles, LastView.clientAngles);
  VecCopy(p->eyeAngles, LastView.angles);
  VecCopy(p->eyeOrigin, LastView.origin);
  const int inset = static_cast<int>(InsetMode());
  const int mode = SpectatorState.mode;

  if ((mode == 4 || inset == 3) && target) {
    const float dt = target->curState.messageTime - target->prevState.messageTime;
    // Equal message times would divide by zero, so the stored velocity then stays as it is.
    if (dt > 0.0f) {
      float move[3];
      VecSubtract(target->prevState.origin, target->curState.origin, move);
      VecScale(move, 1.0f / dt, move);
      // Only a tenth of each new measurement enters, so uneven updates do not make the bob jump.
      for (int i = 0; i < 3; ++i) v.targetVelocity[i] = v.targetVelocity[i] * 0.9f + move[i] * 0.1f;
      VecCopy(v.targetVelocity, p->predictedVelocity);
    }
    if (e.spectatorOnly()) {
      if (SpectatorState.target == 0) {
        VecCopy(DirectorCamera.origin, p->predictedOrigin);
        VecCopy(DirectorCamera.angles, p->commandAngles);
      } else {
        InEyeCam_GetOrigin(target, p->predictedOrigin, p->commandAngles);
      }
      // Makes CalcNormal treat the view as alive and use the command angles just set, not the kept
      // ones.
      p->health = 1;
      EntityRecord* gun = e.viewModel();
      // The name lookup runs only when the target's weapon changes.
      if (target->curState.weaponModel != v.lastWeaponModel) {
        v.lastWeaponModel = target->curState.weaponModel;
        v.lastViewModel = 0;
        ModelRecord* world = Studio().modelByIndex ? Studio().modelByIndex(v.lastWeaponModel) : nullptr;
        if (world) {
          // Bounded copy: a name filling its field stays within the buffer.
          std::memcpy(v.modelName, world->name, sizeof v.modelName - 1);
          v.modelName[sizeof v.modelName - 1] = '\0';
          // Turns a name such as models/p_x.mdl into models/v_x.mdl by changing one letter, which
          // keeps the length.
          if (char* mark = std::strstr(v.modelName, "/p_")) {
            mark[1] = 'v';
            v.lastViewModel = e.eventApi->modelIndex(v.modelName);
            if (v.lastViewModel) e.weaponAnim(0, 0);
          }
        }
        // Forgetting the weapon makes the next call try the lookup again.
        if (!v.lastViewModel) v.lastWeaponModel = 0;
      }
      if (gun) {
        if (v.lastViewModel) {
          gun->model = Studio().modelByIndex ? Studio().modelByIndex(v.lastViewModel) : nullptr;
          gun->curState.modelIndex = v.lastViewModel;
          gun->curState.frame = 0.0f;
          gun->curState.colorMap = 0;
          gun->index = SpectatorState.target;
        } else {
          gun->model = nullptr;
        }
      }
    } else {
      VecCopy(target->angles, p->commandAngles);
      p->commandAngles[0] *= -3.0f;
    }
  }
  v.chase.frameTime = p->frameTime;

  if (p->nextView == 0) {
    switch (mode) {
      // Without client angles the camera follows the target's own direction; with them, as in mode
      // 2, the spectator can look around. The automatic director overrides both.
      case 1: ChaseCam_GetOrigin(target, nullptr, LastView.origin, LastView.angles); break;
      case 2: ChaseCam_GetOrigin(target, LastView.clientAngles, LastView.origin, LastView.angles); break;
      case 3:
        VecCopy(LastView.clientAngles, LastView.angles);
        VecCopy(LastView.predictedOrigin, LastView.origin);
        break;
      case 4: CalcNormal(p); break;
      case 5:
        p->drawClientOnly = 1;
        MapFree(LastView.clientAngles, LastView.origin, LastView.angles);
        break;
      case 6:
        p->drawClientOnly = 1;
        MapChase(target, LastView.clientAngles, LastView.origin, LastView.angles);
        break;
      default: break;
    }
    // Requests the inset pass, which sets this back to 0.
    if (inset != 0) p->nextView = 1;
    OverviewViewPass = 0;
  } else {
    const ScreenInfo& screen = g_client.screenInfo;
    // The inset is given in 640 by 480 units and scaled to the screen; adding 0.5 rounds to the
    // nearest pixel, so x = 100 at width 1920 gives 300.
    p->viewport[0] = static_cast<int>(OverviewInset.x * screen.width / 640.0f + 0.5f);
    p->viewport[1] = static_cast<int>(OverviewInset.y * screen.height / 480.0f + 0.5f);
    p->viewport[2] = static_cast<int>(OverviewInset.width * screen.width / 640.0f + 0.5f);
    p->viewport[3] = static_cast<int>(OverviewInset.height * screen.height / 480.0f + 0.5f);
    p->nextView = 0;
    switch (inset) {
      case 1: ChaseCam_GetOrigin(target, nullptr, LastView.origin, LastView.angles); break;
      case 2: ChaseCam_GetOrigin(target, LastView.clientAngles, LastView.origin, LastView.angles); break;
      case 3: CalcNormal(p); break;
      case 4:
        p->drawClientOnly = 1;
        MapFree(LastView.clientAngles, LastView.origin, LastView.angles);
        break;
      case 5:
        p->drawClientOnly = 1;
        // In mode 3 the map view is centred on the eye origin passed in, not on a target.
        if (mode == 3) {
          LastView.angles[0] = RemapPitch(LastView.clientAngles[0]);
          LastView.angles[1] = LastView.clientAngles[1];
          LastView.angles[2] = 0.0f;
          LastView.origin[2] *= (90.0f - LastView.angles[0]) / 90.0f;
          PullBack(LastView.origin, LastView.angles, 1536.0f);
        } else {
          MapChase(target, LastView.clientAngles, LastView.origin, LastView.angles);
        }
        break;
      default: break;
    }
    OverviewViewPass = 1;
  }
  VecCopy(LastView.clientAngles, p->commandAngles);
  VecCopy(LastView.angles, p->eyeAngles);
  VecCopy(LastView.origin, p->eyeOrigin);
}

// Holds the view at the player's origin with full idle sway and hides the gun. For spectators the
// map's camera spot replaces both origin and angles, sway included.
void CalcIntermission(ViewParams* p) {
  EngineFuncTable& e = Engine();
  VecCopy(p->predictedOrigin, p->eyeOrigin);
  VecCopy(p->commandAngles, p->eyeAngles);
  if (EntityRecord* gun = e.viewModel()) gun->model = nullptr;
  AddIdle(p, 1.0f);
  if (e.spectatorOnly()) {
    VecCopy(MapCameraSpot.origin, p->eyeOrigin);
    VecCopy(MapCameraSpot.angles, p->eyeAngles);
  }
  VecCopy(p->commandAngles, LastView.clientAngles);
  VecCopy(p->eyeOrigin, LastView.origin);
  VecCopy(p->eyeAngles, LastView.angles);
}

}  // namespace

void View_Init() {
  // The default texts equal the fallbacks given to Value, so the view behaves the same before
  // registration.
  EngineFuncTable& e = Engine();
  ViewCvars& c = g_viewCvars;
  g_autoDirector = nullptr;
  g_pip = nullptr;
  c.ofsX = e.registerCvar("scr_ofsx", "0", 0);
  c.ofsY = e.registerCvar("scr_ofsy", "0", 0);
  c.ofsZ = e.registerCvar("scr_ofsz", "0", 0);
  c.centerMove = e.registerCvar("v_centermove", "0.15", 0);
  c.centerSpeed = e.registerCvar("v_centerspeed", "500", 0);
  c.bobCycle = e.registerCvar("cl_bobcycle", "0.8", 0);
  c.bob = e.registerCvar("cl_bob", "0.01", 1);
  c.bobUp = e.registerCvar("cl_bobup", "0.5", 0);
  c.waterDist = e.registerCvar("cl_waterdist", "4", 0);
  c.chaseDist = e.registerCvar("cl_chasedist", "112", 0);
  c.quakeGuns = e.registerCvar("cl_quakeguns", "0", 1);
  c.weaponLag = e.registerCvar("cl_weaponlag", "0", 1);
}

// Stays in force until it is set again or View_ResetState returns it to 0.
void View_SetIdleScale(float scale) { g_view.idleScale = scale; }

// Also raises the chase reset flag again through its default. The registered settings live outside
// g_view and survive.
void View_ResetState() {
  g_view = ViewState{};
  LastView = LastViewRecord{};
}

// The flag stays raised until a camera with a usable target has run, since the path without one
// returns before clearing it.
void ChaseCam_Reset() { g_view.chase.reset = true; }

void ChaseCam_GetOrigin(EntityRecord* target, const float* clientAngles, float* origin, float* angles) {
  EngineFuncTable& e = Engine();
  ChaseStateRecord& c = g_view.chase;
  if (!target || target->index == 0) {
    VecCopy(DirectorCamera.angles, angles);
    VecCopy(DirectorCamera.origin, origin);
    return;
  }
  EntityRecord* local = e.localPlayer();
  if (local && target->index == local->index) {
    ChaseSelf(target, SecondTarget(), angles, origin);
  } else if (AutoDirector() == 0.0f) {
    if (clientAngles) {
      VecCopy(clientAngles, angles);
    } else {
      VecCopy(target->angles, angles);
      // The entity's pitch has the opposite sign to the view's.
      angles[0] = -angles[0];
    }
    VecCopy(target->origin, origin);
    origin[2] += 28.0f;
    TraceBack(angles, origin, Value(g_viewCvars.chaseDist, 112.0f), origin);
  } else {
    ChaseDirected(target, SecondTarget(), SpectatorState.secondTarget <= 1, angles, origin);
  }
  c.reset = false;
}

// Gives the target's eye position and view angles; a null target leaves both outputs untouched.
void InEyeCam_GetOrigin(EntityRecord* target, float* origin, float* angles) {
  if (!target) return;
  if (target->index == 0) {
    VecCopy(DirectorCamera.angles, angles);
    VecCopy(DirectorCamera.origin, origin);
    return;
  }
  VecCopy(target->origin, origin);
  VecCopy(target->angles, angles);
  angles[0] *= -3.0f;
  // A target with solid 0 gets a view tipped on its side and 8 units below its origin.
  if (target->curState.solid == 0) {
    angles[2] = 80.0f;
    origin[2] -= 8.0f;
  } else {
    origin[2] += target->curState.useHull == 1 ? 12.0f : 28.0f;
  }
}

// The order sets the precedence: intermission wins over spectating, and spectating over third
// person.
DM_EXPORT void V_CalcRefdef(ViewParams* p) {
  if (!p) return;
  if (p->intermission) CalcIntermission(p);
  else if (SpectatorState.mode != 0) CalcSpectator(p);
  else if (CL_IsThirdPerson()) CalcThirdPerson(p);
  else CalcNormal(p);
}
