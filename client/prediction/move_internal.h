// What the movement's own files share: the record pointer, the module state and the inner steps.
#pragma once

#include "core/engine/movement_records.h"

extern PlayerMoveState* g_pmove;

// Unstick state per side and player. Indices beyond the table use a spare slot
// per side, so they never index past it.
constexpr int kNudgeCount = 54;
constexpr int kUnstickPlayers = 64;
struct UnstickSlot {
  int next;         // the next nudge to try
  double lastTime;  // time of the last unstick attempt
};
UnstickSlot& PlayerMove_UnstickSlot(int server, int player);
const float (*PlayerMove_NudgeTable())[3];
void PlayerMove_BuildNudgeTable();

// Driver pieces (player_move.cpp).
void PlayerMove_Simulate(bool server);
void PlayerMove_PrepareCommand();
int PlayerMove_Unstick();
void PlayerMove_UpdateGround();
bool PlayerMove_UpdateWaterLevel();
void PlayerMove_SanitizeVelocity();
int PlayerMove_RecordTouch(MoveTrace trace, const float* velocity);
MoveTrace PlayerMove_PushBy(const float* move);
int PlayerMove_ClipAgainstPlane(const float* in, const float* normal, float* out, float overbounce);
void PlayerMove_ObserverMove();
void PlayerMove_NoClipMove();
void PlayerMove_TossMove();
PhysEntity* PlayerMove_FindLadder();

// Walking, air, water and ladders (walk_move.cpp).
void PlayerMove_WalkMove(const PhysEntity* ladder);
void PlayerMove_Friction();
void PlayerMove_GroundMove();
void PlayerMove_AirMove();
int PlayerMove_SlideMove();
void PlayerMove_WaterJumpCheck();
void PlayerMove_SwimMove();
void PlayerMove_ClimbLadder(PhysEntity* ladder);
void PlayerMove_StartGravity();
void PlayerMove_FinishFallGravity();
void PlayerMove_Landing();
void PlayerMove_PlayWade();

// Crouching and jumping (crouch_jump.cpp).
void PlayerMove_HandleCrouch();
void PlayerMove_StandUp();
void PlayerMove_HandleJump();

// Materials and footsteps (materials.cpp).
void PlayerMove_LoadMaterials();
void PlayerMove_ProbeGroundTexture();
int PlayerMove_StepKindOfTexture(char type);
void PlayerMove_EmitStepSound(int kind, float volume);
void PlayerMove_FootstepTick();
int PlayerMove_MaterialCount();
// Back to a library just loaded: no materials, fresh unstick state, wade counter 0 (tests only).
void PlayerMove_ResetModuleState();
void PlayerMove_ResetMaterials();

// Helpers.
inline float PlayerMove_GravityFactor() { return g_pmove->gravity != 0.0f ? g_pmove->gravity : 1.0f; }
inline int PlayerMove_Hull() { return g_pmove->hull >= 0 && g_pmove->hull < kMoveHulls ? g_pmove->hull : 0; }
