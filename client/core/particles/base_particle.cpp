// One sprite particle: its timed changes, motion, collision, visibility and its quad.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/bridge.h"
#include "core/engine/movement_records.h"
#include "core/particles/particle_man.h"
#include "core/vector_ops.h"

namespace {

// Moves, ages and draws one particle. Update recomputes frame, size, alpha and rotation from the
// spawn values and the age, while position and velocity build up from step to step using the time
// since the manager's last update. A particle ends itself by setting dieTime to the current time,
// and the manager's pass then removes it. Survivors go through IsDrawable and, sorted by distance,
// Render. Setup must run first, as the later steps rely on its base values and spawn time.
constexpr int kWaterContents = -3;
constexpr float kVisibilityPeriod = 0.1f;
constexpr int kVisibilitySlots = 6;  // frames of the period at 60 frames per second
int g_nextVisibilitySlot = 0;

// The next time in the particle's slot about one period away. The slots sit half a frame between the frames
// of 60 per second, so rounding never moves two slots into one frame; a test that ran late in its slot keeps
// its place, so the period may shorten by up to one slot.
float NextVisibilityTest(float now, int slot) {
  const float width = kVisibilityPeriod / kVisibilitySlots;
  float offset = (static_cast<float>(slot) + 0.5f) * width;
  float earliest = now + kVisibilityPeriod - width;
  // Rounds up to the slot's next place in the period. For slot 0 at time 1.0 the offset is 0.0083
  // and the earliest time 1.0833, so the result is 1.1083; a test made then gives 1.2083.
  return std::ceil((earliest - offset) / kVisibilityPeriod) * kVisibilityPeriod + offset;
}

bool IsZero(const float* v) { return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f; }

float PlaneDistance(const float* plane, const float* point) {
  return plane[0] * point[0] + plane[1] * point[1] + plane[2] * point[2] + plane[3];
}

// Most particles of a frame share their angles (those facing the viewer, those never turned): the last
// answer is kept for the frame.
struct AxesMemo {
  bool valid = false;
  float angles[3], right[3], up[3];
} g_axes;

void QuadAxes(const float* angles, float* right, float* up) {
  AxesMemo& m = g_axes;
  if (!m.valid || angles[0] != m.angles[0] || angles[1] != m.angles[1] || angles[2] != m.angles[2]) {
    float forward[3];
    VecCopy(angles, m.angles);
    Engine().angleVectors(m.angles, forward, m.right, m.up);
    m.valid = true;
  }
  VecCopy(m.right, right);
  VecCopy(m.up, up);
}

}  // namespace

// Must run before a frame's first Render, so that axes kept from the previous frame are not
// reused.
void ParticleRender_NewFrame() { g_axes.valid = false; }

// Fixed for one particle and different between particles: taken from where it lives.
float ParticleWobblePhase(const CBaseParticle* p) {
  // The remainder gives 0 to 6.27 radians, just under one full turn of the sine.
  return static_cast<float>((reinterpret_cast<uintptr_t>(p) >> 4) % 628u) * 0.01f;
}

void CBaseParticle::Setup(const float* o, const float* a, ModelRecord* model, float s, float al) {
  float now = Engine().clientTime();
  renderFlags = 0;
  // Due at once, so the first IsDrawable makes a real test instead of relying on the assumed true
  // below.
  nextVisibilityTest = now;
  potentiallyVisible = true;
  motionFlags = 0;
  sortKey = 0.0f;
  size = s;
  growRate = shrinkRate = 0.0f;
  widthFactor = heightFactor = 1.0f;
  alpha = al;
  // Below -0.5 means no fading; 0 would mean a fade spread over the lifetime.
  fadeRate = -1.0f;
  spawnTime = now;
  // Zero means no set end, which is why the expiry checks test for it first.
  dieTime = 0.0f;
  gravityScale = 0.0f;
  framesPerSecond = frameCount = currentFrame = 0;
  renderMode = 0;
  VecCopy(o, origin);
  VecCopy(a, angles);
  VecClear(angularVelocity);
  VecClear(velocity);
  colour[0] = colour[1] = colour[2] = 255.0f;
  mass = 0.0f;
  sprite = model;
  bounceFactor = 1.0f;
  std::memset(className, 0, sizeof className);
  std::strcpy(className, "particle");
  splashed = false;
  forcesApply = false;
  baseSize = s;
  VecCopy(a, baseAngles);
  baseAlpha = al;
  VecCopy(o, previousOrigin);
  // Slots are handed out in turn, so particles spawned together spread their visibility tests over
  // different frames.
  visibilitySlot = g_nextVisibilitySlot;
  g_nextVisibilitySlot = (g_nextVisibilitySlot + 1) % kVisibilitySlots;
}

