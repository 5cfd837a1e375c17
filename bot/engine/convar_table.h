// The table of console variable definitions: 120 of the plug-in's own, then 17 game references.
#pragma once

#include <cstddef>

#include "engine/convar.h"

namespace bot {

extern const ConVarDescriptor kConVarTable[];
extern const size_t kConVarTableSize;

// Defines every variable in table order, appending each to the registry.
void DefineConVars(ConVarRegistry& registry);

}  // namespace bot
