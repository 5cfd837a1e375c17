// What the entry points reach of the other modules, in one header: input, the prediction's outputs, particles
// and weather, the view, the spectator HUD and voice status.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"
#include "core/input.h"
#include "prediction/prediction_outputs.h"

#include "core/particles/particle_man.h"
#include "core/particles/weather.h"
#include "core/view.h"

extern float g_particleGravity;  // the frame's gravity, kept for the particles

// The spectator HUD and its overview live in their own module; the entry points reach them through here.
#include "hud/spectator.h"

// Voice status lives in its own module; the entry points reach it through here.
#include "hud/voice_status.h"
