// The movement exports: the engine's calls handed to the shared player movement.
#include "core/entry_points.h"
#include "prediction/player_move.h"

DM_EXPORT void HUD_PlayerMove(PlayerMoveState* move, int server) { PlayerMove_Run(move, server); }
DM_EXPORT void HUD_PlayerMoveInit(PlayerMoveState* move) { PlayerMove_Init(move); }
DM_EXPORT char HUD_PlayerMoveTexture(char* name) { return PlayerMove_FindTextureType(name); }
