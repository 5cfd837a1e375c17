// The built-in sound records, the noise a sound or a player's movement leaves, and its fading.
#include "engine/noise_table.h"

#include <cmath>
#include <cstring>

#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/round_state.h"
#include "support/timers.h"

namespace bot {

namespace {

// Turns engine sounds and players' own actions into a fading noise kept in a player's client-table
// entry. OnSound matches the sound name against records, scales the row's radius by volume and
// attenuation, and charges the player who made the sound or, for another entity, the nearest
// living one. UpdateFootstepNoise works from buttons and velocity instead and stores through
// MakeNoise. Both paths write the same HeardNoise, so each weighs the running noise by
// CurrentVolume before replacing it.
struct BuiltinSound {
  const char* prefix;
  uint32_t kinds;
  float radius;
  float duration;
};

// Longer prefixes stand before the shorter ones they begin with: the search takes the first match.
constexpr BuiltinSound kBuiltinSounds[] = {
    {"weapons/c4_d", kNoiseDefuse, 2048, 3.0f},
    {"weapons/c4_beep", kNoiseDefuse, 1536, 2.0f},
    {"weapons/c4_explode", kNoiseDefuse, 4096, 4.0f},
    {"weapons/c4_p", kNoiseDefuse, 1024, 1.5f},
    {"weapons/sg_explode", kNoiseSGDetonate, 1024, 2.0f},
    {"weapons/explode", kNoiseExplosion, 2048, 3.0f},
    {"weapons/flashbang-", kNoiseExplosion, 2048, 2.0f},
    {"weapons/ric", kNoiseRicochet, 1024, 1.5f},
    {"weapons/bullet_hit", kNoiseRicochet, 1024, 1.5f},
    {"weapons/zoo", kNoiseZoom, 512, 0.5f},
    {"weapons/knife_", kNoiseMisc, 512, 0.5f},
    {"weapons/clip", kNoiseMisc, 512, 0.75f},
    {"weapons/slide", kNoiseMisc, 512, 0.75f},
    {"weapons/bolt", kNoiseMisc, 512, 0.75f},
    {"weapons/reload", kNoiseMisc, 512, 0.75f},
    {"weapons/grenade_hit", kNoiseMisc, 512, 0.5f},
    {"weapons/g_bounce", kNoiseMisc, 512, 0.5f},
    {"weapons/pinpull", kNoiseMisc, 512, 0.5f},
    {"weapons/", kNoiseWeaponFire, 2048, 2.0f},
    {"player/bhit", kNoiseHitFall, 768, 2.0f},
    {"player/head", kNoiseHitFall, 768, 2.0f},
    {"player/pl_", kNoiseFootstep, 1280, 1.5f},
    {"items/gunpick", kNoisePickup, 768, 1.5f},
    {"items/9mm", kNoiseAmmo, 512, 1.0f},
    {"hostage/hos", kNoiseHostage, 1024, 5.0f},
    {"doors/doorm", kNoiseDoor, 1024, 3.5f},
    {"debris/bust", kNoiseBroke, 1024, 3.0f},
};

// Engine button bits.
constexpr int32_t kButtonAttack = 0x1;
constexpr int32_t kButtonUse = 0x20;
constexpr int32_t kButtonReload = 0x2000;

// A fresh noise, or the running one when it is still louder than the new one.
void MakeNoise(HeardNoise& noise, const tstd::Vec3D& position, float volume, float duration, uint32_t kinds) {
  float now = tstd::engine_time();
  // An equally loud noise does replace the running one, so steady movement keeps refreshing
  // position and end time.
  if (noise.endTime > now && noise.CurrentVolume() > volume) return;
  noise.volume = volume;
  noise.startTime = now;
  noise.endTime = now + duration;
  noise.position = position;
  noise.kinds = kinds;
}

}  // namespace

float HeardNoise::CurrentVolume() const {
  float duration = endTime - startTime;
  // A fresh entry has equal start and end times; returning here keeps the division below from a
  // zero divisor.
  if (duration <= 0.0f) return volume;
  float elapsed = tstd::engine_time() - startTime;
  if (elapsed >= duration) return 0.0f;
  if (elapsed <= 0.4f * duration) return volume;
  // With volume 1000 and duration 2 s, the noise stays at 1000 until 0.8 s; at 1.4 s it is 1000 *
  // (1 - 0.6 / 1.2) = 500.
  return volume * (1.0f - (elapsed - 0.4f * duration) / (0.6f * duration));
}

NoiseTable& NoiseTable::instance() {
  static NoiseTable table;
  return table;
}

void NoiseTable::LoadDefaults() {
  // Clearing first lets this run again without duplicate rows; pushing in array order keeps the
  // longer prefixes in front.
  records.clear();
  for (const BuiltinSound& s : kBuiltinSounds)
    records.push(SoundRecord{String(s.prefix), s.kinds, s.radius, s.duration});
}

// The result points into records, so it must not be kept across a change of that array.
// "weapons/c4_disarm" stops at the "weapons/c4_d" row, while a weapon name no earlier row matches
// falls through to "weapons/".
const SoundRecord* NoiseTable::FindSound(const char* name) const {
  if (name == nullptr) return nullptr;
  size_t length = std::strlen(name);
  for (const SoundRecord& r : records)
    if (length >= r.prefix.length() && std::memcmp(name, r.prefix.c_str(), r.prefix.length()) == 0) return &r;
  return nullptr;
}

void NoiseTable::OnSound(Edict* entity, const char* name, float volume, float attenuation) {
  Game& g = game();
  if (!g.IsValidEntity(entity) || name == nullptr || name[0] == '\0') return;
  tstd::Vec3D position = g.GetEntityOrigin(entity);
  // An origin within 0.01 of zero on all three axes counts as no position, and the sound is
  // dropped.
  if (std::fabs(position.x) < 0.01f && std::fabs(position.y) < 0.01f && std::fabs(position.z) < 0.01f) return;
  const SoundRecord* record = FindSound(name);
  if (record == nullptr) return;
  // Recorded before an owner is sought, so the smoke counts even when no player receives the
  // noise.
  if ((record->kinds & kNoiseSGDetonate) != 0) GameState::instance().RecordSmokeBurst(entity, position);
  // Attenuation 0.8 leaves the radius as it is: 2048 at full volume stays 2048, and attenuation
  // 1.6 halves it to 1024. At 0.01 or below the factor is a flat 4, which also avoids dividing by
  // zero.
  float loudness = record->radius * (attenuation > 0.01f ? 0.8f / attenuation : 4.0f) * volume;

  ClientTable& table = ClientTable::instance();
  ClientEntry* owner = nullptr;
  if (g.IsValidPlayer(entity)) {
    owner = table.find(entity);
  } else {
    // Squared distances are enough for a comparison. The first living player is taken whatever
    // best holds, so its starting 0 doesn't matter.
    float best = 0.0f;
    for (int i = 1; i < ClientTable::kSlots; ++i) {
      ClientEntry& e = table.entry(i);
      if ((e.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive)) continue;
      tstd::Vec3D d = e.origin - position;
      float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
      if (owner == nullptr || d2 < best) {
        owner = &e;
        best = d2;
      }
    }
  }
  if (owner == nullptr) return;

  HeardNoise& noise = owner->noise;
  float now = tstd::engine_time();
  if (noise.endTime > now) {
    // Read before the times below are overwritten, because the fade is computed from them.
    float current = noise.CurrentVolume();
    if (current >= loudness) {
      // A louder noise of another kind keeps running; one of the same kind starts over at its current loudness.
      if ((noise.kinds & record->kinds) == 0) return;
      noise.position = position;
      noise.startTime = now;
      noise.endTime = now + record->duration;
      noise.kinds = record->kinds;
      // The faded level becomes the new full volume, so a repeat never raises it. A 2048 noise of
      // 2 s is down to 1024 after 1.4 s; a sound of loudness 1000 sharing a kind bit restarts it
      // at 1024.
      noise.volume = current;
      return;
    }
  }
  noise.position = position;
  noise.kinds = record->kinds;
  noise.startTime = now;
  noise.endTime = now + record->duration;
  noise.volume = loudness;
}

void NoiseTable::UpdateFootstepNoise(int index) {
  EngineGlobals* globals = engine().globals();
  int clients = globals != nullptr ? globals->max_clients : 0;
  // Client index 0 lives in table slot 1, hence the second bound. Without engine globals the
  // client count is 0 and every index is refused.
  if (index < 0 || index >= clients || index + 1 >= ClientTable::kSlots) return;
  ClientEntry& entry = ClientTable::instance().entry(index + 1);
  Edict* e = entry.entity;
  if (!game().IsValidEntity(e)) return;
  const EntityVars& v = e->v;
  // Including the previous buttons lets a press that has just ended still count. The branches
  // below run by priority: attack, then use or reload, then ladder, then walking.
  int32_t buttons = v.button | v.oldbuttons;
  float radius = 0.0f, duration = 0.0f;
  uint32_t kinds = 0;
  if ((buttons & kButtonAttack) != 0) {
    kinds = kNoiseWeaponFire;
    radius = 2048.0f;
    duration = 0.3f;
  } else if ((buttons & (kButtonUse | kButtonReload)) != 0) {
    kinds = kNoiseMisc;
    radius = 512.0f;
    duration = 0.5f;
  } else if (v.movetype == kMoveFly) {
    // On a ladder only climbing is heard.
    if (std::fabs(v.velocity[2]) <= 50.0f) return;
    kinds = kNoiseMisc;
    radius = 1024.0f;
    duration = 0.3f;
  } else {
    if (cv("mp_footsteps").value() <= 0.0f) return;
    // Vertical speed is left out, so falling straight down makes no footstep noise. A speed of 260
    // gives radius 1280, and 130 gives 640.
    float speed = std::sqrt(v.velocity[0] * v.velocity[0] + v.velocity[1] * v.velocity[1]);
    kinds = kNoiseFootstep;
    radius = speed / 260.0f * 1280.0f;
    duration = 0.3f;
  }
  // A player standing still leaves the earlier noise to fade undisturbed.
  if (radius <= 0.0f) return;
  MakeNoise(entry.noise, tstd::Vec3D(v.origin[0], v.origin[1], v.origin[2]), radius, duration, kinds);
}

}  // namespace bot
