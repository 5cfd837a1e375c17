// GameLink: how the plug-in reaches the game's own functions and the host, in either loading mode.
#pragma once

#include "engine/gamedll_api.h"
#include "engine/meta_api.h"

namespace bot {

struct GameLink {
  // Stand-alone: private copies of the real library's tables.
  EntityApiFunctions entity_api{};
  NewDllFunctions new_dll{};
  GameLibraryTables own{&entity_api, &new_dll};
  // Where other code reaches the game's functions: the own record
  // stand-alone, the host's record in host mode; null before either.
  GameLibraryTables* tables = nullptr;

  // Host mode only.
  HostUtilities* utilities = nullptr;  // kept at query
  MetaGlobals* globals = nullptr;      // kept at attach
  PluginInfo info{};                   // handed to the host at query

  // Sets the hook's result in host mode.
  void SetResult(MetaResult result) const {
    if (globals != nullptr) globals->result = result;
  }
};

GameLink& game_link();

}  // namespace bot
