// Scoreboard placement, rows, text scale, needed width, optional columns and team order of the extension layer.
#include "extensions/scoreboard_ext.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "core/bridge.h"
#include "core/fast_math.h"
#include "core/localize.h"
#include "extensions/ext_lookup.h"
#include "extensions/streamer.h"
#include "extensions/text_ext.h"
#include "hud/hud.h"
#include "hud/hud_text.h"

namespace {

constexpr int kBoardPlayers = 63;  // the board counts and measures players 1..63
constexpr int kGlyphElementScoreboard = 9;

// ScoreboardExt_Place fills the placement fields, and the row height, text scale, bottom and width
// functions read them afterwards, so their answers belong to the last placement. The column flags
// outlive placements and are cleared by ScoreboardExt_ResetColumnFlags.
struct ScoreboardState {
  float rowHeight = 0.0f;                // placement override, 0 for none
  float textScale = 0.0f;                // placement override, 0 for none
  float estimatedRows = 0.0f;            // of the last placement
  int bottom = -1;                       // computed bottom, -1 for none
  bool columnShown[2] = {false, false};  // account, health: a positive value was seen
};
ScoreboardState g_board;

struct DefaultPlace {
  float scaleUpTo;
  float leftFraction;
  int top;
};
// Searched in order for the first limit that is not below the HUD scale, so the entries must stay
// ascending. Scale 1.5 takes the second entry: on a 1280 pixel wide screen the left edge is 147
// and the top 40. A scale above 3 finds no entry and uses kWidePlace.
constexpr DefaultPlace kDefaultPlaces[] = {{1.0f, 0.125f, 90}, {2.0f, 0.115f, 40}, {3.0f, 0.10f, 0}};
constexpr DefaultPlace kWidePlace = {0.0f, 0.075f, 0};

// A digit height of 1 to 15 gives one pixel more; zero, negative or larger heights give 16. The
// result therefore stays within 2 to 16.
float BaseRowHeight() {
  int h = g_hud.m_numberHeight;
  return h >= 1 && h <= 15 ? static_cast<float>(h + 1) : 16.0f;
}

bool AutoScale() { return ExtCvarOn("orza_auto_scale"); }

bool PositionSet() {
  const CvarRecord* x = ExtCvar("orza_scoreboard_x");
  return x && x->value > 0.0f;
}

// The latched decision of one optional column, updated from the HUD's player table.
bool ColumnNeeded(int kind) {
  // Once set, the flag skips the scan, so a column does not disappear again when the values fall
  // back to zero.
  if (g_board.columnShown[kind]) return true;
  const CHudScoreboard& board = g_hud.m_scoreboard;
  for (int i = 1; i <= kMaxHudPlayers; ++i) {
    if (!board.m_playerInfo[i].name) continue;
    const HudPlayerRecord& p = g_hudPlayers[i];
    // Money counts for dead players too, health only for living ones.
    bool positive = kind == 0 ? p.account > 0 : (!p.dead && p.health > 0);
    if (positive) {
      g_board.columnShown[kind] = true;
      break;
    }
  }
  return g_board.columnShown[kind];
}

int Width(const char* text) { return ScoreboardExt_TextWidth(text); }
int LocalisedWidth(const char* key) { return Width(Localize_Lookup(key)); }
int AtLeast(int width, const char* sample) { return std::max(width, Width(sample)); }

// The placement without centring: position, then rows and text scale that fit the screen.
void BasePlace(int* left, int* top) {
  // Cleared before anything is measured, because zero means no override and the width functions
  // read textScale. The early return without automatic scaling relies on these zeros.
  g_board.rowHeight = 0.0f;
  g_board.textScale = 0.0f;
  g_board.estimatedRows = 0.0f;
  const int screenW = g_client.screenInfo.width;
  const int screenH = g_client.screenInfo.height;

  const CvarRecord* x = ExtCvar("orza_scoreboard_x");
  const CvarRecord* y = ExtCvar("orza_scoreboard_y");
  // An x of 0 means that no position was set, and y is then ignored as well. x is a fraction of
  // the screen width, y a number of pixels.
  if (x && y && x->value > 0.0f) {
    *left = FloatToInt(static_cast<float>(screenW) * ClampFloat(x->value, 0.0f, 1.0f));
    *top = FloatToInt(ClampFloat(y->value, 0.0f, 4096.0f));
  } else {
    DefaultPlace place = kWidePlace;
    for (const DefaultPlace& p : kDefaultPlaces) {
      if (g_client.hudScale <= p.scaleUpTo) {
        place = p;
        break;
      }
    }
    *left = FloatToInt(static_cast<float>(screenW) * place.leftFraction);
    *top = place.top;
  }
  if (!AutoScale()) return;

  int unassigned = 0, spectators = 0, team2 = 0, others = 0;
  for (int i = 1; i <= kBoardPlayers; ++i) {
    // Asks for the real name, so the estimate does not depend on streamer mode. Slots without a
    // name are not counted.
    if (!Streamer_RealPlayerName(i)) continue;
    const HudPlayerRecord& p = g_hudPlayers[i];
    if (p.teamName[0] == '\0') ++unassigned;
    else if (strncasecmp(p.teamName, "SPECTATOR", sizeof p.teamName) == 0) ++spectators;
    else if (p.teamNumber == 2) ++team2;
    else ++others;
  }
  // The estimate starts at 2.1 rows plus the players without a team, and each group that has
  // players adds two rows of its own. With 5 players on team 2, 5 others and 1 spectator it is 2.1
  // + 7 + 7 + 3 = 19.1.
  float e = static_cast<float>(unassigned) + 0.2f + 1.9000001f;
  if (others > 0) e += static_cast<float>(others + 2);
  if (team2 > 0) e += static_cast<float>(team2 + 2);
  if (spectators > 0) e += static_cast<float>(spectators + 2);
  g_board.estimatedRows = e;

  float f = Glyphs_TextScale(kGlyphElementScoreboard);
  float h = BaseRowHeight() * f;
  // A glyph scale of exactly 1 leaves both overrides at zero, so readers fall back to the base
  // height and normal text.
  if (f != 1.0f) {
    g_board.rowHeight = h;
    g_board.textScale = f;
  }
  float limit = static_cast<float>(screenH - 2);
  // Fitting goes in three steps: keep the position if the rows end above the bottom margin, else
  // move the box to y 2, and only if that is still too tall shrink the rows.
  if (static_cast<float>(*top) + h * e <= limit) return;
  *top = 2;
  if (h * e + 2.0f <= limit) return;

  // Four pixels is the smallest row, even if the board then runs past the screen. On a 480 pixel
  // high screen with 40 rows, a row gets 476 / 40 = 11.9 pixels.
  float row = std::max(4.0f, static_cast<float>(screenH - 4) / e);
  g_board.rowHeight = row;
  // A glyph scale so small that the base row is one pixel or less leaves no room to scale from.
  float scale = h - 1.0f > 0.0f ? (row - 2.0f) * f / (h - 1.0f) : 0.5f;
  scale = ClampFloat(scale, 0.5f, kMaxGlyphScale);
  // Rounds down to steps of 0.05, and the small addition keeps an exact step from slipping to the
  // one below through float error. With row 11.9, h 16 and f 1 the scale is 9.9 / 15 = 0.66, which
  // becomes 0.65.
  scale = std::floor(scale * 20.0f + 1e-4f) / 20.0f;
  g_board.textScale = scale == 1.0f ? 0.0f : scale;
}

}  // namespace

