// Names from outside that the client hands to the engine's file loaders, and the parts of a level name.
#include "core/game_path.h"

#include <strings.h>

#include <cstring>

bool GamePath_IsInside(const char* name) {
  if (!name || name[0] == '/') return false;
  return !std::strstr(name, "..") && !std::strchr(name, '\\') && !std::strchr(name, ':');
}

void SplitLevelName(const char* level, char* map, int mapSize, char* prefix, int prefixSize) {
  map[0] = '\0';
  prefix[0] = '\0';
  if (!level || !*level) return;
  // The engine may give the name with or without its folder and extension.
  if (std::strncmp(level, "maps/", 5) == 0) level += 5;
  size_t length = std::strlen(level);
  if (length >= 4 && strcasecmp(level + length - 4, ".bsp") == 0) length -= 4;
  if (length > static_cast<size_t>(mapSize - 1)) length = static_cast<size_t>(mapSize - 1);
  std::memcpy(map, level, length);
  map[length] = '\0';

  if (length == 0) return;
  size_t head = std::strcspn(map, "_");
  if (head > static_cast<size_t>(prefixSize - 2)) head = static_cast<size_t>(prefixSize - 2);
  std::memcpy(prefix, map, head);
  prefix[head] = '_';
  prefix[head + 1] = '\0';
}
