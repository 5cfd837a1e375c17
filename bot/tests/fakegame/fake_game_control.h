// FakeGameControl: what a test reads and steers of a fake game library, through its export "fake_game_control".
#pragma once

#include <cstdint>

#include "engine/edict.h"
#include "engine/engine_api.h"
#include "engine/gamedll_api.h"

namespace bot::test {

struct FakeGameControl {
  const char* variant;  // "modern", "legacy", "regamelib", "no_newdll"
  // GiveFnptrsToDll
  int give_calls;
  EngineFunctions* engine_table;  // as the game got it
  EngineGlobals* globals;
  // GetEntityAPI / GetNewDLLFunctions
  int entity_api_calls;
  int entity_api_version;
  int entity_api_answer;  // scripted: what GetEntityAPI answers (1 by default)
  int new_dll_calls;
  // Entity functions the engine reached
  int game_init_calls;
  int spawn_calls;
  int free_private_calls;
  int start_frame_calls;
  int blending_calls;
  int blending_version;
  // Class factories
  int factory_calls;
  char last_factory[64];
  EntityVars* last_factory_vars;
  // User-message numbers the game got back from the engine
  int text_msg_id;
  int show_menu_id;
};

using FakeGameControlFn = FakeGameControl* (*)();
inline constexpr const char* kFakeGameControlExport = "fake_game_control";

}  // namespace bot::test
