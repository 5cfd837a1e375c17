// ProxyLinker: the detours that answer the engine's export look-ups against the plug-in with the game's exports.
#pragma once

#include <atomic>

#include "engine/names.h"
#include "support/detour.h"
#include "support/hash_map.h"
#include "support/string.h"
#include "support/sync.h"

namespace bot {

class ProxyLinker {
 public:
  static ProxyLinker& instance();
  // Puts the patched code back byte for byte.
  ~ProxyLinker();

  // Installs the detours on the system's export lookup and, on a listen
  // server, on its library release. Stand-alone only.
  void Install();
  // Before each forwarded create-entity-by-name call: the lookup detour
  // comes back after the "CreateInterface" pause.
  void ResumeAfterInterface();
  // Writes the saved bytes back over both functions; the detours stay
  // installed but inactive.
  void Restore();

  // The export cache, shared with the player factory; safe on any thread.
  void* CachedExport(const char* name);
  void RememberExport(const char* name, void* address);

  // Called by the entry stubs, on whatever thread called the system.
  // Lookup: the address to continue at with the caller's arguments, or null
  // with the answer in *answer.
  void* RouteLookup(void* module, const char* name, void** answer);
  // Release: where the release continues.
  void* RouteRelease(void* module);

  tstd::Detour lookup_detour;   // on the system's export lookup
  tstd::Detour release_detour;  // on the system's library release
  tstd::ModuleHandle self_module;
  std::atomic<bool> interface_pending{false};
  bool installed() const { return installed_; }

 private:
  ProxyLinker() = default;

  // Fixed at install, read-only afterwards (so any thread may read them).
  void* self_handle_ = nullptr;  // the plug-in's module as the loader names it
  void* game_handle_ = nullptr;  // the real game library
  bool listen_server_ = false;
  bool installed_ = false;

  tstd::Mutex exports_lock_;  // guards exports_
  tstd::HashMap<String, void*> exports_{tstd::eight_slots};
};

}  // namespace bot
