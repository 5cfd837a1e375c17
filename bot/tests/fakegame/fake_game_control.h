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
  // Clients and the damage entity
  int death_msg_id;
  char reject_reason[128];  // scripted: ClientConnect writes it when not empty
  int connect_calls;
  char last_connect_address[32];
  int put_in_server_calls;
  int client_command_calls;
  int client_kill_calls;
  int touch_calls;
  char last_damage_type[16];  // the "damagetype" key a trigger_hurt got
  // Menus, teams and spawns the game runs for each client (index 1 to 32)
  int team_info_id;
  int money_id;
  int reset_hud_id;
  int menuselect_calls;
  int client_team[33];  // 0 none, 1 terrorist, 2 counter-terrorist
  int client_menu[33];  // 0 none, 1 team menu open, 2 class menu open
  int spawned[33];      // the client chose its class and spawned
};

using FakeGameControlFn = FakeGameControl* (*)();
inline constexpr const char* kFakeGameControlExport = "fake_game_control";

}  // namespace bot::test
