// What the weapon prediction publishes for the HUD, view, renderer and events to read; kept in the core, which
// reads it below the prediction.
#pragma once

#include <cstdint>

struct PredictionOutputsRecord {
  int32_t modeBits;     // held weapon's mode bits
  int32_t playerFlags;  // player flags of the last command
  float playerSpeed;    // length of the velocity
  float playerVelocity[3];
  int32_t waterLevel;  // 0 dry .. 3 under water
  uint8_t holdingKnife;
  int32_t freezeFlag;  // set while the player may not move
  uint8_t inBombZone;
  uint8_t holdingShield;
  int32_t stateBits;  // the local player's extra state bits as the last command brought them
};
extern PredictionOutputsRecord PredictionOutputs;
