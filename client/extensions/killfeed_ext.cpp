// Kill-feed layout, row boxes and the undoing of temporary assist names.
#include "extensions/killfeed_ext.h"

#include <cstdio>
#include <cstring>

#include "core/bridge.h"
#include "core/fast_math.h"
#include "core/player_records.h"
#include "core/spectator_state.h"
#include "extensions/ext_lookup.h"
#include "extensions/streamer.h"
#include "hud/hud.h"
#include "hud/hud_text.h"

namespace {

// Works out the kill feed's row sizes and positions, draws the highlight boxes and recovers real
// names while a player's name temporarily holds an assist such as "Ann + Bob".
// Killfeed_SnapshotNames must run while names are still normal, because the two resolve functions
// compare the present name with that snapshot. The row functions read their variables at each
// call, so a changed setting shows at once. Text measured by TextSize feeds both the row height
// and the box.
constexpr int kNameBytes = 32;
constexpr const char* kAssist = " + ";

struct KillfeedState {
  // Indexed by player number from 1, so entry 0 stays unused. An empty entry means no name has
  // been seen.
  char snapshot[kMaxHudPlayers + 1][kNameBytes]{};
  // Holds a cut name for the caller of Killfeed_ResolveKillerName; the next call that has to cut
  // overwrites it.
  char resolved[kNameBytes]{};
};
KillfeedState g_feed;

bool IsPlayer(int player) { return player >= 1 && player <= kMaxHudPlayers; }

// Both sizes stay 0 when text mode is off and the engine has no measuring function.
void TextSize(const char* text, int* width, int* height) {
  *width = *height = 0;
  if (g_client.cvars.textMode && g_client.cvars.textMode->value != 0.0f) {
    *width = HudTextWidth(text, 1.0f);
    *height = 13;
    return;
  }
  if (Engine().consoleStringSize) Engine().consoleStringSize(text, width, height);
}

int IntOf(const CvarRecord* cvar) { return FloatToInt(cvar->value); }

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

}  // namespace

void Killfeed_RegisterCvars() {
  ExtRegisterCvars({
      {"orza_killfeed_span", "4"},
      {"orza_killfeed_span_right", "0"},
      {"orza_killfeed_span_top", "0"},
      {"orza_killfeed_span_left", "32"},
      {"orza_killfeed_span_down", "0"},
      {"orza_killfeed_highlight_me", "0"},
      {"orza_killfeed_highlight_color_t", "230 45 45"},
      {"orza_killfeed_highlight_color_ct", "60 130 255"},
      {"orza_killfeed_highlight_color_spec", "220 180 40"},
      {"orza_killfeed_highlight_bg", "1"},
      {"orza_killfeed_highlight_alpha", "60"},
      {"orza_killfeed_highlight_border", "1"},
      {"orza_killfeed_highlight_all", "0"},
      {"orza_killfeed_highlight_all_color_t", "230 45 45"},
      {"orza_killfeed_highlight_all_color_ct", "60 130 255"},
      {"orza_killfeed_highlight_all_color_spec", "220 180 40"},
      {"orza_killfeed_highlight_all_bg", "1"},
      {"orza_killfeed_highlight_all_alpha", "40"},
      {"orza_killfeed_highlight_all_border", "1"},
  });
}

void Killfeed_SnapshotNames() {
  for (int player = 1; player <= kMaxHudPlayers; ++player) {
    char* entry = g_feed.snapshot[player];
    const char* name = Streamer_RealPlayerName(player);
    if (!name) {
      *entry = '\0';
      continue;
    }
    // A name with " + " does not replace a stored one: after "Ann", the name "Ann + Bob" leaves
    // "Ann" in place. With nothing stored it is taken as it is, since the player may really be
    // called that.
    if (!*entry || !std::strstr(name, kAssist)) std::snprintf(entry, kNameBytes, "%s", name);
  }
}

