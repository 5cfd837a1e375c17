// The interfaces the library offers by name through CreateInterface.
#pragma once

#include "core/engine/engine.h"

using InterfaceFactoryFn = void* (*)();

// One named interface; nodes link themselves at the front of the registry at load.
struct InterfaceRegNode {
  InterfaceRegNode(InterfaceFactoryFn factory, const char* name);

  InterfaceFactoryFn factory;
  const char* name;
  InterfaceRegNode* next;
};

extern InterfaceRegNode* g_interfaceRegistry;