// Growth runs after shrinking and starts from baseSize again, so with both rates set the grown
// size wins. Movement must precede the collision test, which traces from the previous position to
// the new one.
void CBaseParticle::Update(float t) {
  if (motionFlags & kPartAnimateOnce) PlayFramesOnce(t);
  else CycleFrames(t);
  ShrinkSize(t);
  GrowSize(t);
  FadeAlpha(t);
  Rotate(t);
  MoveAndFall(t);
  TestCollision(t);
}

void CBaseParticle::CycleFrames(float t) {
  if (framesPerSecond == 0 || frameCount == 0) return;
  // At 10 frames per second with 4 frames, an age of 0.75 gives 7, and 7 % 4 shows frame 3. The
  // guard above also keeps the remainder from dividing by zero.
  auto frame = static_cast<int64_t>((t - spawnTime) * static_cast<float>(framesPerSecond));
  currentFrame = static_cast<int32_t>(frame % frameCount);
}

void CBaseParticle::PlayFramesOnce(float t) {
  if (framesPerSecond == 0 || frameCount == 0) return;
  float c = (t - spawnTime) * static_cast<float>(framesPerSecond);
  // Running past the frames ends the particle: 5 frames at 10 per second last half a second.
  if (c > static_cast<float>(frameCount)) dieTime = t;
  else currentFrame = static_cast<int32_t>(c);
  if (currentFrame > frameCount) currentFrame = frameCount - 1;
}

void CBaseParticle::GrowSize(float t) {
  if (growRate == 0.0f) return;
  // Computed from the age, not added up, so the frame rate does not matter: base 10 and rate 0.5
  // give 40 after 2 seconds. A negative rate can bring the size down to the limit below, which
  // ends the particle.
  size = baseSize + (t - spawnTime) * (growRate * 30.0f);
  if (size < 0.0001f) dieTime = t;
}

void CBaseParticle::ShrinkSize(float t) {
  if (shrinkRate == 0.0f) return;
  size = baseSize - (t - spawnTime) * (shrinkRate * 30.0f);
  if (size < 0.0001f) dieTime = t;
}

void CBaseParticle::FadeAlpha(float t) {
  if (fadeRate < -0.5f) return;
  float e = t - spawnTime;
  // A nonzero rate fades at a fixed speed whatever the lifetime. A rate of 0 fades linearly
  // towards dieTime: base alpha 200 and a life of 4 seconds give 150 after 1 second.
  if (fadeRate != 0.0f) {
    alpha = baseAlpha - fadeRate * 30.0f * e;
  } else {
    float life = dieTime - spawnTime;
    alpha = life != 0.0f ? (1.0f - e / life) * baseAlpha : 0.0f;
  }
  if (alpha < 1.0f) dieTime = t;
}

void CBaseParticle::Rotate(float t) {
  if (IsZero(angularVelocity)) return;
  // The vector's length enters as well as its components, so the turn grows with the square of the
  // speed: {0, 2, 0} gives k = 60 after 1 second and turns angles[1] by 120.
  float k = (t - spawnTime) * VecLength(angularVelocity) * 30.0f;
  for (int i = 0; i < 3; ++i) angles[i] = baseAngles[i] + angularVelocity[i] * k;
}

void CBaseParticle::MoveAndFall(float t) {
  const ParticleFrameState& frame = ParticleFrame();
  float dt = t - frame.lastUpdate;
  float g = -dt * frame.gravity * gravityScale;
  // A particle with neither velocity nor gravity leaves here, so it does not wobble either.
  if (IsZero(velocity) && g == 0.0f) return;
  VecMulAdd(origin, dt, velocity, origin);
  if (motionFlags & kPartWobble) {
    float phase = ParticleWobblePhase(this);
    origin[0] += 2.0f * std::sin(5.0f * t + phase);
    origin[1] += std::sin(7.5f * t + phase);
  }
  // Added after the move, so this step's gravity affects the position only from the next step on.
  velocity[2] += g;
}

