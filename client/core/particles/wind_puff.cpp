// The wind puff: a drifting cloud that fades in, grows and fades out over its last three seconds.
#include <cstring>

#include "core/bridge.h"
#include "core/particles/weather.h"

CPartWind* SpawnWindPuff(const RainEmitter& emitter, const float* point, float t) {
  // Callers must accept null, returned when the emitter has no puff sprite or no particle could be
  // had.
  if (!emitter.puffSprite) return nullptr;
  CPartWind* p = ParticleNew<CPartWind>();
  if (!p) return nullptr;
  EngineFuncTable& e = Engine();
  float size = WeatherUniform(emitter.puff.sizeLow, emitter.puff.sizeHigh);
  // Raised by 0.3 of its size: a puff of size 100 starts 30 units above the point.
  const float origin[3] = {point[0], point[1], point[2] + size * 0.3f};
  const float angles[3] = {0.0f, 0.0f, 0.0f};
  p->Setup(origin, angles, emitter.puffSprite, size, emitter.puff.alpha);
  p->frameCount = emitter.puffSprite->frameCount;
  std::strcpy(p->className, "wind_particle");
  const WeatherState& w = Weather();
  // Each axis has its own divisor, so a puff gets half to all of the wind and its heading varies.
  p->velocity[0] = w.wind[0] / WeatherUniform(1.0f, 2.0f);
  p->velocity[1] = w.wind[1] / WeatherUniform(1.0f, 2.0f);
  // About one puff in ten is slowed to half again.
  if (e.randomFloat(0.0f, 1.0f) < 0.1f) {
    p->velocity[0] *= 0.5f;
    p->velocity[1] *= 0.5f;
  }
  p->motionFlags |= kPartCollide;
  p->renderFlags = kPartHideOutsidePvs + emitter.puff.lighting + kPartFaceViewer;
  p->gravityScale = 0.0f;
  p->renderMode = emitter.puff.renderMode;
  p->angularVelocity[2] = e.randomFloat(-1.0f, 1.0f);
  p->growRate = 0.4f;
  p->currentFrame = 0;
  p->mass = 1.0f;
  p->bounceFactor = 0.0f;
  for (int i = 0; i < 3; ++i) p->colour[i] = emitter.puff.colour[i];
  p->fadeRate = -1.0f;
  p->dieTime = t + emitter.puffLifetime;
  return p;
}

void CPartWind::Update(float t) {
  float elapsed = t - spawnTime;
  if (dieTime - t <= 3.0f) {
    if (alpha > 0.0f) {
      // Elapsed counts from spawn, not from the last update, so the steps grow with age: 2 per
      // update at five seconds.
      alpha -= elapsed * 0.4f;
      if (alpha < 0.0f) {
        alpha = 0.0f;
        // Once invisible, the puff's end is moved up to now.
        dieTime = Engine().clientTime();
      }
    }
  } else if (alpha < 105.0f) {
    // The last step may pass 105: at one second, 104 becomes 113.
    alpha += elapsed * 5.0f + 4.0f;
  }
  CBaseParticle::Update(t);
}
