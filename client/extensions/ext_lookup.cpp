// Extension lookup, the layer's variables and its levelled print.
#include "extensions/ext_lookup.h"

#include <cstdio>

#include "core/bridge.h"

void* ExtLookup(const char* name) { return nullptr; }

CvarRecord* ExtCvar(const char* name) { return Engine().findCvar(name); }

bool ExtCvarOn(const char* name) {
  const CvarRecord* cvar = ExtCvar(name);
  return cvar && cvar->value != 0.0f;
}

int ExtCvarClamped(const char* name, int low, int high) {
  const CvarRecord* cvar = ExtCvar(name);
  if (!cvar) return 0;
  float v = cvar->value;
  if (!(v >= static_cast<float>(low))) return low;  // also NaN
  if (v > static_cast<float>(high)) return high;
  return static_cast<int>(v);
}

void ExtRegisterCvars(std::initializer_list<ExtCvarDefault> cvars) {
  for (const ExtCvarDefault& cvar : cvars) Engine().registerCvar(cvar.name, cvar.value, kExtCvarFlags);
}

int ExtLog_DebugLevel() {
  const CvarRecord* cvar = ExtCvar("orza_debug");
  return cvar ? static_cast<int>(cvar->value) : 0;
}

void ExtLog_Print(int level, const char* format, ...) {
  if (ExtLog_DebugLevel() < level) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Engine().conPrintf("%s%s", kExtTag, buffer);
}
