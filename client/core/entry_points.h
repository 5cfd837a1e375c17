// Every entry point the library exports, by the engine's names.
#pragma once

#include "core/bridge.h"

// Declares the functions through which the engine drives this library. F fills a table with many
// of them, and the engine then calls through that table; others, such as HUD_GetRenderInterface
// and HUD_MobilityInterface, are not in it and have to be found by their exported names.
// Initialize must succeed before the rest is useful, since it stores the engine table that the
// other calls work with. A changed signature here must also fit the matching field of
// ClientFuncTable.
DM_EXPORT void F(ClientFuncTable* table);
DM_EXPORT int Initialize(EngineFuncTable* engine, int version);
DM_EXPORT int HUD_GetRenderInterface(int version, RenderInterface* render);
// Returns 0 when the interface is accepted and 1 when its version does not match.
DM_EXPORT int HUD_MobilityInterface(MobileInterface* mobile);
// HUD_Init also passes the address of this function to the game menu.
DM_EXPORT void* CreateInterface(const char* name, int* status);

DM_EXPORT void HUD_Init();
DM_EXPORT int HUD_VidInit();
DM_EXPORT int HUD_Redraw(float time, int intermission);
DM_EXPORT int HUD_UpdateClientData(ClientDataRecord* data, float time);
DM_EXPORT void HUD_Reset();
DM_EXPORT void HUD_Frame(double time);
DM_EXPORT void HUD_Shutdown();
DM_EXPORT void HUD_VoiceStatus(int entity, int talking);
DM_EXPORT void HUD_DirectorMessage(int size, void* data);
DM_EXPORT int HUD_ConnectionlessPacket(const NetAddress* from, const char* text, char* reply, int* replySize);
DM_EXPORT EntityRecord* HUD_GetUserEntity(int index);
// Accepts hulls 0 to 2 and returns 1; otherwise it returns 0 and writes nothing.
DM_EXPORT int HUD_GetHullBounds(int hull, float* mins, float* maxs);
DM_EXPORT int HUD_GetPlayerTeam(int player);
// A result of 0 keeps the entity from being drawn.
DM_EXPORT int HUD_AddEntity(int type, EntityRecord* entity, const char* modelName);
DM_EXPORT void HUD_CreateEntities();
DM_EXPORT void HUD_ProcessPlayerState(EntityStateRecord* destination, const EntityStateRecord* source);
DM_EXPORT void HUD_TxferLocalOverrides(EntityStateRecord* state, const LocalPlayerData* client);
// Data flows from the server records into the predicted ones; the two weapon arrays may be null.
DM_EXPORT void HUD_TxferPredictionData(EntityStateRecord* player, const EntityStateRecord* serverPlayer,
                                       LocalPlayerData* client, const LocalPlayerData* serverClient,
                                       WeaponPredictionRecord* weapons, const WeaponPredictionRecord* serverWeapons);
DM_EXPORT void HUD_StudioEvent(const ModelEvent* event, const EntityRecord* entity);
DM_EXPORT void HUD_TempEntUpdate(double frameTime, double clientTime, double gravity, TempEntityRecord** freeList,
                                 TempEntityRecord** activeList, TempEntAddFn addVisible, TempEntHitSoundFn hitSound);
DM_EXPORT void HUD_DrawNormalTriangles();
DM_EXPORT void HUD_DrawTransparentTriangles();
DM_EXPORT void HUD_PlayerMove(PlayerMoveState* move, int server);
DM_EXPORT void HUD_PlayerMoveInit(PlayerMoveState* move);
DM_EXPORT char HUD_PlayerMoveTexture(char* name);
DM_EXPORT void Demo_ReadBuffer(int size, uint8_t* data);

DM_EXPORT void CL_CreateMove(float frameTime, MoveCommand* command, int active);
DM_EXPORT int CL_IsThirdPerson();
DM_EXPORT void CL_CameraOffset(float* offset);
DM_EXPORT int32_t* KB_Find(const char* name);
DM_EXPORT void CAM_Think();
DM_EXPORT void V_CalcRefdef(ViewParams* view);
DM_EXPORT void IN_MouseEvent(int buttons);
DM_EXPORT void IN_ClientLookEvent(float yawDelta, float pitchDelta);
DM_EXPORT void IN_ClientMoveEvent(float forward, float side);
DM_EXPORT int HUD_Key_Event(int down, int key, const char* binding);
DM_EXPORT int HUD_GetStudioModelInterface(int version, ClientStudioInterface** out, StudioEngineInterface* studio);
DM_EXPORT void HUD_PostRunCmd(PredictedState* before, PredictedState* after, MoveCommand* command, int predicting,
                              double time, uint32_t randomSeed);

// The one function that takes anything and does nothing, exported under many names.
extern "C" void SharedEmptyOperation();
// The table from F has no entry for this function or the four below it.
DM_EXPORT void IN_ActivateMouse();
DM_EXPORT void IN_DeactivateMouse();
DM_EXPORT void IN_ClearStates();
DM_EXPORT void IN_Accumulate();
DM_EXPORT void HUD_ChatInputPosition();
