// The plug-in's hooks in the game's and the engine's tables, and the getters the host asks for them.
#pragma once

#include "engine/engine_api.h"
#include "engine/gamedll_api.h"

namespace bot {

// Writes the entity-API hooks over a table (in host mode they are its only entries).
void WriteEntityHooks(EntityApiFunctions& table);
// The new-DLL hooks (not on Legacy games).
void WriteNewDllHooks(NewDllFunctions& table);
// Stand-alone: the engine hooks written into the engine's own table.
void WriteEngineHooks(EngineFunctions& table);

// Host getters: zero-filled tables holding only hooks.
int GetEntityApiPost(EntityApiFunctions* table, int version);
int GetEngineFunctions(EngineFunctions* table, int* version);
int GetEngineFunctionsPost(EngineFunctions* table, int* version);

}  // namespace bot
