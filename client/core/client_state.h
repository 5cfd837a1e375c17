// The client's frame state and variable records, kept at the bottom so that every layer reads them.
#pragma once

#include "core/engine/engine.h"

constexpr int kServerNameSize = 64;

// The fog a map asks for with the Fog message.
struct ClientFog {
  float color[3];  // red, green, blue 0..255
  float density;
};

// The variables the HUD registers at start-up and the two of the engine it looks up; null until then.
struct ClientCvars {
  CvarRecord* draw = nullptr;          // hud_draw
  CvarRecord* color = nullptr;         // hud_color
  CvarRecord* defaultFov = nullptr;    // default_fov
  CvarRecord* zoomRatio = nullptr;     // zoom_sensitivity_ratio
  CvarRecord* textMode = nullptr;      // hud_textmode
  CvarRecord* colored = nullptr;       // hud_colored
  CvarRecord* rightHand = nullptr;     // cl_righthand
  CvarRecord* weather = nullptr;       // cl_weather
  CvarRecord* minModels = nullptr;     // cl_minmodels
  CvarRecord* minT = nullptr;          // cl_min_t
  CvarRecord* minCt = nullptr;         // cl_min_ct
  CvarRecord* gunSmoke = nullptr;      // cl_gunsmoke
  CvarRecord* weaponSparks = nullptr;  // cl_weapon_sparks
  CvarRecord* wallPuff = nullptr;      // cl_weapon_wallpuff
  CvarRecord* viewBob = nullptr;       // cl_viewbob
  CvarRecord* showHealth = nullptr;    // scoreboard_showhealth
  CvarRecord* showMoney = nullptr;     // scoreboard_showmoney
  CvarRecord* fogDensity = nullptr;    // cl_fog_density; the four fog variables are null unless registered
  CvarRecord* fogR = nullptr;          // cl_fog_r
  CvarRecord* fogG = nullptr;          // cl_fog_g
  CvarRecord* fogB = nullptr;          // cl_fog_b
  CvarRecord* charset = nullptr;       // the engine's cl_charset, may be null
  CvarRecord* conCharset = nullptr;    // the engine's con_charset, may be null
};

// Written by the HUD manager (its start-up, video start, redraw, client data and own messages); read by the
// view, input, renderers, weather, weapon effects and the extension layer.
struct CClientState {
  // Time, set at each redraw.
  float time = 0.0f;       // HUD time of this redraw
  float oldTime = 0.0f;    // HUD time of the redraw before
  double frameTime = 0.0;  // seconds between the two, never negative
  int intermission = 0;    // intermission flag of this redraw
  int hiddenParts = 0;     // HUD parts the server hides; bit 4: everything but the scoreboard

  // The local view, from the client data.
  float origin[3]{};      // view origin
  float viewAngles[3]{};  // view angles

  // Field of view.
  int fov = 0;                   // handed to the engine
  float lastFov = 0.0f;          // set by SetFOV, taken from a demo during playback
  float zoomSensitivity = 0.0f;  // mouse scale while zoomed, 0 unzoomed

  // The game and the server.
  int expansionMode = 0;               // 0 base game, 1 "halvorn", 2 "halvornr"
  char serverName[kServerNameSize]{};  // from ServerName, empty when none
  ClientFog fog{};                     // from Fog, cleared by InitHUD

  // Screen.
  ScreenInfo screenInfo{};  // fetched at video start: HUD size and console font
  int vidWidth = 0;         // real video size from vid_width
  int vidHeight = 0;        // and vid_height
  float hudScale = 1.0f;    // video width / HUD screen width

  // What the weapon effects draw, loaded by the HUD.
  SpriteHandle gasPuffSprite = 0;  // smoke puff of the grenade cloud, loaded at video start
  int rifleShell = 0;              // model indices of the ejected shells, found at ResetHUD
  int pistolShell = 0;             // pistol shell model index
  int shotgunShell = 0;            // shotgun shell model index

  ClientCvars cvars;  // the variable records
};

extern CClientState g_client;
