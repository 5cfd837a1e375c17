// The fixture of the tests that load the built plug-in: a world whose engine traps fail the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/engine_api.h"
#include "tests/server_test_world.h"

namespace bot::test {

class WorldTest : public ::testing::Test {
 protected:
  // A fresh world with its traps wired to the running test.
  ServerTestWorld& MakeWorld(EngineProfile profile = {}, ServerTestWorld::Layout layout = {}) {
    world_ = std::make_unique<ServerTestWorld>(std::move(profile));
    world_->engine.OnTrap([](int slot) {
      const char* name = engine_slot_name(slot);
      ADD_FAILURE() << "engine slot " << slot << " (" << (name != nullptr ? name : "unnamed") << ") was called";
    });
    world_->Lay(layout);
    return *world_;
  }
  void TearDown() override { world_.reset(); }
  ServerTestWorld& world() { return *world_; }

  std::unique_ptr<ServerTestWorld> world_;
};

}  // namespace bot::test
