// Loading the client library the way the engine does.
#include "tests/testengine/client_library.h"

#include <dlfcn.h>

// Opens the client library with dlopen and takes it through the engine's start. Load must come
// first: without a handle Symbol returns null, the table stays empty and Start returns false.
// Start stops at the first interface that is missing or refuses, before hudInit runs.
bool CClientLibrary::Load() {
  if (handle_) return true;
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* e = dlerror();
    error_ = e ? e : "dlopen failed";
  }
  return handle_ != nullptr;
}

void CClientLibrary::Unload() {
  if (!handle_) return;
  dlclose(handle_);
  handle_ = nullptr;
  // The old pointers led into the closed library.
  table = ClientFuncTable{};
}

bool CClientLibrary::StillMapped() const {
  // RTLD_NOLOAD yields a handle only if the file is still resident. That handle adds a reference,
  // which the dlclose below gives back.
  void* again = dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!again) return false;
  dlclose(again);
  return true;
}

void* CClientLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

void CClientLibrary::FillTable() {
  auto fill = Get<ClientTableFillFn>("F");
  if (fill) fill(&table);
}

bool CClientLibrary::Start(CTestEngine& engine, StartOptions options) {
  FillTable();
  if (!table.initialize || !table.initialize(&engine.table, kEngineTableVersion)) return false;
  if (options.render) {
    auto render = Get<HudGetRenderInterfaceFn>("HUD_GetRenderInterface");
    if (!render || !render(kRenderInterfaceVersion, &engine.render)) return false;
  }
  if (options.mobile) {
    auto mobile = Get<HudMobilityInterfaceFn>("HUD_MobilityInterface");
    // Here 0 means success, the reverse of the render interface.
    if (!mobile || mobile(&engine.mobile) != 0) return false;
  }
  table.hudInit();
  if (options.vidInit) table.hudVidInit();
  return true;
}
