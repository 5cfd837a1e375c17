// Filters of texts that the server and its plug-ins send, and status-text placement.
#include "extensions/server_text_ext.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/bridge.h"
#include "extensions/ext_lookup.h"

namespace {

const char* const kJoinKeys[] = {"#Game_connected",      "#Game_disconnected", "#Game_join_ct",
                                 "#Game_join_terrorist", "#Game_join_ct_auto", "#Game_join_terrorist_auto"};

struct StatusState {
  float hiddenTime = -1.0f;
  float valueTime = -1.0f;
  char lastText[128] = "";
  char lastShown[128] = "";
};
StatusState g_status;

bool StartsConditional(const char* text) {
  return std::isdigit(static_cast<unsigned char>(text[0])) && std::strchr(text, '%');
}

}  // namespace

bool ConnectMsgs_IsJoinKey(const char* text) {
  if (!text) return false;
  for (const char* key : kJoinKeys) {
    if (std::strcmp(text, key) == 0) return true;
  }
  return false;
}

bool ConnectMsgs_ShouldHide(const char* text) {
  if (!text) return false;
  const CvarRecord* info = ExtCvar("orza_con_info");
  return info && info->value == 0.0f && ConnectMsgs_IsJoinKey(text);
}

bool AmxxFilter_CenterMessage(bool beganWithHash, const char* text) {
  if (beganWithHash) return false;
  if (!ExtCvarOn("orza_hide_amxx_centermsg")) return false;
  if (ExtCvarOn("orza_hide_amxx_centermsg_showtext") && text) ExtLog_Print(0, "AMXX CENTER: %s\n", text);
  return true;
}

bool AmxxFilter_StatusText(const char* text) {
  if (!text || !*text || StartsConditional(text)) return false;
  if (!ExtCvarOn("orza_hide_amxx_statusmsg")) {
    if (ExtLog_DebugLevel() > 4 && std::strncmp(g_status.lastShown, text, sizeof g_status.lastShown - 1) != 0) {
      std::snprintf(g_status.lastShown, sizeof g_status.lastShown, "%s", text);
      ExtLog_Print(5, "AMXX STATUS (shown): %s\n", text);
    }
    return false;
  }
  g_status.hiddenTime = Engine().clientTime();
  bool changed = std::strncmp(g_status.lastText, text, sizeof g_status.lastText - 1) != 0;
  std::snprintf(g_status.lastText, sizeof g_status.lastText, "%s", text);
  if (changed && (ExtLog_DebugLevel() >= 5 || ExtCvarOn("orza_hide_amxx_statusmsg_showtext")))
    ExtLog_Print(0, "AMXX STATUS: %s\n", text);
  return true;
}

bool AmxxFilter_NoteStatusValue(int value, int* values, const char* message, int index) {
  g_status.valueTime = Engine().clientTime();
  return false;
}

float AmxxFilter_LastHiddenTime() { return g_status.hiddenTime; }
float AmxxFilter_LastValueTime() { return g_status.valueTime; }

bool MapHud_FilterText(const char* text) {
  using HideKeyFn = int (*)(const char*);
  if (!text || !*text) return false;
  auto hideKey = reinterpret_cast<HideKeyFn>(ExtLookup("ORZA_MapText_HideKey"));
  if (!hideKey) return false;
  int answer = hideKey(text);
  if (answer == 0) {
    ExtLog_Print(5, "MAP HUD (shown): %s\n", text);
    return false;
  }
  if (answer != 1) return false;
  if (ExtLog_DebugLevel() >= 5 || ExtCvarOn("orza_hide_maphud_showtext")) ExtLog_Print(0, "MAP HUD: %s\n", text);
  return true;
}

bool HudMessageExt_ExtendRepeat(const HudTitleMessage* shown, const HudTitleMessage* added, float* shownStart,
                                float time) {
  if (!shown || shown != added || !shownStart) return false;
  *shownStart = time + 0.25f;
  return true;
}

void StatusSpan_RegisterCvars() {
  ExtRegisterCvars({{"orza_statustext_span_top", "0"},
                    {"orza_statustext_span_left", "0"},
                    {"orza_statustext_span_right", "0"},
                    {"orza_statustext_span_down", "0"}});
}

void StatusSpan_Apply(int* x, int* y, int line, int width, int height) {
  *x += ExtCvarClamped("orza_statustext_span_right", 0, 4096) - ExtCvarClamped("orza_statustext_span_left", 0, 4096);
  *y += ExtCvarClamped("orza_statustext_span_down", 0, 4096) - ExtCvarClamped("orza_statustext_span_top", 0, 4096);
}

// The hiding variables and the two frames come with the text hiding itself.
void AmxxFilter_RegisterStatus() {}
void AmxxFilter_RegisterCentre() {}
void StatusText_Frame(CHudStatusBar*) {}
void MapHud_Frame() {}
