// What the weapon prediction calls in the extension layer above it, and how the prediction fills the hooks of
// the core and the HUD below it. The layers join when the library (or a test program) loads (client/layers.cpp).
#pragma once

#include "core/engine/engine.h"

// Filled by the extension layer.
struct PredictionExtHooks {
  // Registers an event handler with the engine; the layer notes the weapon of each event it passes on.
  void (*hookEvent)(const char* script, EventHandlerFn handler);
  void (*notePredictedWeapon)(int weaponId);  // the weapon of a predicted command
};

extern PredictionExtHooks g_predictionExt;

// Fills the core's prediction hooks and the HUD's, with the weapons and the shared movement.
void Prediction_Join();
