// The effects weapon events share: gun position, shell ejection, bullets with penetration, impacts and surface sounds.
#include <cstdio>
#include <cstring>

#include "core/bridge.h"
#include "core/client_state.h"
#include "core/spectator_state.h"
#include "prediction/player_move.h"
#include "prediction/weapon_events.h"

namespace {

// Turns a weapon event into what is seen and heard: where the gun and the ejected shell are, and
// what a bullet does to the surfaces it meets. FireEventBullets follows a shot from surface to
// surface. At a hit it lets PlaySurfaceHitSound play the sound and name the surface type, then
// passes that type to ImpactEffects, which picks a decal, has PlaceImpactDecal put it down and
// adds sparks and a smoke puff. The traces run between pushPlayerStates and popPlayerStates, so
// those two must stay paired.
constexpr int kContentsSolidCode = -2;
constexpr int kBrushSolid = 4;
constexpr int kMovePushStep = 13;
// A random source that never lands inside the unit circle must not hang the event.
constexpr int kMaxPelletDraws = 32;

// Shared buffer, rewritten by ImpactEffects for its next decal; a pointer to it is good only until
// then.
char g_decalName[32];

// The engine's player slot of an entity index, without overflow for any index.
int Slot(int index) { return static_cast<int>(static_cast<unsigned>(index) - 1u); }

// Entity 0 is the world, so player indices start at 1 and include maxClients itself.
bool IsPlayer(int index) { return index >= 1 && index <= Engine().maxClients(); }

// The farthest hit from which a bullet may still go on. Types not listed, pellets of type 4 among
// them, get 0 and stop at their first surface.
float PenetrationLimit(int bulletType) {
  switch (bulletType) {
    case 1:
    case 15: return 800.0f;
    case 9: return 500.0f;
    case 10: return 8000.0f;
    case 11: return 5000.0f;
    case 12: return 4000.0f;
    case 13: return 1000.0f;
    case 14: return 2000.0f;
    default: return 0.0f;
  }
}

bool CvarOn(const CvarRecord* cvar) { return cvar && cvar->value != 0.0f; }

// One surface letter with its sounds; count must match the length of the array, because the random
// pick is drawn from it.
struct SurfaceSounds {
  char type;
  const char* const* sounds;
  int count;
  float volume;
  float attenuation;
};
constexpr const char* kMetal[] = {"player/pl_metal1.wav", "player/pl_metal2.wav"};
constexpr const char* kDirt[] = {"player/pl_dirt1.wav", "player/pl_dirt2.wav", "player/pl_dirt3.wav"};
// The vent's two slots name the same file on purpose.
constexpr const char* kVent[] = {"player/pl_duct1.wav", "player/pl_duct1.wav"};
constexpr const char* kGrate[] = {"player/pl_grate1.wav", "player/pl_grate4.wav"};
constexpr const char* kTile[] = {"player/pl_tile1.wav", "player/pl_tile3.wav", "player/pl_tile2.wav",
                                 "player/pl_tile4.wav"};
constexpr const char* kSlosh[] = {"player/pl_slosh1.wav", "player/pl_slosh3.wav", "player/pl_slosh2.wav",
                                  "player/pl_slosh4.wav"};
constexpr const char* kSnow[] = {"player/pl_snow1.wav", "player/pl_snow2.wav", "player/pl_snow3.wav",
                                 "player/pl_snow4.wav", "player/pl_snow5.wav", "player/pl_snow6.wav"};
constexpr const char* kWood[] = {"debris/wood1.wav", "debris/wood2.wav", "debris/wood3.wav"};
constexpr const char* kGlass[] = {"debris/glass1.wav", "debris/glass2.wav", "debris/glass3.wav"};
constexpr const char* kFlesh[] = {"weapons/bullet_hit1.wav", "weapons/bullet_hit2.wav"};
constexpr const char* kStep[] = {"player/pl_step1.wav", "player/pl_step2.wav"};
constexpr SurfaceSounds kSurfaceSounds[] = {
    {'M', kMetal, 2, 0.9f, 0.8f}, {'D', kDirt, 3, 0.9f, 0.8f},  {'V', kVent, 2, 0.5f, 0.8f},
    {'G', kGrate, 2, 0.9f, 0.8f}, {'T', kTile, 4, 0.8f, 0.8f},  {'S', kSlosh, 4, 0.9f, 0.8f},
    {'N', kSnow, 6, 0.7f, 0.8f},  {'W', kWood, 3, 0.9f, 0.8f},  {'P', kGlass, 3, 0.8f, 0.8f},
    {'Y', kGlass, 3, 0.8f, 0.8f}, {'F', kFlesh, 2, 1.0f, 1.0f},
};
// Used for type 0 and for letters without a row, such as 'C'.
constexpr SurfaceSounds kOtherSurface{0, kStep, 2, 0.9f, 0.8f};

const SurfaceSounds& SoundsOf(char type) {
  for (const SurfaceSounds& s : kSurfaceSounds)
    if (s.type == type) return s;
  return kOtherSurface;
}

// Copies at most size - 1 characters; the rest of a longer name is dropped.
void CopyBounded(char* out, size_t size, const char* in) {
  size_t n = 0;
  while (n + 1 < size && in[n]) {
    out[n] = in[n];
    ++n;
  }
  out[n] = '\0';
}

// The world part of the surface test: the texture's type from the materials, with its sky flag.
char WorldTextureType(const TraceResult* trace, const float* start, const float* end, bool& skyHit) {
  const char* raw = Engine().eventApi->hitTextureName(trace->hitEntity, start, end);
  if (!raw) return 0;
  char name[64];
  CopyBounded(name, sizeof name, raw);
  const char* p = name;
  // Compared before any prefix is dropped, so only a texture named exactly "sky" sets the flag.
  if (std::strcmp(name, "sky") == 0) {
    skyHit = true;
  } else if (p[0] == '-' || p[0] == '+') {
    p += p[1] ? 2 : 1;  // a lone sign has no frame character to drop
  } else if (p[0] == '{' || p[0] == ' ' || p[0] == '!' || p[0] == '~') {
    ++p;
  }
  // Room for 16 characters and the terminator; the prefix is dropped first so that it does not use
  // up one of them.
  char lookup[17];
  CopyBounded(lookup, sizeof lookup, p);
  return PlayerMove_FindTextureType(lookup);
}

}  // namespace

