// The plug-in's exported entry points for the engine (stand-alone) and the plug-in host.
#include <cstring>

#include "behaviour/roster.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_link.h"
#include "engine/proxy_linker.h"
#include "engine/query_hook.h"
#include "graph/practice.h"
#include "server/hooks.h"
#include "server/meta_version.h"
#include "server/server.h"
#include "support/logger.h"

// Connects the plug-in to the engine or to a plug-in host by filling in the function tables they
// ask for. Stand-alone, the functions of the real game library are looked up by name, its tables
// are copied and the plug-in's hooks are written over them. Under a host, Meta_Init sets the
// Metamod flag, Meta_Query and Meta_Attach keep the host's pointers in the shared GameLink, and
// the tables carry the hooks alone. Meta_Detach takes the bots and the query hook out again.
#define BOT_EXPORT extern "C" __attribute__((visibility("default")))

namespace bot {

namespace {

// Used where the plug-in cannot work without the function; the variant below is for optional ones,
// where the caller gets 0 instead.
constexpr const char* kMissingSymbol = "Could not resolve symbol \"%s\" in the bot::game dll.";
constexpr const char* kMissingContinue = "Could not resolve symbol \"%s\" in the bot::game dll. Continuing...";

bool HostMode() { return game().flags.has(GameFlag::Metamod); }

template <class F>
F GameFunction(const char* name) {
  // The symbol is cast without a check, so F must match the real signature of the export called
  // name.
  return reinterpret_cast<F>(game().GameExport(name));
}

PluginInfo& Info() {
  PluginInfo& info = game_link().info;
  // The record is filled on the first call; a null name marks it as still empty. It lives in
  // GameLink, so the pointer given to the host by Meta_Query stays valid after that call.
  if (info.name == nullptr) {
    info.interface_version = kMetaInterfaceVersion;
    info.name = kProductName;
    info.version = kProductVersion;
    info.date = __DATE__;
    info.author = "The Trevin developers";
    info.url = "https://trevin.dunmark.example/";
    info.log_tag = "TN";
    info.load_permission = kPhaseChangeLevel;
    info.unload_permission = kPhaseAnyTime;
  }
  return info;
}

// The physics interface's first operation.
int CreateEntityByClass(Edict* entity, const char* classname) {
  if (entity == nullptr || classname == nullptr) return -1;
  // The game library exports a factory function for an entity class under the class name itself,
  // so the class name is the symbol to look up. An unknown class yields -1.
  auto factory = GameFunction<EntityFactoryFn>(classname);
  if (factory == nullptr) return -1;
  factory(&entity->v);
  return 1;
}

int PhysicsEntity(Edict*) { return 0; }

}  // namespace

}  // namespace bot

using namespace bot;

BOT_EXPORT void GiveFnptrsToDll(EngineFunctions* table, EngineGlobals* globals) {
  engine().take(table, globals);
  // When Postload returns true the call ends here: no hooks are written and the real game is not
  // called from this function.
  if (server().Postload()) return;
  auto real = GameFunction<GiveFnptrsToDllFn>("GiveFnptrsToDll");
  if (real == nullptr) tstd::logger().fatal(kMissingSymbol, "GiveFnptrsToDll");
  // The hooks go into the table before real() receives it, so the game library calls the engine
  // through them. The proxy linker is likewise installed before the game's code runs.
  if (table != nullptr) WriteEngineHooks(*table);
  if (!game().flags.has(GameFlag::Fornax3D)) ProxyLinker::instance().Install();
  real(table, globals);
}

BOT_EXPORT int GetEntityAPI(EntityApiFunctions* table, int version) {
  if (table == nullptr) return 0;
  // Under a host the entries without a hook stay null, which tells Metamod that the plug-in does
  // not handle them.
  std::memset(table, 0, sizeof *table);
  if (!HostMode()) {
    GameLink& link = game_link();
    auto real = GameFunction<GetEntityApiFn>("GetEntityAPI");
    // The game's functions are kept in the link and only the copy in table is hooked, so the
    // originals remain reachable. The link's tables pointer, which Meta_Attach sets under a host,
    // points to the link's own set here.
    if (real == nullptr || real(&link.entity_api, version) == 0) tstd::logger().fatal(kMissingSymbol, "GetEntityAPI");
    link.tables = &link.own;
    std::memcpy(table, &link.entity_api, sizeof *table);
  }
  WriteEntityHooks(*table);
  return 1;
}

