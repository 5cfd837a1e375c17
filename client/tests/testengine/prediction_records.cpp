// Builders of the engine's prediction records and movement command.
#include "tests/testengine/prediction_records.h"

// Builds prediction records and movement commands for tests by filling zeroed structs field by
// field. The constructor sets the baseline player and then calls Held, so later setters overwrite
// only what a test cares about. The setters return the builder and all work on the one state_, so
// the last call to touch a field wins.
CPredictedStateBuilder::CPredictedStateBuilder(int weaponId) {
  LocalPlayerData& c = state_.client;
  c.health = 100.0f;
  c.viewModel = 7;
  c.fov = 90.0f;
  c.maxSpeed = 250.0f;
  c.flags = 512;
  c.iuser[2] = 1 | 2;
  c.vuser[3][0] = -1.0f;
  Held(weaponId);
}

CPredictedStateBuilder& CPredictedStateBuilder::Held(int weaponId) {
  state_.client.weaponId = weaponId;
  // An id outside the weapon table still becomes the held id, but no weapon record is touched,
  // which lets a test hold an unlisted weapon.
  if (weaponId >= 0 && weaponId < kWeaponRecordCount) state_.weapons[weaponId].id = weaponId;
  return *this;
}
// The id indexes the table directly, so it must lie from 0 to kWeaponRecordCount - 1.
CPredictedStateBuilder& CPredictedStateBuilder::Owns(int weaponId, int clip) {
  state_.weapons[weaponId].id = weaponId;
  state_.weapons[weaponId].clip = clip;
  return *this;
}
CPredictedStateBuilder& CPredictedStateBuilder::Timers(int weaponId, float primary, float secondary, float idle) {
  state_.weapons[weaponId].primaryReady = primary;
  state_.weapons[weaponId].secondaryReady = secondary;
  state_.weapons[weaponId].idleDue = idle;
  return *this;
}
CPredictedStateBuilder& CPredictedStateBuilder::Health(float health) {
  state_.client.health = health;
  return *this;
}
// Replaces the whole bit set, including the constructor's 1 | 2, so pass every bit that should
// stay on.
CPredictedStateBuilder& CPredictedStateBuilder::ExtraBits(int32_t bits) {
  state_.client.iuser[2] = bits;
  return *this;
}
CPredictedStateBuilder& CPredictedStateBuilder::Ammo(float kind, float cartridges) {
  state_.client.vuser[3][0] = kind;
  state_.client.vuser[3][1] = cartridges;
  return *this;
}
CPredictedStateBuilder& CPredictedStateBuilder::Calibers(const int32_t (&counters)[10]) {
  // The ten counters are spread over three places: 0 to 3 go to ammo, 4 to 6 to vuser[1] and 7 to
  // 9 to vuser[2], the last six as floats.
  for (int i = 0; i < 4; ++i) state_.client.ammo[i] = counters[i];
  for (int i = 0; i < 3; ++i) {
    state_.client.vuser[1][i] = static_cast<float>(counters[4 + i]);
    state_.client.vuser[2][i] = static_cast<float>(counters[7 + i]);
  }
  return *this;
}
CPredictedStateBuilder& CPredictedStateBuilder::AttackDelay(float seconds) {
  state_.client.nextAttack = seconds;
  return *this;
}
CPredictedStateBuilder& CPredictedStateBuilder::Origin(float x, float y, float z) {
  // Player and client records each hold an origin, and both are written so that they agree.
  state_.player.origin[0] = state_.client.origin[0] = x;
  state_.player.origin[1] = state_.client.origin[1] = y;
  state_.player.origin[2] = state_.client.origin[2] = z;
  return *this;
}

MoveCommand MakeMoveCommand(int durationMs, int buttons, int weaponSelect) {
  MoveCommand command{};
  // The casts keep the low bits only: a duration of 300 becomes 44.
  command.durationMs = static_cast<uint8_t>(durationMs);
  command.buttons = static_cast<uint16_t>(buttons);
  command.weaponSelect = static_cast<uint8_t>(weaponSelect);
  return command;
}
