// Do-nothing bodies of the client modules not written yet.
#include "core/pending.h"

#include "core/load_order.h"

bool TrackOverviewEntity(int, EntityRecord*, const char*) { return false; }
bool AddOverviewIcon(SpriteHandle, EntityRecord*, double) { return false; }
void DrawOverviewScene() {}
void SpectatorDirectorMessage(int, void*) {}

CVoiceStatus g_voiceStatus DM_LOAD_ORDER(DM_ORDER_VOICE_STATUS);
CVoiceStatusHud g_voiceStatusHud DM_LOAD_ORDER(DM_ORDER_VOICE_HUD);
