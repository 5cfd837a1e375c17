// Start-up and per-frame hooks of the extension layer.
#include "extensions/client_ext.h"

#include "core/bridge.h"
#include "core/build_info.h"
#include "extensions/chat_ext.h"
#include "extensions/crosshair_ext.h"
#include "extensions/ext_lookup.h"
#include "extensions/game_menu_ext.h"
#include "extensions/killfeed_ext.h"
#include "extensions/minmodels.h"
#include "extensions/motd.h"
#include "extensions/server_text_ext.h"
#include "extensions/sound_block.h"
#include "extensions/streamer.h"
#include "hud/hud.h"

namespace {

// Starts the extension layer and drives it once per frame. ClientExt_Init registers cvars and
// commands and keeps two records in g_ext; HudExt_Frame then enforces the minimap switch and runs
// the frame step of each feature, beginning with the chat echo. Before Init the g_ext pointers are
// null, which the frame code tolerates. The small EngineExt functions forward to optional engine
// functions and do nothing when these are absent.
struct ExtState {
  CvarRecord* conInfo = nullptr;      // orza_con_info
  CvarRecord* specMinimap = nullptr;  // orza_spec_minimap
};
ExtState g_ext;

}  // namespace

void ClientExt_Init(const char* buildNumber) {
  EngineFuncTable& e = Engine();
  const char* build = buildNumber ? buildNumber : "";
  e.registerCvar("gl_snow_speed", "0", 1);
  e.registerCvar("gl_snow_rate", "512", 1);
  e.registerCvar("gl_snow_distance", "1024", 1);
  e.registerCvar("gl_snow_melttime", "0", 1);
  e.registerCvar("gl_snow_size", "0", 1);
  e.addCommand("r_cleardecals", ClientExt_ClearDecalsCommand);
  e.addCommand("voice_toggle", VoiceToggle_Command);

  Streamer_RegisterCvars();
  MinModels_RegisterCvars();
  SoundBlock_RegisterCvar();
  AmxxFilter_RegisterStatus();
  AmxxFilter_RegisterCentre();
  GameMenu_RegisterCommands();
  CrosshairExt_RegisterCvars();

  g_ext.conInfo = e.registerCvar("orza_con_info", "1", kExtCvarFlags);
  g_ext.specMinimap = e.registerCvar("orza_spec_minimap", "1", kExtCvarFlags);

  if (ExtLookupAvailable()) {
    // Each report is looked up by name and skipped when the engine does not offer it, so one may
    // be sent without the other. The cast must match the real signature, as nothing checks it.
    if (auto report = reinterpret_cast<ExtSetClientVersionFn>(ExtLookup("ORZA_SetClientVersion")))
      report(build, BuildInfo_DateText());
    if (auto report = reinterpret_cast<ExtSetClientBuildInfoFn>(ExtLookup("ORZA_SetClientBuildInfo")))
      report(BuildInfo_Commit(), BuildInfo_Branch(), BuildInfo_Platform(), BuildInfo_Arch());
  }
  ExtLog_Print(1, "^5DK16Client ^8[^3%s^8] ^2initialized^7\n", build);
}

void ClientExt_ClearDecalsCommand() {
  if (RenderHeld() && g_bridge.render.clearDecals) g_bridge.render.clearDecals(nullptr);
}

void HudExt_Frame() {
  // Checked every frame, so spec_pip_internal goes back to 0 even if it is switched on again while
  // orza_spec_minimap is 0.
  if (g_ext.specMinimap && g_ext.specMinimap->value == 0.0f && ExtCvarOn("spec_pip_internal"))
    Engine().setCvarFloat("spec_pip_internal", 0.0f);
  ChatEcho_Frame();
  Streamer_Frame();
  Killfeed_SnapshotNames();
  MinModels_Frame();
  SoundBlock_NoteMenu();
  StatusText_Frame(&g_hud.m_statusBar);
  MapHud_Frame();
  GameMenu_Frame();
}

void HudExt_DrawMenusWhenHidden(float time, int intermission) {
  if (intermission) return;
  // Draws only while the draw cvar is on and bit 4 of hiddenParts is set. The menu comes first, so
  // the MOTD lands on top where both show.
  if (!g_client.cvars.draw || g_client.cvars.draw->value == 0.0f || !(g_client.hiddenParts & 4)) return;
  if (g_hud.m_menu.m_iFlags & kHudDraw) g_hud.m_menu.Draw(time);
  if (g_motd.m_iFlags & kHudDraw) g_motd.Draw(time);
}

void EngineExt_ConEndLine() {
  if (ExtConEndLineFn fn = ExtCon().conEndLine) fn();
}

void EngineExt_MenuModelReset() {
  if (ExtMenuModelResetFn fn = ExtMenuModel().reset) fn();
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
    // Fills only slots that are still empty, so repeated calls keep the records already found. A
    // null slot is skipped, and a failed lookup can be retried by the next call.
    if (slot.record && !*slot.record) *slot.record = Engine().findCvar(slot.name);
  }
}

bool SpecMinimap_Enabled() {
  const CvarRecord* cvar = ExtCvar("orza_spec_minimap");
  // A missing cvar counts as enabled.
  return !cvar || cvar->value != 0.0f;
}
