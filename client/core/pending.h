// Operations of client modules not written yet. Each keeps the name its module
// will use and does nothing until that module replaces it here.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"
#include "core/input.h"
#include "prediction/prediction_outputs.h"

#include "core/particles/particle_man.h"
#include "core/particles/weather.h"
#include "core/view.h"

extern float g_particleGravity;  // the frame's gravity, kept for the particles

// Spectator overview.
bool TrackOverviewEntity(int type, EntityRecord* entity, const char* modelName);
bool AddOverviewIcon(SpriteHandle sprite, EntityRecord* entity, double expiry);  // false: no slot free
void DrawOverviewScene();
void SpectatorDirectorMessage(int size, void* data);

// Voice status lives in its own module; the entry points reach it through here.
#include "hud/voice_status.h"
