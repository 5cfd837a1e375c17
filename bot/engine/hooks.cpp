// The hooks that exist so far: game initialisation, entity release and create-entity-by-name.
#include "engine/hooks.h"

#include <cstring>

#include "console/config.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_link.h"
#include "engine/proxy_linker.h"

namespace bot {

namespace {

// Puts the plug-in's hooks into the function tables and runs its own work ahead of the game's. The
// Write functions store the hook addresses; a hook called later either reports kMetaIgnored to the
// host or, stand-alone, calls the real function itself.
bool HostMode() { return game().flags.has(GameFlag::Metamod); }

void HookGameInit() {
  config().LoadMainConfig(true);
  if (game().flags.has(GameFlag::Legacy)) {
    // Must follow the load, since it edits the loaded list: an id 10 entry priced 800 becomes
    // 1000, while one with another price stays as configured.
    auto& weapons = config().weapons;
    for (size_t i = 0; i < weapons.length(); ++i) {
      if (weapons[i].id == 10 && weapons[i].price == 800) {
        weapons[i].price = 1000;
        break;
      }
    }
  }
  game().PrintBanner();
  if (HostMode()) {
    // The host goes on to call the game's function itself, so calling it here too would run it
    // twice.
    game_link().SetResult(kMetaIgnored);
    return;
  }
  if (auto real = game_link().entity_api.get<EntitySlot::GameInit>()) real();
}

void HookFreeEntPrivateData(Edict* entity) {
  if (HostMode()) {
    game_link().SetResult(kMetaIgnored);
    return;
  }
  if (auto real = game_link().new_dll.get<NewDllSlot::OnFreeEntPrivateData>()) real(entity);
}

Edict* HookCreateNamedEntity(EngineString classname) {
  ProxyLinker::instance().ResumeAfterInterface();
  return engine().call<EngineSlot::CreateNamedEntity>(classname);
}

}  // namespace

void WriteEntityHooks(EntityApiFunctions& table) { table.set<EntitySlot::GameInit>(&HookGameInit); }

void WriteNewDllHooks(NewDllFunctions& table) {
  if (!game().flags.has(GameFlag::Legacy)) table.set<NewDllSlot::OnFreeEntPrivateData>(&HookFreeEntPrivateData);
}

void WriteEngineHooks(EngineFunctions& table) {
  if (!HostMode() && !game().IsDedicatedServer()) table.set<EngineSlot::CreateNamedEntity>(&HookCreateNamedEntity);
}

int GetEntityApiPost(EntityApiFunctions* table, int) {
  if (table == nullptr) return 0;
  // An all-null table with a result of 1 means success with nothing hooked.
  std::memset(table, 0, sizeof *table);
  return 1;
}

int GetEngineFunctions(EngineFunctions* table, int*) {
  if (table == nullptr) return 0;
  std::memset(table, 0, sizeof *table);
  return 1;
}

int GetEngineFunctionsPost(EngineFunctions* table, int*) {
  if (table == nullptr) return 0;
  std::memset(table, 0, sizeof *table);
  return 1;
}

}  // namespace bot
