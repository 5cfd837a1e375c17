// Names from outside (a server, a model, a map's files) that the client hands to the engine's file loaders, and the
// parts of a level name.
#pragma once

// Whether the name stays among the game's files: no "..", no leading slash or backslash, no backslash and no
// drive or scheme prefix (':').
bool GamePath_IsInside(const char* name);

// Map name and prefix from an engine level name: "maps/de_x.bsp" gives "de_x" and "de_".
void SplitLevelName(const char* level, char* map, int mapSize, char* prefix, int prefixSize);
