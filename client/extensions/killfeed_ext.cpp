// Kill-feed layout of the extension layer.
#include "extensions/killfeed_ext.h"

#include "core/bridge.h"
#include "extensions/ext_lookup.h"
#include "hud/player_records.h"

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

int Killfeed_ComputeTop(int y) {
  return y + ExtCvarClamped("orza_killfeed_span_down", 0, 4096) - ExtCvarClamped("orza_killfeed_span_top", 0, 4096);
}

int Killfeed_RowHeight(int spriteHeight) {
  int width = 0, textHeight = 0;
  Engine().consoleStringSize("Wg", &width, &textHeight);
  int height = 20;
  if (spriteHeight > height) height = spriteHeight;
  if (textHeight > height) height = textHeight;
  return height + ExtCvarClamped("orza_killfeed_span", 0, 100);
}

int Killfeed_RowTeam(int killer, int victim) {
  if (const HudPlayerRecord* k = HudPlayer(killer); k && killer != victim) return k->teamNumber;
  if (const HudPlayerRecord* v = HudPlayer(victim)) return v->teamNumber;
  return 0;
}

int Killfeed_ResolveKiller(int killer) { return killer; }

const char* Killfeed_ResolveKillerName(int killer, const char* engineName) { return engineName; }

int Killfeed_DrawHighlight(int x, int y, const char* killerName, bool involvesLocal, int rowHeight, int team) {
  return x + ExtCvarClamped("orza_killfeed_span_right", 0, 4096) - ExtCvarClamped("orza_killfeed_span_left", 0, 4096);
}

// The name snapshot comes with the undoing of the temporary names.
void Killfeed_SnapshotNames() {}
