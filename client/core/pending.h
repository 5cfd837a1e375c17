// What the entry points reach of the other core modules, in one header: input, the prediction's outputs,
// particles and weather and the view.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"
#include "core/input.h"
#include "core/prediction_outputs.h"

#include "core/particles/particle_man.h"
#include "core/particles/weather.h"
#include "core/view.h"

extern float g_particleGravity;  // the frame's gravity, kept for the particles