void Killfeed_Forget() { g_feed = KillfeedState{}; }

// Returns 0, the world, when the killer's name was changed to start with "world + ". A player
// whose snapshot already reads that way keeps the number. Only 31 bytes are compared because the
// snapshot is cut there.
int Killfeed_ResolveKiller(int killer) {
  if (!IsPlayer(killer)) return killer;
  const char* name = Streamer_RealPlayerName(killer);
  if (name && std::strstr(name, kAssist) && std::strncmp(name, g_feed.snapshot[killer], kNameBytes - 1) != 0 &&
      std::strncmp(name, "world + ", 8) == 0)
    return 0;
  return killer;
}

// Returns engineName unless the name holds an assist that the snapshot lacks. The result may point
// into g_feed, so it must be used before the next snapshot or resolve.
const char* Killfeed_ResolveKillerName(int killer, const char* engineName) {
  if (!engineName || !IsPlayer(killer)) return engineName;
  const char* name = Streamer_RealPlayerName(killer);
  if (!name || !std::strstr(name, kAssist)) return engineName;
  if (std::strncmp(name, g_feed.snapshot[killer], kNameBytes - 1) == 0) return engineName;
  // A player with a streamer name keeps what the engine gave, so the real name is not put back on
  // screen.
  if (Streamer_NameFor(killer)) return engineName;
  if (g_feed.snapshot[killer][0]) return g_feed.snapshot[killer];
  // With no snapshot, the part before the mark is used: "Ann + Bob" is cut at 3 and gives "Ann".
  size_t cut = static_cast<size_t>(std::strstr(name, kAssist) - name);
  if (cut > kNameBytes - 1) cut = kNameBytes - 1;
  std::memcpy(g_feed.resolved, name, cut);
  g_feed.resolved[cut] = '\0';
  return g_feed.resolved;
}

// A suicide, or a killer without a record, takes the victim's team. 0 makes Killfeed_DrawBox use
// the spectator colour.
int Killfeed_RowTeam(int killer, int victim) {
  if (const HudPlayerRecord* k = HudPlayer(killer); k && killer != victim) return k->teamNumber;
  if (const HudPlayerRecord* v = HudPlayer(victim)) return v->teamNumber;
  return 0;
}

// The tallest of 20, the sprite and the text, plus the span: sprite 16, text 13 and span 4 give
// 24.
int Killfeed_RowHeight(int spriteHeight) {
  int width = 0, textHeight = 0;
  TextSize("Wg", &width, &textHeight);
  int height = 20;
  if (spriteHeight > height) height = spriteHeight;
  if (textHeight > height) height = textHeight;
  const CvarRecord* span = ExtCvar("orza_killfeed_span");
  if (span && span->value > 0.0f) height += Clamp(IntOf(span), 0, 100);
  return height;
}

int Killfeed_ComputeTop(int y) {
  return y + ExtCvarClamped("orza_killfeed_span_down", 0, 4096) - ExtCvarClamped("orza_killfeed_span_top", 0, 4096);
}

