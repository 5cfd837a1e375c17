// The rain drop: it leans with its fall as seen from the view, ends on impact, splashes on ground, ripples on water.
#include <cmath>
#include <cstring>

#include "core/bridge.h"
#include "core/particles/weather.h"
#include "core/vector_ops.h"

namespace {

constexpr float kRadToDeg = 57.2957795f;

// Only the render mode and colour travel here. Size and alpha go through the particle's setup, and
// the lighting bits are put into renderFlags by the callers.
void CopyLook(const WeatherLook& look, CBaseParticle* p) {
  p->renderMode = look.renderMode;
  for (int i = 0; i < 3; ++i) p->colour[i] = look.colour[i];
}

}  // namespace

CPartRainDrop* SpawnRainDrop(const RainEmitter& emitter, const float* point, float t) {
  if (!emitter.dropSprite) return nullptr;
  // ParticleNew value-initialises the drop, so finished, groundSplashed and waterRippled start
  // false without being set here.
  CPartRainDrop* d = ParticleNew<CPartRainDrop>();
  if (!d) return nullptr;
  // The drop keeps its own copy of both looks and sprites because it can outlive its emitter,
  // which may be removed while the drop is still falling.
  d->splash = emitter.splash;
  d->ripple = emitter.ripple;
  d->splashSprite = emitter.splashSprite;
  d->rippleSprite = emitter.rippleSprite;
  d->splashEnabled = !(emitter.flags & kWeatherNoSplashes);
  d->rippleEnabled = !(emitter.flags & kWeatherNoRipples);
  const float angles[3] = {0.0f, 0.0f, 0.0f};
  float size = WeatherUniform(emitter.drop.sizeLow, emitter.drop.sizeHigh);
  d->Setup(point, angles, emitter.dropSprite, size, emitter.drop.alpha);
  std::strcpy(d->className, "particle_rain");
  d->heightFactor = emitter.heightFactor;
  const WeatherState& w = Weather();
  if (!(emitter.flags & kWeatherNoWind)) {
    // Each axis draws its own factor, so drops differ in slant: a wind of 40 gives 40 to 80 units
    // per second.
    d->velocity[0] = w.wind[0] * WeatherUniform(1.0f, 2.0f);
    d->velocity[1] = w.wind[1] * WeatherUniform(1.0f, 2.0f);
  }
  // The two speeds may come in either order and with either sign. Taking sizes and sorting them
  // means 1800 and -500 still give a velocity between -1800 and -500.
  float a = std::fabs(emitter.fallSpeedA), b = std::fabs(emitter.fallSpeedB);
  d->velocity[2] = -WeatherUniform(std::fmin(a, b), std::fmax(a, b));
  d->gravityScale = 0.0f;
  d->motionFlags = kPartCollide | kPartDieOnImpact | kPartTestWater;
  if (!(emitter.flags & kWeatherAnyEntity)) d->motionFlags |= kPartCollideWorldOnly;
  // OnImpact reads this bit to decide whether touching water ends the drop or lets it sink on to
  // the ground.
  if (!(emitter.flags & kWeatherIgnoreWater)) d->motionFlags |= kPartDieInWater;
  // Adding works like OR because the lighting value is 0, 16, 32 or 64 and never overlaps the 8:
  // the default drop gets 8 + 16 = 24.
  d->renderFlags = kPartHideOutsidePvs + emitter.drop.lighting;
  CopyLook(emitter.drop, d);
  d->dieTime = t + emitter.dropLifetime;
  return d;
}

// Turns the sprite to the view's yaw and rolls it along its apparent path. Moving 100 to the
// view's right while falling at 1000 gives atan(-0.1), a roll of about -5.7 degrees.
void CPartRainDrop::Update(float t) {
  EngineFuncTable& e = Engine();
  float view[3], forward[3], right[3], up[3];
  e.getViewAngles(view);
  e.angleVectors(view, forward, right, up);
  angles[1] = view[1];
  // A drop falling straight sideways has no lean to take from its fall.
  angles[2] = velocity[2] != 0.0f ? std::atan(VecDot(right, velocity) / velocity[2]) * kRadToDeg : 0.0f;
  // The step is per update, not per second. A drop starting at 128 passes 155 after five updates
  // and stays at 160.5.
  if (alpha < 155.0f) alpha += 6.5f;
  CBaseParticle::Update(t);
}