void CBaseParticle::TestCollision(float t) {
  if (!(motionFlags & (kPartCollide | kPartCollideWorldOnly | kPartTestWater))) return;
  EngineFuncTable& e = Engine();
  const ParticleFrameState& frame = ParticleFrame();
  float dt = t - frame.lastUpdate;
  float now = e.clientTime();
  if (motionFlags & (kPartCollide | kPartCollideWorldOnly)) {
    bool worldOnly = (motionFlags & kPartCollideWorldOnly) != 0;
    TraceResult tr{};
    e.eventApi->setTraceHull(2);
    e.eventApi->playerTrace(previousOrigin, origin, worldOnly ? 3 : 8, -1, &tr);
    bool hit = tr.fraction < 1.0f;
    // Entity 0 is the world itself. Other hits count for a world-only particle only if the model
    // name starts with '*', as the map's own brush models do; otherwise the particle keeps its
    // full move.
    if (hit && worldOnly && tr.hitEntity != 0) {
      const PhysEntRecord* pe = e.eventApi->physEntByIndex(tr.hitEntity);
      hit = pe && pe->model && pe->model->name[0] == '*';
    }
    if (hit) {
      VecScale(velocity, 0.6f, velocity);
      // A particle at rest no longer collides, so gravity must stop too or it would sink through the floor.
      if (VecLength(velocity) < 10.0f) {
        motionFlags = 0;
        VecClear(velocity);
        VecClear(angularVelocity);
        gravityScale = 0.0f;
      }
      // Restarts from the previous position with the slowed velocity and the fraction of the step
      // before the hit, so the origin falls short of the surface. A particle just put to rest
      // stays at its previous position.
      VecMulAdd(previousOrigin, dt * tr.fraction, velocity, origin);
      // Settles on nearly level ground when the fall is no faster than three steps of gravity
      // could cause. With a step of 0.01, gravity 800 and scale 1, a vertical velocity from -24 to
      // 0 settles, which ends endless tiny bounces.
      if (tr.planeNormal[2] > 0.9f && velocity[2] <= 0.0f && -3.0f * dt * frame.gravity * gravityScale <= velocity[2]) {
        VecClear(velocity);
        VecClear(angularVelocity);
        motionFlags = 0;
        gravityScale = 0.0f;
        VecScale(angles, 0.9f, angles);
      } else if (motionFlags & kPartDieOnImpact) {
        dieTime = now;
      } else {
        float k = bounceFactor * 0.5f;
        if (k != 0.0f) {
          // Mirrors the velocity about the surface. A fall of -100 was slowed to -60 above,
          // becomes +60 here, and leaves at +30 with the default bounceFactor of 1.
          float d = 2.0f * VecDot(velocity, tr.planeNormal);
          for (int i = 0; i < 3; ++i) velocity[i] -= d * tr.planeNormal[i];
          angles[1] = -angles[1];
        }
        if (k != 1.0f) {
          VecScale(velocity, k, velocity);
          VecScale(angles, 0.9f, angles);
        }
      }
      OnImpact(tr.endPos, tr.planeNormal, tr.hitEntity, false);
      // The next trace must start here; the early return also skips the water test for this step.
      VecCopy(origin, previousOrigin);
      return;
    }
  }
  // splashed limits the water impact to one per particle, however long it stays under.
  if ((motionFlags & kPartTestWater) && !splashed) {
    if (e.pointContents(origin, nullptr) == kWaterContents) {
      const float up[3] = {0.0f, 0.0f, 1.0f};
      OnImpact(origin, up, 0, true);
      splashed = true;
      if (motionFlags & kPartDieInWater) dieTime = now;
    }
  }
  VecCopy(origin, previousOrigin);
}

