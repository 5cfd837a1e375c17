// The client's side of the boundary: the 43-slot client table, the other exports and the exports interface.
#pragma once

#include <cstdint>

#include "core/engine/engine_interfaces.h"

using InitializeFn = int (*)(EngineFuncTable* engine, int version);
using HudVoidFn = void (*)();
using HudVidInitFn = int (*)();
using HudRedrawFn = int (*)(float time, int intermission);
using HudUpdateClientDataFn = int (*)(ClientDataRecord* data, float time);
using HudPlayerMoveFn = void (*)(PlayerMoveState* move, int server);
using HudPlayerMoveInitFn = void (*)(PlayerMoveState* move);
using HudPlayerMoveTextureFn = char (*)(char* name);
using InMouseEventFn = void (*)(int buttons);
using ClCreateMoveFn = void (*)(float frameTime, MoveCommand* command, int active);
using ClIsThirdPersonFn = int (*)();
using ClCameraOffsetFn = void (*)(float* offset);
// The state word of a named button (bit 1 held, 2 pressed, 4 released), not the button itself.
using KbFindFn = int32_t* (*)(const char* name);
using VCalcRefdefFn = void (*)(ViewParams* view);
using HudAddEntityFn = int (*)(int type, EntityRecord* entity, const char* modelName);
using HudStudioEventFn = void (*)(const ModelEvent* event, const EntityRecord* entity);
using HudPostRunCmdFn = void (*)(PredictedState* before, PredictedState* after, MoveCommand* command, int predicting,
                                 double time, uint32_t randomSeed);
using HudTxferLocalOverridesFn = void (*)(EntityStateRecord* state, const LocalPlayerData* client);
using HudProcessPlayerStateFn = void (*)(EntityStateRecord* destination, const EntityStateRecord* source);
using HudTxferPredictionDataFn = void (*)(EntityStateRecord* player, const EntityStateRecord* serverPlayer,
                                          LocalPlayerData* client, const LocalPlayerData* serverClient,
                                          WeaponPredictionRecord* weapons, const WeaponPredictionRecord* serverWeapons);
using DemoReadBufferFn = void (*)(int size, uint8_t* data);
using HudConnectionlessPacketFn = int (*)(const NetAddress* from, const char* text, char* reply, int* replySize);
using HudGetHullBoundsFn = int (*)(int hull, float* mins, float* maxs);
using HudFrameFn = void (*)(double time);
using HudKeyEventFn = int (*)(int down, int key, const char* binding);
using TempEntAddFn = int (*)(EntityRecord* entity);
using TempEntHitSoundFn = void (*)(TempEntityRecord* entity, float damping);
using HudTempEntUpdateFn = void (*)(double frameTime, double clientTime, double gravity, TempEntityRecord** freeList,
                                    TempEntityRecord** activeList, TempEntAddFn addVisible, TempEntHitSoundFn hitSound);
using HudGetUserEntityFn = EntityRecord* (*)(int index);
using HudVoiceStatusFn = void (*)(int entity, int talking);
using HudDirectorMessageFn = void (*)(int size, void* data);
using HudGetStudioModelInterfaceFn = int (*)(int version, ClientStudioInterface** out, StudioEngineInterface* studio);
using HudGetPlayerTeamFn = int (*)(int player);

// Exports outside the table.
using CreateInterfaceFn = void* (*)(const char* name, int* status);
using HudGetRenderInterfaceFn = int (*)(int version, RenderInterface* render);
using HudMobilityInterfaceFn = int (*)(MobileInterface* mobile);
using InClientLookEventFn = void (*)(float yawDelta, float pitchDelta);
using InClientMoveEventFn = void (*)(float forward, float side);

// Slots run from 0 to 42, so this is the last index plus one. The size assertion below the table
// uses it, and adding or dropping a member there without changing this number stops the build.
constexpr int kClientTableSlots = 43;

