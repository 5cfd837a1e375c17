// Engine entries the weapon prediction calls, answering plainly without logging or allocating.
#pragma once

#include <cstdint>

#include "core/bridge.h"

namespace quiet_engine {

// Gives the weapon prediction a repeatable engine: Install puts these functions into
// g_bridge.engine, where random picks return their low bound, the clock stays at zero, and events
// and animations are only counted. Install leaves the counters and the local player switch alone,
// so a caller comparing counts must reset them.
inline int g_events = 0;  // playbackEvent calls
inline int g_animations = 0;
inline EntityRecord g_localPlayer{};
inline bool g_hasLocalPlayer = false;

inline uint16_t PrecacheEvent(int, const char*) { return 3; }
inline void PlaybackEvent(int, const void*, uint16_t, float, const float*, const float*, float, float, int, int, int,
                          int) {
  ++g_events;
}
inline void WeaponAnim(int, int) { ++g_animations; }
// Reports index 5 although the model itself is null, so the two results do not agree on whether a
// model exists.
inline ModelRecord* LoadModel(const char*, int* index) {
  if (index) *index = 5;
  return nullptr;
}
// Writes all three outputs without a null test.
inline void AngleVectors(const float*, float* f, float* r, float* u) {
  for (int i = 0; i < 3; ++i) f[i] = r[i] = u[i] = 0.0f;
}
inline float RandomFloat(float low, float) { return low; }
inline int32_t RandomLong(int32_t low, int32_t) { return low; }
inline float ClientTime() { return 0.0f; }
inline EntityRecord* LocalPlayer() { return g_hasLocalPlayer ? &g_localPlayer : nullptr; }
inline void ConPrintf(const char*, ...) {}
inline void PlayVoiceSound(const char*, float, int) {}

// Installs the entries into the library's kept table (the rest stays as it is).
inline void Install() {
  EngineFuncTable& t = g_bridge.engine;
  t.precacheEvent = PrecacheEvent;
  t.playbackEvent = PlaybackEvent;
  t.weaponAnim = WeaponAnim;
  t.loadModel = LoadModel;
  t.angleVectors = AngleVectors;
  t.randomFloat = RandomFloat;
  t.randomLong = RandomLong;
  t.clientTime = ClientTime;
  t.localPlayer = LocalPlayer;
  t.conPrintf = ConPrintf;
  t.playVoiceSoundByName = PlayVoiceSound;
  // Drops an event table that an earlier install may have left in the bridge.
  t.eventApi = nullptr;
}

}  // namespace quiet_engine