bool CBaseParticle::IsDrawable() {
  EngineFuncTable& e = Engine();
  float now = e.clientTime();
  float r = size / 5.0f;
  if (now >= nextVisibilityTest) {
    float mins[3] = {origin[0] - r, origin[1] - r, origin[2] - r};
    float maxs[3] = {origin[0] + r, origin[1] + r, origin[2] + r};
    potentiallyVisible = e.triangleApi->boxPotentiallyVisible(mins, maxs) != 0;
    nextVisibilityTest = NextVisibilityTest(now, visibilitySlot);
  }
  const ParticleFrameState& frame = ParticleFrame();
  // The first matching flag decides. Frustum planes are unit length and face inwards, so distances
  // compare directly with r: at size 10, a sphere is hidden once its centre is 2 or more outside a
  // plane. The box test hides the particle as soon as one corner is outside.
  if (renderFlags & kPartCullSphere) {
    for (const float* plane : frame.frustum)
      if (PlaneDistance(plane, origin) <= -r) return false;
  } else if (renderFlags & kPartCullBox) {
    for (const float* plane : frame.frustum)
      for (int corner = 0; corner < 8; ++corner) {
        float p[3] = {origin[0] + ((corner & 1) ? r : -r), origin[1] + ((corner & 2) ? r : -r),
                      origin[2] + ((corner & 4) ? r : -r)};
        if (PlaneDistance(plane, p) <= 0.0f) return false;
      }
  } else if (renderFlags & kPartCullPoint) {
    for (const float* plane : frame.frustum)
      if (PlaneDistance(plane, origin) <= 0.0f) return false;
  }
  return potentiallyVisible || !(renderFlags & kPartHideOutsidePvs);
}

void CBaseParticle::Render() {
  EngineFuncTable& e = Engine();
  if (dieTime != 0.0f && e.clientTime() == dieTime) return;
  float light[3] = {255.0f, 255.0f, 255.0f};
  float brightness = 255.0f;
  if (!(renderFlags & kPartOwnColour)) {
    e.triangleApi->sampleLight(origin, light);
    brightness = (light[0] + light[1] + light[2]) / 3.0f;
  }
  const ParticleFrameState& frame = ParticleFrame();
  // Overwrites what Rotate computed. With kPartFaceViewerNoRoll the particle keeps its own
  // angles[2], even if both flags are set.
  if (renderFlags & (kPartFaceViewer | kPartFaceViewerNoRoll)) {
    angles[0] = frame.viewAngles[0];
    angles[1] = frame.viewAngles[1];
    if ((renderFlags & kPartFaceViewer) && !(renderFlags & kPartFaceViewerNoRoll)) angles[2] = frame.viewAngles[2];
  }
  float c[3];
  // Own colour wins over the two tinted modes, and with no flag the light alone is used. Tinting
  // multiplies on a 0 to 255 scale: colour 200 under light 127.5 gives 100.
  for (int i = 0; i < 3; ++i) {
    if (renderFlags & kPartOwnColour) c[i] = colour[i];
    else if (renderFlags & kPartColourTimesLight) c[i] = colour[i] * light[i] / 255.0f;
    else if (renderFlags & kPartColourTimesBrightness) c[i] = colour[i] * brightness / 255.0f;
    else c[i] = light[i];
    c[i] = c[i] < 0.0f ? 0.0f : (c[i] > 255.0f ? 255.0f : c[i]);
  }
  float right[3], up[3];
  QuadAxes(angles, right, up);
  float R[3], U[3], A[3], B[3], C[3], D[3];
  VecScale(right, size * widthFactor, R);
  VecScale(up, size * heightFactor, U);
  // The corners run A lower left, B lower right, C upper right, D upper left, centred on the
  // origin. Size 10 with widthFactor 2 is 20 wide in all, not 20 to each side.
  for (int i = 0; i < 3; ++i) {
    A[i] = origin[i] - R[i] / 2.0f - U[i] / 2.0f;
    B[i] = A[i] + R[i];
    C[i] = A[i] + R[i] + U[i];
    D[i] = A[i] + U[i];
  }
  TriangleApi& tri = *e.triangleApi;
  tri.useSpriteFrame(sprite, currentFrame);
  tri.selectRenderMode(renderMode);
  tri.setCulling(0);
  tri.beginPrimitive(2);
  tri.setColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, alpha / 255.0f);
  tri.setTexCoord(0.0f, 0.0f);
  tri.vertexFromVector(D);
  tri.setTexCoord(0.0f, 1.0f);
  tri.vertexFromVector(A);
  tri.setTexCoord(1.0f, 1.0f);
  tri.vertexFromVector(B);
  tri.setTexCoord(1.0f, 0.0f);
  tri.vertexFromVector(C);
  tri.endPrimitive();
  // Mode and culling outlast the quad, so both are set to fixed values for whatever is drawn next;
  // the earlier settings are not restored.
  tri.selectRenderMode(0);
  tri.setCulling(1);
}