BOT_EXPORT int GetNewDLLFunctions(NewDllFunctions* table, int* version) {
  if (table == nullptr) return 0;
  std::memset(table, 0, sizeof *table);
  if (!HostMode()) {
    GameLink& link = game_link();
    auto real = GameFunction<GetNewDllFunctionsFn>("GetNewDLLFunctions");
    // These functions are optional: a game without them costs an error line and a 0, with the
    // table left zeroed, whereas a missing GetEntityAPI is fatal.
    if (real == nullptr || real(&link.new_dll, version) == 0) {
      tstd::logger().error(kMissingContinue, "GetNewDLLFunctions");
      return 0;
    }
    std::memcpy(table, &link.new_dll, sizeof *table);
  }
  WriteNewDllHooks(*table);
  return 1;
}

BOT_EXPORT int Server_GetBlendingInterface(int version, void** interface, void* studio, float (*rotation)[3][4],
                                           float (*bone)[128][3][4]) {
  auto real = GameFunction<BlendingInterfaceFn>("Server_GetBlendingInterface");
  if (real == nullptr) {
    tstd::logger().error(kMissingContinue, "Server_GetBlendingInterface");
    return 0;
  }
  return real(version, interface, studio, rotation, bone);
}

BOT_EXPORT int Server_GetPhysicsInterface(int version, void* engine_physics, PhysicsInterface* out) {
  // A different version or a null pointer is refused before anything is written to out.
  if (version != kPhysicsInterfaceVersion || engine_physics == nullptr || out == nullptr) return 0;
  out->version = kPhysicsInterfaceVersion;
  out->create_entity = &CreateEntityByClass;
  out->physics_entity = &PhysicsEntity;
  return 1;
}

BOT_EXPORT int Meta_Query(const char* version, PluginInfo** info, HostUtilities* utilities) {
  GameLink& link = game_link();
  // Stored before the version check, because Meta_Attach and Meta_Detach log through it later.
  link.utilities = utilities;
  if (info != nullptr) *info = &Info();
  auto log = [&](const char* text) {
    if (utilities != nullptr && utilities->log_error != nullptr) utilities->log_error(&Info(), "%s", text);
  };
  return meta::CheckHostVersion(version, log) ? 1 : 0;
}

BOT_EXPORT int Meta_Attach(int phase, MetaFunctions* functions, MetaGlobals* globals, GameLibraryTables* tables) {
  GameLink& link = game_link();
  // Phases are compared by their order: one later than the permitted load phase is refused, and
  // then neither the function table nor the link is changed.
  if (phase > Info().load_permission) {
    if (link.utilities != nullptr && link.utilities->log_error != nullptr)
      link.utilities->log_error(&Info(), "%s: plugin NOT attaching (can't load plugin right now)", kProductName);
    return 0;
  }
  if (functions != nullptr) {
    // Cleared first, so that the table kinds not offered below read as null.
    std::memset(functions, 0, sizeof *functions);
    functions->entity_api = &GetEntityAPI;
    functions->entity_api_post = &GetEntityApiPost;
    functions->new_dll = &GetNewDLLFunctions;
    functions->engine = &GetEngineFunctions;
    functions->engine_post = &GetEngineFunctionsPost;
  }
  link.globals = globals;
  link.tables = tables;
  return 1;
}

BOT_EXPORT int Meta_Detach(int phase, int reason) {
  GameLink& link = game_link();
  // A forced detach goes ahead in any phase; otherwise the phase must not be later than the
  // permitted one.
  if (phase > Info().unload_permission && reason != kDetachReasonForced) {
    if (link.utilities != nullptr && link.utilities->log_error != nullptr)
      link.utilities->log_error(&Info(), "%s: plugin NOT detaching (can't unload plugin right now)", kProductName);
    return 0;
  }
  // The pool stops first, so path and light jobs are cancelled before the bots are removed and the
  // roster is reset.
  server().StopWorkerPool();
  BotRoster& r = roster();
  r.RemoveAll(true, true, false);
  Practice::instance().Save();
  QueryHook::instance().Remove();
  r.ResetForLevel();
  return 1;
}

// HostMode reads this flag, so it has to be set before the tables are requested; otherwise
// GetEntityAPI would take the stand-alone path.
BOT_EXPORT void Meta_Init() { game().flags.set(GameFlag::Metamod); }
