// Kill-feed layout, row boxes and the undoing of temporary assist names.
#pragma once

struct CvarRecord;

void Killfeed_RegisterCvars();
void Killfeed_SnapshotNames();
// A new engine: the names seen through the old one are gone.
void Killfeed_Forget();
int Killfeed_ResolveKiller(int killer);
const char* Killfeed_ResolveKillerName(int killer, const char* engineName);
int Killfeed_RowTeam(int killer, int victim);
int Killfeed_RowHeight(int spriteHeight);
int Killfeed_ComputeTop(int y);
// Returns the x where the row's content starts.
int Killfeed_DrawHighlight(int x, int y, const char* killerName, bool involvesLocal, int rowHeight, int team);
void Killfeed_DrawBox(int x, int y, int width, int height, int team, const CvarRecord* colorT,
                      const CvarRecord* colorCt, const CvarRecord* colorSpec, const CvarRecord* background,
                      const CvarRecord* alpha, const CvarRecord* border, int defaultAlpha);