// Mode 4 says yes and mode 0 says no without looking further; in any other mode the inset decides,
// where 3.7 still counts and 4.0 does not.
bool WatchesInFirstPerson() {
  if (SpectatorState.mode == 4) return true;
  if (SpectatorState.mode == 0) return false;
  const float inset = Engine().cvarFloat("spec_pip_internal");  // read as an integer: 3 is the in-eye inset
  return inset >= 3.0f && inset < 4.0f;
}

// The watched target is compared as an entity index, while the engine is asked by slot, which is
// one lower: entity 1 is slot 0.
bool IsLocalShooter(int entityIndex) {
  if (WatchesInFirstPerson()) return entityIndex == SpectatorState.target;
  return Engine().eventApi->isLocalPlayer(Slot(entityIndex)) != 0;
}

void GunPosition(const EventArgs* args, float* out, const float* origin) {
  float offset[3] = {0.0f, 0.0f, 17.0f};
  const int shooter = args->entityIndex;
  if (IsPlayer(shooter)) {
    // While watching someone in first person, the local view height is not used and the event's
    // ducking flag decides between 17 and 12. A shooter that is no player keeps 17.
    if (IsLocalShooter(shooter) && !WatchesInFirstPerson()) Engine().eventApi->localViewHeight(offset);
    else if (args->ducking == 1) offset[2] = 12.0f;
  }
  for (int a = 0; a < 3; ++a) out[a] = origin[a] + offset[a];
}

