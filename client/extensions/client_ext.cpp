// Start-up and per-frame hooks of the extension layer.
#include "extensions/client_ext.h"

#include "core/bridge.h"
#include "extensions/chat_ext.h"
#include "extensions/ext_lookup.h"
#include "hud/hud.h"

namespace {

struct ExtState {
  CvarRecord* conInfo = nullptr;      // orza_con_info
  CvarRecord* specMinimap = nullptr;  // orza_spec_minimap
  float lastMenuShown = -1000.0f;
};
ExtState g_ext;

}  // namespace

void ClientExt_Init(const char* buildNumber) {
  EngineFuncTable& e = Engine();
  e.registerCvar("gl_snow_speed", "0", 1);
  e.registerCvar("gl_snow_rate", "512", 1);
  e.registerCvar("gl_snow_distance", "1024", 1);
  e.registerCvar("gl_snow_melttime", "0", 1);
  e.registerCvar("gl_snow_size", "0", 1);
  g_ext.conInfo = e.registerCvar("orza_con_info", "1", kExtCvarFlags);
  g_ext.specMinimap = e.registerCvar("orza_spec_minimap", "1", kExtCvarFlags);
  ExtLog_Print(1, "^5DK16Client ^8[^3%s^8] ^2initialized^7\n", buildNumber ? buildNumber : "");
}

void HudExt_Frame() {
  if (g_ext.specMinimap && g_ext.specMinimap->value == 0.0f && ExtCvarOn("spec_pip_internal"))
    Engine().setCvarFloat("spec_pip_internal", 0.0f);
  ChatEcho_Frame();
  if (g_hud.m_menu.m_fMenuDisplayed) g_ext.lastMenuShown = g_hud.m_time;
}

void HudExt_DrawMenusWhenHidden(float time, int intermission) {
  if (intermission) return;
  if (!g_hud.m_pCvarDraw || g_hud.m_pCvarDraw->value == 0.0f || !(g_hud.m_hiddenParts & 4)) return;
  if (g_hud.m_menu.m_iFlags & kHudDraw) g_hud.m_menu.Draw(time);
  if (g_hud.m_motd.m_iFlags & kHudDraw) g_hud.m_motd.Draw(time);
}

void EngineExt_ConEndLine() {
  using ConEndLineFn = void (*)();
  if (auto fn = reinterpret_cast<ConEndLineFn>(ExtLookup("Con_EndLine"))) fn();
}

void EngineExt_MenuModelReset() {
  using MenuModelResetFn = void (*)();
  if (auto fn = reinterpret_cast<MenuModelResetFn>(ExtLookup("ORZA_MenuModelReset"))) fn();
}

void ClientExt_FindSnowCvars(CvarRecord** speed, CvarRecord** rate, CvarRecord** distance, CvarRecord** meltTime,
                             CvarRecord** size) {
  struct Slot {
    CvarRecord** record;
    const char* name;
  };
  const Slot slots[] = {{speed, "gl_snow_speed"},
                        {rate, "gl_snow_rate"},
                        {distance, "gl_snow_distance"},
                        {meltTime, "gl_snow_melttime"},
                        {size, "gl_snow_size"}};
  for (const Slot& slot : slots) {
    if (slot.record && !*slot.record) *slot.record = Engine().findCvar(slot.name);
  }
}

bool SpecMinimap_Enabled() {
  const CvarRecord* cvar = ExtCvar("orza_spec_minimap");
  return !cvar || cvar->value != 0.0f;
}

float HudExt_LastMenuShownTime() { return g_ext.lastMenuShown; }
