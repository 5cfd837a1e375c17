// The render (37), mobile (2) and studio (1) interfaces and the engine's game-menu object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/engine/engine_table.h"

// Fixes the memory layout of the function tables and objects through which the engine and the
// library call each other. The render, mobile and studio tables are plain records of function
// pointers reached by slot, with gaps filled by unused members so that the used ones land on their
// numbers, and assertions after each table stop the build if its size changes. The studio exchange
// runs both ways: the engine supplies its operations and gets back a small record with two drawing
// functions. The game menu is a C++ object instead, so there the order of the virtual methods
// takes the place of the slots.
constexpr int kRenderInterfaceVersion = 37;
// The mobile export receives only the table, so this version has to be compared with the table's
// first word. The render and studio exports get their version as a separate argument.
constexpr int kMobileInterfaceVersion = 2;
constexpr int kStudioInterfaceVersion = 1;

using RenderGetParameterFn = int (*)(int parameter, int argument);
using RenderLoadTextureFn = int (*)(const char* name, const uint8_t* data, size_t size, int flags);
using RenderCreateTextureFn = int (*)(const char* name, int width, int height, const void* rgba, int flags);
using RenderFreeTextureFn = void (*)(unsigned texture);
using RenderBindTextureFn = void (*)(int unit, int texture);
using RenderSelectTextureUnitFn = void (*)(int unit);
using RenderErrorBoxFn = void (*)(const char* text);
using RenderClearDecalsFn = void (*)(void* unused);

// The render interface (renderApi.*), handed to HUD_GetRenderInterface and copied whole.
struct RenderInterface {
  // The members are spaced by index, so each unused array must be exactly as long as the gap it
  // covers. Turning an unused slot into a named one means splitting its array and keeping the
  // total at 66.
  RenderGetParameterFn getParameter;            // 0
  // Starts at 1 and has 14 entries, so the next member falls on 15.
  EngineSlot unused1[14];                       // 1..14
  // The data comes with its size in bytes, unlike createTexture, which is given only a width and a
  // height and so relies on the caller's buffer being large enough for them.
  RenderLoadTextureFn loadTexture;              // 15
  RenderCreateTextureFn createTexture;          // 16
  EngineSlot unused17[2];                       // 17..18
  // Takes an unsigned number, while the load and create operations return int and bindTexture
  // takes int. A negative value would be converted to a large one here, -1 becoming 4294967295
  // with 32-bit integers.
  RenderFreeTextureFn freeTexture;              // 19
  // 20 plus 13 entries leads to bindTexture at 33.
  EngineSlot unused20[13];                      // 20..32
  RenderBindTextureFn bindTexture;              // 33
  RenderSelectTextureUnitFn selectTextureUnit;  // 34
  // 35 plus 24 entries leads to errorBox at 59.
  EngineSlot unused35[24];                      // 35..58
  RenderErrorBoxFn errorBox;                    // 59
  // 60 plus 5 entries leads to clearDecals at 65, the last slot.
  EngineSlot unused60[5];                       // 60..64
  RenderClearDecalsFn clearDecals;              // 65
};
// The eight named members and the 58 unused entries add up to 66. Because the table is copied
// whole, a wrong size would make the copy read or write past the end, or leave slots out.
static_assert(sizeof(RenderInterface) == 66 * sizeof(void*));
// A gap that is one too long and another that is one too short would cancel out in the size, so
// the used members are also checked one by one.
DM_ASSERT_SLOT(RenderInterface, getParameter, 0);
DM_ASSERT_SLOT(RenderInterface, loadTexture, 15);
DM_ASSERT_SLOT(RenderInterface, createTexture, 16);
DM_ASSERT_SLOT(RenderInterface, freeTexture, 19);
DM_ASSERT_SLOT(RenderInterface, bindTexture, 33);
DM_ASSERT_SLOT(RenderInterface, selectTextureUnit, 34);
DM_ASSERT_SLOT(RenderInterface, errorBox, 59);
DM_ASSERT_SLOT(RenderInterface, clearDecals, 65);

