// Start-up and per-frame hooks of the extension layer.
#pragma once

#include "core/engine/engine.h"

// Fills the hooks that the core, the HUD and the weapon prediction offer the layer; the library's load calls it
// after the lower layers joined.
void ClientExt_Join();

void ClientExt_Init(const char* buildNumber);
void ClientExt_ClearDecalsCommand();
void HudExt_Frame();
void HudExt_DrawMenusWhenHidden(float time, int intermission);
void EngineExt_ConEndLine();
void EngineExt_MenuModelReset();
void ClientExt_FindSnowCvars(CvarRecord** speed, CvarRecord** rate, CvarRecord** distance, CvarRecord** meltTime,
                             CvarRecord** size);
bool SpecMinimap_Enabled();
