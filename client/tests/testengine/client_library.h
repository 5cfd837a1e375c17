// The client library as the engine loads it: dlopen, exports by name, and the start-up sequence.
#pragma once

#include <string>

#include "core/engine/engine.h"
#include "tests/testengine/test_engine.h"

class CClientLibrary {
 public:
  explicit CClientLibrary(std::string path) : path_(std::move(path)) {}
  ~CClientLibrary() { Unload(); }
  CClientLibrary(const CClientLibrary&) = delete;
  CClientLibrary& operator=(const CClientLibrary&) = delete;

  bool Load();
  // dlclose; the library's file-scope objects go away here.
  void Unload();
  bool IsLoaded() const { return handle_ != nullptr; }
  // Whether the file is still mapped after Unload.
  bool StillMapped() const;
  const std::string& Error() const { return error_; }

  void* Symbol(const char* name) const;
  template <class Fn>
  Fn Get(const char* name) const {
    return reinterpret_cast<Fn>(Symbol(name));
  }

  // F into `table`.
  void FillTable();
  // The engine's usual start: F, Initialize, render and mobile interfaces, HUD_Init, HUD_VidInit.
  // Each step can be left out for tests of the order.
  struct StartOptions {
    bool render = true;
    bool mobile = true;
    bool vidInit = true;
  };
  bool Start(CTestEngine& engine, StartOptions options);
  bool Start(CTestEngine& engine) { return Start(engine, StartOptions{}); }

  ClientFuncTable table{};

 private:
  std::string path_;
  void* handle_ = nullptr;
  std::string error_;
};
