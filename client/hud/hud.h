// The HUD manager: the element list, sprites, colour and the HUD's own messages; it writes the client's frame state.
#pragma once

#include <cstdint>

#include "core/client_state.h"
#include "core/engine/engine.h"
#include "hud/hud_base.h"
#include "hud/hud_elements.h"

struct HudElementNode {
  CHudBase* element;
  HudElementNode* next;
};

constexpr int kHudResolution = 640;
constexpr int kSpriteNameChars = 24;

class CHud {
 public:
  CHud();
  ~CHud();
  CHud(const CHud&) = delete;
  CHud& operator=(const CHud&) = delete;

  void Init();
  void VidInit();
  void Redraw(float time, int intermission);
  void UpdateClientData(ClientDataRecord* data, float time);
  void Think();
  void ResetElements();
  void ShutdownElements();
  void RegisterElement(CHudBase* element);

  // The HUD's own user messages; each returns 1.
  int MsgFunc_Logo(const char* name, int size, void* data);
  int MsgFunc_ResetHUD(const char* name, int size, void* data);
  int MsgFunc_GameMode(const char* name, int size, void* data);
  int MsgFunc_InitHUD(const char* name, int size, void* data);
  int MsgFunc_ViewMode(const char* name, int size, void* data);
  int MsgFunc_SetFOV(const char* name, int size, void* data);
  int MsgFunc_Concuss(const char* name, int size, void* data);
  int MsgFunc_ServerName(const char* name, int size, void* data);
  int MsgFunc_ShadowIdx(const char* name, int size, void* data);
  int MsgFunc_Fog(const char* name, int size, void* data);

  // HUD state; the frame state every layer reads is in g_client.
  int m_keyBits = 0;                  // input button bits of this frame
  int m_weaponBits = 0;               // weapons held; bit 31 the suit
  float m_zoomNumerator = 0.0f;       // demo field of view behind the zoom sensitivity, 0 when none
  int m_gameMode = 0;                 // from GameMode
  int m_concussion = 0;               // from Concuss; scales the idle sway
  int m_resolution = kHudResolution;  // sprite-list resolution used, always 640
  int m_hudColor = 0xFFA000;          // 0xRRGGBB from hud_color, parsed each redraw
  int m_codePage = 0;                 // console code page for text drawing: 0, 1251 or 1252
  bool m_utf8Input = false;           // cl_charset is "utf-8"

  // Sprites.
  int m_numberHeight = 0;                             // size of a digit sprite
  int m_numberWidth = 0;                              // every digit is this wide
  int m_numberSprite = -1;                            // HUD sprite index of "number_0", -1 when missing
  int m_whiteTexture = 0;                             // render interface's "*white" texture
  SpriteHandle m_logoSprite = 0;                      // loaded on the first logo draw
  int m_logoOn = 0;                                   // from Logo
  HudSpriteRecord* m_spriteList = nullptr;            // the engine's records for "sprites/hud.txt"
  int m_spriteListCount = 0;                          // records in m_spriteList
  bool m_spriteListHeld = false;                      // the list was read once; later VidInits reload its sprites only
  int m_hudSpriteCount = 0;                           // entries of the three tables below (640 records only)
  SpriteHandle* m_spriteHandles = nullptr;            // per HUD sprite: its loaded sprite
  HudSpriteRect* m_spriteRects = nullptr;             // its frame rectangle
  char (*m_spriteNames)[kSpriteNameChars] = nullptr;  // its name, first 24 characters

  HudElementNode* m_elementList = nullptr;  // registered elements in draw order

  // The elements, in list order.
  CHudSniperScope m_sniperScope;      // scope arcs while zoomed
  CHudNVG m_nvg;                      // night vision
  CHudAmmo m_ammo;                    // ammo, weapon selection, crosshair
  CHudHealth m_health;                // health and damage
  CHudRadio m_radio;                  // radio sounds and bot voice
  CHudTimer m_timer;                  // round timer
  CHudMoney m_money;                  // account
  CHudAmmoSecondary m_ammoSecondary;  // secondary ammo numbers
  CHudTrain m_train;                  // train speed
  CHudBattery m_battery;              // armour
  CHudStatusIcons m_statusIcons;      // status icons
  CHudRadar m_radar;                  // radar
  CHudScenario m_scenario;            // scenario icon
  CHudSayText m_sayText;              // chat lines
  CHudSpectator m_spectator;          // spectator HUD
  CHudGeiger m_geiger;                // geiger clicks
  CHudFlashlight m_flashlight;        // flashlight battery
  CHudMessage m_message;              // title messages
  CHudStatusBar m_statusBar;          // status bar
  CHudDeathNotice m_deathNotice;      // kill feed
  CHudTextMessage m_textMessage;      // TextMsg (never drawn)
  CHudProgressBar m_progressBar;      // progress bar
  CHudMenu m_menu;                    // numbered menu
  CHudSpectatorGui m_spectatorGui;    // spectator touch interface
  CHudScoreboard m_scoreboard;        // scoreboard and player table
                                      // The extension layer adds its message of the day after these, last in the list.

 private:
  void FreeElementList();
  void FreeSpriteTable();
  void LoadSpriteTable();
  void DrawLogo(float time);
  void SetFovFromMessage(int fov);
};

extern CHud g_hud;

// HUD sprites by name (first 24 characters) and index; indices at or past the
// HUD sprite count give an empty sprite.
int GetSpriteIndex(const char* name);
SpriteHandle GetSpriteHandle(int index);
HudSpriteRect GetSpriteBounds(int index);

// Red, green, blue of a player's team colour.
const float* GetClientTeamColor(int player);

float GetDemoFov();
bool IsGameFolder(const char* name);

// 0xRRGGBB from a "r g b" text, each clamped to 0..255; the default when not three numbers.
int ParseHudColor(const char* text);

// The build number from a date text such as "Nov 15 2026" (4034).
int ComputeBuildNumber(const char* dateText);
const char* BuildNumberText();  // computed once per process
