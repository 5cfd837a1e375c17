// The per-player records the HUD fills.
#include "core/player_records.h"

HudPlayerRecord g_hudPlayers[kMaxHudPlayers + 1];

HudPlayerRecord* HudPlayer(int player) {
  if (player < 1 || player > kMaxHudPlayers) return nullptr;
  return &g_hudPlayers[player];
}