using MobileVibrateFn = void (*)(float life, char flags);
using MobileAddClientButtonFn = void (*)(const char* name, const char* texture, const char* command, float x1, float y1,
                                         float x2, float y2, const uint8_t* color, int mode, float ratio, int flags);
using MobileAddDefaultButtonFn = void (*)(const char* name, const char* texture, const char* command, float x1,
                                          float y1, float x2, float y2, const uint8_t* color, int mode, float ratio,
                                          int flags);
using MobileRemoveButtonsFn = void (*)(const char* pattern);
using MobileSetClientOnlyFn = void (*)(uint8_t on);
using MobileResetDefaultButtonsFn = void (*)();
using MobileDrawScaledCharacterFn = int (*)(int x, int y, int character, int r, int g, int b, float scale);
using MobilePrintWarningFn = void (*)(const char* text);
using MobileGetNativeObjectFn = void* (*)(const char* name);

// The mobile interface (mobileApi.*): a 32-bit version in the first word, then 11 operations.
struct MobileInterface {
  int32_t version;  // 0: the first word
  // Fills the first slot: 4 bytes of version and 4 of padding equal one 8-byte pointer, which puts
  // vibrate at slot 1. With 4-byte pointers the two fields would take two slots and the size
  // assertion below would fail.
  int32_t pad;
  MobileVibrateFn vibrate;                          // 1
  EngineSlot unused2;                               // 2
  // This operation and the next have identical parameter lists, so swapping the two members would
  // still compile at the callers; only their slot checks tell them apart.
  MobileAddClientButtonFn addClientButton;          // 3
  MobileAddDefaultButtonFn addDefaultButton;        // 4
  EngineSlot unused5;                               // 5
  MobileRemoveButtonsFn removeButtons;              // 6
  MobileSetClientOnlyFn setClientOnly;              // 7
  MobileResetDefaultButtonsFn resetDefaultButtons;  // 8
  MobileDrawScaledCharacterFn drawScaledCharacter;  // 9
  MobilePrintWarningFn printWarning;                // 10
  // Returns an untyped pointer chosen by name, so the caller must cast it to the type that belongs
  // to that name, such as NativeFactoryFn for "MenuFactory".
  MobileGetNativeObjectFn getNativeObject;          // 11
};
// One slot for the version and its padding plus 11 for the operations, 96 bytes with 8-byte
// pointers.
static_assert(sizeof(MobileInterface) == 12 * sizeof(void*));
DM_ASSERT_SLOT(MobileInterface, vibrate, 1);
DM_ASSERT_SLOT(MobileInterface, addClientButton, 3);
DM_ASSERT_SLOT(MobileInterface, addDefaultButton, 4);
DM_ASSERT_SLOT(MobileInterface, removeButtons, 6);
DM_ASSERT_SLOT(MobileInterface, setClientOnly, 7);
DM_ASSERT_SLOT(MobileInterface, resetDefaultButtons, 8);
DM_ASSERT_SLOT(MobileInterface, drawScaledCharacter, 9);
DM_ASSERT_SLOT(MobileInterface, printWarning, 10);
DM_ASSERT_SLOT(MobileInterface, getNativeObject, 11);

// One 3x4 bone matrix of the studio engine.
using BoneMatrix = float[3][4];

