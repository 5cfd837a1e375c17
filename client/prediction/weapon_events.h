// Weapon and effect events: their hooks, where shots leave the gun, shells, bullets with penetration, impacts,
// smoke puffs, corpses and the decal reset.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"

// Registers every event handler with the extension layer; called once by Initialize.
void HookWeaponEvents();

// Whether a shooter counts as the local player: the watched player while watching in first person.
bool IsLocalShooter(int entityIndex);
// Whether the local player watches a player through his eyes (in-eye mode, or the in-eye inset).
bool WatchesInFirstPerson();

// The point where a shot leaves the gun.
void GunPosition(const EventArgs* args, float* out, const float* origin);
// The velocity and the start point of an ejected shell.
void ShellEjectInfo(const EventArgs* args, const float* origin, const float* velocity, float* outVelocity,
                    float* outOrigin, const float* forward, const float* right, const float* up, float forwardScale,
                    float upScale, float rightScale, bool reverse);
// Traces the bullets of one weapon event and makes their impact effects.
void FireEventBullets(int shooter, const float* forward, const float* right, const float* up, int shots,
                      const float* source, const float* direction, const float* spread, float distance, int bulletType,
                      int penetration);
// The decal, sparks and puff of one impact.
void ImpactEffects(TraceResult* trace, int red, int green, int blue, bool makePuff, bool makeSparks, char textureType,
                   bool skip);
// Impact particles, ricochet sound and decal.
void PlaceImpactDecal(TraceResult* trace, const char* decalName, char textureType);
// Plays the sound of the hit surface and returns its texture type (0 for an entity that is no player).
char PlaySurfaceHitSound(int shooter, TraceResult* trace, const float* start, const float* end, int bulletType,
                         bool& skyHit);

// A smoke puff of sprite set 0 to 3, or null when the engine gives none. A zero base velocity of a set
// other than 0 is replaced by the local player's and written back scaled.
TempEntityRecord* CreateSmokePuff(int set, const float* origin, const float* direction, float speed, float scale,
                                  int red, int green, int blue, bool wind, float* baseVelocity, float frameRate,
                                  int flags);
// The corpse of a dead player, remembered for the decal reset.
void CreateCorpseTempEntity(const float* origin, const float* angles, const char* modelName, float animationTime,
                            int sequence, int body);

// Temporary-entity callbacks.
void PuffSlideAlongWall(TempEntityRecord* self, TraceResult* trace);
void PuffDrift(TempEntityRecord* self, float frameTime, float now);
void PuffDriftWithWind(TempEntityRecord* self, float frameTime, float now);
void SmokeFade(TempEntityRecord* self, float frameTime, float now);
void RemoveIfBeforeReset(TempEntityRecord* self);
void CorpseLand(TempEntityRecord* self, TraceResult* trace);
void CorpseSink(TempEntityRecord* self, float frameTime, float now);

// Effect event handlers.
void OnCreateSmokeEvent(EventArgs* args);
void OnCreateExploEvent(EventArgs* args);
void OnDecalResetEvent(EventArgs* args);

// A new level (InitHUD): no reset yet, and no corpse remembered.
void WeaponEvents_NewLevel();

// The wind that drifting puffs share.
struct PuffWindState {
  float magnitude[2];   // x and y drift, 0 .. 5
  uint8_t negative[2];  // direction of each: 0 positive, 1 negative
};
extern PuffWindState PuffWind;

extern float DecalResetTime;  // client time of the last decal reset, 0 before the first
constexpr int kCorpseSlots = 64;
struct CorpseSlot {
  TempEntityRecord* record;  // the corpse, null when the slot is free
  float dieTime;             // the die time it was given; once passed the engine may hand the record out again
};
extern CorpseSlot CorpseList[kCorpseSlots];
