// TraceCache and HitboxCache: the memo in front of the engine's traces, and each player's recent aim points.
#pragma once

#include <cstdint>

#include "engine/edict.h"
#include "support/vector.h"

namespace bot {

// Trace flag bits of Game::TraceLine and Game::TraceHull.
enum TraceFlag : int32_t { kTraceThroughGlass = 1, kTraceIgnoreMonsters = 2 };

// Recent results of the engine's traces; only those that hit nothing or the world are kept.
class TraceCache {
 public:
  static constexpr int kEntries = 128;
  static constexpr float kLifetime = 0.1f;  // seconds of engine time

  struct Entry {
    float start[3];
    float end[3];
    int32_t flags;
    int16_t hull;  // -1 for line traces
    Edict* ignore;
    TraceResult result;
    float time;    // engine time when stored
    uint32_t use;  // use number of the last store or hit
    uint8_t valid;
  };
  struct Key {
    const float* start;
    const float* end;
    int32_t flags;
    int16_t hull;
    Edict* ignore;
  };

  static TraceCache& instance();
  // The matching fresh entry (its use number renewed), or null with `slot` the entry a new result may take.
  Entry* Lookup(const Key& key, float now, int& slot);
  void Store(int slot, const Key& key, const TraceResult& result, float now);
  void Invalidate(int slot) { entries[slot].valid = 0; }
  // Every entry forgotten: at each level start, whose entities and clock are new.
  void Clear();

  Entry entries[kEntries];
  uint32_t uses = 0;  // counts every store and hit

 private:
  TraceCache() { Clear(); }
};

// Aim kinds of HitboxCache::GetHitboxPoint.
enum HitboxKind : int32_t {
  kAimHead = 1,
  kAimStomach = 3,
  kAimLeftArm = 4,
  kAimRightArm = 5,
  kAimLeftArmAtBody = 6,
  kAimRightArmAtBody = 7,
  kAimBody = 8,
};

// A bot's aim points of every player; lives in the bot's 2048-byte hitbox block.
class HitboxCache {
 public:
  static constexpr int kPlayers = 32;
  struct Entry {
    float nextRefresh;  // engine time; 0 in a fresh block
    tstd::Vec3D head, stomach, body, rightArm, leftArm;
  };

  // The point of a kind for a player, refreshed first once older than the maximum age; zero for an entity that is
  // not client 1 to 32.
  tstd::Vec3D GetHitboxPoint(const Edict* entity, int32_t kind, float maxAge);
  // Recomputes the five points of a valid, alive player from its model's hitboxes (or fixed offsets without one).
  void RefreshHitboxes(const Edict* entity);

  Entry entries[kPlayers];
};
static_assert(sizeof(HitboxCache) == 2048);

}  // namespace bot