using StudioAllocClearedFn = void* (*)(int count, int size);
using StudioCachedDataFn = void* (*)(void* cacheSlot);
using StudioLoadIntoCacheFn = void (*)(const char* path, void* cacheSlot);
using StudioModelByNameFn = ModelRecord* (*)(const char* path, int mustExist);
using StudioStudioHeaderFn = StudioHeader* (*)(ModelRecord* model);
using StudioModelByIndexFn = ModelRecord* (*)(int index);
using StudioCurrentEntityFn = EntityRecord* (*)();
using StudioPlayerRecordFn = PlayerAnimRecord* (*)(int player);
using StudioPlayerStateFn = EntityStateRecord* (*)(int player);
using StudioFrameTimesFn = void (*)(int* frameCount, double* current, double* previous);
using StudioCvarByNameFn = CvarRecord* (*)(const char* name);
using StudioViewVectorsFn = void (*)(float* origin, float* up, float* right, float* forward);
using StudioShellSpriteFn = ModelRecord* (*)();
using StudioModelCountersFn = void (*)(int** drawn, int** total);
using StudioBoneTransformsFn = BoneMatrix* (*)();
using StudioLightTransformsFn = BoneMatrix* (*)();
using StudioAliasTransformFn = BoneMatrix* (*)();
using StudioRotationMatrixFn = BoneMatrix* (*)();
using StudioSelectBodyPartFn = void (*)(int part, StudioBodyPart** bodyPart, StudioSubModel** subModel);
using StudioBoundsVisibleFn = int (*)();
using StudioDynamicLightFn = void (*)(EntityRecord* entity, LightingRecord* lighting);
using StudioEntityLightFn = void (*)(LightingRecord* lighting);
using StudioApplyLightingFn = void (*)(LightingRecord* lighting);
using StudioDrawSubModelFn = void (*)();
using StudioSetColorsFn = void (*)(int top, int bottom);
using StudioPlayerModelFn = ModelRecord* (*)(int player);
using StudioFireEventsFn = void (*)();
using StudioFaceFlagsFn = int (*)();
using StudioSetFaceFlagsFn = void (*)(int flags);
using StudioSetHeaderFn = void (*)(StudioHeader* header);
using StudioSetRenderModelFn = void (*)(ModelRecord* model);
using StudioBeginRenderFn = void (*)(int mode);
using StudioEndRenderFn = void (*)();
using StudioSetReflectionOriginFn = void (*)();
using StudioIsAcceleratedFn = int (*)();
using StudioSetRenderModeFn = void (*)(int mode);
using StudioSetRenderAmountFn = void (*)(int amount);
using StudioDrawShadowFn = void (*)(int sprite, float* p1, float* p2, float* p3, float* p4);

