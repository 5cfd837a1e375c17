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
  float m_time = 0.0f;
  float m_oldTime = 0.0f;
  double m_frameTime = 0.0;
  float m_hudScale = 1.0f;
  float m_origin[3]{};
  float m_viewAngles[3]{};
  int m_keyBits = 0;
  int m_hiddenParts = 0;  // bit 4: everything but the scoreboard
  int m_fov = 0;
  float m_lastFov = 0.0f;  // set by SetFOV, taken from a demo during playback
  float zoomSensitivity = 0.0f;
  float m_zoomNumerator = 0.0f;
  int m_gameMode = 0;
  int m_concussion = 0;
  int m_expansionMode = 0;
  int m_resolution = kHudResolution;
  int m_intermission = 0;
  int m_hudColor = 0xFFA000;
  int m_motdBits = 0;        // owned by the message-of-the-day element
  int m_codePage = 0;        // console code page for text drawing: 0, 1251 or 1252
  bool m_utf8Input = false;  // cl_charset is "utf-8"
  HudFogState m_fog{};
  int m_rifleShell = 0;  // model indices of the ejected shells
  int m_pistolShell = 0;
  int m_shotgunShell = 0;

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
  CvarRecord* m_pCvarFogDensity = nullptr;    // developer fog variables, null unless registered
  CvarRecord* m_pCvarFogR = nullptr;
  CvarRecord* m_pCvarFogG = nullptr;
  CvarRecord* m_pCvarFogB = nullptr;
  CvarRecord* m_pCvarCharset = nullptr;     // the engine's cl_charset
  CvarRecord* m_pCvarConCharset = nullptr;  // the engine's con_charset

  // Screen and sprites.
  ScreenInfo m_screenInfo{};
  int m_vidWidth = 0;
  int m_vidHeight = 0;
  int m_weaponBits = 0;
  SpriteHandle m_gasPuffSprite = 0;
  int m_numberHeight = 0;
  int m_numberWidth = 0;
  int m_numberSprite = -1;
  int m_whiteTexture = 0;
  SpriteHandle m_logoSprite = 0;
  int m_logoOn = 0;
  HudSpriteRecord* m_spriteList = nullptr;  // the engine's records for "sprites/hud.txt"
  int m_spriteListCount = 0;
  bool m_spriteListHeld = false;
  int m_hudSpriteCount = 0;
  SpriteHandle* m_spriteHandles = nullptr;
  HudSpriteRect* m_spriteRects = nullptr;
  char (*m_spriteNames)[kSpriteNameChars] = nullptr;
  char m_serverName[kServerNameSize]{};

  HudElementNode* m_elementList = nullptr;

  // The elements, in list order.
  CHudSniperScope m_sniperScope;
  CHudNVG m_nvg;
  CHudAmmo m_ammo;
  CHudHealth m_health;
  CHudRadio m_radio;
  CHudTimer m_timer;
  CHudMoney m_money;
  CHudAmmoSecondary m_ammoSecondary;
  CHudTrain m_train;
  CHudBattery m_battery;
  CHudStatusIcons m_statusIcons;
  CHudRadar m_radar;
  CHudScenario m_scenario;
  CHudSayText m_sayText;
  CHudSpectator m_spectator;
  CHudGeiger m_geiger;
  CHudFlashlight m_flashlight;
  CHudMessage m_message;
  CHudStatusBar m_statusBar;
  CHudDeathNotice m_deathNotice;
  CHudTextMessage m_textMessage;
  CHudProgressBar m_progressBar;
  CHudMenu m_menu;
  CHudSpectatorGui m_spectatorGui;
  CHudScoreboard m_scoreboard;
  CHudMOTD m_motd;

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
