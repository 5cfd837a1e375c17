// Scoreboard rows and text scale of the extension layer.
#include "extensions/scoreboard_ext.h"

#include <strings.h>

#include <cmath>

#include "core/bridge.h"
#include "extensions/ext_lookup.h"
#include "hud/hud.h"
#include "hud/hud_text.h"

namespace {
struct ScoreboardState {
  float rowHeight = 0.0f;                // placement override, 0 for none
  float textScale = 0.0f;                // placement override, 0 for none
  int bottom = -1;                       // computed bottom, -1 for none
  bool columnShown[2] = {false, false};  // account, health: a positive value was seen
};
ScoreboardState g_board;
}  // namespace

void ScoreboardExt_RegisterCvars() {
  ExtRegisterCvars({{"orza_scoreboard_x", "0"},
                    {"orza_scoreboard_y", "0"},
                    {"orza_auto_scale", "1"},
                    {"orza_scoreboard_winup", "0"}});
}

int ScoreboardExt_BottomY(int top) { return g_board.bottom >= 0 ? g_board.bottom : g_hud.m_screenInfo.height - top; }

float ScoreboardExt_RowHeight() {
  if (g_board.rowHeight > 0.0f) return g_board.rowHeight;
  int h = g_hud.m_numberHeight;
  return h >= 1 && h <= 15 ? static_cast<float>(h + 1) : 16.0f;
}

float ScoreboardExt_TextScale() { return g_board.textScale; }

int ScoreboardExt_FontLineHeight() {
  if (!ExtCvarOn("orza_ttf_fonts")) return 0;
  float scale = g_board.textScale > 0.0f ? g_board.textScale : 1.0f;
  float offset = (ScoreboardExt_RowHeight() - static_cast<float>(g_hud.m_screenInfo.charHeight) * scale) * 0.5f;
  return static_cast<int>(std::lround(offset));
}

void ScoreboardExt_ResetColumnFlags() {
  g_board.columnShown[0] = false;
  g_board.columnShown[1] = false;
}

void ScoreboardExt_Place(int* left, int* top) {
  const CvarRecord* x = ExtCvar("orza_scoreboard_x");
  const CvarRecord* y = ExtCvar("orza_scoreboard_y");
  if (x && y && x->value > 0.0f) {
    *left = static_cast<int>(static_cast<float>(g_hud.m_screenInfo.width) * x->value);
    *top = static_cast<int>(y->value);
    return;
  }
  // The placement table by HUD scale comes with the extension layer; until then the video start's box.
  *left = static_cast<int>(static_cast<float>(g_hud.m_screenInfo.width) * 0.125f);
  *top = 100;
}

int ScoreboardExt_TextWidth(const char* text) {
  return HudTextWidth(text, g_board.textScale > 0.0f ? g_board.textScale : 1.0f);
}

void ScoreboardExt_ColumnFlags(int kind, int* right, int* left, const char** title, int nextLeft) {
  if (kind != 0 && kind != 1) return;
  if (!g_board.columnShown[kind]) {
    const CHudScoreboard& board = g_hud.m_scoreboard;
    for (int i = 1; i <= kMaxHudPlayers; ++i) {
      if (!board.m_playerInfo[i].name) continue;
      int value = kind == 0 ? g_hudPlayers[i].account : g_hudPlayers[i].health;
      if (value > 0) g_board.columnShown[kind] = true;
    }
  }
  if (g_board.columnShown[kind]) return;
  *right = *left = nextLeft;
  *title = nullptr;
}

void ScoreboardExt_FixedTeamOrder(int* slot, int teams) {
  const CvarRecord* winUp = ExtCvar("orza_scoreboard_winup");
  if (!winUp || winUp->value != 0.0f) return;
  const CHudScoreboard& board = g_hud.m_scoreboard;
  for (int number : {1, 2}) {
    for (int i = 1; i <= teams && i <= kMaxHudPlayers; ++i) {
      const TeamScoreInfo& t = board.m_teams[i];
      if (t.drawn || t.players <= 0 || t.teamNumber != number) continue;
      if (strncasecmp(t.name, "SPECTATOR", sizeof t.name) == 0) continue;
      *slot = i;
      return;
    }
  }
}
