// The server test world's folder layout and its two ways of starting the plug-in.
#include "tests/server_test_world.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace bot::test {

std::string PluginBuildPath() { return TREVIN_PLUGIN_PATH; }
std::string FakeGamePath(const std::string& variant) {
  return std::string(TREVIN_FAKEGAME_DIR) + "/" + variant + "/fakegame_" + variant + ".so";
}

namespace {

void PlaceFile(const std::string& from, const std::string& to) {
  fs::create_directories(fs::path(to).parent_path());
  std::error_code ec;
  fs::create_hard_link(from, to, ec);
  if (ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

}  // namespace

ServerTestWorld::ServerTestWorld(EngineProfile profile) : engine(std::move(profile)) {
  std::string base = (fs::path(TREVIN_TEST_WORK_DIR) / "world-XXXXXX").string();
  fs::create_directories(TREVIN_TEST_WORK_DIR);
  std::vector<char> name(base.begin(), base.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) != nullptr) root_ = name.data();
  previous_cwd_ = fs::current_path().string();
  load_log_ = root_ + "/game-loads.txt";
  setenv("FAKE_GAME_LOAD_LOG", load_log_.c_str(), 1);
}

ServerTestWorld::~ServerTestWorld() {
  Unload();
  std::error_code ec;
  fs::current_path(previous_cwd_, ec);
  if (!root_.empty()) fs::remove_all(root_, ec);
  unsetenv("FAKE_GAME_LOAD_LOG");
}

void ServerTestWorld::Lay(const Layout& layout) {
  layout_ = layout;
  fs::current_path(root_);
  fs::create_directories(root_ + "/" + layout.game_folder + "/dlls");
  if (!layout.variant.empty()) PlaceFile(FakeGamePath(layout.variant), GameLibraryPath());
  PlaceFile(PluginBuildPath(), PluginPath());
  for (const auto& [path, content] : layout.files) {
    fs::path target = fs::path(root_) / path;
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << content;
  }
}

std::string ServerTestWorld::DataFolder() const { return root_ + "/" + layout_.game_folder + "/addons/trevin"; }
std::string ServerTestWorld::PluginPath() const { return DataFolder() + "/bin/trevin_amd64.so"; }
std::string ServerTestWorld::GameLibraryPath() const {
  return root_ + "/" + layout_.game_folder + "/dlls/" + layout_.library_name + ".so";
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
  engine.SetGameTables(&entity_api, &new_dll);
  return answer;
}

int ServerTestWorld::GetNewDll() {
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
