// The entity tests the whole plug-in classifies entities with, and the small engine calls beside them (the spawn
// points' models among them).
#include <algorithm>
#include <cstring>

#include "engine/client_table.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_link.h"
#include "engine/round_state.h"
#include "engine/seams.h"
#include "support/string.h"

namespace bot {

namespace {

// Sorts entities into kinds such as players, doors, hostages and the bomb, and wraps engine
// searches, sight lines and spawn point models. The kind tests build on IsValidEntity, which turns
// away null, the world, freed slots and numbers outside the edict range, before they look at
// flags, class or model names. The bomb and VIP tests also need their bit in map_flags and answer
// false without it. FindNearestClient works from the client table instead of searching the
// engine's entities.
constexpr uint32_t Fnv1a(const char* text) {
  uint32_t h = 0x811c9dc5u;
  for (; *text != '\0'; ++text) h = (h ^ static_cast<uint8_t>(*text)) * 16777619u;
  return h;
}

bool BeginsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

bool Game::IsValidEntity(const Edict* entity) const {
  if (world == nullptr || entity == nullptr || entity == world) return false;
  int index = EntityIndex(entity);
  // A pointer outside the engine's entity array is never read.
  EngineGlobals* g = engine().globals();
  // The upper bound applies only once the globals give a positive max_entities; with 900 slots,
  // number 899 passes and 900 is refused.
  if (index <= 0 || (g != nullptr && g->max_entities > 0 && index >= g->max_entities)) return false;
  return entity->free == 0;
}

const char* Game::ClassName(const Edict* entity) const {
  if (entity == nullptr || entity->v.classname == 0) return "";
  return engine().string_at(entity->v.classname);
}

const char* Game::NetName(const Edict* entity) const {
  if (entity == nullptr || entity->v.netname == 0) return "";
  return engine().string_at(entity->v.netname);
}

bool Game::IsAlive(const Edict* entity) const {
  // An entity in no-clip movement counts as not alive even with health left and deadflag 0.
  return IsValidEntity(entity) && entity->v.deadflag == 0 && entity->v.health > 0.0f &&
         entity->v.movetype != kMoveNoClip;
}

bool Game::IsValidPlayer(const Edict* entity) const {
  if (!IsValidEntity(entity) || (entity->v.flags & kFlagProxy) != 0) return false;
  // IsBot covers a bot that carries neither client bit; the name test below still refuses it while
  // its netname is empty.
  bool client = (entity->v.flags & (kFlagClient | kFlagFakeClient)) != 0 || engine_seams.IsBot(entity);
  return client && NetName(entity)[0] != '\0';
}

bool Game::IsFakeClient(const Edict* entity) const {
  if (engine_seams.IsBot(entity)) return true;
  return IsValidEntity(entity) && (entity->v.flags & kFlagFakeClient) != 0;
}

bool Game::IsBombEntity(const Edict* entity) const {
  if ((map_flags & MapBomb) == 0 || !IsValidEntity(entity)) return false;
  const char* classname = ClassName(entity);
  const char* model = engine().string_at(entity->v.model);
  // The bomb has two forms: a grenade-class entity whose model matches the configured C4 name, or
  // a weaponbox showing the backpack model.
  if (BeginsWith(classname, "grenade"))
    return ModelTailEquals(model, engine_seams.CustomVariable("C4ModelName").c_str());
  return BeginsWith(classname, "weaponbox") && ModelTailEquals(model, "backpack.mdl");
}

bool Game::IsMonster(const Edict* entity) const {
  // Hostages are ruled out by class name, so one that carries this bit is still not reported as a
  // monster.
  return IsValidEntity(entity) && (entity->v.flags & 0x20) != 0 && !IsHostage(entity);
}

bool Game::IsItem(const Edict* entity) const {
  return IsValidEntity(entity) && std::strstr(ClassName(entity), "item_") != nullptr;
}

bool Game::IsPlayerVip(const Edict* entity) const {
  if ((map_flags & MapVip) == 0 || !IsValidPlayer(entity)) return false;
  // call() does not check for an empty slot, so both entries are tested before either is used.
  if (!engine().has<EngineSlot::GetInfoKeyBuffer>() || !engine().has<EngineSlot::InfoKeyValue>()) return false;
  char* buffer = engine().call<EngineSlot::GetInfoKeyBuffer>(const_cast<Edict*>(entity));
  if (buffer == nullptr) return false;
  const char* model = engine().call<EngineSlot::InfoKeyValue>(buffer, "model");
  // Only the first letter is compared, so "vip" passes, and so does any other model name starting
  // with v.
  return model != nullptr && model[0] == 'v';
}

bool Game::IsDoor(const Edict* entity) const {
  if (!IsValidEntity(entity)) return false;
  uint32_t h = Fnv1a(ClassName(entity));
  return h == Fnv1a("func_door") || h == Fnv1a("func_door_rotating");
}

bool Game::IsHostage(const Edict* entity) const {
  if (!IsValidEntity(entity)) return false;
  uint32_t h = Fnv1a(ClassName(entity));
  return h == Fnv1a("hostage_entity") || h == Fnv1a("monster_scientist");
}

void Game::SearchEntitiesByClass(const char* classname, const tstd::Lambda<EntitySearchResult(Edict*)>& callable) {
  if (!engine().has<EngineSlot::FindEntityByString>()) return;
  Edict* e = nullptr;
  // Each hit becomes the start of the next search, so skipping a client still moves on. The world
  // or a freed slot ends the whole walk.
  while ((e = engine().call<EngineSlot::FindEntityByString>(e, "classname", classname)) != nullptr) {
    if (e == world || e->free != 0) break;
    if ((e->v.flags & kFlagClient) != 0) continue;
    if (callable(e) == EntitySearchResult::Stop) break;
  }
}

bool Game::CanSeePoint(const Edict* from, const tstd::Vec3D& point) const {
  if (!IsValidEntity(from)) return false;
  const EntityVars& v = from->v;
  tstd::Vec3D eyes(v.origin[0] + v.view_ofs[0], v.origin[1] + v.view_ofs[1], v.origin[2] + v.view_ofs[2]);
  TraceResult tr;
  TraceLine(eyes, point, 3, const_cast<Edict*>(from), tr);
  // An unblocked fraction alone is not enough: a trace that began or stayed in solid also counts
  // as not seeing the point.
  return tr.fraction >= 1.0f && tr.startsolid == 0 && tr.allsolid == 0;
}

Edict* Game::FindNearestClient(const NearestClientQuery& query) const {
  const Edict* self = query.entity;
  if (self == nullptr) return nullptr;
  ClientTable& table = ClientTable::instance();
  // This value stands when self is not a valid entity or its number lies outside the client table;
  // same_team then matches only entries whose compare_team is 3.
  int32_t team = 3;
  if (IsValidEntity(self)) {
    int index = EntityIndex(self);
    if (index > 0 && index < ClientTable::kSlots) team = table.entry(index).compare_team;
  }
  Edict* best = nullptr;
  float best_distance = 0.0f;
  // Distances stay squared to avoid a root. The cap is 4096 squared, so a radius of 5000 reaches
  // no further than 4096 units.
  const float limit = std::min(query.radius * query.radius, 16777216.0f);
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& c = table.entry(i);
    if (c.entity == nullptr || c.entity == self) continue;
    if ((c.flags & kClientUsed) == 0 || (c.flags & kClientBot) == 0) continue;
    if (query.same_team && c.compare_team != team) continue;
    if (query.alive_only && (c.flags & kClientAlive) == 0) continue;
    if (query.skip_undrawn && (c.entity->v.effects & kEffectNoDraw) != 0) continue;
    if (query.skip_weapon_bits && (c.entity->v.weapons & 0x6) != 0) continue;
    float d = 0.0f;
    for (int k = 0; k < 3; ++k) {
      float delta = c.entity->v.origin[k] - self->v.origin[k];
      d += delta * delta;
    }
    // Both comparisons are strict about ties: with radius 100, a bot offset by 60 and 80 gives
    // 10000 and is refused, and of two equally near bots the lower slot wins.
    if (d >= limit || (best != nullptr && d >= best_distance)) continue;
    best = c.entity;
    best_distance = d;
  }
  return best;
}

void Game::SetPlayerStartDrawModels() {
  struct Entry {
    const char* spawn;
    const char* model;
  };
  static const Entry kModels[] = {{"info_player_start", "models/player/urban/urban.mdl"},
                                  {"info_player_deathmatch", "models/player/terror/terror.mdl"},
                                  {"info_vip_start", "models/player/vip/vip.mdl"}};
  if (!engine().has<EngineSlot::FindEntityByString>() || !engine().has<EngineSlot::SetModel>()) return;
  for (const Entry& entry : kModels) {
    Edict* e = nullptr;
    for (;;) {
      e = engine().call<EngineSlot::FindEntityByString>(e, "classname", entry.spawn);
      // Null, a number of 0 or below, or a freed slot ends the search for this class, and the
      // outer loop goes on to the next one.
      if (e == nullptr || world == nullptr || EntityIndex(e) <= 0 || e->free != 0) break;
      if ((e->v.flags & kFlagClient) != 0) continue;
      EngineString model =
          engine().has<EngineSlot::AllocString>() ? engine().call<EngineSlot::AllocString>(entry.model) : 0;
      // The pooled copy of the name is preferred; the literal is passed when AllocString is absent
      // or returns 0.
      engine().call<EngineSlot::SetModel>(e, model != 0 ? engine().string_at(model) : entry.model);
    }
  }
}

void Game::KillPlayer(Edict* client) {
  GameLibraryTables* t = game_link().tables;
  if (t == nullptr || t->entity_api == nullptr) return;
  // An empty ClientKill entry makes the call do nothing, as do absent library tables.
  if (auto kill = t->entity_api->get<EntitySlot::ClientKill>()) kill(client);
}

}  // namespace bot
