// ServerTestWorld: a temporary game folder with the plug-in and a fake game library in place,
// started stand-alone (the engine loads the plug-in) or hosted (through FakePluginHost).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/engine_api.h"
#include "engine/gamedll_api.h"
#include "tests/fakegame/fake_game_control.h"
#include "tests/host/fake_plugin_host.h"
#include "tests/testengine/game_folder.h"
#include "tests/testengine/level_driver.h"
#include "tests/testengine/server_test_engine.h"

namespace bot::test {

// Built paths, set by the build.
std::string PluginBuildPath();
std::string FakeGamePath(const std::string& variant);

class ServerTestWorld {
 public:
  struct Layout {
    std::string game_folder = "dunmark";
    std::string variant = "modern";                          // fake game library variant; empty: no library
    std::string library_name = "dk_amd64";                   // file name without ".so"
    std::vector<std::pair<std::string, std::string>> files;  // extra files: path below the folder, content
  };

  explicit ServerTestWorld(EngineProfile profile = {});
  ~ServerTestWorld();
  ServerTestWorld(const ServerTestWorld&) = delete;
  ServerTestWorld& operator=(const ServerTestWorld&) = delete;

  // Lays out the working folder and enters it.
  void Lay(const Layout& layout);
  // The plug-in's data folder below the working folder.
  std::string DataFolder() const;
  std::string Root() const { return folder.root(); }
  std::string PluginPath() const;
  std::string GameLibraryPath() const;

  // Stand-alone: the engine's load order up to the game's initialisation.
  bool LoadPlugin();
  void GiveFnptrs();
  int GetEntityApi();
  int GetNewDll();
  void GameInit();
  // All of the above, in the engine's order.
  bool StartStandalone();
  // Hosted: the plug-in host's start-up.
  bool StartHosted(const FakePluginHost::Options& options);
  // Unloads what was loaded; the plug-in first.
  void Unload();

  template <class F>
  F Export(const char* name) const {
    return reinterpret_cast<F>(PluginSymbol(name));
  }
  void* PluginSymbol(const char* name) const;
  // The control record of the fake game library the plug-in loaded.
  FakeGameControl* Game() const;
  // Variants that got loaded in this process, in order (from their load log).
  std::vector<std::string> GameLoads() const;

  GameFolder folder;
  ServerTestEngine engine;
  LevelDriver level{engine};
  std::unique_ptr<FakePluginHost> host;
  EntityApiFunctions entity_api{};  // what the plug-in gave the engine
  NewDllFunctions new_dll{};
  int new_dll_answer = -1;
  void* plugin = nullptr;

 private:
  std::string load_log_;
  Layout layout_;
};

}  // namespace bot::test
