// Names from outside that the client hands to the engine's file loaders.
#include "core/game_path.h"

#include <cstring>

bool GamePath_IsInside(const char* name) {
  if (!name || name[0] == '/') return false;
  return !std::strstr(name, "..") && !std::strchr(name, '\\') && !std::strchr(name, ':');
}
