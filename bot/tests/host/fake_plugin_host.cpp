// The fake plug-in host: the host's start-up order, its utility entries and the hook relays.
#include "tests/host/fake_plugin_host.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "tests/testengine/server_test_engine.h"

namespace bot::test {

namespace {

// Plays the plug-in host in tests: it loads a plug-in library, walks it through its start-up calls
// and then sits between engine and game on their calls. Start collects the plug-in's hook tables,
// BuildRelays fills the tables that engine and game are given, and the static relay functions in
// them find their slots through the one global host pointer. Relay reads hooks and targets from
// the host's tables at call time, so a slot replaced after Start takes effect on the next call.
// Load must succeed before Start, and a host must exist while relays or utility entries can be
// called.
FakePluginHost* g_host = nullptr;

// One relayed call: pre hook, then the target unless superseded, then the
// post hook with the return value where MetaGlobals points at it.
template <class R, class F, class... A>
R Relay(F pre, F target, F post, A... args) {
  // The globals are shared with the plug-in and with nested relayed calls, so the hook's verdict
  // is copied into the local status straight after the pre hook returns. The target may then
  // re-enter Relay without disturbing this call's decision.
  MetaGlobals& g = g_host->globals;
  int32_t status = kMetaIgnored;
  if constexpr (std::is_void_v<R>) {
    if (pre != nullptr) {
      g.result = kMetaUnset;
      pre(args...);
      if (g.result > status) status = g.result;
    }
    if (status != kMetaSupersede && target != nullptr) target(args...);
    if (post != nullptr) {
      g.result = kMetaUnset;
      g.original_return = nullptr;
      post(args...);
    }
  } else {
    // Value-initialised, so a call with neither a target nor a superseding hook returns zero or
    // null.
    R value{};
    R override_value{};
    if (pre != nullptr) {
      g.result = kMetaUnset;
      override_value = pre(args...);
      if (g.result > status) status = g.result;
    }
    // Only supersede makes the hook's own return value count. A hook that returns 5 with an
    // ignored status has the 5 dropped, and the target's answer is returned.
    if (status == kMetaSupersede) value = override_value;
    else if (target != nullptr) value = target(args...);
    if (post != nullptr) {
      g.result = kMetaUnset;
      // The post hook sees the final value, whether it came from the target or from a superseding
      // hook. What the post hook itself returns is discarded.
      g.original_return = &value;
      post(args...);
    }
    // The pointer refers to a local of this call and would dangle once the function returns.
    g.original_return = nullptr;
    return value;
  }
}

// A C variadic signature does not match the R(A...) specialisation and lands here, because its
// arguments cannot be passed on as a parameter pack.
template <int N, class Sig>
struct EngineRelay {
  // Variadic entries are handed over as they are.
  static void* Address(void* engine_entry) { return engine_entry; }
};
// The slot number is a template argument because a plain function pointer carries no state: each
// slot gets its own Call, which knows its N at compile time.
template <int N, class R, class... A>
struct EngineRelay<N, R(A...)> {
  static void* Address(void*) { return reinterpret_cast<void*>(&Call); }
  static R Call(A... args) {
    using F = R (*)(A...);
    FakePluginHost& h = *g_host;
    return Relay<R>(reinterpret_cast<F>(h.plugin_engine.slots[N]), reinterpret_cast<F>(h.engine.table()->slots[N]),
                    reinterpret_cast<F>(h.plugin_engine_post.slots[N]), args...);
  }
};

// A plug-in's variable registration as the host passes it on.
void RegisterVariableRelay(EngineVariableRecord* record) {
  FakePluginHost& h = *g_host;
  auto target = h.engine.table()->get<EngineSlot::EngineRegisterVariable>();
  if (target == nullptr) return;
  // A null record has nothing to copy and goes to the engine unchanged.
  if (h.keep_variable_records || record == nullptr) {
    target(record);
    return;
  }
  // Each copy is allocated on its own, so the address the engine receives stays valid when the
  // vector grows.
  h.variable_copies.push_back(std::make_unique<EngineVariableRecord>(*record));
  target(h.variable_copies.back().get());
}

// The client-command entry takes a format: the host formats it once and hands
// hook and engine the finished text, as a plain text argument.
void ClientCommandRelay(Edict* client, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  // Text beyond 2047 characters is cut off; vsnprintf still terminates the buffer.
  std::vsnprintf(text, sizeof text, format != nullptr ? format : "", args);
  va_end(args);
  using F = void (*)(Edict*, const char*, ...);
  FakePluginHost& h = *g_host;
  MetaGlobals& g = h.globals;
  int32_t status = kMetaIgnored;
  if (auto pre = reinterpret_cast<F>(h.plugin_engine.slots[static_cast<int>(EngineSlot::EngineClientCommand)])) {
    g.result = kMetaUnset;
    // The finished text goes in as an argument of "%s". Used as the format itself, a percent sign
    // in it would be expanded a second time.
    pre(client, "%s", text);
    if (g.result > status) status = g.result;
  }
  auto target = reinterpret_cast<F>(h.engine.table()->slots[static_cast<int>(EngineSlot::EngineClientCommand)]);
  if (status != kMetaSupersede && target != nullptr) target(client, "%s", text);
}

template <int N, class Sig>
struct EntityRelay;
template <int N, class R, class... A>
struct EntityRelay<N, R(A...)> {
  static R Call(A... args) {
    using F = R (*)(A...);
    FakePluginHost& h = *g_host;
    return Relay<R>(reinterpret_cast<F>(h.plugin_entity.slots[N]), reinterpret_cast<F>(h.game_entity.slots[N]),
                    reinterpret_cast<F>(h.plugin_entity_post.slots[N]), args...);
  }
};

template <int N, class Sig>
struct NewDllRelay;
template <int N, class R, class... A>
struct NewDllRelay<N, R(A...)> {
  static R Call(A... args) {
    using F = R (*)(A...);
    FakePluginHost& h = *g_host;
    // There is no post table for these functions, so Relay gets a null post hook and skips that
    // step.
    return Relay<R>(reinterpret_cast<F>(h.plugin_new_dll.slots[N]), reinterpret_cast<F>(h.game_new_dll.slots[N]),
                    static_cast<F>(nullptr), args...);
  }
};

// Utility entry 3: the formatted error logger.
void LogError(PluginInfo*, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_host->errors.push_back(text);
}

// Utility entry 8: the game's entity factory of a class name.
int CallGameEntity(PluginInfo*, const char* classname, EntityVars* vars) {
  // The game handle is set only when Start loaded a game library. The check matters because glibc
  // takes a null dlsym handle as RTLD_DEFAULT and would search the whole process.
  if (g_host->game == nullptr) return 0;
  auto factory = reinterpret_cast<EntityFactoryFn>(dlsym(g_host->game, classname));
  if (factory == nullptr) return 0;
  factory(vars);
  return 1;
}

// Utility entry 9: a user message's number by name.
int GetUserMsgId(PluginInfo*, const char* name, int* size) {
  ++g_host->user_msg_queries;
  if (size != nullptr) *size = -1;
  int number = g_host->engine.messages.Number(name);
  // A negative number from the engine's list becomes 0 for the plug-in, so -1 is reported as 0.
  return number < 0 ? 0 : number;
}

}  // namespace

FakePluginHost* FakePluginHost::current() { return g_host; }

FakePluginHost::FakePluginHost(ServerTestEngine& e) : engine(e) {
  g_host = this;
  utilities.log_error = &LogError;
  utilities.call_game_entity = &CallGameEntity;
  utilities.get_user_msg_id = &GetUserMsgId;
}

FakePluginHost::~FakePluginHost() {
  Unload();
  // A host constructed later has taken over the pointer, and destroying the earlier one must not
  // clear it.
  if (g_host == this) g_host = nullptr;
}

bool FakePluginHost::Load(const std::string& path) {
  // RTLD_NOW resolves all function symbols here, so an unresolved one fails the load and not some
  // later call.
  plugin = dlopen(path.c_str(), RTLD_NOW);
  return plugin != nullptr;
}

void* FakePluginHost::PluginSymbol(const char* name) const { return plugin != nullptr ? dlsym(plugin, name) : nullptr; }

void FakePluginHost::BuildRelays() {
  // Starts from the engine's own table on each run, so a second run hands Address the original
  // entries and not relays from the first.
  std::memcpy(&relay_engine, engine.table(), sizeof relay_engine);
#define BOT_HOST_ENGINE_RELAY(name, number, ...) \
  relay_engine.slots[number] = EngineRelay<number, __VA_ARGS__>::Address(relay_engine.slots[number]);
  BOT_ENGINE_SLOTS(BOT_HOST_ENGINE_RELAY)
#undef BOT_HOST_ENGINE_RELAY
  relay_engine.set<EngineSlot::EngineClientCommand>(&ClientCommandRelay);
  std::memset(&relay_entity, 0, sizeof relay_entity);
// A slot that neither the game nor the plug-in fills stays null, so the caller can still see that
// the function is absent.
#define BOT_HOST_ENTITY_RELAY(name, number, ...)                                      \
  if (game_entity.slots[number] != nullptr || plugin_entity.slots[number] != nullptr) \
    relay_entity.slots[number] = reinterpret_cast<void*>(&EntityRelay<number, __VA_ARGS__>::Call);
  BOT_ENTITY_API_SLOTS(BOT_HOST_ENTITY_RELAY)
#undef BOT_HOST_ENTITY_RELAY
  std::memset(&relay_new_dll, 0, sizeof relay_new_dll);
#define BOT_HOST_NEW_DLL_RELAY(name, number, ...)                                       \
  if (game_new_dll.slots[number] != nullptr || plugin_new_dll.slots[number] != nullptr) \
    relay_new_dll.slots[number] = reinterpret_cast<void*>(&NewDllRelay<number, __VA_ARGS__>::Call);
  BOT_NEW_DLL_SLOTS(BOT_HOST_NEW_DLL_RELAY)
#undef BOT_HOST_NEW_DLL_RELAY
}

bool FakePluginHost::Start(const Options& options) {
  if (plugin == nullptr) return false;
  auto init = reinterpret_cast<MetaInitFn>(PluginSymbol("Meta_Init"));
  auto give = reinterpret_cast<GiveFnptrsToDllFn>(PluginSymbol("GiveFnptrsToDll"));
  auto query = reinterpret_cast<MetaQueryFn>(PluginSymbol("Meta_Query"));
  auto attach = reinterpret_cast<MetaAttachFn>(PluginSymbol("Meta_Attach"));
  if (init == nullptr || give == nullptr || query == nullptr || attach == nullptr) return false;

  // Each step is recorded before it is made, so after a failed start the last entry names the step
  // that failed.
  order.push_back("Meta_Init");
  init();
  order.push_back("GiveFnptrsToDll");
  keep_variable_records = options.keep_variable_records;
  std::memcpy(&plugin_view, engine.table(), sizeof plugin_view);
  plugin_view.set<EngineSlot::EngineRegisterVariable>(&RegisterVariableRelay);
  give(&plugin_view, engine.globals());
  order.push_back("Meta_Query");
  query_answer = query(options.version.c_str(), &info, &utilities);
  if (query_answer == 0) return false;
  order.push_back("Meta_Attach");
  // The tables argument points at the game's tables, which are still empty during attach; they
  // fill further down, when the game library is loaded.
  attach_answer = attach(options.attach_phase, &functions, &globals, &tables);
  if (attach_answer == 0) return false;

  order.push_back("entity_api");
  if (functions.entity_api != nullptr) functions.entity_api(&plugin_entity, kEntityApiVersion);
  order.push_back("entity_api_post");
  if (functions.entity_api_post != nullptr) functions.entity_api_post(&plugin_entity_post, kEntityApiVersion);
  order.push_back("new_dll");
  int new_dll_version = kNewDllVersion;
  if (functions.new_dll != nullptr) functions.new_dll(&plugin_new_dll, &new_dll_version);
  order.push_back("engine");
  int engine_version = 0;
  if (functions.engine != nullptr) functions.engine(&plugin_engine, &engine_version);
  order.push_back("engine_post");
  if (functions.engine_post != nullptr) functions.engine_post(&plugin_engine_post, &engine_version);

  if (!options.game_library.empty()) {
    game = dlopen(options.game_library.c_str(), RTLD_NOW);
    if (game == nullptr) return false;
    // The first run readies relay_engine, which the game receives before it is asked for its own
    // tables. The run after this block is needed to add relays for the entries the game then
    // supplied.
    BuildRelays();
    if (auto g = reinterpret_cast<GiveFnptrsToDllFn>(dlsym(game, "GiveFnptrsToDll")))
      g(&relay_engine, engine.globals());
    if (auto g = reinterpret_cast<GetEntityApiFn>(dlsym(game, "GetEntityAPI"))) g(&game_entity, kEntityApiVersion);
    if (auto g = reinterpret_cast<GetNewDllFunctionsFn>(dlsym(game, "GetNewDLLFunctions")))
      g(&game_new_dll, &new_dll_version);
  }
  BuildRelays();
  engine.SetGameTables(&relay_entity, &relay_new_dll);
  return true;
}

int FakePluginHost::Detach(int phase, int reason) {
  auto detach = reinterpret_cast<MetaDetachFn>(PluginSymbol("Meta_Detach"));
  // -1 means there was no entry to call, which keeps it apart from a refusal of 0.
  if (detach == nullptr) return -1;
  order.push_back("Meta_Detach");
  return detach(phase, reason);
}

void FakePluginHost::Unload() {
  if (plugin != nullptr) dlclose(plugin);
  // Cleared handles let the destructor call Unload again after an explicit call without closing a
  // library twice.
  plugin = nullptr;
  if (game != nullptr) dlclose(game);
  game = nullptr;
  // The relays would still jump to the old slot addresses, so the engine has to drop them along
  // with the libraries.
  engine.SetGameTables(nullptr, nullptr);
}

}  // namespace bot::test