// The studio engine's operations (studioApi.*), copied whole by HUD_GetStudioModelInterface.
struct StudioEngineInterface {
  // The slots run without a break from 0 to 45, and the members marked unused must stay in place
  // for the later ones to keep their index.
  StudioAllocClearedFn allocCleared;                // 0
  StudioCachedDataFn cachedData;                    // 1
  // Returns nothing, so the loaded data is reached through the cache slot, by passing the same
  // slot to cachedData.
  StudioLoadIntoCacheFn loadIntoCache;              // 2
  StudioModelByNameFn modelByName;                  // 3
  StudioStudioHeaderFn studioHeader;                // 4
  StudioModelByIndexFn modelByIndex;                // 5
  StudioCurrentEntityFn currentEntity;              // 6
  StudioPlayerRecordFn playerRecord;                // 7
  StudioPlayerStateFn playerState;                  // 8
  EngineSlot unused9;                               // 9
  // All three results come back through pointers. Current and previous are doubles, and their
  // difference is the time between the two frames.
  StudioFrameTimesFn frameTimes;                    // 10
  StudioCvarByNameFn cvarByName;                    // 11
  // The order is origin, up, right, forward, whereas ViewParams lists forward before right and up.
  // All four are plain float pointers, so the compiler does not notice a mix-up.
  StudioViewVectorsFn viewVectors;                  // 12
  StudioShellSpriteFn shellSprite;                  // 13
  // Hands out addresses of the counters rather than their values, which lets the library change
  // the engine's numbers in place.
  StudioModelCountersFn modelCounters;              // 14
  EngineSlot unused15;                              // 15
  // The result points to whole matrices, so it is indexed by bone, then row, then column. A matrix
  // has 12 floats or 48 bytes, so bone 2 starts at byte 96.
  StudioBoneTransformsFn boneTransforms;            // 16
  StudioLightTransformsFn lightTransforms;          // 17
  StudioAliasTransformFn aliasTransform;            // 18
  StudioRotationMatrixFn rotationMatrix;            // 19
  // Writes two pointers for the given part, the body part and the submodel, through the addresses
  // the caller supplies.
  StudioSelectBodyPartFn selectBodyPart;            // 20
  StudioBoundsVisibleFn boundsVisible;              // 21
  // This call, entityLight and applyLighting all take a LightingRecord pointer, so one record can
  // be passed along the three.
  StudioDynamicLightFn dynamicLight;                // 22
  StudioEntityLightFn entityLight;                  // 23
  StudioApplyLightingFn applyLighting;              // 24
  // Takes no arguments, so what it draws depends on state the engine already holds from earlier
  // calls, such as the header and the selected body part. Those calls must come first.
  StudioDrawSubModelFn drawSubModel;                // 25
  // 26 plus 4 entries leads to setColors at 30.
  EngineSlot unused26[4];                           // 26..29
  StudioSetColorsFn setColors;                      // 30
  StudioPlayerModelFn playerModel;                  // 31
  StudioFireEventsFn fireEvents;                    // 32
  StudioFaceFlagsFn faceFlags;                      // 33
  StudioSetFaceFlagsFn setFaceFlags;                // 34
  StudioSetHeaderFn setHeader;                      // 35
  StudioSetRenderModelFn setRenderModel;            // 36
  // Opens a stretch of model drawing in the given mode; endRender closes it, so the two belong in
  // pairs around the drawing calls.
  StudioBeginRenderFn beginRender;                  // 37
  StudioEndRenderFn endRender;                      // 38
  StudioSetReflectionOriginFn setReflectionOrigin;  // 39
  StudioIsAcceleratedFn isAccelerated;              // 40
  EngineSlot unused41;                              // 41
  StudioSetRenderModeFn setRenderMode;              // 42
  StudioSetRenderAmountFn setRenderAmount;          // 43
  EngineSlot unused44;                              // 44
  StudioDrawShadowFn drawShadow;                    // 45
};
// Slots 0 to 45 make 46 pointers, 368 bytes at 8 bytes each. As with the render table, the whole
// record is copied, so its size must match the engine's.
static_assert(sizeof(StudioEngineInterface) == 46 * sizeof(void*));
// One check for each named operation; the unused slots have none, since nothing is called through
// them.
DM_ASSERT_SLOT(StudioEngineInterface, allocCleared, 0);
DM_ASSERT_SLOT(StudioEngineInterface, cachedData, 1);
DM_ASSERT_SLOT(StudioEngineInterface, loadIntoCache, 2);
DM_ASSERT_SLOT(StudioEngineInterface, modelByName, 3);
DM_ASSERT_SLOT(StudioEngineInterface, studioHeader, 4);
DM_ASSERT_SLOT(StudioEngineInterface, modelByIndex, 5);
DM_ASSERT_SLOT(StudioEngineInterface, currentEntity, 6);
DM_ASSERT_SLOT(StudioEngineInterface, playerRecord, 7);
DM_ASSERT_SLOT(StudioEngineInterface, playerState, 8);
DM_ASSERT_SLOT(StudioEngineInterface, frameTimes, 10);
DM_ASSERT_SLOT(StudioEngineInterface, cvarByName, 11);
DM_ASSERT_SLOT(StudioEngineInterface, viewVectors, 12);
DM_ASSERT_SLOT(StudioEngineInterface, shellSprite, 13);
DM_ASSERT_SLOT(StudioEngineInterface, modelCounters, 14);
DM_ASSERT_SLOT(StudioEngineInterface, boneTransforms, 16);
DM_ASSERT_SLOT(StudioEngineInterface, lightTransforms, 17);
DM_ASSERT_SLOT(StudioEngineInterface, aliasTransform, 18);
DM_ASSERT_SLOT(StudioEngineInterface, rotationMatrix, 19);
DM_ASSERT_SLOT(StudioEngineInterface, selectBodyPart, 20);
DM_ASSERT_SLOT(StudioEngineInterface, boundsVisible, 21);
DM_ASSERT_SLOT(StudioEngineInterface, dynamicLight, 22);
DM_ASSERT_SLOT(StudioEngineInterface, entityLight, 23);
DM_ASSERT_SLOT(StudioEngineInterface, applyLighting, 24);
DM_ASSERT_SLOT(StudioEngineInterface, drawSubModel, 25);
DM_ASSERT_SLOT(StudioEngineInterface, setColors, 30);
DM_ASSERT_SLOT(StudioEngineInterface, playerModel, 31);
DM_ASSERT_SLOT(StudioEngineInterface, fireEvents, 32);
DM_ASSERT_SLOT(StudioEngineInterface, faceFlags, 33);
DM_ASSERT_SLOT(StudioEngineInterface, setFaceFlags, 34);
DM_ASSERT_SLOT(StudioEngineInterface, setHeader, 35);
DM_ASSERT_SLOT(StudioEngineInterface, setRenderModel, 36);
DM_ASSERT_SLOT(StudioEngineInterface, beginRender, 37);
DM_ASSERT_SLOT(StudioEngineInterface, endRender, 38);
DM_ASSERT_SLOT(StudioEngineInterface, setReflectionOrigin, 39);
DM_ASSERT_SLOT(StudioEngineInterface, isAccelerated, 40);
DM_ASSERT_SLOT(StudioEngineInterface, setRenderMode, 42);
DM_ASSERT_SLOT(StudioEngineInterface, setRenderAmount, 43);
DM_ASSERT_SLOT(StudioEngineInterface, drawShadow, 45);

