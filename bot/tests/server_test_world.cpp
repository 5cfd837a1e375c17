// The server test world's folder layout and its two ways of starting the plug-in.
#include "tests/server_test_world.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace bot::test {

// Lays out a game folder on disk and takes the plug-in through its start-up, either opened
// directly with dlopen or through a FakePluginHost. Lay has to come first, because the paths used
// for loading are built from the layout it stores. In the stand-alone way the plug-in's exports
// fill tables held by the world, the test engine is given those tables, and GameInit calls the
// hook it finds there. Unload undoes either way and takes the tables from the engine again.
std::string PluginBuildPath() { return TREVIN_PLUGIN_PATH; }
std::string FakeGamePath(const std::string& variant) {
  return std::string(TREVIN_FAKEGAME_DIR) + "/" + variant + "/fakegame_" + variant + ".so";
}

ServerTestWorld::ServerTestWorld(EngineProfile profile) : folder(TREVIN_TEST_WORK_DIR), engine(std::move(profile)) {
  load_log_ = folder.Path("game-loads.txt");
  // Set before a game library can load, since GameLoads reads back this same file; the last
  // argument 1 replaces a value that is already set.
  setenv("FAKE_GAME_LOAD_LOG", load_log_.c_str(), 1);
}

ServerTestWorld::~ServerTestWorld() {
  // Members are destroyed only after this body, so the engine and the host that Unload uses still
  // exist here.
  Unload();
  unsetenv("FAKE_GAME_LOAD_LOG");
}

void ServerTestWorld::Lay(const Layout& layout) {
  layout_ = layout;
  folder.Enter();
  folder.MakeFolder(layout.game_folder + "/dlls");
  // An empty variant leaves the dlls folder bare, so a test can provoke the missing-library error
  // or put its own file there through layout.files.
  if (!layout.variant.empty())
    folder.Place(FakeGamePath(layout.variant), layout.game_folder + "/dlls/" + layout.library_name + ".so");
  folder.Place(PluginBuildPath(), layout.game_folder + "/addons/trevin/bin/trevin_amd64.so");
  // The connectivity check and the graph database stay on the machine: no built-in outside host (a test's own
  // custom.cfg replaces this); the presets lead to a loopback port where nothing listens.
  folder.Write(layout.game_folder + "/addons/trevin/conf/custom.cfg",
               "CheckConnectivityHost = \"\"\n"
               "GraphGithubDownload = \"http://127.0.0.1:1/db\"\nGraphRussiaDownload = \"http://127.0.0.1:1/db\"\n"
               "GraphWorkersUpload = \"http://127.0.0.1:1/db/upload\"\nGraphRussiaWorker = \"http://127.0.0.1:1/db\"\n"
               "GraphLegacyBase = \"http://127.0.0.1:1/db\"\nGraphLegacyUpload = \"http://127.0.0.1:1/db/upload\"\n");
  for (const auto& [path, content] : layout.files) folder.Write(path, content);
}

std::string ServerTestWorld::DataFolder() const { return folder.Path(layout_.game_folder + "/addons/trevin"); }
std::string ServerTestWorld::PluginPath() const { return DataFolder() + "/bin/trevin_amd64.so"; }
std::string ServerTestWorld::GameLibraryPath() const {
  return folder.Path(layout_.game_folder + "/dlls/" + layout_.library_name + ".so");
}

bool ServerTestWorld::LoadPlugin() {
  plugin = dlopen(PluginPath().c_str(), RTLD_NOW);
  return plugin != nullptr;
}

void* ServerTestWorld::PluginSymbol(const char* name) const {
  if (plugin != nullptr) return dlsym(plugin, name);
  if (host && host->plugin != nullptr) return dlsym(host->plugin, name);
  return nullptr;
}

void ServerTestWorld::GiveFnptrs() { Export<GiveFnptrsToDllFn>("GiveFnptrsToDll")(engine.table(), engine.globals()); }

int ServerTestWorld::GetEntityApi() {
  int answer = Export<GetEntityApiFn>("GetEntityAPI")(&entity_api, kEntityApiVersion);
  // The engine gets the address of new_dll as well, although GetNewDll fills that table only
  // later.
  engine.SetGameTables(&entity_api, &new_dll);
  return answer;
}

int ServerTestWorld::GetNewDll() {
  // The export takes the version by address, so it gets a local copy instead of the constant.
  int version = kNewDllVersion;
  new_dll_answer = Export<GetNewDllFunctionsFn>("GetNewDLLFunctions")(&new_dll, &version);
  return new_dll_answer;
}

void ServerTestWorld::GameInit() {
  EntityApiFunctions* table = engine.game_entity_api();
  if (table != nullptr)
    if (auto init = table->get<EntitySlot::GameInit>()) init();
}

bool ServerTestWorld::StartStandalone() {
  if (!LoadPlugin()) return false;
  GiveFnptrs();
  if (GetEntityApi() != 1) return false;
  GetNewDll();
  GameInit();
  return true;
}

bool ServerTestWorld::StartHosted(const FakePluginHost::Options& options) {
  host = std::make_unique<FakePluginHost>(engine);
  if (!host->Load(PluginPath())) return false;
  // A host that failed to start stays in place, and Unload cleans it up.
  if (!host->Start(options)) return false;
  GameInit();
  return true;
}

void ServerTestWorld::Unload() {
  if (plugin != nullptr) dlclose(plugin);
  plugin = nullptr;
  if (host) host->Unload();
  host.reset();
  engine.SetGameTables(nullptr, nullptr);
}

FakeGameControl* ServerTestWorld::Game() const {
  // RTLD_NOLOAD finds the library only if it is already loaded, so asking never loads the game.
  // The handle still counts as a reference, which dlclose gives back; the plug-in's own reference
  // keeps the record valid.
  void* handle = dlopen(GameLibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  auto control = reinterpret_cast<FakeGameControlFn>(dlsym(handle, kFakeGameControlExport));
  dlclose(handle);
  return control != nullptr ? control() : nullptr;
}

std::vector<std::string> ServerTestWorld::GameLoads() const {
  std::vector<std::string> loads;
  std::ifstream in(load_log_);
  for (std::string line; std::getline(in, line);) loads.push_back(line);
  return loads;
}

}  // namespace bot::test
