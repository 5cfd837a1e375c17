// Entity kinds the hooks and the level start ask about, the breakables sets and the light-style capture.
#include <cstring>

#include "engine/breakables.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/light_sampler.h"
#include "engine/roster.h"

namespace bot {

// Classifies entities by slot state, class name and flags, and keeps two lists of breakables by
// entity number beside a store of light patterns. The hostage, door and breakable tests go through
// IsRealEntity first, so null, the world and freed slots fail before a class name is read. Exclude
// takes a number out of known and puts it into excluded, while Clear empties both lists.
bool Game::IsRealEntity(const Edict* entity) const { return entity != nullptr && entity != world && entity->free == 0; }

const char* Game::ClassName(const Edict* entity) const {
  if (entity == nullptr || entity->v.classname == 0) return "";
  return engine().string_at(entity->v.classname);
}

bool Game::IsFakeClient(const Edict* entity) const {
  // The roster is asked first, so a listed bot counts whatever its flag bits say.
  if (roster().FindBot(entity) != nullptr) return true;
  return IsRealEntity(entity) && (entity->v.flags & kFlagFakeClient) != 0;
}

bool Game::IsHostage(const Edict* entity) const {
  if (!IsRealEntity(entity)) return false;
  const char* c = ClassName(entity);
  return std::strcmp(c, "hostage_entity") == 0 || std::strcmp(c, "monster_scientist") == 0;
}

bool Game::IsDoor(const Edict* entity) const {
  if (!IsRealEntity(entity)) return false;
  const char* c = ClassName(entity);
  return std::strcmp(c, "func_door") == 0 || std::strcmp(c, "func_door_rotating") == 0;
}

namespace {
int IndexOf(const Edict* e) { return game().EntityIndex(e); }
bool Holds(const tstd::Array<int>& set, int index) {
  for (size_t i = 0; i < set.length(); ++i)
    if (set[i] == index) return true;
  return false;
}
}  // namespace

bool Breakables::IsShootable(const Edict* entity, bool) const {
  if (!game().IsRealEntity(entity) || (entity->v.flags & 0x02000000) != 0) return false;
  // Compares 14 characters, the length of the prefix, so longer names such as func_breakable_surf
  // pass too.
  if (std::strncmp(game().ClassName(entity), "func_breakable", 14) != 0) return false;
  return entity->v.takedamage > 0.0f && entity->v.health > 0.0f;
}

bool Breakables::Contains(const Edict* entity) const { return Holds(known, IndexOf(entity)); }
bool Breakables::IsExcluded(const Edict* entity) const { return Holds(excluded, IndexOf(entity)); }

void Breakables::Exclude(const Edict* entity) {
  int index = IndexOf(entity);
  for (size_t i = 0; i < known.length(); ++i) {
    if (known[i] == index) {
      // The last number fills the gap, so order is not kept: excluding 5 from {5, 7, 9} leaves {9,
      // 7}. One removal is enough because Add stores a number only once.
      known[i] = known[known.length() - 1];
      known.resize(known.length() - 1);
      break;
    }
  }
  if (!Holds(excluded, index)) excluded.push(index);
}

void Breakables::Add(const Edict* entity) {
  int index = IndexOf(entity);
  if (!Holds(known, index)) known.push(index);
  present = true;
}

void Breakables::Clear() {
  known.clear();
  excluded.clear();
  present = false;
}

void LightSampler::CaptureStyle(int style, const char* pattern) {
  if (!capture || style < 0 || style > 63) return;
  LightStyleEntry& e = styles[style];
  if (pattern == nullptr || pattern[0] == '\0') {
    e.length = 0;
    e.pattern[0] = '\0';
    return;
  }
  // At most 62 characters are kept: a 70-character pattern is cut, with length 62 and its
  // terminator at index 62.
  size_t n = strnlen(pattern, 62);
  std::memcpy(e.pattern, pattern, n);
  e.pattern[n] = '\0';
  e.pattern[63] = '\0';
  e.length = static_cast<int32_t>(n);
}

}  // namespace bot