void ScoreboardExt_RegisterCvars() {
  ExtRegisterCvars({{"orza_scoreboard_x", "0"},
                    {"orza_scoreboard_y", "0"},
                    {"orza_auto_scale", "1"},
                    {"orza_scoreboard_winup", "0"}});
}

// A bottom exists only after ScoreboardExt_Place has centred the box vertically; otherwise the
// lower margin mirrors the given top.
int ScoreboardExt_BottomY(int top) { return g_board.bottom >= 0 ? g_board.bottom : g_client.screenInfo.height - top; }

float ScoreboardExt_RowHeight() { return g_board.rowHeight > 0.0f ? g_board.rowHeight : BaseRowHeight(); }

float ScoreboardExt_TextScale() { return g_board.textScale; }

float ScoreboardExt_EstimatedRows() { return g_board.estimatedRows; }

// The result is the offset that centres a text line in its row, not a height. A row of 16 pixels
// with characters of 12 at scale 1 gives 2, and text taller than the row gives a negative number.
// It is 0 when the TrueType option is off.
int ScoreboardExt_FontLineHeight() {
  if (!ExtCvarOn("orza_ttf_fonts")) return 0;
  float scale = g_board.textScale > 0.0f ? g_board.textScale : 1.0f;
  float offset = (ScoreboardExt_RowHeight() - static_cast<float>(g_client.screenInfo.charHeight) * scale) * 0.5f;
  return FloatToInt(std::round(offset));
}

