// Do-nothing bodies of the client modules not written yet.
#include "core/pending.h"

#include "core/load_order.h"

int Weather_MsgRain(const char*, int, void*) { return 1; }
int Weather_MsgSnow(const char*, int, void*) { return 1; }
int Weather_MsgWeatherPos(const char*, int, void*) { return 1; }
int Weather_MsgReceiveW(const char*, int, void*) { return 1; }
void Weather_NewMap() {}
void Weather_VideoRestart() {}
void Weather_Frame() {}
void Weather_ClearLists() {}

bool TrackOverviewEntity(int, EntityRecord*, const char*) { return false; }
bool AddOverviewIcon(SpriteHandle, EntityRecord*, double) { return false; }
void DrawOverviewScene() {}
void SpectatorDirectorMessage(int, void*) {}
