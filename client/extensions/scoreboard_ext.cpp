// Scoreboard rows and text scale of the extension layer.
#include "extensions/scoreboard_ext.h"

#include <cmath>

#include "core/bridge.h"
#include "extensions/ext_lookup.h"
#include "hud/hud.h"

namespace {
struct ScoreboardState {
  float rowHeight = 0.0f;  // placement override, 0 for none
  float textScale = 0.0f;  // placement override, 0 for none
  int bottom = -1;         // computed bottom, -1 for none
  bool moneyColumn = false;
  bool healthColumn = false;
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
  g_board.moneyColumn = false;
  g_board.healthColumn = false;
}