void CPartRainDrop::OnImpact(const float*, const float* normal, int, bool inWater) {
  if (finished || (groundSplashed && waterRippled)) return;
  // A drop that survives water stays unfinished, so it can ripple at the surface now and still
  // splash on the bottom later.
  if (!inWater || (motionFlags & kPartDieInWater)) finished = true;
  EngineFuncTable& e = Engine();
  // The surface is searched again along a vertical line through the drop, from 32 units above to
  // 16 below; the reported position is not used.
  const float start[3] = {origin[0], origin[1], origin[2] + 32.0f};
  const float end[3] = {origin[0], origin[1], origin[2] - 16.0f};
  bool worldOnly = (motionFlags & kPartCollideWorldOnly) != 0;
  TraceResult tr{};
  e.eventApi->playerTrace(start, end, worldOnly ? 3 : 8, -1, &tr);
  if (worldOnly && tr.fraction < 1.0f && tr.hitEntity > 0) {
    const PhysEntRecord* pe = e.eventApi->physEntByIndex(tr.hitEntity);
    // Brush models have names starting with '*'. When the first trace stopped at some other
    // entity, it is repeated with flag 8 so that the splash does not sit on that entity.
    if (!pe || !pe->model || pe->model->name[0] != '*') {
      tr = TraceResult{};
      e.eventApi->playerTrace(start, end, 8, -1, &tr);
    }
  }
  float now = e.clientTime();
  // Equal contents at both ends mean that no water surface lies between them, so this is a ground
  // hit. Otherwise the drop crossed a surface and makes a ripple.
  if (e.pointContents(tr.endPos, nullptr) == e.pointContents(start, nullptr)) {
    if (!groundSplashed && splashEnabled && splashSprite && g_particleMan) {
      // Moved out along the normal so that the sprite does not start inside the surface.
      const float o[3] = {origin[0] + normal[0], origin[1] + normal[1], origin[2] + normal[2]};
      const float flat[3] = {90.0f, 0.0f, 0.0f};
      float size = WeatherUniform(splash.sizeLow, splash.sizeHigh);
      if (CBaseParticle* p = g_particleMan->SpawnParticle(o, flat, splashSprite, size, splash.alpha, nullptr)) {
        CopyLook(splash, p);
        p->renderFlags = kPartHideOutsidePvs + splash.lighting + kPartFaceViewer;
        p->mass = 1.0f;
        p->gravityScale = 0.1f;
        p->frameCount = splashSprite->frameCount - 1;
        p->framesPerSecond = e.randomLong(30, 45);
        p->motionFlags |= kPartAnimateOnce;
        // At 30 to 45 frames per second, 0.3 seconds has room for about 9 to 13 frames.
        p->dieTime = now + 0.3f;
      }
    }
    // Set even when no splash was spawned, so a disabled or refused splash is not tried again.
    groundSplashed = true;
  } else {
    if (!waterRippled && rippleEnabled && rippleSprite && g_particleMan) {
      const float flipped[3] = {normal[0], normal[1], -normal[2]};
      float a[3], surface[3];
      VecToAngles(flipped, a);
      // The trace ends below the water, so the ripple is placed at the boundary found between the
      // two points, on the upper side.
      Weather_ContentsBoundary(start, tr.endPos, surface);
      float size = WeatherUniform(ripple.sizeLow, ripple.sizeHigh);
      if (CBaseParticle* p = g_particleMan->SpawnParticle(surface, a, rippleSprite, size, ripple.alpha, nullptr)) {
        CopyLook(ripple, p);
        p->renderFlags = kPartHideOutsidePvs + ripple.lighting;
        p->growRate = 1.0f;
        p->fadeRate = 2.0f;
        p->dieTime = now + 2.0f;
      }
    }
    waterRippled = true;
  }
}