void ShellEjectInfo(const EventArgs* args, const float* origin, const float* velocity, float* outVelocity,
                    float* outOrigin, const float* forward, const float* right, const float* up, float forwardScale,
                    float upScale, float rightScale, bool reverse) {
  float offset[3] = {0.0f, 0.0f, 17.0f};
  const int shooter = args->entityIndex;
  if (IsPlayer(shooter)) {
    if (IsLocalShooter(shooter)) Engine().eventApi->localViewHeight(offset);
    else if (args->ducking == 1) offset[2] = 12.0f;
  }
  EngineFuncTable& e = Engine();
  // Drawn in separate statements so that the order of the random calls is fixed; inside one
  // expression the language would leave it open.
  const float r = e.randomFloat(50.0f, 70.0f);
  const float u = e.randomFloat(75.0f, 175.0f);
  const float f = e.randomFloat(25.0f, 250.0f);
  // The shell leaves on the side opposite to rightScale, unless reverse is set. With rightScale 4
  // and r = 60 the sideways speed is -60 along right, and +60 with reverse.
  const float sign = rightScale > 0.0f ? -1.0f : 1.0f;
  for (int a = 0; a < 3; ++a) {
    const float side = sign * r * right[a];
    outVelocity[a] = (reverse ? velocity[a] * 0.5f - side : velocity[a] * 0.5f + side) + u * up[a] + f * forward[a];
    outOrigin[a] = origin[a] + offset[a] + velocity[a] * 0.1f + up[a] * upScale + forward[a] * forwardScale +
                   right[a] * rightScale;
  }
}

// For type 4, spread is the size of a cone and a random point is drawn inside it for each pellet.
// For other types, spread already holds the finished sideways and upward offsets. A penetration of
// 0 traces nothing and leaves no effects.
void FireEventBullets(int shooter, const float* forward, const float* right, const float* up, int shots,
                      const float* source, const float* direction, const float* spread, float distance, int bulletType,
                      int penetration) {
  EngineFuncTable& e = Engine();
  EventApi& ev = *e.eventApi;
  const float limit = PenetrationLimit(bulletType);
  for (int shot = 0; shot < shots; ++shot) {
    float start[3] = {source[0], source[1], source[2]};
    float dir[3];
    if (bulletType == 4) {
      float x = 0.0f, y = 0.0f;
      for (int draw = 0; draw < kMaxPelletDraws; ++draw) {
        // Adding two draws gives a value from -1 to 1 that favours the middle; pairs outside the
        // unit circle are drawn again.
        x = e.randomFloat(-0.5f, 0.5f) + e.randomFloat(-0.5f, 0.5f);
        y = e.randomFloat(-0.5f, 0.5f) + e.randomFloat(-0.5f, 0.5f);
        if (!(x * x + y * y > 1.0f)) break;
        // When the last draw fails too, the pellet flies straight along the direction.
        if (draw == kMaxPelletDraws - 1) x = y = 0.0f;
      }
      for (int a = 0; a < 3; ++a) dir[a] = direction[a] + x * spread[0] * right[a] + y * spread[1] * up[a];
    } else {
      for (int a = 0; a < 3; ++a) dir[a] = direction[a] + spread[0] * right[a] + spread[1] * up[a];
    }
    float end[3];
    for (int a = 0; a < 3; ++a) end[a] = start[a] + dir[a] * distance;
    float remaining = distance;
    int left = penetration;

    // The player states pushed here are popped after the loop below, which is why that loop ends
    // with break and must not return.
    ev.setUpPrediction(0, 1);
    ev.pushPlayerStates();
    ev.setSolidPlayers(Slot(shooter));
    // The condition does not change during the loop; it only skips a penetration of 0. The breaks
    // end it: a start inside solid, a hit at distance zero, or no penetrations left.
    while (penetration != 0) {
      int trueContents = 0;
      if (e.pointContents(start, &trueContents) == kContentsSolidCode) break;
      TraceResult tr{};
      ev.setTraceHull(2);
      ev.playerTrace(start, end, 0, -1, &tr);
      const float hit = tr.fraction * remaining;
      if (hit == 0.0f) break;
      // For type 1 the limit is 800: a hit after 700 units takes one penetration away, a hit after
      // 900 takes all of them.
      left = hit <= limit ? left - 1 : 0;
      bool skyHit = false;
      const char type = PlaySurfaceHitSound(shooter, &tr, start, end, bulletType, skyHit);
      int red = 40, green = 40, blue = 40;
      bool sparks = true;
      if (type == 'C') {
        red = green = blue = 65;
      } else if (type == 'W') {
        red = 75;
        green = 42;
        blue = 15;
        sparks = false;
      }
      // Comes before the check on what is left, so the surface that stops the bullet is marked as
      // well.
      ImpactEffects(&tr, red, green, blue, true, sparks, type, skyHit);
      if (left <= 0) break;
      // The range left after the hit is halved: 2000 units with a hit at 600 leave 700.
      remaining = (remaining - hit) * 0.5f;
      for (int a = 0; a < 3; ++a) {
        // The starting penetration count also serves as the depth of the step: with 2, the bullet
        // resumes two lengths of dir behind the surface it hit.
        start[a] = tr.endPos[a] + dir[a] * static_cast<float>(penetration);
        end[a] = start[a] + dir[a] * remaining;
      }
      // Out of solid again means the wall was thin enough. A trace back toward the source finds
      // its far side and marks the exit there. Otherwise the next round meets the same solid point
      // and stops.
      if (e.pointContents(start, &trueContents) != kContentsSolidCode) {
        TraceResult exit{};
        ev.setTraceHull(2);
        ev.playerTrace(start, source, 0, -1, &exit);
        if (!exit.startSolid) ImpactEffects(&exit, red, green, blue, true, sparks, type, skyHit);
      }
    }
    ev.popPlayerStates();
  }
}

