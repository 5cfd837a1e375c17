// How the extension layer reaches optional engine functions and the engine's variables.
#pragma once

#include <cstdarg>
#include <initializer_list>

#include "core/engine/engine.h"

// The engine's optional extension functions are not used by this build: every
// lookup answers none and each feature takes its fallback.
void* ExtLookup(const char* name);

// A variable the layer reads but may not have created; null when absent.
CvarRecord* ExtCvar(const char* name);
bool ExtCvarOn(const char* name);                         // exists and is not 0
int ExtCvarClamped(const char* name, int low, int high);  // 0 when absent

// Every variable of the layer carries this flag word.
constexpr int kExtCvarFlags = 1025;

// Registers a list of the layer's variables.
struct ExtCvarDefault {
  const char* name;
  const char* value;
};
void ExtRegisterCvars(std::initializer_list<ExtCvarDefault> cvars);

// The layer's own console lines begin with its tag.
constexpr const char* kExtTag = "^3[^5orza^3]^7 ";

int ExtLog_DebugLevel();
void ExtLog_Print(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
