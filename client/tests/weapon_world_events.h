// The weapon world is built once per library load, and a linked-in library lives as long as the test program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "prediction/weapon_world.h"
#include "tests/testengine/test_engine.h"

// Builds the world at the first call; `extra` then prepares the test's own weapons. The classes keep the event
// indices the engine handed out at that build, so each later test's fresh engine gets the same event list back.
inline void BuildWeaponWorld(CTestEngine& engine, const std::function<void()>& extra = {}) {
  static bool built = false;
  static std::vector<std::string> events;
  if (built) {
    engine.precachedEvents = events;
    return;
  }
  built = true;
  InitClientWeapons();
  if (extra) extra();
  events = engine.precachedEvents;
}
