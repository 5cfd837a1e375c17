// The movement and prediction exports: the engine's calls handed to the shared player movement and the weapons.
#include "core/core_hooks.h"
#include "core/entry_points.h"

DM_EXPORT void HUD_PlayerMove(PlayerMoveState* move, int server) { g_corePrediction.playerMove(move, server); }
DM_EXPORT void HUD_PlayerMoveInit(PlayerMoveState* move) { g_corePrediction.playerMoveInit(move); }
DM_EXPORT char HUD_PlayerMoveTexture(char* name) { return g_corePrediction.textureType(name); }

DM_EXPORT void HUD_PostRunCmd(PredictedState* before, PredictedState* after, MoveCommand* command, int predicting,
                              double time, uint32_t randomSeed) {
  g_corePrediction.postRunCmd(before, after, command, predicting, time, randomSeed);
}
