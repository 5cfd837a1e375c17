// The shared player movement: the entry points the engine reaches through the client's exports.
#pragma once

#include "core/engine/movement_records.h"

// Keeps the record, builds the nudge table and loads the materials.
void PlayerMove_Init(PlayerMoveState* move);
// Moves the player for the record's command; server is 1 on the server, 0 on the client.
void PlayerMove_Run(PlayerMoveState* move, int server);
// Entity number of physical entity `index`, -1 outside the list.
int PlayerMove_GetPhysEntInfo(int index);
// Material type letter of a texture name; 'C' when not listed.
char PlayerMove_FindTextureType(const char* name);
