// The client table's refresh from the engine's edicts.
#include "engine/client_table.h"

#include "engine/engine.h"
#include "engine/game.h"

namespace bot {

// Mirrors the engine's player edicts into a fixed slot table and finds a slot again by edict
// pointer. Refresh goes through slots 1 to 32 and frees those past max_clients or without a live
// client edict. A freed slot holds a null entity, so find cannot match it.
void ClientTable::Refresh() {
  EngineGlobals* g = engine().globals();
  if (g == nullptr || !engine().has<EngineSlot::EntityOfEntIndex>()) return;
  for (int i = 1; i < kSlots; ++i) {
    ClientEntry& e = entries_[i];
    Edict* entity = i <= g->max_clients ? engine().call<EngineSlot::EntityOfEntIndex>(i) : nullptr;
    bool used = entity != nullptr && entity->free == 0 && (entity->v.flags & (kFlagClient | kFlagFakeClient)) != 0 &&
                (entity->v.flags & kFlagDormant) == 0;
    if (!used) {
      e.entity = nullptr;
      // Clears just these three bits; kClientRemoteAccess outlives the client in the slot.
      e.flags &= ~(kClientUsed | kClientAlive | kClientBot);
      e.team = 3;
      e.compare_team = 3;
      continue;
    }
    // A client new to the slot has no team until the game tells.
    if (e.entity != entity) e.team = 3;
    e.entity = entity;
    // In free-for-all, clients 4 and 7 compare as 4 and 7 even when both are on team 1, so neither
    // counts as a teammate.
    e.compare_team = game().flags.has(GameFlag::FreeForAll) ? i : e.team;
    e.flags |= kClientUsed;
    bool alive = entity->v.deadflag == 0 && entity->v.health > 0.0f && entity->v.movetype != kMoveNoClip;
    e.flags = alive ? (e.flags | kClientAlive) : (e.flags & ~kClientAlive);
    e.flags = (entity->v.flags & kFlagFakeClient) != 0 ? (e.flags | kClientBot) : (e.flags & ~kClientBot);
    // A dead client keeps its last living origin.
    if (!alive) continue;
    e.origin = tstd::Vec3D(entity->v.origin[0], entity->v.origin[1], entity->v.origin[2]);
    NoiseTable::instance().UpdateFootstepNoise(i - 1);  // it counts slots from 0
  }
}

ClientEntry* ClientTable::find(const Edict* entity) {
  if (entity == nullptr) return nullptr;
  for (int i = 1; i < kSlots; ++i)
    if (entries_[i].entity == entity) return &entries_[i];
  return nullptr;
}

}  // namespace bot
