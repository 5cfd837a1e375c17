// Streamer mode: substitute player names and the hiding options forced while it is on.
#pragma once

#include <cstddef>

#include "core/engine/engine.h"

bool Streamer_NamesActive();
bool Streamer_ShouldReplace(int player);
// Substitute name of a player, or null when names are shown as they are.
const char* Streamer_NameFor(int player);
// Replaces current and earlier player names inside the text, in place.
void Streamer_ReplaceNames(char* text, size_t size);
// The player's own name from the engine's function, null when empty.
const char* Streamer_RealPlayerName(int player);
void Streamer_PlayerInfoHook(int player, PlayerInfoRecord* info);
void Streamer_RegisterCvars();
void Streamer_Init();
void Streamer_ToggleCommand();
void Streamer_Apply(bool on);
void Streamer_Frame();
// A new engine: the variable records and the kept player-information function are gone.
void Streamer_Forget();
