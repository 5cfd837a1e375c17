// The private engine table copy.
#include "engine/engine.h"

#include <cstring>

namespace bot {

// Builds the shared engine object on first use; string_at() resolves offsets through the globals
// that take() stored and answers empty text without them.
Engine& Engine::instance() {
  static Engine engine;
  return engine;
}

void Engine::take(const EngineFunctions* table, EngineGlobals* globals) {
  // A null table leaves the old entries in place but clears ready_, so has() answers false.
  if (table != nullptr) std::memcpy(&functions_, table, sizeof functions_);
  globals_ = globals;
  ready_ = table != nullptr;
}

const char* Engine::string_at(EngineString offset) const {
  if (globals_ == nullptr || globals_->string_base == nullptr) return "";
  return globals_->string_base + offset;
}

}  // namespace bot
