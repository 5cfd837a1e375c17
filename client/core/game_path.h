// Names from outside (a server, a model, a map's files) that the client hands to the engine's file loaders.
#pragma once

// Whether the name stays among the game's files: no "..", no leading slash or backslash, no backslash and no
// drive or scheme prefix (':').
bool GamePath_IsInside(const char* name);
