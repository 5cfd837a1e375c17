// FakePluginHost: loads the built plug-in as the plug-in host does and relays every engine<->game
// call as pre hook, target (skipped on supersede) and post hook.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/engine_api.h"
#include "engine/gamedll_api.h"
#include "engine/meta_api.h"

namespace bot::test {

class ServerTestEngine;

class FakePluginHost {
 public:
  struct Options {
    std::string version = kMetaInterfaceVersion;  // the host's interface version
    int attach_phase = kPhaseChangeLevel;
    std::string game_library;  // path the host loads itself; empty: none
    // How the host hands a plug-in's variable registration to the engine: a copy of the record in the host's
    // own storage (false), or the plug-in's record itself, its address kept (true).
    bool keep_variable_records = false;
  };

  explicit FakePluginHost(ServerTestEngine& engine);
  ~FakePluginHost();
  FakePluginHost(const FakePluginHost&) = delete;
  FakePluginHost& operator=(const FakePluginHost&) = delete;

  static FakePluginHost* current();

  // dlopens the plug-in; false with the loader's text in error.
  bool Load(const std::string& path);
  // The host's start-up; true when the plug-in was queried, attached and
  // gave its tables.
  bool Start(const Options& options);
  // Meta_Detach with a phase and reason; the plug-in's answer.
  int Detach(int phase, int reason);
  // Unloads the plug-in and the game library.
  void Unload();
  void* PluginSymbol(const char* name) const;

  std::vector<std::string> order;  // host calls into the plug-in, in order
  // The engine table the plug-in was given: the engine's, with the variable registration passing the host.
  EngineFunctions plugin_view{};
  std::vector<std::unique_ptr<EngineVariableRecord>> variable_copies;  // the host's copies, kept alive
  bool keep_variable_records = false;
  std::vector<std::string> errors;  // lines of utility entry 3
  int query_answer = -1;
  int user_msg_queries = 0;  // utility entry 9 calls
  int attach_answer = -1;
  PluginInfo* info = nullptr;  // the plug-in's description

  // The plug-in's hook tables, as its getters gave them.
  EntityApiFunctions plugin_entity{};
  EntityApiFunctions plugin_entity_post{};
  NewDllFunctions plugin_new_dll{};
  EngineFunctions plugin_engine{};
  EngineFunctions plugin_engine_post{};
  MetaFunctions functions{};
  // The game's own tables and the relays the engine and game see.
  EntityApiFunctions game_entity{};
  NewDllFunctions game_new_dll{};
  EntityApiFunctions relay_entity{};
  NewDllFunctions relay_new_dll{};
  EngineFunctions relay_engine{};
  MetaGlobals globals{};
  GameLibraryTables tables{&game_entity, &game_new_dll};
  HostUtilities utilities{};

  ServerTestEngine& engine;
  void* plugin = nullptr;
  void* game = nullptr;

 private:
  void BuildRelays();
};

}  // namespace bot::test
