// NoiseTable and HeardNoise: the sounds and movements that leave a fading noise on the nearest player.
#pragma once

#include <cstdint>

#include "engine/edict.h"
#include "engine/names.h"
#include "support/array.h"
#include "support/vector.h"

namespace bot {

// Kind bits of a noise; the game-definition file names them in its "Flags" key.
enum NoiseKind : uint32_t {
  kNoiseHitFall = 0x1,
  kNoisePickup = 0x2,
  kNoiseZoom = 0x4,
  kNoiseAmmo = 0x8,
  kNoiseHostage = 0x10,
  kNoiseBroke = 0x20,
  kNoiseDoor = 0x40,
  kNoiseDefuse = 0x80,
  kNoiseSGDetonate = 0x100,
  kNoiseWeaponFire = 0x200,
  kNoiseFootstep = 0x400,
  kNoiseExplosion = 0x800,
  kNoiseRicochet = 0x1000,
  kNoiseMisc = 0x2000,
};

struct NoiseKindName {
  const char* name;
  uint32_t bit;
};
inline constexpr NoiseKindName kNoiseKindNames[] = {
    {"HitFall", kNoiseHitFall},
    {"Pickup", kNoisePickup},
    {"Zoom", kNoiseZoom},
    {"Ammo", kNoiseAmmo},
    {"Hostage", kNoiseHostage},
    {"Broke", kNoiseBroke},
    {"Door", kNoiseDoor},
    {"Defuse", kNoiseDefuse},
    {"SGDetonate", kNoiseSGDetonate},
    {"WeaponFire", kNoiseWeaponFire},
    {"Footstep", kNoiseFootstep},
    {"Explosion", kNoiseExplosion},
    {"Ricochet", kNoiseRicochet},
    {"Misc", kNoiseMisc},
};

// The noise one player made last; lives in the player's client-table entry.
struct HeardNoise {
  tstd::Vec3D position;
  float volume = 0.0f;     // loudness at the start
  float endTime = 0.0f;    // engine time when it is gone
  float startTime = 0.0f;  // engine time when it began
  uint32_t kinds = 0;      // NoiseKind bits

  // Full volume for the first 40 % of its duration, then falling linearly to 0 at the end.
  float CurrentVolume() const;
};

// One sound name prefix and the noise it makes.
struct SoundRecord {
  String prefix;
  uint32_t kinds = 0;
  float radius = 0.0f;
  float duration = 0.0f;  // seconds
};

class NoiseTable {
 public:
  static NoiseTable& instance();

  // Back to the built-in rows.
  void LoadDefaults();
  // The first record, in table order, whose prefix the name begins with; null for none.
  const SoundRecord* FindSound(const char* name) const;
  // The hooked sound function: before the engine plays a sound.
  void OnSound(Edict* entity, const char* name, float volume, float attenuation);
  // The noise of a player's own actions; index counted from 0.
  void UpdateFootstepNoise(int index);

  tstd::Array<SoundRecord> records;  // search order; the game definitions may replace them all

 private:
  NoiseTable() { LoadDefaults(); }
};

}  // namespace bot
