// GameState, Breakables and the light-style animation: facts about the current round no single message carries.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/edict.h"
#include "engine/game_flags.h"
#include "support/array.h"
#include "support/hash_map.h"
#include "support/vector.h"

namespace tstd {
// Smoke bursts are keyed by entity: the index is the hash, index and address must both match.
template <>
struct HashTraits<bot::Edict*> {
  static uint32_t hash(const bot::Edict* key);
  static bool equal(const bot::Edict* a, const bot::Edict* b);
};
}  // namespace tstd

namespace bot {

enum GrenadeType : int32_t { kGrenadeFlash = 0, kGrenadeExplosive = 1, kGrenadeSmoke = 2, kGrenadeOther = 3 };

struct ActiveGrenade {
  Edict* entity = nullptr;
  int32_t type = kGrenadeOther;
  tstd::Vec3D burst;  // zero until a burst was heard
};

enum InterestKind : int32_t {
  kInterestItem = 0,
  kInterestHostage = 1,
  kInterestButton = 2,
  kInterestDeathmatchItem = 3,
  kInterestMonster = 4,
  kInterestBreakable = 5,
};

struct InterestingEntity {
  Edict* entity = nullptr;
  int32_t kind = kInterestItem;
};

// The grenade type of a model name ("models/w_flashbang.mdl" ...).
int32_t ClassifyGrenadeModel(const char* model);
// The model after its "models/w_" part equals the given name; shorter names match nothing.
bool ModelTailEquals(const char* model, const char* name);

class GameState {
 public:
  static GameState& instance();

  void OnNewRound();
  void SetBombOrigin(bool reset, const tstd::Vec3D& position);
  float GetBombTimeLeft() const;
  void UpdateActiveGrenade();
  void UpdateInterestingEntities();
  void RecordSmokeBurst(Edict* entity, const tstd::Vec3D& position);
  // The bomb was planted now (the "#Bomb_Planted" message).
  void OnBombPlanted();

  bool bomb_planted = false;
  bool round_ended = false;
  bool bot_spawned = false;
  float plant_time = 0.0f;
  float round_start = 0.0f;
  float round_end = 0.0f;
  float round_middle = 0.0f;
  tstd::Vec3D bomb_position;
  Edict* bomb_entity = nullptr;
  tstd::Array<ActiveGrenade> grenades;
  tstd::Array<InterestingEntity> interesting;
  tstd::HashMap<Edict*, tstd::Vec3D> smoke_bursts{tstd::eight_slots};
  float interesting_updated = -1.0f;
  float grenades_updated = -1.0f;
  int32_t donations[2] = {0, 0};  // weapons the bots of each team gave away this round

  // Planted flag, position and the bomb's entity forgotten.
  void ForgetBomb();

 private:
  GameState() = default;
};

class Breakables {
 public:
  static Breakables& instance();

  bool IsShootable(const Edict* entity, bool force) const;
  bool Contains(const Edict* entity) const;
  void Exclude(const Edict* entity);
  // Level start: every shootable entity that is not excluded; then the exclusions go.
  void Fill();
  // Level end.
  void Clear();

  tstd::HashSet<int32_t> known;
  tstd::HashSet<int32_t> excluded;
  bool present = false;

 private:
  Breakables() = default;
};

// The light-style table the light sampler reads. The server thread writes the values each frame while a light
// computation on a worker reads them, so they are relaxed atomics; so is the capture flag the worker clears.
struct LightStyles {
  static constexpr int kStyles = 64;
  static constexpr int kValues = 256;
  static constexpr int32_t kLoadValue = 264;  // every style's factor until the level's own styles are seen
  struct Style {
    int32_t length = 0;
    char pattern[64] = {};
  };
  static LightStyles& instance();
  // The hooked light-style function: keeps a style's pattern.
  void Capture(int style, const char* pattern);
  int32_t value(int style) const { return values[style & 0xFF].load(std::memory_order_relaxed); }
  void set_value(int style, int32_t v) { values[style & 0xFF].store(v, std::memory_order_relaxed); }
  // Every value back to the load value (tests).
  void ResetValues() {
    for (auto& v : values) v.store(kLoadValue, std::memory_order_relaxed);
  }

  std::atomic<bool> capturing{false};
  Style styles[kStyles];
  std::atomic<int32_t> values[kValues];

 private:
  LightStyles() { ResetValues(); }
};

// Steps the first 64 light-style values to the engine time.
void AnimateLightStyles();

}  // namespace bot
