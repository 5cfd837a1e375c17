// Engine entries the event handlers call, answering plainly over a box world without logging or allocating.
#pragma once

#include <strings.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/bridge.h"
#include "hud/hud.h"
#include "prediction/weapon_events.h"
#include "tests/boxworld/box_world.h"

namespace quiet_events {

// Stands in for the engine while weapon event handlers run. Install writes these functions into
// the tables of g_bridge and then calls HookWeaponEvents, after which Handler finds a hooked
// handler by its script name. World queries go to the box world in g_world, temporary entities
// come from a fixed ring, and most other effects only raise a counter. All state is global and
// Install resets only the hook count, so the clock, the random seed, the hull and the counter
// carry over between runs unless the caller sets them.
constexpr int kRecords = 64;
constexpr int kMaxHooks = 64;

inline CBoxWorld* g_world = nullptr;
// Holds the hull of the last SetTraceHull call; later traces keep using it until it is set again.
inline int g_hull = 0;
inline uint32_t g_random = 1;  // the engine's random source, reseeded per run
inline float g_time = 100.0f;
// Counts from one, while IsLocalPlayer takes a slot that counts from zero: the value 1 matches
// slot 0.
inline int g_localPlayer = 1;
inline float g_viewHeight[3] = {0.0f, 0.0f, 17.0f};
inline EntityRecord g_viewModel{};
inline TempEntityRecord g_records[kRecords]{};
inline int g_nextRecord = 0;
// One record answers for every positive model index, so a change made through one index shows
// through all of them.
inline ModelRecord g_model{};
inline const char* g_scripts[kMaxHooks]{};
inline EventHandlerFn g_handlers[kMaxHooks]{};
inline int g_hookCount = 0;
inline int g_effects = 0;  // sounds, decals, particles and streaks made
// A single switch of value 1 shared by three client settings; changing it changes them together.
inline CvarRecord g_on{"on", nullptr, 0, 1.0f, nullptr};

// A linear congruential step that relies on unsigned wrap-around. The low eight bits are dropped
// because they repeat with short periods in such a generator, which leaves a 24-bit result.
inline uint32_t Next() {
  g_random = g_random * 1664525u + 1013904223u;
  return g_random >> 8;
}
inline float RandomFloat(float low, float high) {
  // Dividing by 65535 rather than 65536 lets both ends of the range come up.
  const float unit = static_cast<float>(Next() & 0xFFFF) / 65535.0f;
  return low + (high - low) * unit;
}
inline int32_t RandomLong(int32_t low, int32_t high) {
  if (high <= low) return low;
  // The width is taken in unsigned arithmetic so that far-apart bounds cannot overflow: -2 to 3
  // gives 6 values. The full 32-bit range wraps to 0, and the fallback to 1 in the next line then
  // avoids a division by zero.
  const uint32_t range = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
  return static_cast<int32_t>(static_cast<uint32_t>(low) + Next() % (range ? range : 1u));
}
inline int MaxClients() { return 32; }
inline float ClientTime() { return g_time; }
inline float CvarFloat(const char* name) { return name && std::strcmp(name, "r_decals") == 0 ? 4096.0f : 0.0f; }
// Without a world the answer is empty space and trueContents is left unwritten.
inline int PointContents(const float* point, int* trueContents) {
  return g_world ? g_world->CountedContents(point, trueContents) : kContentsEmpty;
}
inline ModelRecord* ModelByIndex(int index) { return index > 0 ? &g_model : nullptr; }
inline void ConDevPrintf(const char*, ...) {}
inline void ConsolePrint(const char*) {}
inline EntityRecord* ViewModel() { return &g_viewModel; }
inline const char* GameDirectory() { return "halvornr"; }
// Keeps the script pointer and not a copy, so the string must outlive the table. Hooks past
// kMaxHooks are dropped silently.
inline void HookEvent(const char* script, EventHandlerFn handler) {
  if (g_hookCount < kMaxHooks) {
    g_scripts[g_hookCount] = script;
    g_handlers[g_hookCount++] = handler;
  }
}
// Turns pitch, yaw and roll in degrees into three unit axes; any output may be null. Yaw 90 alone
// gives forward (0, 1, 0), right (1, 0, 0) and up (0, 0, 1), up to rounding. A positive pitch
// points forward downwards.
inline void AngleVectors(const float* angles, float* forward, float* right, float* up) {
  const float k = 3.14159265f / 180.0f;
  const float sp = std::sin(angles[0] * k), cp = std::cos(angles[0] * k);
  const float sy = std::sin(angles[1] * k), cy = std::cos(angles[1] * k);
  const float sr = std::sin(angles[2] * k), cr = std::cos(angles[2] * k);
  if (forward) {
    forward[0] = cp * cy;
    forward[1] = cp * sy;
    forward[2] = -sp;
  }
  if (right) {
    right[0] = -sr * sp * cy + cr * sy;
    right[1] = -sr * sp * sy - cr * cy;
    right[2] = -sr * cp;
  }
  if (up) {
    up[0] = cr * sp * cy + sr * sy;
    up[1] = cr * sp * sy - sr * cy;
    up[2] = cr * cp;
  }
}

// The engine's temporary entities: a fixed ring, the oldest record handed out again.
inline TempEntityRecord* Alloc(const float* origin, ModelRecord* model) {
  // After 64 allocations the first record is handed out again, even if its time is not up, so a
  // kept pointer may come to describe another entity.
  TempEntityRecord* t = &g_records[g_nextRecord];
  g_nextRecord = (g_nextRecord + 1) % kRecords;
  // Wipes what the previous use left behind, callbacks included, before the new fields go in.
  std::memset(t, 0, sizeof *t);
  if (origin) std::memcpy(t->entity.origin, origin, sizeof t->entity.origin);
  t->entity.model = model;
  t->dieTime = g_time + 1.0f;
  return t;
}
inline void ImpactParticles(const float*) { ++g_effects; }
inline void SplashStreaks(const float*, const float*, int, int, float, int, int) { ++g_effects; }
inline TempEntityRecord* TempModel(const float* origin, const float* velocity, const float* angles, float life, int,
                                   int) {
  TempEntityRecord* t = Alloc(origin, &g_model);
  // The velocity is kept in the baseline's origin. Unlike the origin, velocity and angles are read
  // without a null test, so callers must pass both.
  std::memcpy(t->entity.baseline.origin, velocity, sizeof t->entity.baseline.origin);
  std::memcpy(t->entity.angles, angles, sizeof t->entity.angles);
  // Replaces the one-second default from Alloc: at time 100 a life of 2.5 ends at 102.5.
  t->dieTime = g_time + life;
  return t;
}
inline TempEntityRecord* AnimatedSprite(const float* origin, ModelRecord* model, float) {
  return model ? Alloc(origin, model) : nullptr;
}
inline int DecalIndex(int id) { return id; }
inline int DecalIndexByName(const char*) { return 1; }
inline void PlaceDecal(int, int, int, const float*, int) { ++g_effects; }
inline TempEntityRecord* AllocTempEntity(const float* origin, ModelRecord* model) { return Alloc(origin, model); }

inline void PlaySound(int, const float*, int, const char*, float, float, int, int) { ++g_effects; }
inline void StopSound(int, int, const char*) {}
inline int ModelIndex(const char*) { return 1; }
inline int IsLocalPlayer(int slot) { return slot == g_localPlayer - 1 ? 1 : 0; }
inline void LocalViewHeight(float* offset) { std::memcpy(offset, g_viewHeight, sizeof g_viewHeight); }
// Translates the trace's index into the world's entity list to that entity's own number in info; 0
// covers a missing world, trace or entity.
inline int EntityIndexFromTrace(TraceResult* trace) {
  const PhysEntity* e = g_world && trace ? g_world->PhysEnt(trace->hitEntity) : nullptr;
  return e ? e->info : 0;
}
inline PhysEntRecord* PhysEntByIndex(int index) { return g_world ? g_world->PhysEnt(index) : nullptr; }
inline void SetUpPrediction(int, int) {}
inline void PushPlayerStates() {}
inline void PopPlayerStates() {}
inline void SetSolidPlayers(int) {}
inline void SetTraceHull(int hull) { g_hull = hull; }
// Without a world the result is not touched, so the caller's earlier contents remain.
inline void PlayerTrace(const float* start, const float* end, int, int ignore, TraceResult* result) {
  if (g_world) *result = g_world->CountedTrace(start, end, g_hull, ignore);
}
inline void WeaponAnimation(int, int) {}
inline const char* HitTextureName(int entity, const float* start, const float* end) {
  return g_world ? g_world->CountedTexture(entity, start, end) : nullptr;
}
inline void ClearDecals(void*) {}

inline EventApi g_eventApi{};
inline EffectsApi g_effectsApi{};

// Installs the entries into the library's kept table, hooks every handler (the game folder is
// "halvornr") and turns sparks and wall puffs on.
inline void Install(CBoxWorld* world) {
  g_world = world;
  EngineFuncTable& t = g_bridge.engine;
  t.maxClients = MaxClients;
  t.clientTime = ClientTime;
  t.cvarFloat = CvarFloat;
  t.randomFloat = RandomFloat;
  t.randomLong = RandomLong;
  t.pointContents = PointContents;
  t.modelByIndex = ModelByIndex;
  t.conDevPrintf = ConDevPrintf;
  t.consolePrint = ConsolePrint;
  t.viewModel = ViewModel;
  t.gameDirectory = GameDirectory;
  t.hookEvent = HookEvent;
  t.angleVectors = AngleVectors;
  EventApi& v = g_eventApi;
  v.playSound = PlaySound;
  v.stopSound = StopSound;
  v.modelIndex = ModelIndex;
  v.isLocalPlayer = IsLocalPlayer;
  v.localViewHeight = LocalViewHeight;
  v.entityIndexFromTrace = EntityIndexFromTrace;
  v.physEntByIndex = PhysEntByIndex;
  v.setUpPrediction = SetUpPrediction;
  v.pushPlayerStates = PushPlayerStates;
  v.popPlayerStates = PopPlayerStates;
  v.setSolidPlayers = SetSolidPlayers;
  v.setTraceHull = SetTraceHull;
  v.playerTrace = PlayerTrace;
  v.weaponAnimation = WeaponAnimation;
  v.hitTextureName = HitTextureName;
  EffectsApi& f = g_effectsApi;
  f.impactParticles = ImpactParticles;
  f.splashStreaks = SplashStreaks;
  f.tempModel = TempModel;
  f.animatedSprite = AnimatedSprite;
  f.decalIndex = DecalIndex;
  f.decalIndexByName = DecalIndexByName;
  f.placeDecal = PlaceDecal;
  f.allocTempEntity = AllocTempEntity;
  t.eventApi = &g_eventApi;
  t.effectsApi = &g_effectsApi;
  g_bridge.render.clearDecals = ClearDecals;
  g_bridge.renderHeld = true;
  g_client.cvars.weaponSparks = &g_on;
  g_client.cvars.wallPuff = &g_on;
  g_client.cvars.rightHand = &g_on;
  g_model.frameCount = 4;
  // Starting from zero keeps a second Install from adding every handler again. The hooking comes
  // last, when the entries it may call are in place.
  g_hookCount = 0;
  HookWeaponEvents();
}

// The handler hooked for a script, null when none.
inline EventHandlerFn Handler(const char* script) {
  // Letter case is ignored, and the earliest hook wins if a script was hooked twice.
  for (int i = 0; i < g_hookCount; ++i)
    if (strcasecmp(g_scripts[i], script) == 0) return g_handlers[i];
  return nullptr;
}

}  // namespace quiet_events
