// Do-nothing bodies of the client modules not written yet.
#include "core/pending.h"

#include "core/load_order.h"

bool TrackOverviewEntity(int, EntityRecord*, const char*) { return false; }
bool AddOverviewIcon(SpriteHandle, EntityRecord*, double) { return false; }
void DrawOverviewScene() {}
void SpectatorDirectorMessage(int, void*) {}
