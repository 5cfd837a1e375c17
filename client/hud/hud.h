// The HUD manager: the element list, sprites, time, field of view, colour and the HUD's own messages.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"
#include "extensions/motd.h"
#include "hud/hud_base.h"
#include "hud/hud_elements.h"

struct HudElementNode {
  CHudBase* element;
  HudElementNode* next;
};

struct HudFogState {
  float color[3];  // red, green, blue 0..255
  float density;
};

constexpr int kHudResolution = 640;
constexpr int kSpriteNameChars = 24;
constexpr int kServerNameSize = 64;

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

  // Time and view.
  float m_time = 0.0f;                // HUD time of this redraw
  float m_oldTime = 0.0f;             // HUD time of the redraw before
  double m_frameTime = 0.0;           // seconds between the two, never negative
  float m_hudScale = 1.0f;            // video width / HUD screen width
  float m_origin[3]{};                // local view origin from the client data
  float m_viewAngles[3]{};            // local view angles from the client data
  int m_keyBits = 0;                  // input button bits of this frame
  int m_hiddenParts = 0;              // HUD parts the server hides; bit 4: everything but the scoreboard
  int m_fov = 0;                      // field of view handed to the engine
  float m_lastFov = 0.0f;             // set by SetFOV, taken from a demo during playback
  float zoomSensitivity = 0.0f;       // mouse scale while zoomed, 0 unzoomed (the input code reads it by this name)
  float m_zoomNumerator = 0.0f;       // demo field of view behind zoomSensitivity, 0 when none
  int m_gameMode = 0;                 // from GameMode
  int m_concussion = 0;               // from Concuss; scales the idle sway
  int m_expansionMode = 0;            // 0 base game, 1 "halvorn", 2 "halvornr"
  int m_resolution = kHudResolution;  // sprite-list resolution used, always 640
  int m_intermission = 0;             // intermission flag of this redraw
  int m_hudColor = 0xFFA000;          // 0xRRGGBB from hud_color, parsed each redraw
  int m_motdBits = 0;                 // owned by the message-of-the-day element
  int m_codePage = 0;                 // console code page for text drawing: 0, 1251 or 1252
  bool m_utf8Input = false;           // cl_charset is "utf-8"
  HudFogState m_fog{};                // from Fog, cleared by InitHUD
  int m_rifleShell = 0;               // model indices of the ejected shells, found at ResetHUD
  int m_pistolShell = 0;              // pistol shell model index
  int m_shotgunShell = 0;             // shotgun shell model index

  // Cvar records.
  CvarRecord* m_pCvarDraw = nullptr;          // hud_draw
  CvarRecord* m_pCvarColor = nullptr;         // hud_color
  CvarRecord* m_pCvarDefaultFov = nullptr;    // default_fov
  CvarRecord* m_pCvarZoomRatio = nullptr;     // zoom_sensitivity_ratio
  CvarRecord* m_pCvarTextMode = nullptr;      // hud_textmode
  CvarRecord* m_pCvarColored = nullptr;       // hud_colored
  CvarRecord* m_pCvarRightHand = nullptr;     // cl_righthand
  CvarRecord* m_pCvarWeather = nullptr;       // cl_weather
  CvarRecord* m_pCvarMinModels = nullptr;     // cl_minmodels
  CvarRecord* m_pCvarMinT = nullptr;          // cl_min_t
  CvarRecord* m_pCvarMinCt = nullptr;         // cl_min_ct
  CvarRecord* m_pCvarGunSmoke = nullptr;      // cl_gunsmoke
  CvarRecord* m_pCvarWeaponSparks = nullptr;  // cl_weapon_sparks
  CvarRecord* m_pCvarWallPuff = nullptr;      // cl_weapon_wallpuff
  CvarRecord* m_pCvarViewBob = nullptr;       // cl_viewbob
  CvarRecord* m_pCvarShowHealth = nullptr;    // scoreboard_showhealth
  CvarRecord* m_pCvarShowMoney = nullptr;     // scoreboard_showmoney
  CvarRecord* m_pCvarFogDensity = nullptr;    // cl_fog_density; the four fog variables are null unless registered
  CvarRecord* m_pCvarFogR = nullptr;          // cl_fog_r
  CvarRecord* m_pCvarFogG = nullptr;          // cl_fog_g
  CvarRecord* m_pCvarFogB = nullptr;          // cl_fog_b
  CvarRecord* m_pCvarCharset = nullptr;       // the engine's cl_charset, may be null
  CvarRecord* m_pCvarConCharset = nullptr;    // the engine's con_charset, may be null

  // Screen and sprites.
  ScreenInfo m_screenInfo{};                          // fetched at VidInit: HUD size and console font
  int m_vidWidth = 0;                                 // real video size from vid_width
  int m_vidHeight = 0;                                // and vid_height
  int m_weaponBits = 0;                               // weapons held; bit 31 the suit
  SpriteHandle m_gasPuffSprite = 0;                   // smoke puff of the grenade cloud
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
  char m_serverName[kServerNameSize]{};               // from ServerName, empty when none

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
  CHudMOTD m_motd;                    // message of the day, last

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

// Map name and prefix from an engine level name: "maps/de_x.bsp" gives "de_x" and "de_".
void SplitLevelName(const char* level, char* map, int mapSize, char* prefix, int prefixSize);
