// What the core calls in the layers above it. The core links none of them: when the library (or a test program)
// loads, before any other file-scope object is made, each layer fills its part in one designated initializer
// (client/layers.cpp), so every hook is set whenever the core runs and the compiler names a hook left out.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"

// Filled by the HUD.
struct CoreHudHooks {
  void (*init)();                                                // HUD_Init: variables, messages and the elements
  void (*vidInit)();                                             // HUD_VidInit: screen, sprites, elements
  void (*redraw)(float time, int intermission);                  // HUD_Redraw
  void (*reset)();                                               // HUD_Reset: every element's Reset
  void (*updateClientData)(ClientDataRecord* data, float time);  // HUD_UpdateClientData; sets data->fov
  void (*shutdown)();                                            // HUD_Shutdown: every element's Shutdown
  void (*voiceFrame)(double time);                               // voice status, once a frame
  void (*speakerStatus)(int entity, int talking);                // a player started (1) or stopped (0) talking
  void (*createEntities)();                                      // the voice icons above talking players
  bool (*playerMuted)(int player);                               // on the voice ban list
  void (*setPlayerMuted)(int player, bool muted);                // onto or off the ban list
  void (*directorMessage)(int size, void* data);                 // the spectator HUD's director message
  void (*drawOverviewScene)();                                   // the map overview's triangles
  // An entity the engine adds, for the overview's icons.
  bool (*trackOverviewEntity)(int type, EntityRecord* entity, const char* modelName);
  bool (*scoreboardShown)();                  // the score button bit of the input
  void (*spectatorButtonsPressed)(int bits);  // movement buttons told to the spectator HUD
  void (*spectatorButtonsReleased)(int bits);
  bool (*localPlayerDead)();  // the health element's view of the local player
};

// Filled by the weapon prediction, with the shared movement.
struct CorePredictionHooks {
  void (*hookWeaponEvents)();  // Initialize: the weapon and effect events
  // HUD_PostRunCmd: the weapons' post-think over one predicted command.
  void (*postRunCmd)(PredictedState* before, PredictedState* after, MoveCommand* command, int predicting, double time,
                     uint32_t randomSeed);
  int32_t (*viewModelWeaponId)();                         // the weapon of the view model's last animation
  void (*playerMove)(PlayerMoveState* move, int server);  // HUD_PlayerMove
  void (*playerMoveInit)(PlayerMoveState* move);          // HUD_PlayerMoveInit
  char (*textureType)(const char* name);                  // HUD_PlayerMoveTexture
  int (*physEntIndex)(int physEnt);                       // the entity index of a physics entity of the last movement
};

// Filled by the extension layer.
struct CoreExtHooks {
  void (*forgetEngine)();  // Initialize: nothing looked up through an earlier engine stays
  // The message of the day's text box takes the mouse and the move keys for scrolling.
  bool (*motdTextPageActive)();             // a text page is open and not suspended
  bool (*motdHidden)();                     // cl_hide_motd is set
  float* (*motdScroll)();                   // the text box's scroll offset
  bool (*motdAllowsAttack)();               // no page is open, or it is suspended
  bool (*motdBlocksLook)();                 // the HTML page takes the look events
  bool (*motdKeyEvent)(int down, int key);  // true when the page took the key
  // Forced player models and weapon-model replacement.
  int (*forcedModelIndex)(int team);
  ModelRecord* (*replaceWeaponModel)(EntityRecord* entity, ModelRecord* model);
  ModelRecord* (*resolveModelName)(ModelRecord* model, int modelIndex);
  // The snow variables of the extension layer, or null for each it does not have.
  void (*findSnowCvars)(CvarRecord** speed, CvarRecord** rate, CvarRecord** distance, CvarRecord** meltTime,
                        CvarRecord** size);
};

extern CoreHudHooks g_coreHud;
extern CorePredictionHooks g_corePrediction;
extern CoreExtHooks g_coreExt;
