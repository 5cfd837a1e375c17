// The plug-in's private copy of the engine table and the globals pointer: every engine call goes through here.
#pragma once

#include <utility>

#include "engine/engine_api.h"

namespace bot {

class Engine {
 public:
  static Engine& instance();

  // Copies all 158 entries and keeps the globals pointer (GiveFnptrsToDll).
  void take(const EngineFunctions* table, EngineGlobals* globals);
  bool ready() const { return ready_; }
  const EngineFunctions& table() const { return functions_; }
  EngineGlobals* globals() const { return globals_; }
  const char* string_at(EngineString offset) const;

  template <EngineSlot S>
  bool has() const {
    return ready_ && functions_.get<S>() != nullptr;
  }
  template <EngineSlot S, class... A>
  decltype(auto) call(A&&... args) const {
    return functions_.get<S>()(std::forward<A>(args)...);
  }

 private:
  EngineFunctions functions_{};  // private copy; never the engine's own table
  EngineGlobals* globals_ = nullptr;
  bool ready_ = false;  // a table has been handed over
};

inline Engine& engine() { return Engine::instance(); }

}  // namespace bot
