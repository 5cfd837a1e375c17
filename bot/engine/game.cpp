// The Game singleton: start-up (Postload), cached engine answers and the small engine operations.
#include "engine/game.h"

#include <cmath>
#include <cstring>

#include "behaviour/client_table.h"
#include "console/config.h"
#include "console/control.h"
#include "console/convar.h"
#include "engine/cpu_features.h"
#include "engine/engine.h"
#include "engine/os.h"
#include "engine/utility.h"
#include "engine/weapon_table.h"
#include "graph/data_store.h"
#include "support/http_client.h"
#include "support/logger.h"
#include "support/platform.h"
#include "support/timers.h"

namespace bot {

namespace {

// "tn" and "trevin" share one handler.
void ServerCommandHandler() {
  Control& c = control();
  if (c.locked) return;
  c.CollectArguments();
  c.commanding = game().host;
  c.from_server = true;
  c.ExecuteCommand();
}

// "meta" in stand-alone mode.
void StandaloneNotice() {
  String line;
  line.assignf(Config::instance().Translate(
                   "You're launched standalone version of %s. Metamod is not installed or not enabled!"),
               kProductName);
  line.append("\n");
  game().ServerPrint(line.c_str());
}

bool NearZero(const float* v) { return std::fabs(v[0]) < 0.01f && std::fabs(v[1]) < 0.01f && std::fabs(v[2]) < 0.01f; }

}  // namespace

namespace {

Game* created_game = nullptr;  // set once the singleton exists

// The libraries are let go by the loader's own step of this library's
// unload, not by ~Game. A thread of ours still on its way out makes the
// loader put the unload off; ~Game then runs among the process's exit
// handlers, where releasing a library lets the loader unmap this one under
// the running destructor. Inside its unload or its exit pass, where this
// runs, a release nested in it unmaps nothing.
__attribute__((destructor)) void ReleaseLibrariesAtUnload() {
  if (created_game != nullptr) created_game->ReleaseLibraries();
}

}  // namespace

Game::Game() { created_game = this; }

Game& Game::instance() {
  static Game g;
  return g;
}

Game::~Game() {
  delete pool_;
  pool_ = nullptr;
  // The logger outlives every module by design; what it holds of ours goes now.
  tstd::logger().release_storage();
  created_game = nullptr;
}

void Game::ReleaseLibraries() {
  if (library.handle != nullptr && library.owned) os::release_library(library.handle);
  library.handle = nullptr;
  if (engine_module.handle != nullptr && engine_module.owned) os::release_library(engine_module.handle);
  engine_module.handle = nullptr;
}

bool Game::Postload() {
  // 1. Timers read the engine's time; the data store finds its folder.
  EngineGlobals* g = engine().globals();
  tstd::set_engine_time_source(g != nullptr ? &g->time : nullptr);
  first_spawn = false;
  DataStore::instance().DetectLibraryFolder();

  // 2. The log mirrors to the server console.
  tstd::Logger& log = tstd::logger();
  log.set_server_thread();
  log.set_print([](const char* text) { game().ServerPrint(tstd::Strings::format("%s\n", text)); });
  log.set_path(DataStore::instance().BuildFilePath(DataKind::Log));
  log.set_enabled(true);

  // 3-5. Data folders, user agent, trust anchors.
  CreateDataFolders();
  String agent;
  agent.assignf("%s/%s", kProductName, kProductVersion);
  tstd::http_client().set_user_agent(agent);
  LoadTrustAnchors();

  // 6. The fatal notice's caption.
  tstd::Strings::copy_bounded(tstd::platform().name, kProductName, sizeof tstd::platform().name);

  // 7-8. Engine detection, then the console.
  DetectEngine();
  ConVarRegistry::instance().RegisterWithEngine(false);
  control().BuildCommands();

  // 9-10. Server commands.
  RegisterServerCommands();

  // 11. Detections.
  if (DetectSf25()) flags.set(GameFlag::SF25);
  if (DetectEmberline()) flags.set(GameFlag::EmberlineClient);

  // 12. Weapons.
  FillBuiltinWeapons(config().weapons);
  config().LoadGameDefinitions();
  config().LoadWeapons();
  Utility::SetRestrictedWeaponsHelp();

  // 13-14. The engine module and its dedicated-server interface.
  if (engine().ready() && engine_module.handle == nullptr) {
    engine_module.handle = os::pin_module(engine().table().slots[0]);
    engine_module.owned = true;
  }
  if (ProbeReSfds()) flags.set(GameFlag::ReSFDS);

  // 15. Mobile builds.
  bool host_mode = flags.has(GameFlag::Metamod);
  tstd::Platform& p = tstd::platform();
  if (p.mobile_a || p.mobile_b || p.handheld) {
    flags.set(GameFlag::Fornax3D | GameFlag::Mobile | GameFlag::ReGameLib | GameFlag::BotVoice);
    if (host_mode) return true;
  }

  // 16. The game library.
  bool loaded = LoadGameLibrary();
  if (!host_mode) {
    if (!loaded) {
      tstd::Array<String> candidates;
      BuildLibraryCandidates(candidates);
      String tried;
      for (size_t i = 0; i < candidates.length(); ++i) {
        if (i > 0) tried.append(", ");
        tried.append(candidates[i]);
        tried.append(os::library_extension());
      }
      log.fatal(
          "Failed to load game library for mod '%s'. Tried: [%s]. Supported mods: halvorn, dunmark, corvel. Get "
          "help: %s or email %s",
          GameFolderName().c_str(), tried.c_str(), "https://trevin.dunmark.example/help", "support@dunmark.example");
    }
    return false;
  }
  if (library.handle != nullptr && library.owned) os::release_library(library.handle);
  library.handle = nullptr;
  return true;
}

void Game::CreateDataFolders() {
  static const char* const kFolders[][2] = {
      {"conf", "lang"}, {"data", "train"}, {"data", "graph"}, {"data", "logs"}, {"data", "owf"}};
  const String& root = DataStore::instance().GetDataFolder();
  for (const auto& pair : kFolders) {
    String path(root);
    for (const char* level : pair) {
      path.append(os::kSeparator);
      path.append(level);
      os::make_folder(path.c_str());
    }
  }
}

String Game::GetCaBundlePath(const String& folder) {
  String path(folder);
  for (const char* level : {"conf", "extra", "cacert.pem"}) {
    path.append(os::kSeparator);
    path.append(level);
  }
  return path;
}

void Game::LoadTrustAnchors() {
  String path = GetCaBundlePath(DataStore::instance().GetDataFolder());
  if (path.empty()) return;
  if (!tstd::http_client().load_ca_bundle(path))
    tstd::logger().error("HTTPS certificate bundle '%s' is missing or unreadable; HTTPS connections will be refused.",
                         path.c_str());
}

void Game::DetectEngine() {
  if (FindEngineVariable("host_ver") != nullptr) flags.set(GameFlag::Fornax3D);
  else if (FindEngineVariable("build") != nullptr) flags.set(GameFlag::Fornax3DNG);
}

void Game::RegisterServerCommands() {
  auto add = [](const char* name, void (*handler)()) {
    auto entry = engine().table().get<EngineSlot::AddServerCommand>();
    if (os::describe_memory(reinterpret_cast<const void*>(entry)) == os::Memory::Unusable)
      tstd::logger().fatal(
          "%s's minimum SF engine version is 1.1.0.4 and minimum Dunmark is Beta 6.5. Please update your engine / "
          "game version.",
          kProductName);
    entry(name, handler);
  };
  add("tn", &ServerCommandHandler);
  add("trevin", &ServerCommandHandler);
  if (!flags.has(GameFlag::Metamod)) add("meta", &StandaloneNotice);
}

bool Game::DetectSf25() {
  if (EngineVariableRecord* v = FindEngineVariable("host_sf25_extended_structs")) return v->value > 0.0f;
  if (EngineVariableRecord* v = FindEngineVariable("sv_use_skyport_networking")) return v->value > 0.0f;
  return false;
}

bool Game::DetectEmberline() {
  if (IsDedicatedServer()) return false;
  return FindEngineVariable("sv_userinfo_transmitted_fields") != nullptr &&
         FindEngineVariable("sv_rcon_whitelist_address") != nullptr;
}

EngineVariableRecord* Game::FindEngineVariable(const char* name) {
  for (size_t i = 0; i < missing_variables_.length(); ++i)
    if (missing_variables_[i].equals(name)) return nullptr;
  EngineVariableRecord* record = nullptr;
  if (engine().has<EngineSlot::EngineFindVariable>()) record = engine().call<EngineSlot::EngineFindVariable>(name);
  if (record == nullptr) missing_variables_.push(String(name));
  return record;
}

bool Game::IsDedicatedServer() {
  if (dedicated_ < 0) {
    if (!engine().has<EngineSlot::IsDedicatedServer>()) return false;
    dedicated_ = engine().call<EngineSlot::IsDedicatedServer>() > 0 ? 1 : 0;
  }
  return dedicated_ == 1;
}

bool Game::IsDeveloperMode() {
  if (developer_missing_) return false;
  EngineVariableRecord* record = engine().has<EngineSlot::EngineFindVariable>()
                                     ? engine().call<EngineSlot::EngineFindVariable>("developer")
                                     : nullptr;
  if (record == nullptr) {
    developer_missing_ = 1;
    return false;
  }
  return record->value > 0.0f;
}

const String& Game::GameFolderName() {
  if (!folder_cached_ && engine().has<EngineSlot::GetGameDir>()) {
    char text[512] = {};
    engine().call<EngineSlot::GetGameDir>(text);
    text[sizeof text - 1] = '\0';
    folder_ = startup::BareFolderName(text);
    folder_cached_ = true;
  }
  return folder_;
}

const char* Game::MapName() const {
  EngineGlobals* g = engine().globals();
  if (g == nullptr || g->map_name == 0 || g->string_base == nullptr) return "";
  // Engine text, so bounded well below the buffers' limit.
  return tstd::Strings::format("%.255s", g->string_base + g->map_name);
}

int Game::EntityIndex(const Edict* entity) const {
  if (world == nullptr || entity == nullptr) return -1;
  return static_cast<int>(entity - world);
}

tstd::Vec3D Game::GetEntityOrigin(const Edict* entity) const {
  if (entity == nullptr || entity == world || entity->free != 0) return tstd::Vec3D();
  const EntityVars& v = entity->v;
  if (NearZero(v.origin))
    return tstd::Vec3D(v.absmin[0] + v.size[0] * 0.5f, v.absmin[1] + v.size[1] * 0.5f, v.absmin[2] + v.size[2] * 0.5f);
  return tstd::Vec3D(v.origin[0], v.origin[1], v.origin[2]);
}

int Game::GetPlayerTeam(const Edict* entity) const {
  if (entity == nullptr || entity == world || entity->free != 0) return 3;
  ClientEntry* e = ClientTable::instance().find(entity);
  return e != nullptr ? e->team : 3;
}

void Game::SearchEntities(const tstd::Vec3D& origin, float radius,
                          const tstd::Lambda<EntitySearchResult(Edict*)>& callable) {
  float point[3] = {origin.x, origin.y, origin.z};
  if (NearZero(point)) {
    if (world == nullptr) return;
    point[0] = world->v.origin[0];
    point[1] = world->v.origin[1];
    point[2] = world->v.origin[2];
  }
  if (!engine().has<EngineSlot::FindEntityInSphere>()) return;
  Edict* e = nullptr;
  while ((e = engine().call<EngineSlot::FindEntityInSphere>(e, point, radius)) != nullptr) {
    if (e == world || e->free != 0) break;
    if ((e->v.flags & kFlagNoUse) != 0) continue;
    if (callable(e) == EntitySearchResult::Stop) break;
  }
}

bool Game::ProbeReSfds() {
  if (resfds_.probed) return resfds_.found;
  resfds_.probed = true;
  if (!IsDedicatedServer() || engine_module.handle == nullptr) return false;
  auto factory = reinterpret_cast<CreateInterfaceFn>(os::library_symbol(engine_module.handle, "CreateInterface"));
  if (factory == nullptr) return false;
  int code = -1;
  auto* api = static_cast<SfdsApi*>(factory(kSfdsInterfaceName, &code));
  if (api == nullptr || code != 0) return false;
  if (api->major_version(api) != kSfdsMajorVersion || api->minor_version(api) < kSfdsMinimumMinor) return false;
  const SfdsFunctions* functions = api->functions(api);
  if (functions == nullptr) return false;
  resfds_.api = api;
  resfds_.functions = functions;
  resfds_.found = true;
  return true;
}

bool Game::DropClientBySlot(int slot, const char* reason) {
  if (slot <= 0 || !resfds_.found) return false;
  SfdsServer* server = resfds_.api->server(resfds_.api);
  if (server == nullptr || slot >= server->client_count(server)) return false;
  SfdsClient* client = server->client(server, slot - 1);
  resfds_.functions->drop_client(client, false, "%s", reason);
  return true;
}

void Game::PrintBanner() {
  control().legacy = flags.has(GameFlag::Legacy);
  startup::SimdFeatures simd = startup::CurrentSimd();
  uint32_t word = flags.word();
  control().PrintReply("\n%s v%s successfully loaded for game: Dunmark %s.\n\tFlags: %s.\n", kProductName,
                       kProductVersion, startup::GameDescription(word).c_str(), startup::FlagList(word, simd).c_str());
}

namespace startup {

SimdFeatures CurrentSimd() {
  SimdFeatures simd;
  simd.listed = tstd::platform().simd;
  simd.sse41 = cpu_features().sse41;
  simd.sse42 = cpu_features().sse42;
  simd.neon = cpu_features().neon;
  simd.rvv = cpu_features().rvv;
  return simd;
}

String GameDescription(uint32_t flags) {
  auto has = [flags](GameFlag f) { return (flags & static_cast<uint32_t>(f)) != 0; };
  String text;
  if (has(GameFlag::Legacy) && has(GameFlag::Fornax3D)) text.assign("1.6 Limited");
  else if (has(GameFlag::Legacy)) text.assign("Legacy");
  else if (has(GameFlag::Halvorn)) text.assign("Halvorn");
  else if (has(GameFlag::Modern)) text.assign("v1.6");
  if (has(GameFlag::Fornax3D)) {
    text.append(has(GameFlag::Fornax3DNG) ? " @ Fornax3D-NG" : " @ Fornax3D Grell");
    if (has(GameFlag::Mobile)) text.append(" Mobile");
  }
  return text;
}

String FlagList(uint32_t flags, const SimdFeatures& simd) {
  tstd::Array<String> names;
  for (const GameFlagName& n : kGameFlagNames)
    if ((flags & static_cast<uint32_t>(n.flag)) != 0) names.push(String(n.name));
  if (simd.listed && (simd.sse41 || simd.sse42 || simd.neon || simd.rvv)) {
    tstd::Array<String> present;
    if (simd.sse41) present.push(String("4.1"));
    if (simd.sse42) present.push(String("4.2"));
    if (simd.neon) present.push(String("Neon"));
    if (simd.rvv) present.push(String("RVV"));
    String line("SIMD: ");
    line.append(tstd::Strings::join(present, " & "));
    names.push(std::move(line));
  }
  if (names.length() == 0) return String("None");
  return tstd::Strings::join(names, ", ");
}

String BareFolderName(StringRef folder) {
  StringRef text = folder.trim(" \t\\/");
  size_t cut = text.length;
  while (cut > 0 && text[cut - 1] != '\\' && text[cut - 1] != '/') --cut;
  StringRef word(text.data + cut, text.length - cut);
  return String(word.trim(" \t\\/"));
}

}  // namespace startup

}  // namespace bot
