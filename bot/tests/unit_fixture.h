// The unit fixture: the binding's libraries linked into the test, talking to the test engine's table.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "console/config.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/engine_api.h"
#include "engine/game.h"
#include "tests/testengine/server_test_engine.h"

namespace bot::test {

class BindingUnitTest : public ::testing::Test {
 protected:
  // Hands the engine's table to the binding as GiveFnptrsToDll does, without start-up.
  ServerTestEngine& MakeEngine(EngineProfile profile = {}) {
    engine_ = std::make_unique<ServerTestEngine>(std::move(profile));
    engine_->OnTrap([](int slot) {
      const char* name = engine_slot_name(slot);
      ADD_FAILURE() << "engine slot " << slot << " (" << (name != nullptr ? name : "unnamed") << ") was called";
    });
    bot::engine().take(engine_->table(), engine_->globals());
    // A new engine is a new load of the plug-in: nothing asked of the old engine stays, the custom settings are
    // the built-ins and no configuration file has been read yet.
    game().ForgetEngineAnswers();
    config().ResetCustomVariables();
    config().loadedFiles.clear();
    return *engine_;
  }
  void TearDown() override {
    bot::engine().take(nullptr, nullptr);
    engine_.reset();
  }

  // Each engine starts from the defaults; the records must never point into an engine that went.
  static void RewindVariables() {
    ConVarRegistry& registry = ConVarRegistry::instance();
    for (size_t i = 0; i < registry.count(); ++i) {
      ConVarRecord& r = registry.record(i);
      r.engine.text = r.kind == ConVarKind::Borrowed ? r.fallback_default.c_str() : r.default_text.c_str();
      r.engine.link = nullptr;
      if (r.owner != nullptr) r.owner->bind(nullptr);
    }
  }

  std::unique_ptr<ServerTestEngine> engine_;
};

}  // namespace bot::test