// What the library hands back for drawing studio models.
struct ClientStudioInterface {
  // The engine receives a pointer to this record, not a copy, through the out argument of
  // HUD_GetStudioModelInterface, so the record has to outlive that call. With 8-byte pointers, 4
  // bytes of padding follow this field and drawEntity begins at byte 8.
  int32_t version;                                         // 1
  int (*drawEntity)(int flags);                            // StudioRenderEntity
  // Unlike drawEntity, this one is also given the player's network state as a separate pointer.
  int (*drawPlayer)(int flags, EntityStateRecord* state);  // StudioRenderPlayer
};

// A native object "MenuFactory" is such a factory; asked for "GameMenuExports001" it gives the game menu.
using NativeFactoryFn = void* (*)(const char* name, int* status);

// The engine's game-menu object; the library calls it by slot and never releases it.
class IGameMenu {
 public:
  // The placeholders must stay declared, in order, because a virtual call compiles to a table
  // index. They are not meant to be called, as their true parameters are not given here.
  virtual void Slot0() = 0;                      // 0
  // The argument is an untyped pointer, so the compiler cannot check that the caller passes the
  // right kind of value.
  virtual bool Init(void* createInterface) = 0;  // 1: GameMenuObject::Init
  virtual void Slot2() = 0;                      // 2
  virtual bool IsOpen() = 0;                     // 3: GameMenuObject::IsOpen
  virtual bool IsBusy() = 0;                     // 4: used by the extension layer only
  virtual int KeyEvent(int key, int down) = 0;   // 5: GameMenuObject::KeyEvent
  virtual void SetCursorPos(int x, int y) = 0;   // 6: GameMenuObject::SetCursorPos
  // Ten placeholders, 7 to 16, carry the count from SetCursorPos at 6 to OpenMenu at 17.
  virtual void Slot7() = 0;
  virtual void Slot8() = 0;
  virtual void Slot9() = 0;
  virtual void Slot10() = 0;
  virtual void Slot11() = 0;
  virtual void Slot12() = 0;
  virtual void Slot13() = 0;
  virtual void Slot14() = 0;
  virtual void Slot15() = 0;
  virtual void Slot16() = 0;
  virtual void OpenMenu(int id, int option, int extra) = 0;  // 17: GameMenuObject::OpenMenu
  virtual void Close() = 0;                                  // 18: GameMenuObject::Close

 protected:
  // Protected and non-virtual: library code cannot delete the menu through this pointer, and the
  // destructor takes no slot in the virtual table.
  ~IGameMenu() = default;  // the engine owns it
};
