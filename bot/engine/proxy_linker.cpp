// The export-lookup and library-release detours of stand-alone mode.
#include "engine/proxy_linker.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>

#include "engine/engine.h"
#include "engine/game.h"
#include "engine/os.h"
#include "support/platform.h"

// The entry stubs the detours jump to (proxy_entry_linux_x86_64.S).
extern "C" void bot_lookup_entry();
extern "C" void bot_release_entry();

// C linkage gives the assembly stubs an unmangled name to call.
extern "C" void* bot_route_lookup(void* module, const char* name, void** answer) {
  return bot::ProxyLinker::instance().RouteLookup(module, name, answer);
}

extern "C" void* bot_route_release(void* module) { return bot::ProxyLinker::instance().RouteRelease(module); }

namespace bot {

namespace {

using LookupFn = void* (*)(void*, const char*);

// A value this small is a number in place of a pointer, so it must be ruled out before name is
// read as text. Null falls in the range too.
bool IsOrdinal(const char* name) { return reinterpret_cast<uintptr_t>(name) <= 0xFFFF; }

}  // namespace

ProxyLinker& ProxyLinker::instance() {
  static ProxyLinker linker;
  return linker;
}

ProxyLinker::~ProxyLinker() { Restore(); }

void ProxyLinker::Restore() {
  // The lookup first: the release stub may still be on the way out.
  if (lookup_detour.replacement() != nullptr) lookup_detour.restore();
  if (release_detour.replacement() != nullptr) release_detour.restore();
}

void ProxyLinker::Install() {
  const tstd::Platform& p = tstd::platform();
  if (p.arm || p.ppc || p.riscv || p.other_cpu || installed_) return;
  // Under the plug-in host no detour is placed, and installed() stays false.
  if (game().flags.has(GameFlag::Metamod)) return;
  installed_ = true;
  // Fixed before any patch goes live, so the stubs never write shared state.
  self_module.from_address(reinterpret_cast<const void*>(&bot_route_lookup));
  self_handle_ = self_module.handle;
  game_handle_ = game().library.handle;
  listen_server_ = !game().IsDedicatedServer();

  lookup_detour.set_target(os::system_function("dlsym", reinterpret_cast<void*>(&::dlsym)));
  lookup_detour.install(reinterpret_cast<void*>(&bot_lookup_entry));
  if (listen_server_) {
    release_detour.set_target(os::system_function("dlclose", reinterpret_cast<void*>(&::dlclose)));
    release_detour.install(reinterpret_cast<void*>(&bot_release_entry));
  }
}

void ProxyLinker::ResumeAfterInterface() {
  if (!interface_pending.load()) return;
  // The detour comes back on before the flag is cleared; with no pause pending, the call costs one
  // atomic read.
  if (!lookup_detour.enabled()) lookup_detour.enable();
  interface_pending.store(false);
}

void* ProxyLinker::CachedExport(const char* name) {
  // The lock covers only the map; the address is copied out before it is released.
  tstd::LockGuard guard(exports_lock_);
  void** found = exports_.find(StringRef(name));
  return found != nullptr ? *found : nullptr;
}

void ProxyLinker::RememberExport(const char* name, void* address) {
  tstd::LockGuard guard(exports_lock_);
  *exports_.insert(String(name)) = address;
}

void* ProxyLinker::RouteLookup(void* module, const char* name, void** answer) {
  // The trampoline leads to the original lookup past the patch. It is fetched before the detour
  // can be disabled below.
  void* system = lookup_detour.trampoline();
  if (!IsOrdinal(name) && listen_server_ && std::strcmp(name, "CreateInterface") == 0) {
    interface_pending.store(true);
    // The detour stays off for all callers until ResumeAfterInterface, while this lookup still
    // continues through the trampoline.
    lookup_detour.disable();
    return system;
  }
  // Everyone else's lookups go on untouched, with their own return address.
  if (module != self_handle_ || module == nullptr || IsOrdinal(name)) return system;

  if (void* cached = CachedExport(name)) {
    *answer = cached;
    // Null tells the stub that the answer is ready and the system's lookup need not run.
    return nullptr;
  }
  // No lock is held while the loader works.
  auto lookup = reinterpret_cast<LookupFn>(system);
  // The plug-in's own exports win over the game's of the same name. Going through the trampoline
  // keeps these calls from entering the detour again.
  void* address = lookup(self_handle_, name);
  if (address == nullptr && game_handle_ != nullptr) address = lookup(game_handle_, name);
  // A failed lookup is not remembered, so the name is searched afresh next time. Two threads may
  // both miss and store the same name; the second write just replaces the first.
  if (address != nullptr) RememberExport(name, address);
  *answer = address;
  return nullptr;
}

void* ProxyLinker::RouteRelease(void* module) {
  // Once the plug-in's own module is being released, later lookups must not jump into stubs that
  // may be unmapped. Releases of other modules leave the detour alone.
  if (module != nullptr && module == self_handle_) lookup_detour.disable();
  void* trampoline = release_detour.trampoline();
  return trampoline != nullptr ? trampoline : release_detour.target();
}

}  // namespace bot