void ScoreboardExt_ResetColumnFlags() {
  g_board.columnShown[0] = false;
  g_board.columnShown[1] = false;
}

// Measures at the text scale in g_board, so it must run after BasePlace has set that scale. Asking
// ColumnNeeded can also latch a column as shown.
int ScoreboardExt_NeededWidth() {
  // Each column is as wide as its localised title or a sample of the widest expected number,
  // whichever is larger, so values do not outgrow a short title.
  int u = AtLeast(LocalisedWidth("#PlayerPing"), "9999") + AtLeast(LocalisedWidth("#PlayerDeath"), "9999") +
          AtLeast(LocalisedWidth("#PlayerScore"), "9999") + 60;
  if (ColumnNeeded(0)) u += AtLeast(LocalisedWidth("#Dunmark_ACCOUNT"), "$999999") + 10;
  if (ColumnNeeded(1)) u += AtLeast(LocalisedWidth("#Dunmark_HEALTH"), "999999") + 10;
  // The name column has to hold two captions side by side, or the longest player name if that is
  // wider.
  int names = LocalisedWidth("#Dunmark_ScoreBoard_CT") + LocalisedWidth("#Dunmark_ScoreBoard_Players");
  for (int i = 1; i <= kBoardPlayers; ++i) {
    if (const char* name = Streamer_RealPlayerName(i)) names = std::max(names, Width(name));
  }
  names += 10;
  return names + u + Width("#Dunmark_DEFUSE_KIT") + 10;
}

void ScoreboardExt_Place(int* left, int* top) {
  if (!left || !top) return;
  // Must come first: it resets and chooses the text scale with which the needed width is measured
  // below.
  BasePlace(left, top);
  const int screenW = g_client.screenInfo.width;
  const int screenH = g_client.screenInfo.height;
  bool autoScale = AutoScale();
  int needed = autoScale ? ScoreboardExt_NeededWidth() : 0;
  // The box has equal margins, so its width is the screen width less twice the left edge. At 640
  // pixels with left 80 it is 480 wide; if 560 are needed, left becomes 40. It does not go below
  // 2.
  if (autoScale && screenW - 2 * *left < needed) *left = std::max(2, (screenW - needed) / 2);
  g_board.bottom = -1;
  // A position chosen by the user is not centred. The bottom has just been set to -1, so
  // ScoreboardExt_BottomY mirrors the top in these cases.
  if (!autoScale || !(g_board.estimatedRows > 0.0f) || PositionSet()) return;
  // A box with more than 40 pixels to spare is narrowed to the needed width plus 40. At 1280
  // pixels with left 147 the box is 986 wide; if 600 are needed, left becomes 320.
  if (needed + 40 < screenW - 2 * *left) *left = (screenW - needed - 40) / 2;
  int g = FloatToInt((g_board.estimatedRows + 0.6f) * ScoreboardExt_RowHeight() + 0.5f);
  // A board that does not fit below its present top is not centred: it keeps that top and has no
  // computed bottom.
  if (*top + g > screenH - 2) return;
  *top = std::max(2, (screenH - g) / 2);
  g_board.bottom = *top + g;
}

int ScoreboardExt_TextWidth(const char* text) {
  return HudTextWidth(text, g_board.textScale > 0.0f ? g_board.textScale : 1.0f);
}

// Both edges move to the neighbour's left edge, which gives the column no width. Each output may
// be null, and other kinds change nothing.
void ScoreboardExt_ColumnFlags(int kind, int* right, int* left, const char** title, int nextLeft) {
  if (kind != 0 && kind != 1) return;
  if (ColumnNeeded(kind)) return;
  if (right) *right = nextLeft;
  if (left) *left = nextLeft;
  if (title) *title = nullptr;
}

// The slot is changed only when the variable exists and is 0. If no team qualifies, the value
// already in it stays.
void ScoreboardExt_PickTeam(int* slot, int teams) {
  if (!slot) return;
  const CvarRecord* winUp = ExtCvar("orza_scoreboard_winup");
  if (!winUp || winUp->value != 0.0f) return;
  const CHudScoreboard& board = g_hud.m_scoreboard;
  // All slots are searched for team 1 before team 2 is considered, whatever order the table has.
  // Teams marked as drawn are passed over, so team 2 is found once team 1 has that mark.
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

void ScoreboardExt_FixedTeamOrder(int* slot, int teams) { ScoreboardExt_PickTeam(slot, teams); }
