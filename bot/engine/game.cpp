// The Game singleton: cached engine answers and the small engine operations.
#include "engine/game.h"

#include <cmath>
#include <cstring>

#include "engine/client_table.h"
#include "engine/engine.h"
#include "engine/os.h"
#include "support/http_client.h"
#include "support/logger.h"
#include "support/platform.h"
#include "support/timers.h"

namespace bot {

namespace {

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

String Game::GetCaBundlePath(const String& folder) {
  String path(folder);
  for (const char* level : {"conf", "extra", "cacert.pem"}) {
    path.append(os::kSeparator);
    path.append(level);
  }
  return path;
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

namespace startup {

String BareFolderName(StringRef folder) {
  StringRef text = folder.trim(" \t\\/");
  size_t cut = text.length;
  while (cut > 0 && text[cut - 1] != '\\' && text[cut - 1] != '/') --cut;
  StringRef word(text.data + cut, text.length - cut);
  return String(word.trim(" \t\\/"));
}

}  // namespace startup

}  // namespace bot
