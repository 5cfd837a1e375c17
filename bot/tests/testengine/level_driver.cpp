// The level driver: spawn, activation, frames and deactivation through the game's entity functions.
#include "tests/testengine/level_driver.h"

#include <cstring>

namespace bot::test {

// Plays the engine's part in a level's life by calling the game's entity functions in order. Start
// spawns the world and the entities, activates the server and, on a listen server, connects the
// host; Frames then advances the shared clock, and End deactivates and clears the map name.
// Missing tables or slots are skipped, so it also runs with no game loaded.
void LevelDriver::Start(const std::string& map, const std::vector<Spawn>& entities) {
  ServerTestEngine& e = engine_;
  e.globals()->map_name = e.strings.Alloc(map.c_str());
  Edict* world_edict = e.edicts.At(0);
  world_edict->free = 0;
  world_edict->v.classname = e.strings.Alloc("worldspawn");
  auto spawn = e.game_entity_api() != nullptr ? e.game_entity_api()->get<EntitySlot::Spawn>() : nullptr;
  auto key_value = e.game_entity_api() != nullptr ? e.game_entity_api()->get<EntitySlot::KeyValue>() : nullptr;
  auto spawn_one = [&](Edict* entity, const char* classname) {
    if (key_value != nullptr) {
      KeyValueData pair{classname, "classname", classname, 0};
      key_value(entity, &pair);
    }
    if (spawn != nullptr) spawn(entity);
  };
  spawn_one(world_edict, "worldspawn");
  for (const Spawn& s : entities) {
    Edict* entity = e.edicts.Allocate();
    if (entity == nullptr) break;
    // Class name and origin are set before the spawn call, so the game's function can read them
    // there.
    entity->v.classname = e.strings.Alloc(s.classname.c_str());
    std::memcpy(entity->v.origin, s.origin, sizeof entity->v.origin);
    spawn_one(entity, s.classname.c_str());
  }
  if (e.game_entity_api() != nullptr)
    if (auto activate = e.game_entity_api()->get<EntitySlot::ServerActivate>())
      activate(e.edicts.base(), e.edicts.count(), e.profile().max_clients);
  if (!e.profile().dedicated) host_ = e.ConnectHuman("Host", "loopback");
}

void LevelDriver::Frames(int count, float frame_time) {
  ServerTestEngine& e = engine_;
  for (int i = 0; i < count; ++i) {
    e.globals()->frame_time = frame_time;
    // The clock moves before the queue and StartFrame run, so both see the new time: ten frames of
    // 0.05 add half a second.
    e.globals()->time += frame_time;
    e.commands.RunQueue();
    if (e.game_entity_api() != nullptr)
      if (auto frame = e.game_entity_api()->get<EntitySlot::StartFrame>()) frame();
  }
}

void LevelDriver::End() {
  ServerTestEngine& e = engine_;
  if (e.game_entity_api() != nullptr)
    if (auto deactivate = e.game_entity_api()->get<EntitySlot::ServerDeactivate>()) deactivate();
  e.globals()->map_name = 0;
}

}  // namespace bot::test