void ImpactEffects(TraceResult* trace, int red, int green, int blue, bool makePuff, bool makeSparks, char textureType,
                   bool skip) {
  // Set for sky hits, which get no decal, sparks or puff.
  if (skip) return;
  EngineFuncTable& e = Engine();
  const PhysEntRecord* pe = e.eventApi->physEntByIndex(trace->hitEntity);
  if (!pe || pe->solid != kBrushSolid) return;
  // Picks "{break1" to "{break3" for class number 1, "{bproof1" for other entities with a special
  // render mode, and "{shot1" to "{shot5" for the rest.
  if (pe->classNumber == 1) std::snprintf(g_decalName, sizeof g_decalName, "{break%i", e.randomLong(0, 2) + 1);
  else if (pe->renderMode != 0) std::snprintf(g_decalName, sizeof g_decalName, "{bproof1");
  else std::snprintf(g_decalName, sizeof g_decalName, "{shot%i", e.randomLong(0, 4) + 1);
  PlaceImpactDecal(trace, g_decalName, textureType);

  if (CvarOn(g_client.cvars.weaponSparks) && makeSparks) {
    const float* n = trace->planeNormal;
    float d[3];
    for (int a = 0; a < 3; ++a) d[a] = n[a] * n[a] * e.randomFloat(4.0f, 12.0f);
    e.effectsApi->splashStreaks(trace->endPos, d, 4, e.randomLong(5, 7), d[2], -75, 75);
  }
  if (CvarOn(g_client.cvars.wallPuff) && makePuff) {
    static const char* const kWallPuffs[] = {"sprites/wall_puff1.spr", "sprites/wall_puff2.spr",
                                             "sprites/wall_puff3.spr", "sprites/wall_puff4.spr"};
    const int32_t pick = e.randomLong(0, 3);
    // The engine's random value is checked before it indexes the table; anything out of range
    // takes the first sprite.
    const char* sprite = kWallPuffs[pick >= 0 && pick < 4 ? pick : 0];
    ModelRecord* model = e.modelByIndex(e.eventApi->modelIndex(sprite));
    if (TempEntityRecord* puff = e.effectsApi->animatedSprite(trace->endPos, model, 35.0f)) {
      puff->thinkCallback = PuffDriftWithWind;
      puff->hitCallback = PuffSlideAlongWall;
      // Contains the 0x80000 bit that event_smoke.cpp calls kThinkEachFrame and also sets on its
      // own puffs.
      puff->flags |= 0x81000;
      EntityStateRecord& state = puff->entity.curState;
      state.renderColor[0] = static_cast<uint8_t>(red);
      state.renderColor[1] = static_cast<uint8_t>(green);
      state.renderColor[2] = static_cast<uint8_t>(blue);
      state.renderMode = 5;
      state.renderAmount = e.randomLong(100, 180);
      state.scale = 0.5f;
      // The baseline origin holds a temp entity's velocity, so the puff starts at 25 units per
      // second straight off the surface; its two callbacks change the same field.
      for (int a = 0; a < 3; ++a) puff->entity.baseline.origin[a] = trace->planeNormal[a] * 25.0f;
    }
  }
}

