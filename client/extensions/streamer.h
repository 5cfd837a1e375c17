// Streamer mode: substitute player names.
#pragma once

#include <cstddef>

bool Streamer_NamesActive();
// Substitute name of a player, or null when names are shown as they are.
const char* Streamer_NameFor(int player);
void Streamer_ReplaceNames(char* text, size_t size);
void Streamer_RegisterCvars();
void Streamer_Frame();
