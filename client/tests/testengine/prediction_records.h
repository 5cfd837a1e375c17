// Builders of the engine's prediction records and movement command for the weapon tests.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"

// A living, armed player holding `weaponId`, whose record lists it as owned.
class CPredictedStateBuilder {
 public:
  explicit CPredictedStateBuilder(int weaponId);
  CPredictedStateBuilder& Held(int weaponId);
  CPredictedStateBuilder& Owns(int weaponId, int clip);  // lists the weapon with a clip
  CPredictedStateBuilder& Timers(int weaponId, float primary, float secondary, float idle);
  CPredictedStateBuilder& Health(float health);
  CPredictedStateBuilder& ExtraBits(int32_t bits);  // 1 may fire, 2 not frozen, 4 bomb zone, 8 shield
  CPredictedStateBuilder& Ammo(float kind, float cartridges);
  CPredictedStateBuilder& Calibers(const int32_t (&counters)[10]);
  CPredictedStateBuilder& AttackDelay(float seconds);
  CPredictedStateBuilder& Origin(float x, float y, float z);
  PredictedState Build() const { return state_; }
  PredictedState& Edit() { return state_; }

 private:
  PredictedState state_{};
};

MoveCommand MakeMoveCommand(int durationMs, int buttons, int weaponSelect = 0);
