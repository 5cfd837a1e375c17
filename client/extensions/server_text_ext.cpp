// Filters of texts that the server and its plug-ins send, the synthesised status text and the map and server frame.
#include "extensions/server_text_ext.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/bridge.h"
#include "core/spectator_state.h"
#include "extensions/ext_lookup.h"
#include "hud/hud.h"

namespace {

const char* const kJoinKeys[] = {"#Game_connected",      "#Game_disconnected", "#Game_join_ct",
                                 "#Game_join_terrorist", "#Game_join_ct_auto", "#Game_join_terrorist_auto"};

constexpr float kHiddenWindow = 30.0f;  // seconds a hidden plug-in text keeps the synthesised line alive
constexpr float kValueQuiet = 1.0f;     // seconds without StatusValue before the layer writes the bar
constexpr float kTraceReach = 2048.0f;
constexpr float kNameSettle = 1.5f;  // seconds the server name must stay before the connected notice

// One variable the server checker forces to 1.
struct ForcedCvar {
  const char* name;
  float saved;  // its value before it was forced
  bool isSaved;
};

// The message filters write the times and texts here, and StatusText_Frame decides from the times
// whether it may fill the status bar. The level, server name and forced variables belong to
// MapHud_Frame. A time of -1 means that the event has not happened.
struct ServerTextState {
  float hiddenTime = -1.0f;  // last hidden status text
  float valueTime = -1.0f;   // last StatusValue
  char lastHidden[128] = "";
  char lastShown[128] = "";
  int synthesised = -1;  // player last written into the bar; -1 after every StatusValue
  char levelName[128] = "";
  char serverName[64] = "";
  float serverNameTime = 0.0f;  // when the remembered server name was seen first
  bool connectedPrinted = false;
  ForcedCvar forced[2] = {{"cl_minmodels", 0.0f, false}, {"orza_minmodels_weapons", 0.0f, false}};
};
ServerTextState g_text;

// Recognises status bar format strings such as "1 %c1: %p2", the kind StatusText_Frame writes
// itself, by a leading digit and a percent sign. AmxxFilter_StatusText lets them pass.
bool StartsConditional(const char* text) {
  return std::isdigit(static_cast<unsigned char>(text[0])) && std::strchr(text, '%');
}

// Copies at most size - 1 bytes of a text that may lack its terminator within `limit` bytes.
void CopyBounded(char* to, size_t size, const char* from, size_t limit) {
  // The length is bounded before copying, because the source may have no terminator. The size must
  // be at least 1, or size - 1 would wrap around.
  size_t n = strnlen(from, limit);
  if (n > size - 1) n = size - 1;
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// Whether the text equals the remembered one as far as the remembered copy reaches.
bool SameAsKept(const char* kept, size_t size, const char* text) { return std::strncmp(kept, text, size - 1) == 0; }

bool ShowTextOff(const char* name) { return !ExtCvarOn(name); }

// A negative start means no event yet. A clock that went back gives a negative age and also counts
// as outside the window.
bool Within(float now, float then, float window) {
  float age = now - then;
  return then >= 0.0f && age >= 0.0f && age < window;
}

// The living other player the local view points at, 0 when none; `localIndex` receives the local player.
int AimedPlayer(int* localIndex) {
  EngineFuncTable& e = Engine();
  // A spectating or dead local player aims at nobody, so no trace is made.
  if (SpectatorState.mode != 0 || g_hud.m_health.m_iHealth <= 0) return 0;
  EntityRecord* local = e.localPlayer ? e.localPlayer() : nullptr;
  EventApi* ev = e.eventApi;
  if (!local || !ev) return 0;
  *localIndex = local->index;
  float offset[3] = {0.0f, 0.0f, 0.0f};
  ev->localViewHeight(offset);
  float start[3], angles[3] = {0.0f, 0.0f, 0.0f}, forward[3], right[3], up[3], end[3];
  for (int i = 0; i < 3; ++i) start[i] = local->origin[i] + offset[i];
  e.getViewAngles(angles);
  e.angleVectors(angles, forward, right, up);
  for (int i = 0; i < 3; ++i) end[i] = start[i] + forward[i] * kTraceReach;
  ev->setUpPrediction(0, 1);
  // The pushed player states must be popped again, so nothing between the two calls may return
  // early. The hit is turned into an entity index before the pop, while the traced states are
  // still in place.
  ev->pushPlayerStates();
  ev->setSolidPlayers(local->index - 1);
  ev->setTraceHull(2);
  TraceResult trace{};
  ev->playerTrace(start, end, 0, -1, &trace);
  int hit = ev->entityIndexFromTrace(&trace);
  ev->popPlayerStates();
  int maxPlayers = e.maxClients();
  // The limit keeps the hit index inside g_hudPlayers. World and other entities fall outside the
  // range and count as no player.
  if (maxPlayers > kMaxHudPlayers) maxPlayers = kMaxHudPlayers;
  if (hit < 1 || hit > maxPlayers || hit == local->index) return 0;
  if (g_hudPlayers[hit].dead) return 0;
  return hit;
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
  // Hiding needs the variable to exist with the value 0 and the text to equal a whole join key. A
  // missing variable hides nothing.
  return info && info->value == 0.0f && ConnectMsgs_IsJoinKey(text);
}

void ExtLog_PrintHidden(const char* label, const char* text) {
  if (!label) label = "";
  if (!text) text = "";
  // The engine's own function is preferred and gets the length separately. Without it the line
  // goes to the console with colour codes.
  if (ExtPrintHiddenFn print = ExtPrintHidden().printHidden) {
    print(label, text, static_cast<int>(std::strlen(text)));
    return;
  }
  Engine().conPrintf("%s^5%s ^8| ^7%s^7\n", kExtTag, label, text);
}

void AmxxFilter_RegisterCentre() {
  ExtRegisterCvars({{"orza_hide_amxx_centermsg", "0"}, {"orza_hide_amxx_centermsg_showtext", "0"}});
}

void AmxxFilter_RegisterStatus() {
  ExtRegisterCvars({{"orza_hide_amxx_statusmsg", "0"}, {"orza_hide_amxx_statusmsg_showtext", "0"}});
}

// True means that the message is to be dropped. Texts that began with a hash are left alone before
// any option is read.
bool AmxxFilter_CenterMessage(bool beganWithHash, const char* text) {
  if (beganWithHash) return false;
  const char* shown = text ? text : "";
  int debug = ExtLog_DebugLevel();
  if (ExtCvarOn("orza_hide_amxx_centermsg")) {
    // Hiding is silent only below debug level 5 with the showtext variable off; either one brings
    // the text into the log, but it stays hidden on screen.
    if (debug < 5 && ShowTextOff("orza_hide_amxx_centermsg_showtext")) return true;
    if (*shown) ExtLog_PrintHidden("AMXX CENTER", shown);
    return true;
  }
  if (debug > 4 && *shown) ExtLog_PrintHidden("AMXX CENTER (shown)", shown);
  return false;
}

bool AmxxFilter_StatusText(const char* text) {
  // Empty texts and format strings pass without touching the remembered times, so they do not
  // start the synthesised status line.
  if (!text || !*text || StartsConditional(text)) return false;
  int debug = ExtLog_DebugLevel();
  if (ExtCvarOn("orza_hide_amxx_statusmsg")) {
    // Noted even for a repeated text, since each hidden message renews the 30 seconds in which
    // StatusText_Frame may write.
    g_text.hiddenTime = Engine().clientTime();
    bool quiet = debug < 5 && ShowTextOff("orza_hide_amxx_statusmsg_showtext");
    // Plug-ins can send the same status again and again, so a text is logged only when it differs
    // from the last one. The comparison covers the 127 bytes that the copy can hold.
    if (!quiet && !SameAsKept(g_text.lastHidden, sizeof g_text.lastHidden, text))
      ExtLog_PrintHidden("AMXX STATUS", text);
    // Remembered in the quiet case too, so switching the log on later does not report a text that
    // is merely being repeated.
    std::snprintf(g_text.lastHidden, sizeof g_text.lastHidden, "%s", text);
    return true;
  }
  if (debug > 4 && !SameAsKept(g_text.lastShown, sizeof g_text.lastShown, text)) {
    ExtLog_PrintHidden("AMXX STATUS (shown)", text);
    std::snprintf(g_text.lastShown, sizeof g_text.lastShown, "%s", text);
  }
  return false;
}

float AmxxFilter_NoteStatusValue(int, int*, const char*, int) {
  g_text.valueTime = Engine().clientTime();
  // Server values may have replaced what the layer wrote. No aim result equals -1, so
  // StatusText_Frame writes again at its next chance, even for the same target.
  g_text.synthesised = -1;
  return g_text.valueTime;
}

float AmxxFilter_LastHiddenTime() { return g_text.hiddenTime; }
float AmxxFilter_LastValueTime() { return g_text.valueTime; }

void StatusText_Frame(CHudStatusBar* bar) {
  if (!bar || !ExtCvarOn("orza_hide_amxx_statusmsg")) return;
  float now = Engine().clientTime();
  // The layer fills in only for plug-in texts hidden within the last 30 seconds.
  if (!Within(now, g_text.hiddenTime, kHiddenWindow)) return;
  // The server's own status values take precedence: the layer waits until none has come for a
  // second.
  if (Within(now, g_text.valueTime, kValueQuiet)) return;

  int local = 0;
  int target = AimedPlayer(&local);
  // The bar is rewritten only when the target changes. Looking away gives 0, which differs from
  // the last player and clears the text once.
  if (target == g_text.synthesised) return;
  g_text.synthesised = target;
  for (int32_t& v : bar->m_statusValues) v = 0;
  bar->m_statusValues[0] = 1;
  if (target > 0) {
    int localTeam = local >= 1 && local <= kMaxHudPlayers ? g_hudPlayers[local].teamNumber : 0;
    // Team number 0 means unknown here, so two players without a team are not taken for team
    // mates.
    bool mate = localTeam != 0 && g_hudPlayers[target].teamNumber == localTeam;
    int health = g_hudPlayers[target].health > 0 ? g_hudPlayers[target].health : 0;
    bar->m_statusValues[1] = mate ? 1 : 2;
    bar->m_statusValues[2] = target;
    bar->m_statusValues[3] = health;
    // The health line is added only for a team mate with at least 1 health; for others the bar
    // shows just the first line.
    const char* format = mate && health >= 1 ? "1 %c1: %p2\n2  %h: %i3%%" : "1 %c1: %p2";
    // Copied through "%s" because the percent codes are meant for the status bar. Used as the
    // format itself, the text would make snprintf look for arguments.
    std::snprintf(bar->m_statusText, sizeof bar->m_statusText, "%s", format);
  } else {
    bar->m_statusText[0] = '\0';
  }
  bar->m_iFlags |= kHudDraw;
  // Asks the bar to build its line from the new text and values.
  bar->m_reparse = 1;
}

bool MapHud_FilterText(const char* name) {
  const ExtMapTextFns& fns = ExtMapText();
  if (!fns.hideKey || !name || !*name) return false;
  int answer = fns.hideKey(name);
  if (answer == 0) return false;
  int debug = ExtLog_DebugLevel();
  // An answer of 0 leaves the message alone and 1 drops it. Other answers let it through but log
  // its name at debug level 5 and above.
  if (answer == 1) {
    if (debug < 5 && (!fns.showText || fns.showText->value == 0.0f)) return true;
    // The log shows the title's text when the name is a known title, otherwise the name itself.
    const HudTitleMessage* title = Engine().textMessageGet ? Engine().textMessageGet(name) : nullptr;
    ExtLog_PrintHidden("MAP HUD", title && title->text ? title->text : name);
    return true;
  }
  if (debug >= 5) ExtLog_PrintHidden("MAP HUD (shown)", name);
  return false;
}

void MapHud_Frame() {
  EngineFuncTable& e = Engine();
  const ExtMapTextFns& fns = ExtMapText();
  bool checker = fns.serverChecker && fns.serverChecker->value != 0.0f;
  // While the checker is on, the variables are held at 1 on every frame; when it goes off, their
  // own values return. A variable at 0 is saved as 0, forced to 1 and later set back to 0.
  for (ForcedCvar& f : g_text.forced) {
    if (checker) {
      const CvarRecord* cvar = ExtCvar(f.name);
      if (!cvar) continue;
      // Saved once per forcing. Without the flag the next frame would save the forced 1 and the
      // user's value would be lost.
      if (!f.isSaved) {
        f.saved = cvar->value;
        f.isSaved = true;
      }
      if (cvar->value != 1.0f) e.setCvarFloat(f.name, 1.0f);
    } else if (f.isSaved) {
      e.setCvarFloat(f.name, f.saved);
      f.isSaved = false;
    }
  }

  const char* level = e.levelName ? e.levelName() : nullptr;
  if (!level || !*level) return;
  // A new level clears the server name and allows another connected notice. On the same level the
  // function ends here once the notice has been dealt with.
  if (!SameAsKept(g_text.levelName, sizeof g_text.levelName, level)) {
    CopyBounded(g_text.levelName, sizeof g_text.levelName, level, sizeof g_text.levelName - 1);
    g_text.serverName[0] = '\0';
    g_text.connectedPrinted = false;
  } else if (g_text.connectedPrinted) {
    return;
  }

  const char* server = g_client.serverName;
  // The name is measured within its array, since it may fill it without a terminator.
  size_t serverLength = strnlen(server, sizeof g_client.serverName);
  if (serverLength == 0) return;
  float now = e.clientTime();
  size_t n = serverLength < sizeof g_text.serverName - 1 ? serverLength : sizeof g_text.serverName - 1;
  bool same = std::strlen(g_text.serverName) == n && std::memcmp(g_text.serverName, server, n) == 0;
  // A changed name, or a clock that went back, starts the wait again below. A name first seen at
  // 10.0 and unchanged is accepted at 11.5 seconds.
  if (same && now >= g_text.serverNameTime) {
    if (now - g_text.serverNameTime >= kNameSettle) {
      // Set even when nothing is printed, so raising the debug level later in the level does not
      // bring a late notice.
      g_text.connectedPrinted = true;
      if (checker || ExtLog_DebugLevel() > 0) e.conPrintf("%s^5Connected ^8| ^2%s^7\n", kExtTag, g_text.serverName);
    }
    return;
  }
  CopyBounded(g_text.serverName, sizeof g_text.serverName, server, sizeof g_client.serverName);
  g_text.serverNameTime = now;
}

bool HudMessageExt_ExtendRepeat(const HudTitleMessage* shown, const HudTitleMessage* added, float* shownStart,
                                float time) {
  // Messages are compared by address, so two records with equal text count as different. Only a
  // repeat of the same record moves the start time.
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

// The four spans move the position rather than stretch an area: 10 to the right and 4 to the left
// give x + 6. Each is limited to 0..4096 before the subtraction.
void StatusSpan_Apply(int* x, int* y, int, int, int) {
  if (x)
    *x += ExtCvarClamped("orza_statustext_span_right", 0, 4096) - ExtCvarClamped("orza_statustext_span_left", 0, 4096);
  if (y)
    *y += ExtCvarClamped("orza_statustext_span_down", 0, 4096) - ExtCvarClamped("orza_statustext_span_top", 0, 4096);
}

// The whole state returns to its initial values. Saved values of forced variables are discarded
// here, not written back.
void ServerText_Forget() { g_text = ServerTextState{}; }
