// The snow flake: it fades in, drifts or falls, lands or sinks into water, and melts away in half a second.
#include <cmath>
#include <cstring>

#include "core/bridge.h"
#include "core/particles/weather.h"
#include "core/vector_ops.h"

namespace {

constexpr float kMeltTime = 0.5f;

}  // namespace

CPartSnowFlake* SpawnSnowFlake(const SnowEmitter& emitter, const float* point, float t) {
  if (!emitter.flakeSprite) return nullptr;
  CPartSnowFlake* f = ParticleNew<CPartSnowFlake>();
  if (!f) return nullptr;
  EngineFuncTable& e = Engine();
  // Kept apart from the starting alpha: Setup gets kSnowStartAlpha, and Update raises the flake
  // towards this target.
  f->targetAlpha = emitter.flake.alpha;
  float size = WeatherUniform(emitter.flake.sizeLow, emitter.flake.sizeHigh);
  const float angles[3] = {0.0f, 0.0f, 0.0f};
  f->Setup(point, angles, emitter.flakeSprite, size, kSnowStartAlpha);
  std::strcpy(f->className, "snow_particle");
  f->frameCount = emitter.flakeSprite->frameCount;
  const WeatherState& w = Weather();
  if (!(emitter.flags & kWeatherNoWind)) {
    // Snow divides the wind where rain multiplies it: a wind of 40 gives 20 to 40 units per
    // second.
    f->velocity[0] = w.wind[0] / WeatherUniform(1.0f, 2.0f);
    f->velocity[1] = w.wind[1] / WeatherUniform(1.0f, 2.0f);
  }
  float a = std::fabs(emitter.fallSpeedA), b = std::fabs(emitter.fallSpeedB);
  f->velocity[2] = -WeatherUniform(std::fmin(a, b), std::fmax(a, b));
  f->motionFlags = kPartCollide;
  if (!(emitter.flags & kWeatherAnyEntity)) f->motionFlags |= kPartCollideWorldOnly;
  if (!(emitter.flags & kWeatherIgnoreWater)) f->motionFlags |= kPartTestWater;
  // Breaks up the uniform fall. A tenth of the flakes move sideways at half speed, a tenth fall at
  // 65, a tenth at 75, and the rest keep what was drawn above.
  float r = e.randomFloat(0.0f, 1.0f);
  if (r < 0.1f) {
    f->velocity[0] *= 0.5f;
    f->velocity[1] *= 0.5f;
  } else if (r < 0.2f) {
    f->velocity[2] = -65.0f;
  } else if (r < 0.3f) {
    f->velocity[2] = -75.0f;
  }
  f->renderMode = emitter.flake.renderMode;
  f->renderFlags = kPartHideOutsidePvs + emitter.flake.lighting + kPartFaceViewer;
  f->growRate = 0.0f;
  f->currentFrame = 0;
  f->mass = 1.0f;
  f->gravityScale = 0.0f;
  f->bounceFactor = 0.0f;
  for (int i = 0; i < 3; ++i) f->colour[i] = emitter.flake.colour[i];
  f->dieTime = t + emitter.lifetime;
  // A random first state and a random toggle time keep flakes that spawned together from switching
  // together.
  f->drifting = e.randomLong(0, 1) != 0;
  f->nextDriftToggle = t + static_cast<float>(e.randomLong(2, 4));
  return f;
}

// Runs its own sequence of steps instead of the base Update. The alpha rises only before landing
// or entering water, so it does not work against the melt. A target of 200 is passed after eleven
// updates, at 203.5.
void CPartSnowFlake::Update(float t) {
  if (alpha < static_cast<float>(targetAlpha) && !landed && !inWater) alpha = std::fmin(alpha + 4.5f, 255.0f);
  FadeAlpha(t);
  Rotate(t);
  if (t >= nextDriftToggle) {
    drifting = !drifting;
    nextDriftToggle = t + static_cast<float>(Engine().randomLong(2, 4));
  }
  if (drifting && !landed) {
    // The step is the time since Weather_Frame last stored lastFrame. If that had already happened
    // at this same t, a drifting flake would not move.
    VecMulAdd(origin, t - Weather().lastFrame, velocity, origin);
    float s = std::sin(5.0f * t + ParticleWobblePhase(this));
    // The square is never negative, so the sway pushes towards positive x only, by at most 0.3
    // units per update.
    origin[0] += 0.3f * s * s;
  } else {
    MoveAndFall(t);
  }
  // Comes after both kinds of movement, so drifting flakes are tested for impact too.
  TestCollision(t);
}

void CPartSnowFlake::OnImpact(const float*, const float*, int, bool water) {
  // A landed flake ignores further impacts, which keeps its melt from being restarted. One that is
  // only in water can still land.
  if (landed) return;
  float now = Engine().clientTime();
  bool melt = false;
  if (water) {
    inWater = true;
    fadeRate = 0.0f;
    melt = true;
  } else {
    landed = true;
    renderFlags |= kPartFaceViewer;
    VecClear(velocity);
    fadeRate = 0.0f;
    growRate = 0.0f;
    currentFrame = 0;
    mass = 1.0f;
    gravityScale = 0.0f;
    // A flake already melting in water does not start again.
    melt = !inWater;
  }
  if (melt) {
    // Restarts the particle's life from the alpha it has now. A flake that lands at time 10 dies
    // at 10.5, however much of its lifetime was left.
    baseAlpha = alpha;
    spawnTime = now;
    dieTime = now + kMeltTime;
  }
}
