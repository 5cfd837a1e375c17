// The few engine entries the HUD's text, token-file and message code calls, answering plainly, for fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/engine/engine.h"

// Installs the table into the library's bridge once; later calls only reset the per-input state.
void FuzzEngine_Start();
// Whether every player slot 1..64 has a player (else every third is empty).
void FuzzEngine_AllPlayers(bool all);
// The next loadGameFile answers with a copy of exactly these bytes (no terminator).
void FuzzEngine_SetFile(const uint8_t* data, size_t size);
// What the library hooked or added under a name, null when nothing.
UserMessageHandlerFn FuzzEngine_Message(const char* name);
CommandHandlerFn FuzzEngine_Command(const char* name);
// Sets a variable the library registered, as the console would.
void SetCvarForFuzz(const char* name, const char* value);
// The spectator's engine: a watch-only client or not, a map picture of this many frames (0: none), and the
// world's entity text (null: no world entity).
void FuzzEngine_SetSpectatorOnly(int on);
void FuzzEngine_SetMapImageFrames(int frames);
void FuzzEngine_SetMapEntities(const char* text);