// What F writes into the record the engine passes.
struct ClientFuncTable {
  // Position is the contract here: a member is found by its index, so inserting one in the middle
  // would shift all the later ones. Each slot is one pointer wide, which puts slot n at n times
  // the pointer size, for example byte 200 for slot 25 with 8-byte pointers.
  InitializeFn initialize;                                  // 0
  HudVoidFn hudInit;                                        // 1
  HudVidInitFn hudVidInit;                                  // 2
  HudRedrawFn hudRedraw;                                    // 3
  HudUpdateClientDataFn hudUpdateClientData;                // 4
  HudVoidFn hudReset;                                       // 5
  HudPlayerMoveFn hudPlayerMove;                            // 6
  HudPlayerMoveInitFn hudPlayerMoveInit;                    // 7
  HudPlayerMoveTextureFn hudPlayerMoveTexture;              // 8
  // Slots 9, 10, 12, 13 and 40 do no work, yet they have to stay in the record so that the members
  // after them keep their numbers.
  HudVoidFn emptyOp9;                                       // 9: the shared empty operation
  HudVoidFn emptyOp10;                                      // 10
  InMouseEventFn inMouseEvent;                              // 11
  HudVoidFn emptyOp12;                                      // 12
  HudVoidFn emptyOp13;                                      // 13
  ClCreateMoveFn clCreateMove;                              // 14
  ClIsThirdPersonFn clIsThirdPerson;                        // 15
  ClCameraOffsetFn clCameraOffset;                          // 16
  // The return is an address, not the value, so the caller has to read through it. By the bits
  // listed at the type, a word of 3 means held and pressed.
  KbFindFn kbFind;                                          // 17
  HudVoidFn camThink;                                       // 18
  VCalcRefdefFn vCalcRefdef;                                // 19
  HudAddEntityFn hudAddEntity;                              // 20
  HudVoidFn hudCreateEntities;                              // 21
  HudVoidFn hudDrawNormalTriangles;                         // 22
  HudVoidFn hudDrawTransparentTriangles;                    // 23
  HudStudioEventFn hudStudioEvent;                          // 24
  HudPostRunCmdFn hudPostRunCmd;                            // 25
  HudVoidFn hudShutdown;                                    // 26
  HudTxferLocalOverridesFn hudTxferLocalOverrides;          // 27
  HudProcessPlayerStateFn hudProcessPlayerState;            // 28
  // Three pairs travel together: entity state, local player data and weapons. In each pair the
  // writable pointer comes before the const server copy, so data flows from the server side to the
  // client side. The weapon pointers carry no length; PredictedState sizes its own weapon array
  // with kWeaponRecordCount, 32.
  HudTxferPredictionDataFn hudTxferPredictionData;          // 29
  DemoReadBufferFn demoReadBuffer;                          // 30
  HudConnectionlessPacketFn hudConnectionlessPacket;        // 31
  HudGetHullBoundsFn hudGetHullBounds;                      // 32
  HudFrameFn hudFrame;                                      // 33
  HudKeyEventFn hudKeyEvent;                                // 34
  // Both list arguments are addresses of the head pointers, so the callee can unlink even the
  // first entry of a list and move it to the other. Times are doubles here, while slots 3, 4 and
  // 14 take floats.
  HudTempEntUpdateFn hudTempEntUpdate;                      // 35
  HudGetUserEntityFn hudGetUserEntity;                      // 36
  HudVoiceStatusFn hudVoiceStatus;                          // 37
  HudDirectorMessageFn hudDirectorMessage;                  // 38
  // Operations cross in both directions in this one call: the engine's come in through the studio
  // pointer, and the library's drawing functions go out through the pointer-to-pointer.
  HudGetStudioModelInterfaceFn hudGetStudioModelInterface;  // 39
  HudVoidFn emptyOp40;                                      // 40
  HudGetPlayerTeamFn hudGetPlayerTeam;                      // 41
  // Kept as a member although it is null, because the size assertion counts it as the 43rd slot.
  EngineSlot none42;                                        // 42: always null
};
// Catches a missing or extra slot, but not two swapped ones, since the slots all have the same
// width.
static_assert(sizeof(ClientFuncTable) == kClientTableSlots * sizeof(void*));
// These three lines name the members expected at 25, 41 and 42, which covers the order that the
// size alone cannot show.
DM_ASSERT_SLOT(ClientFuncTable, hudPostRunCmd, 25);
DM_ASSERT_SLOT(ClientFuncTable, hudGetPlayerTeam, 41);
DM_ASSERT_SLOT(ClientFuncTable, none42, 42);

using ClientTableFillFn = void (*)(ClientFuncTable* table);

// Interfaces offered through CreateInterface.
class IBaseInterface {
 public:
  // Declared first, so the destructor's entry precedes the interface methods in the virtual table.
  // Removing it, or declaring a method above it, would move the methods for a caller built against
  // this layout.
  virtual ~IBaseInterface() = default;
};

// Methods are called by their place in the virtual table, so their order must hold; the numbers
// count declarations after the inherited destructor.
class IGameClientExports : public IBaseInterface {
 public:
  virtual const char* GetServerName() = 0;     // 1
  virtual bool IsPlayerMuted(int player) = 0;  // 2
  virtual void MutePlayer(int player) = 0;     // 3
  virtual void UnmutePlayer(int player) = 0;   // 4
  virtual const char* GetMapName() = 0;        // 5
  virtual int GetLocalTeam() = 0;              // 6
};

// CreateInterface returns an untyped pointer, so this name is the caller's only hint of which
// class to cast to. A changed method order under the same name would go unnoticed.
constexpr const char* kClientExportsName = "GameClientExports001";
