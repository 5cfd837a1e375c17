// Radar colours and blinking, and radio sounds.
#include "extensions/radar_sound_ext.h"

#include <strings.h>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/bridge.h"
#include "extensions/client_ext.h"
#include "extensions/ext_lookup.h"
#include "hud/hud.h"

namespace {
// Fails alike when the variable is missing and when its text does not hold three integers.
// RadarExt_BombColor then falls back to red, while RadarExt_BlipColor returns false.
bool ReadBombColor(int* r, int* g, int* b) {
  const CvarRecord* cvar = ExtCvar("orza_radar_color_bomb");
  return cvar && ParseColorTriple(cvar->text, r, g, b);
}
int ClampColor(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }
}  // namespace

bool ParseColorTriple(const char* text, int* r, int* g, int* b) {
  int c[3];
  // The numbers go into a local array first, so a failed read leaves the outputs untouched. The
  // text "300 -5 20" gives 255, 0, 20.
  if (!text || std::sscanf(text, "%d %d %d", &c[0], &c[1], &c[2]) != 3) return false;
  *r = ClampColor(c[0]);
  *g = ClampColor(c[1]);
  *b = ClampColor(c[2]);
  return true;
}

void RadarExt_RegisterCvars() {
  ExtRegisterCvars({{"orza_radar_restore", "1"}, {"orza_radar_color_bomb", "255 0 0"}, {"orza_radar_flash", "1"}});
}

void RadarExt_BombColor(int* r, int* g, int* b) {
  if (!ReadBombColor(r, g, b)) {
    *r = 255;
    *g = 0;
    *b = 0;
  }
}

// A bomb carrier is decided before the VIP test, so a VIP with the bomb gets the bomb colour. A
// false result leaves r, g and b as they were.
bool RadarExt_BlipColor(bool carriesBomb, bool isVip, int* r, int* g, int* b) {
  if (carriesBomb) {
    int cr, cg, cb;
    if (!ReadBombColor(&cr, &cg, &cb)) return false;
    *r = cr;
    *g = cg;
    *b = cb;
    return true;
  }
  if (!isVip || !ExtCvarOn("orza_radar_restore")) return false;
  const char* level = Engine().levelName();
  // The level name is accepted with or without its "maps/" folder, in either letter case. On maps
  // whose name starts with as_ the VIP gets no colour here.
  if (level && (strncasecmp(level, "maps/as_", 8) == 0 || strncasecmp(level, "as_", 3) == 0)) return false;
  *r = *g = *b = 255;
  return true;
}

// Returns -1 when the restore option is off, otherwise an alpha up to 255. The flash ends by
// clearing flashCount in the record, so later calls leave at the early return.
int RadarExt_FlashAlpha(float time, RadarPlayerInfo* player) {
  if (!ExtCvarOn("orza_radar_restore")) return -1;
  if (player->flashCount == 0) return 255;
  // Besides giving a default, this keeps the division by the interval below away from zero.
  float interval = player->flashInterval > 0.0f ? player->flashInterval : 0.5f;
  float elapsed = time - player->flashStart;
  // A clock that went back ends the flash as well.
  if (elapsed >= 0.0f && elapsed < static_cast<float>(player->flashCount) * interval) {
    // The cosine runs from 1 to -1 in one interval, so the factor moves between 1.0 and 0.3. With
    // interval 0.5 and elapsed 0.25 the cosine is about 0, the factor 0.65 and the alpha 166.
    float pulse = (std::cos(elapsed * 3.1415927f / interval) * 0.5f + 0.5f) * 0.7f + 0.3f;
    return static_cast<int>(pulse * 255.0f + 0.5f);
  }
  player->flashCount = 0;
  player->flashPhase = 1;
  return 255;
}

// A missing flash variable does not switch this off; an explicit 0 does. With the restore option
// off the answer is true for whatever is passed, even null.
bool RadarExt_IsRadioSound(const char* sound) {
  const CvarRecord* flash = ExtCvar("orza_radar_flash");
  if (flash && flash->value == 0.0f) return false;
  if (!ExtCvarOn("orza_radar_restore")) return true;
  if (!sound) return false;
  if (*sound == '%') ++sound;
  return std::strncmp(sound, "!MRAD_", 6) == 0;
}