// The shifted x is returned whether or not a box is drawn, so the row's content does not depend on
// the highlight.
int Killfeed_DrawHighlight(int x, int y, const char* killerName, bool involvesLocal, int rowHeight, int team) {
  int f = 0;
  if (killerName) {
    int width = 0, height = 0;
    TextSize(killerName, &width, &height);
    f = width + 5;
  }
  const int shown =
      x + ExtCvarClamped("orza_killfeed_span_right", 0, 4096) - ExtCvarClamped("orza_killfeed_span_left", 0, 4096);
  const bool own = involvesLocal && (ExtCvarOn("orza_streamer_mode") || ExtCvarOn("orza_killfeed_highlight_me"));
  const bool all = ExtCvarOn("orza_killfeed_highlight_all");
  if (!own && !all) return shown;

  int textWidth = 0, textHeight = 0;
  TextSize("Wg", &textWidth, &textHeight);
  // With x 500, a left span of 32 and a name 60 wide, shown is 468, f is 65 and left is 400. On a
  // 640 wide screen the width is 211, so the box ends at 611.
  const int left = shown - f - 3;
  const int top = y - 1;
  const int width = g_client.screenInfo.width - x + f + 6;
  const int height = (rowHeight > textHeight ? rowHeight : textHeight) + 2;
  if (own) {
    int boxTeam = SpectatorState.localTeam;
    if (const HudPlayerRecord* local = HudPlayer(g_hud.m_scoreboard.m_localPlayer)) boxTeam = local->teamNumber;
    // A spectator without team 1 or 2 gets the colour of the watched player's team.
    if (SpectatorState.mode != 0 && boxTeam != 1 && boxTeam != 2) {
      if (const HudPlayerRecord* watched = HudPlayer(SpectatorState.target)) boxTeam = watched->teamNumber;
    }
    Killfeed_DrawBox(left, top, width, height, boxTeam, ExtCvar("orza_killfeed_highlight_color_t"),
                     ExtCvar("orza_killfeed_highlight_color_ct"), ExtCvar("orza_killfeed_highlight_color_spec"),
                     ExtCvar("orza_killfeed_highlight_bg"), ExtCvar("orza_killfeed_highlight_alpha"),
                     ExtCvar("orza_killfeed_highlight_border"), 60);
  } else {
    Killfeed_DrawBox(left, top, width, height, team, ExtCvar("orza_killfeed_highlight_all_color_t"),
                     ExtCvar("orza_killfeed_highlight_all_color_ct"), ExtCvar("orza_killfeed_highlight_all_color_spec"),
                     ExtCvar("orza_killfeed_highlight_all_bg"), ExtCvar("orza_killfeed_highlight_all_alpha"),
                     ExtCvar("orza_killfeed_highlight_all_border"), 40);
  }
  return shown;
}

void Killfeed_DrawBox(int x, int y, int width, int height, int team, const CvarRecord* colorT,
                      const CvarRecord* colorCt, const CvarRecord* colorSpec, const CvarRecord* background,
                      const CvarRecord* alpha, const CvarRecord* border, int defaultAlpha) {
  const CvarRecord* color = team == 1 ? colorT : team == 2 ? colorCt : colorSpec;
  int rgb[3] = {255, 255, 255};
  // Numbers that cannot be read keep 255, so "60 130" gives 60, 130, 255.
  if (color && color->text) std::sscanf(color->text, "%d %d %d", &rgb[0], &rgb[1], &rgb[2]);
  for (int& c : rgb) c = Clamp(c, 0, 255);
  const int w = border ? Clamp(IntOf(border), 0, 8) : 1;

  // -1 means no fill. A background of 0 or less keeps it, 1 takes the alpha variable and 2 or more
  // fills solidly.
  int fillAlpha = -1;
  const int bg = background ? IntOf(background) : 1;
  if (bg >= 2) fillAlpha = 255;
  else if (bg == 1) fillAlpha = alpha ? Clamp(IntOf(alpha), 0, 255) : Clamp(defaultAlpha, 0, 255);
  EngineFuncTable& e = Engine();
  if (!e.fillRectBlend) return;
  if (fillAlpha >= 0) e.fillRectBlend(x, y, width, height, rgb[0], rgb[1], rgb[2], fillAlpha);
  if (w > 0) {
    e.fillRectBlend(x, y, width, w, rgb[0], rgb[1], rgb[2], 255);
    // The strips lie inside the box: y 10, height 24 and border 2 put the lower one at 32.
    e.fillRectBlend(x, y + height - w, width, w, rgb[0], rgb[1], rgb[2], 255);
    e.fillRectBlend(x, y, w, height, rgb[0], rgb[1], rgb[2], 255);
    e.fillRectBlend(x + width - w, y, w, height, rgb[0], rgb[1], rgb[2], 255);
  }
}
