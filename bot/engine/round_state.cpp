// The round state, the breakables set and the light-style animation.
#include "engine/round_state.h"

#include <cmath>
#include <cstring>

#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/seams.h"
#include "support/timers.h"

namespace tstd {
// Tracks the running round: its times, the bomb, the grenades in play, the entities worth a bot's
// interest and the breakables, and animates the light styles. OnNewRound resets the round's facts,
// and the two Update methods then rebuild their lists by scanning entities, each held back by its
// own time stamp. Smoke bursts are kept apart from the grenade list so that they survive its
// rebuilds. Breakables::Fill gathers the known set that the interest scan and the unforced
// IsShootable consult. Capture stores the patterns from which AnimateLightStyles computes values.
uint32_t HashTraits<bot::Edict*>::hash(const bot::Edict* key) {
  return static_cast<uint32_t>(bot::game().EntityIndex(key));
}
bool HashTraits<bot::Edict*>::equal(const bot::Edict* a, const bot::Edict* b) {
  return a == b && bot::game().EntityIndex(a) == bot::game().EntityIndex(b);
}
}  // namespace tstd

namespace bot {

namespace {

constexpr size_t kModelPrefix = 9;  // "models/w_"

// Being constexpr, it can hash the class name literals at compile time; the cast to an unsigned
// byte keeps characters above 127 from being sign-extended into the hash.
constexpr uint32_t Fnv1a(const char* text) {
  uint32_t h = 0x811c9dc5u;
  for (; *text != '\0'; ++text) h = (h ^ static_cast<uint8_t>(*text)) * 16777619u;
  return h;
}

bool BeginsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

const char* ModelOf(const Edict* e) { return engine().string_at(e->v.model); }

bool IsBombModel(const char* model) {
  // The temporary string lives until the whole expression ends, so its c_str() stays valid during
  // the comparison.
  return ModelTailEquals(model, engine_seams.CustomVariable("C4ModelName").c_str());
}

}  // namespace

bool ModelTailEquals(const char* model, const char* name) {
  // The length check keeps the skip below inside the text. The nine skipped bytes are not compared
  // themselves: "models/w_flashbang.mdl" leaves "flashbang.mdl".
  if (model == nullptr || name == nullptr || std::strlen(model) < kModelPrefix) return false;
  return std::strcmp(model + kModelPrefix, name) == 0;
}

int32_t ClassifyGrenadeModel(const char* model) {
  if (ModelTailEquals(model, "flashbang.mdl")) return kGrenadeFlash;
  if (ModelTailEquals(model, "hegrenade.mdl")) return kGrenadeExplosive;
  if (ModelTailEquals(model, "smokegrenade.mdl")) return kGrenadeSmoke;
  return kGrenadeOther;
}

GameState& GameState::instance() {
  static GameState state;
  return state;
}

// plant_time is left alone, which does no harm to GetBombTimeLeft because it tests bomb_planted
// first.
void GameState::ForgetBomb() {
  bomb_planted = false;
  bomb_position = tstd::Vec3D();
  bomb_entity = nullptr;
}

void GameState::OnNewRound() {
  round_ended = false;
  plant_time = 0.0f;
  donations[0] = donations[1] = 0;
  // Runs while round_start, round_middle and round_end still hold the previous round's values.
  if (engine_seams.round_reset != nullptr) engine_seams.round_reset();
  if ((game().map_flags & MapBomb) != 0 && bomb_planted) ForgetBomb();
  float now = tstd::engine_time();
  float round_seconds = cv("mp_roundtime").value() * 60.0f;
  // With mp_freezetime 6 and mp_roundtime 5 at time 100, the round starts at 106, has its middle
  // at 256 and ends at 406.
  round_start = now + cv("mp_freezetime").value();
  round_middle = round_start + round_seconds * 0.5f;
  round_end = round_start + round_seconds;
  interesting.clear();
  grenades.clear();
  smoke_bursts.clear();
  // Stamping the emptied lists as current puts off their next scans by 0.5 and 0.25 seconds.
  interesting_updated = now;
  grenades_updated = now;
  if (engine_seams.round_started != nullptr) engine_seams.round_started();
}

void GameState::OnBombPlanted() {
  // The flag has to be set before SetBombOrigin, which returns at once while no bomb is planted.
  // The zero position passed there asks for a search of the entities.
  bomb_planted = true;
  plant_time = tstd::engine_time();
  SetBombOrigin(false, tstd::Vec3D());
}

void GameState::SetBombOrigin(bool reset, const tstd::Vec3D& position) {
  if ((game().map_flags & MapBomb) == 0 || !bomb_planted) return;
  if (reset) {
    ForgetBomb();
    return;
  }
  // A position of exactly zero means that none was given; any other is taken as it is, without an
  // entity to go with it.
  if (position.x != 0.0f || position.y != 0.0f || position.z != 0.0f) {
    bomb_position = position;
    bomb_entity = nullptr;
    return;
  }
  Edict* found = nullptr;
  game().SearchEntitiesByClass("grenade", [&](Edict* e) {
    if (!IsBombModel(ModelOf(e))) return EntitySearchResult::Continue;
    found = e;
    return EntitySearchResult::Stop;
  });
  // No bomb model among the grenades means the bomb is gone, so the planted flag is cleared as
  // well.
  if (found == nullptr) {
    ForgetBomb();
    return;
  }
  bomb_position = game().GetEntityOrigin(found);
  bomb_entity = found;
}

float GameState::GetBombTimeLeft() const {
  if (!bomb_planted) return 0.0f;
  // With mp_c4timer 45 and a plant at 100, time 130 leaves 15 seconds; at 150 the sum is -5 and
  // the answer is 0.
  float left = cv("mp_c4timer").value() + plant_time - tstd::engine_time();
  return left > 0.0f ? left : 0.0f;
}

void GameState::UpdateActiveGrenade() {
  float now = tstd::engine_time();
  // The stamp begins at -1, so the first call scans without waiting.
  if (grenades_updated >= 0.0f && now - grenades_updated < 0.25f) return;
  grenades.clear();
  game().SearchEntitiesByClass("grenade", [&](Edict* e) {
    const char* model = ModelOf(e);
    // The planted bomb shares the "grenade" class and is told apart only by its model.
    if (IsBombModel(model)) return EntitySearchResult::Continue;
    ActiveGrenade g;
    g.entity = e;
    g.type = ClassifyGrenadeModel(model);
    // The list was just emptied, so a burst heard earlier has to be copied back from the map.
    if (const tstd::Vec3D* burst = smoke_bursts.find(e)) g.burst = *burst;
    grenades.push(g);
    return EntitySearchResult::Continue;
  });
  grenades_updated = now;
}

void GameState::UpdateInterestingEntities() {
  float now = tstd::engine_time();
  if (interesting_updated >= 0.0f && now - interesting_updated < 0.5f) return;
  interesting.clear();
  bool breakable_seen = false;
  Game& g = game();
  bool monsters = cv("attack_monsters").value() > 0.0f;
  g.SearchEntities(tstd::Vec3D(), 9999999.0f, [&](Edict* e) {
    if ((e->v.flags & kFlagClient) != 0) return EntitySearchResult::Continue;
    const char* classname = g.ClassName(e);
    int32_t kind = -1;
    // The first matching kind wins. "item_" may stand anywhere in the class name, while the other
    // names must begin it.
    if (BeginsWith(classname, "weaponbox") || BeginsWith(classname, "grenade") ||
        BeginsWith(classname, "weapon_shield") || BeginsWith(classname, "armoury") ||
        std::strstr(classname, "item_") != nullptr)
      kind = kInterestItem;
    else if ((g.map_flags & MapHostage) != 0 && g.IsHostage(e)) kind = kInterestHostage;
    else if ((g.map_flags & MapButtons) != 0 && BeginsWith(classname, "func_button")) kind = kInterestButton;
    else if (g.flags.has(GameFlag::Deathmatch) && BeginsWith(classname, "dkdm")) kind = kInterestDeathmatchItem;
    else if (monsters && g.IsMonster(e)) kind = kInterestMonster;
    if (kind >= 0) interesting.push(InterestingEntity{e, kind});
    Breakables& b = Breakables::instance();
    // The forced check is needed because the unforced one fails while present is false, and
    // present is itself set from this scan. Contains leaves out excluded entities.
    if (b.IsShootable(e, true) && b.Contains(e)) {
      interesting.push(InterestingEntity{e, kInterestBreakable});
      breakable_seen = true;
    }
    return EntitySearchResult::Continue;
  });
  Breakables::instance().present = breakable_seen;
  interesting_updated = now;
}

void GameState::RecordSmokeBurst(Edict* entity, const tstd::Vec3D& position) {
  if (!game().IsValidEntity(entity)) return;
  *smoke_bursts.insert(entity) = position;
  // Updates the current list too, so the burst shows before the next rebuild.
  for (size_t i = 0; i < grenades.length(); ++i)
    if (grenades[i].entity == entity) grenades[i].burst = position;
}

Breakables& Breakables::instance() {
  static Breakables breakables;
  return breakables;
}

bool Breakables::IsShootable(const Edict* entity, bool force) const {
  // Unforced calls need both present and membership in known; forced ones judge the entity by its
  // own fields, which lets Fill test entities not yet known.
  if (!force && !present) return false;
  Game& g = game();
  if (!g.IsValidEntity(entity)) return false;
  if (!force && !Contains(entity)) return false;
  const EntityVars& v = entity->v;
  if (v.solid == 0 || v.health < 0.0f || v.health >= cv("breakable_health_limit").value()) return false;
  if (v.takedamage <= 0.0f || v.impulse >= 1 || (v.flags & 0x2000000) != 0 || (v.spawnflags & 1) != 0) return false;
  uint32_t h = Fnv1a(g.ClassName(entity));
  bool kind = h == Fnv1a("func_breakable") || h == Fnv1a("func_wall") ||
              (h == Fnv1a("func_pushable") && (v.spawnflags & 0x80) != 0);
  return kind && (v.movetype == kMovePush || v.movetype == kMovePushStep);
}

bool Breakables::Contains(const Edict* entity) const {
  return entity != nullptr && known.contains(game().EntityIndex(entity));
}

// Drops the entity from known now and also remembers it, so that the next Fill does not add it
// back.
void Breakables::Exclude(const Edict* entity) {
  int32_t index = game().EntityIndex(entity);
  if (index <= 0) return;
  known.erase(index);
  excluded.add(index);
}

void Breakables::Fill() {
  game().SearchEntities(tstd::Vec3D(), 9999999.0f, [&](Edict* e) {
    int32_t index = game().EntityIndex(e);
    if (IsShootable(e, true) && !excluded.contains(index)) {
      known.add(index);
      present = true;
    }
    return EntitySearchResult::Continue;
  });
  excluded.clear();
}

void Breakables::Clear() {
  known.clear();
  excluded.clear();
  present = false;
}

LightStyles& LightStyles::instance() {
  static LightStyles styles;
  return styles;
}

void LightStyles::Capture(int style, const char* pattern) {
  // Off from load to the first level end: the first level's styles came before the plug-in.
  if (!capturing.load(std::memory_order_relaxed) || style < 0 || style >= kStyles) return;
  Style& s = styles[style];
  if (pattern == nullptr || pattern[0] == '\0') {
    s.length = 0;
    s.pattern[0] = '\0';
    return;
  }
  // At most 62 bytes are kept, so a pattern of 70 characters repeats after 62.
  size_t n = strnlen(pattern, 62);
  std::memcpy(s.pattern, pattern, n);
  s.pattern[n] = '\0';
  s.pattern[sizeof s.pattern - 1] = '\0';
  s.length = static_cast<int32_t>(n);
}

void AnimateLightStyles() {
  LightStyles& l = LightStyles::instance();
  if (!l.capturing.load(std::memory_order_relaxed)) return;
  // Ten pattern steps a second: at time 2.35 the frame is 23, which in "az" picks index 1, and 'z'
  // gives 25 * 22 = 550.
  auto frame = static_cast<int64_t>(tstd::engine_time() * 10.0f);
  // A negative remainder would index before the pattern's start.
  if (frame < 0) frame = 0;
  for (int s = 0; s < LightStyles::kStyles; ++s) {
    const LightStyles::Style& style = l.styles[s];
    if (style.length <= 0) {
      l.set_value(s, 256);
      continue;
    }
    l.set_value(s, (style.pattern[frame % style.length] - 'a') * 22);
  }
}

}  // namespace bot
