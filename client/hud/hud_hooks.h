// What the HUD calls in the layers above it (the weapon prediction and the extension layer), and how the HUD
// fills the core's hooks. The HUD links neither layer: each fills its part in one designated initializer when the
// library (or a test program) loads, before any other file-scope object is made (client/layers.cpp).
#pragma once

#include <cstddef>

#include "core/engine/engine.h"

struct RadarPlayerInfo;

// Filled by the weapon prediction.
struct HudPredictionHooks {
  void (*newLevel)();  // InitHUD: the events forget the last level
  // ClCorpse: a corpse temporary entity.
  void (*createCorpse)(const float* origin, const float* angles, const char* modelName, float animationTime,
                       int sequence, int body);
};

// What the extension layer adds to the HUD, filled by it; grouped by the HUD part that asks.
struct HudExtHooks {
  // Start-up and frame.
  void (*init)(const char* buildNumber);  // last of the HUD's start-up
  void (*initElements)();                 // adds the layer's elements after the HUD's own: the message of the day
  void (*frame)();                        // first of every redraw
  void (*drawMenusWhenHidden)(float time, int intermission);  // after the elements
  bool (*motdShown)();                                        // the message of the day is on screen
  void (*conEndLine)();                                       // ends the console's current line
  void (*menuModelReset)();                                   // the engine's menu model goes back to the player's

  // Glyph fonts of HUD text.
  struct Glyphs {
    bool (*drawHudChar)(int x, int y, int character, int r, int g, int b, float scale, int* advance);
    int (*hudCharWidth)(int character, int engineWidth);
    int (*charAdvance)(int character, float scale);
    int (*drawCharScaled)(int x, int y, int character, int advanceCharacter, int r, int g, int b, float scale);
    void (*setPendingCodepoint)(int codepoint);
    int (*setElement)(int element);  // returns the element before
    int (*elementForMessage)(const HudTitleMessage* message);
    float (*textScaleForMessage)(const HudTitleMessage* message);
    int (*scaledLineHeight)(float scale);
    int (*maxMessageWidth)(int defaultWidth);
  } glyphs;

  // Chat echo, sender colours, wrapping and placement.
  struct Chat {
    CvarRecord* (*registerEchoCvar)();
    void (*queueEcho)(const CvarRecord* hideConsole, const char* text, int player);
    float* (*senderColor)(int player);  // a snapshot of the sender's team colour, valid for a while
    void (*onTeamInfo)(int player, int team);
    int (*splitAtWidth)(const char* text, int width, char* colorByte);  // 0 when the whole text fits
    void (*registerSpanCvars)();
    int (*spanTop)(int top, int lineHeight, int lineCount);
    int (*spanLeft)(int x);
  } chat;

  // Kill feed.
  struct Killfeed {
    void (*registerCvars)();
    int (*resolveKiller)(int killer);
    const char* (*resolveKillerName)(int killer, const char* engineName);
    int (*rowTeam)(int killer, int victim);
    int (*rowHeight)(int spriteHeight);
    int (*computeTop)(int y);
    // Returns the x where the row's content starts.
    int (*drawHighlight)(int x, int y, const char* killerName, bool involvesLocal, int rowHeight, int team);
  } killfeed;

  // Radar colours and blinking, and radio sounds.
  struct Radar {
    void (*registerCvars)();
    void (*bombColor)(int* r, int* g, int* b);
    bool (*blipColor)(bool carriesBomb, bool isVip, int* r, int* g, int* b);  // false: the HUD's own colour
    int (*flashAlpha)(float time, RadarPlayerInfo* player);
    bool (*isRadioSound)(const char* sound);
  } radar;

  // Scoreboard placement, rows, text and columns.
  struct Scoreboard {
    void (*registerCvars)();
    void (*resetColumnFlags)();
    void (*place)(int* left, int* top);
    int (*bottomY)(int top);
    float (*textScale)();
    int (*textWidth)(const char* text);
    void (*columnFlags)(int kind, int* right, int* left, const char** title, int nextLeft);
    int (*fontLineHeight)();
    float (*rowHeight)();
    void (*fixedTeamOrder)(int* slot, int teams);
  } scoreboard;

  // Filters of the texts the server and its plug-ins send.
  struct ServerText {
    bool (*statusText)(const char* text);  // true: the status text is hidden
    float (*noteStatusValue)(int value, int* values, const char* message, int index);
    void (*registerSpanCvars)();
    void (*applyStatusSpan)(int* x, int* y, int line, int width, int height);
    bool (*centerMessage)(bool beganWithHash, const char* text);  // true: the centre text is dropped
    bool (*isJoinKey)(const char* text);
    bool (*hideConnectMessage)(const char* text);
    bool (*filterMapText)(const char* name);  // true: the HudText message is dropped
    bool (*extendRepeat)(const HudTitleMessage* shown, const HudTitleMessage* added, float* shownStart, float time);
  } serverText;

  // The game menu in front of the HUD's numbered menu.
  struct Menus {
    bool (*blocksWeaponSelect)();
    bool (*isBuyMenu)(int menuId);
    bool (*engineMenusInUse)();
    void (*applySwitches)(int menuId);
    void (*closeIfReplaced)();
    void (*onBuyClose)();
    bool (*deferMenu)(int menuId);  // the message of the day holds the menu back
  } menus;

  // Streamer mode's substitute names.
  struct Streamer {
    bool (*namesActive)();
    const char* (*nameFor)(int player);  // null when names are shown as they are
    void (*replaceNames)(char* text, size_t size);
  } streamer;

  // The rest, one hook each.
  void (*filterUiSound)(const char* sound, float volume);  // plays an interface sound unless blocked
  void (*drawCrosshair)(int length, float gap, int r, int g, int b, int a, int translucent);
  void (*drawCrosshairOutline)(int left, int top, int right, int bottom, int width);
  int (*forcedModelIndex)(int team);                   // cl_minmodels' player model
  void (*noteCurrentWeapon)(int state, int weaponId);  // CurWeapon, for the weapon-model replacement
  bool (*minimapEnabled)();                            // the spectator's overview inset as a minimap
};

extern HudPredictionHooks g_hudPrediction;
extern HudExtHooks g_hudExt;

// Fills the core's HUD hooks with the HUD manager, voice status and the spectator HUD.
void Hud_Join();
