// The exports object other engine modules ask for as "GameClientExports001".
#include "core/client_exports.h"

#include "core/bridge.h"
#include "core/client_state.h"
#include "core/core_hooks.h"
#include "core/game_path.h"
#include "core/load_order.h"
#include "core/pending.h"
#include "core/player_records.h"

// Answers other modules' queries by forwarding to the client state, the HUD's mute hooks and the
// engine; the map name buffer is the only data it keeps.
CClientExports g_clientExports DM_LOAD_ORDER(DM_ORDER_CLIENT_EXPORTS);

const char* CClientExports::GetServerName() { return g_client.serverName; }

bool CClientExports::IsPlayerMuted(int player) { return g_coreHud.playerMuted(player); }

void CClientExports::MutePlayer(int player) { g_coreHud.setPlayerMuted(player, true); }

void CClientExports::UnmutePlayer(int player) { g_coreHud.setPlayerMuted(player, false); }

// The pointer is to this object's own buffer, which the next call fills again. With no engine
// held, null takes the place of the level name.
const char* CClientExports::GetMapName() {
  char prefix[64];
  SplitLevelName(g_bridge.engineHeld ? Engine().levelName() : nullptr, mapName_, sizeof mapName_, prefix,
                 sizeof prefix);
  return mapName_;
}

// No engine, no local player and no HUD record all give 0.
int CClientExports::GetLocalTeam() {
  if (!g_bridge.engineHeld) return 0;
  const EntityRecord* local = Engine().localPlayer();
  const HudPlayerRecord* record = local ? HudPlayer(local->index) : nullptr;
  return record ? record->teamNumber : 0;
}