// Particles and the ricochet sound come first and need no decal: a missing name, an unsuitable
// entity or r_decals at 0 only prevents the mark itself.
void PlaceImpactDecal(TraceResult* trace, const char* decalName, char textureType) {
  EngineFuncTable& e = Engine();
  e.effectsApi->impactParticles(trace->endPos);
  const int32_t r = e.randomLong(0, 32767);
  // True for about half of the draws, so roughly every second impact has a ricochet sound.
  if (r < 16383) {
    const char* sound;
    if (textureType == 'V' || textureType == 'M') {
      sound = r % 2 == 0 ? "weapons/ric_metal-1.wav" : "weapons/ric_metal-2.wav";
    } else {
      static const char* const kRicochets[] = {"weapons/ric1.wav", "weapons/ric2.wav", "weapons/ric3.wav",
                                               "weapons/ric4.wav", "weapons/ric5.wav", "weapons/ric_conc-1.wav"};
      const int pick = r % 6;
      // The remainder of a negative number is negative in C++: -7 % 6 is -1, which becomes index
      // 1.
      sound = kRicochets[pick >= 0 ? pick : -pick];
    }
    e.eventApi->playSound(-1, trace->endPos, 0, sound, 1.0f, 0.8f, 0, 100);
  }
  if (!decalName || !decalName[0]) return;
  const PhysEntRecord* pe = e.eventApi->physEntByIndex(trace->hitEntity);
  if (!pe || (pe->solid != kBrushSolid && pe->moveType != kMovePushStep)) return;
  if (e.cvarFloat("r_decals") == 0.0f) return;
  e.effectsApi->placeDecal(e.effectsApi->decalIndex(e.effectsApi->decalIndexByName(decalName)),
                           e.eventApi->entityIndexFromTrace(trace), 0, trace->endPos, 0);
}

// Returns the surface letter that the caller uses for colours and sparks. Players are 'F' and the
// world is looked up by texture; any other entity keeps 0 and sounds like a plain step. Only the
// world lookup can set skyHit.
char PlaySurfaceHitSound(int shooter, TraceResult* trace, const float* start, const float* end, int bulletType,
                         bool& skyHit) {
  EngineFuncTable& e = Engine();
  skyHit = false;
  const int entity = e.eventApi->entityIndexFromTrace(trace);
  char type = 0;
  if (IsPlayer(entity)) type = 'F';
  else if (entity == 0) type = WorldTextureType(trace, start, end, skyHit);
  const SurfaceSounds& sounds = SoundsOf(type);
  // Varies the pitch from 96 to 111 so that repeated hits do not sound alike.
  const int pitch = 96 + e.randomLong(0, 15);
  const int32_t pick = e.randomLong(0, sounds.count - 1);
  const char* sound = sounds.sounds[pick >= 0 && pick < sounds.count ? pick : 0];
  e.eventApi->playSound(0, trace->endPos, 6, sound, sounds.volume, sounds.attenuation, 0, pitch);
  return type;
}
