// Streamer mode. Substitute names come with the streamer layer; until then every name shows as it is.
#include "extensions/streamer.h"

#include "extensions/ext_lookup.h"

bool Streamer_NamesActive() { return ExtCvarOn("orza_streamer_mode") && ExtCvarOn("orza_streamer_names"); }

const char* Streamer_NameFor(int player) { return nullptr; }

void Streamer_ReplaceNames(char* text, size_t size) {}

// Streamer mode's variables and its per-frame work come with the mode itself.
void Streamer_RegisterCvars() {}
void Streamer_Frame() {}
