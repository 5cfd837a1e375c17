// Kill-feed layout of the extension layer.
#pragma once

void Killfeed_RegisterCvars();
int Killfeed_ComputeTop(int y);
int Killfeed_RowHeight(int spriteHeight);
int Killfeed_RowTeam(int killer, int victim);
int Killfeed_ResolveKiller(int killer);
const char* Killfeed_ResolveKillerName(int killer, const char* engineName);
// Returns the x where the row's content starts.
int Killfeed_DrawHighlight(int x, int y, const char* killerName, bool involvesLocal, int rowHeight, int team);
void Killfeed_SnapshotNames();
