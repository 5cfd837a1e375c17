// The game's answers to the voice status.
#include "hud/voice_helper.h"

#include "core/load_order.h"
#include "core/player_records.h"
#include "hud/hud.h"

// Answers the voice code from live HUD data: the player records give team and location, the number
// height gives the margin, and the scoreboard hides labels while it is shown.
CDunmarkVoiceStatusHelper g_voiceHelper DM_LOAD_ORDER(DM_ORDER_VOICE_HELPER);

void CDunmarkVoiceStatusHelper::PlayerTextColor(int player, int color[3]) {
  static const int kTeamColors[3][3] = {{204, 204, 204}, {255, 64, 64}, {153, 204, 255}};
  if (player < 0 || player >= kMaxHudPlayers) {
    color[0] = color[1] = color[2] = 255;
    return;
  }
  // Negative teams count as 0 and higher ones wrap round the three colours, so team 4 takes the
  // colour of team 1.
  int team = g_hudPlayers[player].teamNumber;
  if (team < 0) team = 0;
  const int* c = kTeamColors[team % 3];
  color[0] = c[0];
  color[1] = c[1];
  color[2] = c[2];
}

int CDunmarkVoiceStatusHelper::GetBottomMargin() { return 3 * (g_hud.m_numberHeight + 2); }

bool CDunmarkVoiceStatusHelper::SpeakerLabelsAllowed() { return !g_hud.m_scoreboard.IsShown(); }

const char* CDunmarkVoiceStatusHelper::GetPlayerLocation(int player) {
  const HudPlayerRecord* record = HudPlayer(player);
  return record ? record->location : "";
}
