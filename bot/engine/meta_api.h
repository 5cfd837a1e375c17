// The plug-in host's records: plug-in description, table getters, result record and utilities.
#pragma once

#include <cstdint>

#include "engine/edict.h"
#include "engine/engine_api.h"
#include "engine/gamedll_api.h"

namespace bot {

// The host interface version this plug-in is written for.
inline constexpr const char* kMetaInterfaceVersion = "5:13";

// Load and unload phases of the host, also the permissions in PluginInfo.
enum MetaPhase : int {
  kPhaseNever = 0,
  kPhaseStartup = 1,      // only at server start
  kPhaseChangeLevel = 2,  // at a map change
  kPhaseAnyTime = 3,
  kPhaseAnyPause = 4,
};
// Detach reason that overrides the unload permission (the host forces it).
inline constexpr int kDetachReasonForced = 4;

// The plug-in's description, handed to the host at query. Filled by the plug-in.
struct PluginInfo {
  const char* interface_version;  // "5:13"
  const char* name;
  const char* version;
  const char* date;
  const char* author;
  const char* url;
  const char* log_tag;
  int32_t load_permission;    // latest phase the plug-in may load in
  int32_t unload_permission;  // latest phase it may unload in
};

// Results a hook writes into MetaGlobals::result.
enum MetaResult : int32_t {
  kMetaUnset = 0,
  kMetaIgnored = 1,  // the host calls the game as usual
  kMetaHandled = 2,
  kMetaOverride = 3,
  kMetaSupersede = 4,  // the host skips the game and uses the plug-in's value
};

// The host's result record. The host fills status fields and the return
// pointers; a hook writes `result`.
struct MetaGlobals {
  int32_t result;           // written by the hook
  int32_t previous_result;  // the highest result of the hooks before
  int32_t status;           // the highest result so far
  void* original_return;    // post hooks: the called function's return value
  void* override_return;    // the value of a superseding hook
};

using EntityApiGetter = int (*)(EntityApiFunctions* table, int version);
using NewDllGetter = int (*)(NewDllFunctions* table, int* version);
using EngineGetter = int (*)(EngineFunctions* table, int* version);

// Eight table getters, filled by the plug-in at attach.
struct MetaFunctions {
  EntityApiGetter entity_api;  // GetEntityAPI itself
  EntityApiGetter entity_api_post;
  void* spare2;          // null
  void* spare3;          // null
  NewDllGetter new_dll;  // GetNewDLLFunctions itself
  void* spare5;          // null
  EngineGetter engine;
  EngineGetter engine_post;
};

inline constexpr int kHostUtilityCount = 20;
// The host's utility table. Entries 3, 8 and 9 (the third, eighth and ninth)
// are the ones the plug-in calls, each with its PluginInfo first.
struct HostUtilities {
  void* entry1;
  void* entry2;
  void (*log_error)(PluginInfo* plugin, const char* format, ...);
  void* entries4to7[4];
  int (*call_game_entity)(PluginInfo* plugin, const char* classname, EntityVars* vars);
  int (*get_user_msg_id)(PluginInfo* plugin, const char* name, int* size);
  void* rest[kHostUtilityCount - 9];
};
static_assert(sizeof(HostUtilities) == kHostUtilityCount * sizeof(void*));

using MetaInitFn = void (*)();
using MetaQueryFn = int (*)(const char* version, PluginInfo** info, HostUtilities* utilities);
using MetaAttachFn = int (*)(int phase, MetaFunctions* functions, MetaGlobals* globals, GameLibraryTables* tables);
using MetaDetachFn = int (*)(int phase, int reason);

}  // namespace bot
