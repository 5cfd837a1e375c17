// The engine function table (version 7) and its four sub-tables: every slot spelled once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/engine/engine_records.h"

// A slot the library never calls. The test engine fills these with traps.
using EngineSlot = void (*)();

// Turns a slot number into a byte offset and fails the build when the field sits anywhere else.
// With 8-byte pointers, TriangleApi.fog at slot 13 must lie at offset 104; with 4-byte pointers,
// at 52. The stringized names make the message read "TriangleApi.fog", and the caller supplies the
// closing semicolon. It checks position alone, not the signature, so a wrong function type in the
// right place still compiles.
#define DM_ASSERT_SLOT(Table, field, slot) \
  static_assert(offsetof(Table, field) == (slot) * sizeof(void*), #Table "." #field)

// The table holds nothing but function and sub-table pointers, with no version field among them,
// so the layout cannot be recognised from its contents and the number has to be compared
// separately.
constexpr int kEngineTableVersion = 7;
// Counts slots 0 to 134, so it is one more than the last slot number. The size check under
// EngineFuncTable spells 135 as a literal, so both have to change together.
constexpr int kEngineTableSlots = 135;

using SpriteHandle = int32_t;
using CommandHandlerFn = void (*)();
using UserMessageHandlerFn = int (*)(const char* name, int size, void* data);
using EventHandlerFn = void (*)(EventArgs* args);
// The attribute numbers parameters from 1: the format string is the first and the variadic values
// start at the second. It lets GCC and Clang check arguments against the format even though the
// call goes through a pointer.
typedef void (*ConsolePrintfFn)(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The leading line number pushes both attribute positions up by one compared with ConsolePrintfFn.
// With 1 and 2 here, the compiler would take the int for the format string.
typedef void (*NotifyPrintfFn)(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
using PlaybackEventFn = void (*)(int flags, const void* invoker, uint16_t eventIndex, float delay, const float* origin,
                                 const float* angles, float fparam1, float fparam2, int iparam1, int iparam2,
                                 int bparam1, int bparam2);

// Sub-table entry types.
using TriSelectRenderModeFn = void (*)(int mode);
using TriBeginPrimitiveFn = void (*)(int primitive);
using TriEndPrimitiveFn = void (*)();
using TriSetColorFn = void (*)(float r, float g, float b, float a);
using TriSetColorBytesFn = void (*)(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
using TriSetTexCoordFn = void (*)(float u, float v);
using TriVertexFromVectorFn = void (*)(const float* point);
using TriVertexFromFloatsFn = void (*)(float x, float y, float z);
using TriSetBrightnessFn = void (*)(float brightness);
using TriSetCullingFn = void (*)(int style);
using TriUseSpriteFrameFn = int (*)(ModelRecord* sprite, int frame);
using TriProjectToScreenFn = int (*)(const float* world, float* screen);
using TriFogFn = void (*)(float* color, float start, float end, int on);
using TriReadMatrixFn = void (*)(int which, float* matrix);
using TriBoxPotentiallyVisibleFn = int (*)(const float* mins, const float* maxs);
using TriSampleLightFn = void (*)(const float* point, float* color);
using TriFogParamsFn = void (*)(float density, int skyFog);
using FxImpactParticlesFn = void (*)(const float* position);  // the particles of a bullet impact
using FxMuzzleFlashFn = void (*)(const float* position, int type);
using FxTrailFn = void (*)(const float* start, const float* end, int type);
using FxSparkShowerFn = void (*)(const float* position, int count, int velocityMin, int velocityMax);
using FxSplashStreaksFn = void (*)(const float* position, const float* direction, int color, int count, float speed,
                                   int velocityMin, int velocityMax);
using FxTempModelFn = TempEntityRecord* (*)(const float* origin, const float* velocity, const float* angles, float life,
                                            int modelIndex, int soundType);
using FxAnimatedSpriteFn = TempEntityRecord* (*)(const float* origin, ModelRecord* model, float frameRate);
using FxDecalIndexFn = int (*)(int id);
using FxDecalIndexByNameFn = int (*)(const char* name);
using FxPlaceDecalFn = void (*)(int texture, int entity, int modelIndex, const float* position, int flags);
using FxAllocDlightFn = DynamicLight* (*)(int key);
using FxAllocTempEntityFn = TempEntityRecord* (*)(const float* position, ModelRecord* model);
using EvPlaySoundFn = void (*)(int entity, const float* origin, int channel, const char* sound, float volume,
                               float attenuation, int flags, int pitch);
using EvStopSoundFn = void (*)(int entity, int channel, const char* sound);
using EvModelIndexFn = int (*)(const char* path);
using EvIsLocalPlayerFn = int (*)(int playerIndex);
using EvLocalViewHeightFn = void (*)(float* viewOffset);
using EvEntityIndexFromTraceFn = int (*)(TraceResult* trace);
using EvPhysEntByIndexFn = PhysEntRecord* (*)(int index);
using EvSetUpPredictionFn = void (*)(int predict, int includeLocal);
using EvPushPlayerStatesFn = void (*)();
using EvPopPlayerStatesFn = void (*)();
using EvSetSolidPlayersFn = void (*)(int playerIndex);
using EvSetTraceHullFn = void (*)(int hull);
using EvPlayerTraceFn = void (*)(const float* start, const float* end, int flags, int ignore, TraceResult* result);
using EvWeaponAnimationFn = void (*)(int sequence, int body);
using EvHitTextureNameFn = const char* (*)(int entity, const float* start, const float* end);
using DemoIsRecordingFn = int (*)();
using DemoIsPlayingBackFn = int (*)();
using DemoWriteBufferFn = void (*)(int size, const uint8_t* data);

// Drawing primitives (triangleApi.*).
struct TriangleApi {
  // A filler is itself a function pointer, so it takes exactly one slot and keeps selectRenderMode
  // at slot 1. Removing it would move each later entry down one place, and calls would land in the
  // wrong engine function.
  EngineSlot unused0;                                // 0
  TriSelectRenderModeFn selectRenderMode;            // 1
  // The vertex entries in slots 7 and 8 name no primitive, so the kind has to be given here before
  // vertices are sent, with endPrimitive closing the run.
  TriBeginPrimitiveFn beginPrimitive;                // 2
  TriEndPrimitiveFn endPrimitive;                    // 3
  TriSetColorFn setColor;                            // 4
  // The channels are bytes here and floats in setColor. An int passed to this entry is reduced
  // modulo 256, so 256 arrives as 0 rather than as full intensity.
  TriSetColorBytesFn setColorBytes;                  // 5
  TriSetTexCoordFn setTexCoord;                      // 6
  // Reads its coordinates through a bare pointer whose type carries no length, so the array must
  // be long enough. vertexFromFloats takes the three values one by one instead.
  TriVertexFromVectorFn vertexFromVector;            // 7
  TriVertexFromFloatsFn vertexFromFloats;            // 8
  TriSetBrightnessFn setBrightness;                  // 9
  TriSetCullingFn setCulling;                        // 10
  // Takes a model record, not a SpriteHandle, so the result of loadSprite in the main table cannot
  // be passed here; the record has to come from an entry that returns a ModelRecord pointer. The
  // int result is separate from the drawing state it sets up.
  TriUseSpriteFrameFn useSpriteFrame;                // 11
  TriProjectToScreenFn projectToScreen;              // 12
  // The colour pointer is not const, so a constant array needs a writable copy before the call.
  TriFogFn fog;                                      // 13
  EngineSlot unused14;                               // 14
  TriReadMatrixFn readMatrix;                        // 15
  TriBoxPotentiallyVisibleFn boxPotentiallyVisible;  // 16
  TriSampleLightFn sampleLight;                      // 17
  EngineSlot unused18;                               // 18
  TriFogParamsFn fogParams;                          // 19
};
// The size check complements the slot checks below: those pin named fields, while this one also
// catches a slot added or lost at the end. Twenty slots make 160 bytes with 8-byte pointers.
static_assert(sizeof(TriangleApi) == 20 * sizeof(void*));
// Swapping two entries leaves the size of the struct unchanged, so only these per-field checks
// notice it. Fillers have no check of their own, but a lost or extra filler shifts the next named
// field and fails there.
DM_ASSERT_SLOT(TriangleApi, selectRenderMode, 1);
DM_ASSERT_SLOT(TriangleApi, beginPrimitive, 2);
DM_ASSERT_SLOT(TriangleApi, endPrimitive, 3);
DM_ASSERT_SLOT(TriangleApi, setColor, 4);
DM_ASSERT_SLOT(TriangleApi, setColorBytes, 5);
DM_ASSERT_SLOT(TriangleApi, setTexCoord, 6);
DM_ASSERT_SLOT(TriangleApi, vertexFromVector, 7);
DM_ASSERT_SLOT(TriangleApi, vertexFromFloats, 8);
DM_ASSERT_SLOT(TriangleApi, setBrightness, 9);
DM_ASSERT_SLOT(TriangleApi, setCulling, 10);
DM_ASSERT_SLOT(TriangleApi, useSpriteFrame, 11);
DM_ASSERT_SLOT(TriangleApi, projectToScreen, 12);
DM_ASSERT_SLOT(TriangleApi, fog, 13);
// Slot 14 is a filler, so the numbers jump from 13 to 15 here. If that filler were dropped, this
// would be the first check to fail.
DM_ASSERT_SLOT(TriangleApi, readMatrix, 15);
DM_ASSERT_SLOT(TriangleApi, boxPotentiallyVisible, 16);
DM_ASSERT_SLOT(TriangleApi, sampleLight, 17);
DM_ASSERT_SLOT(TriangleApi, fogParams, 19);

// Temporary effects (effectsApi.*).
struct EffectsApi {
  // An array of slots has no padding between elements, so eight of them cover 0 to 7 and the next
  // field starts at 8. The number in a filler's name is its first slot; adding the array length
  // gives the slot of the field after it.
  EngineSlot unused0[8];                  // 0..7
  FxImpactParticlesFn impactParticles;    // 8
  EngineSlot unused9[10];                 // 9..18
  FxMuzzleFlashFn muzzleFlash;            // 19
  // To start using a slot inside a gap, split the filler so the total stays the same. For slot 25
  // that means five fillers from 20, the new entry, then four fillers from 26: 5 + 1 + 4 = 10, and
  // trail stays at 30.
  EngineSlot unused20[10];                // 20..29
  FxTrailFn trail;                        // 30
  EngineSlot unused31[2];                 // 31..32
  FxSparkShowerFn sparkShower;            // 33
  EngineSlot unused34[8];                 // 34..41
  FxSplashStreaksFn splashStreaks;        // 42
  EngineSlot unused43[5];                 // 43..47
  // Picks its model by integer index, whereas animatedSprite in the next slot wants the model
  // record itself. LoadModelFn in the main table yields both forms from one call.
  FxTempModelFn tempModel;                // 48
  FxAnimatedSpriteFn animatedSprite;      // 49
  EngineSlot unused50;                    // 50
  FxDecalIndexFn decalIndex;              // 51
  FxDecalIndexByNameFn decalIndexByName;  // 52
  // Texture, entity and model index are three ints in a row, so the compiler accepts them in the
  // wrong order without complaint.
  FxPlaceDecalFn placeDecal;              // 53
  EngineSlot unused54[10];                // 54..63
  FxAllocDlightFn allocDlight;            // 64
  EngineSlot unused65[2];                 // 65..66
  // Closes the table: the filler of two from slot 65 ends at 66, and this entry at 67 makes 68
  // slots.
  FxAllocTempEntityFn allocTempEntity;    // 67
};
// The twelve named entries and 56 filler slots add up to 68, which is 544 bytes with 8-byte
// pointers. A miscounted filler array shows up here as well as in the checks after it.
static_assert(sizeof(EffectsApi) == 68 * sizeof(void*));
DM_ASSERT_SLOT(EffectsApi, impactParticles, 8);
DM_ASSERT_SLOT(EffectsApi, muzzleFlash, 19);
DM_ASSERT_SLOT(EffectsApi, trail, 30);
DM_ASSERT_SLOT(EffectsApi, sparkShower, 33);
DM_ASSERT_SLOT(EffectsApi, splashStreaks, 42);
DM_ASSERT_SLOT(EffectsApi, tempModel, 48);
DM_ASSERT_SLOT(EffectsApi, animatedSprite, 49);
DM_ASSERT_SLOT(EffectsApi, decalIndex, 51);
DM_ASSERT_SLOT(EffectsApi, decalIndexByName, 52);
DM_ASSERT_SLOT(EffectsApi, placeDecal, 53);
// Guards the ten-slot filler before it: 54 + 10 = 64.
DM_ASSERT_SLOT(EffectsApi, allocDlight, 64);
DM_ASSERT_SLOT(EffectsApi, allocTempEntity, 67);

// Event and prediction services (eventApi.*).
struct EventApi {
  EngineSlot unused0;                             // 0
  EvPlaySoundFn playSound;                        // 1
  EvStopSoundFn stopSound;                        // 2
  EvModelIndexFn modelIndex;                      // 3
  EvIsLocalPlayerFn isLocalPlayer;                // 4
  EngineSlot unused5;                             // 5
  EvLocalViewHeightFn localViewHeight;            // 6
  EngineSlot unused7;                             // 7
  // The trace pointer is not const, so a trace result held as const cannot be passed directly.
  EvEntityIndexFromTraceFn entityIndexFromTrace;  // 8
  EvPhysEntByIndexFn physEntByIndex;              // 9
  EvSetUpPredictionFn setUpPrediction;            // 10
  // Neither this nor popPlayerStates takes or returns a handle, so the saved state stays on the
  // engine's side and a pop cannot name the push it belongs to. Keep the two balanced on every
  // path, early returns included.
  EvPushPlayerStatesFn pushPlayerStates;          // 11
  EvPopPlayerStatesFn popPlayerStates;            // 12
  EvSetSolidPlayersFn setSolidPlayers;            // 13
  // playerTrace has no hull parameter, so the hull has to be chosen by this call before the trace.
  // The main table's traceLine differs in taking the hull as an argument.
  EvSetTraceHullFn setTraceHull;                  // 14
  // Returns nothing and writes into a record the caller supplies, so that record must exist before
  // the call. traceLine in the main table hands back a pointer instead.
  EvPlayerTraceFn playerTrace;                    // 15
  EvWeaponAnimationFn weaponAnimation;            // 16
  EngineSlot unused17[2];                         // 17..18
  EvHitTextureNameFn hitTextureName;              // 19
};
// The last field is at slot 19, so the count is 20; the filler of two at 17 and 18 is what carries
// hitTextureName from 17 to 19.
static_assert(sizeof(EventApi) == 20 * sizeof(void*));
DM_ASSERT_SLOT(EventApi, playSound, 1);
DM_ASSERT_SLOT(EventApi, stopSound, 2);
DM_ASSERT_SLOT(EventApi, modelIndex, 3);
DM_ASSERT_SLOT(EventApi, isLocalPlayer, 4);
DM_ASSERT_SLOT(EventApi, localViewHeight, 6);
DM_ASSERT_SLOT(EventApi, entityIndexFromTrace, 8);
DM_ASSERT_SLOT(EventApi, physEntByIndex, 9);
DM_ASSERT_SLOT(EventApi, setUpPrediction, 10);
// pushPlayerStates and popPlayerStates have the same function type, so exchanging them would
// compile cleanly at each call; this check and the next tie each name to its own slot.
DM_ASSERT_SLOT(EventApi, pushPlayerStates, 11);
DM_ASSERT_SLOT(EventApi, popPlayerStates, 12);
DM_ASSERT_SLOT(EventApi, setSolidPlayers, 13);
DM_ASSERT_SLOT(EventApi, setTraceHull, 14);
DM_ASSERT_SLOT(EventApi, playerTrace, 15);
DM_ASSERT_SLOT(EventApi, weaponAnimation, 16);
DM_ASSERT_SLOT(EventApi, hitTextureName, 19);

// Demo recording (demoApi.*).
struct DemoApi {
  // Slot 0 is in use in this table, so there is no leading filler as in the other sub-tables.
  DemoIsRecordingFn isRecording;      // 0
  DemoIsPlayingBackFn isPlayingBack;  // 1
  EngineSlot unused2;                 // 2
  // The size comes first and the bytes second. The pointer carries no length, so the size must not
  // exceed what the buffer holds.
  DemoWriteBufferFn writeBuffer;      // 3
};
static_assert(sizeof(DemoApi) == 4 * sizeof(void*));
// The first member has offset 0 by definition, so this can fail only if something is inserted in
// front of it.
DM_ASSERT_SLOT(DemoApi, isRecording, 0);
DM_ASSERT_SLOT(DemoApi, isPlayingBack, 1);
DM_ASSERT_SLOT(DemoApi, writeBuffer, 3);

// Main-table entry types.
using LoadSpriteFn = SpriteHandle (*)(const char* path);
using SpriteHeightFn = int (*)(SpriteHandle sprite, int frame);
using SpriteWidthFn = int (*)(SpriteHandle sprite, int frame);
using SetSpriteFn = void (*)(SpriteHandle sprite, int r, int g, int b);
using DrawSpriteFn = void (*)(int frame, int x, int y, const HudSpriteRect* rect);
using DrawSpriteAdditiveFn = void (*)(int frame, int x, int y, const HudSpriteRect* rect);
using LoadSpriteListFn = HudSpriteRecord* (*)(const char* path, int* count);
using FillRectFn = void (*)(int x, int y, int width, int height, int r, int g, int b, int a);
using GetScreenInfoFn = int (*)(ScreenInfo* info);
using RegisterCvarFn = CvarRecord* (*)(const char* name, const char* defaultText, int flags);
using CvarFloatFn = float (*)(const char* name);
using CvarStringFn = const char* (*)(const char* name);
using AddCommandFn = int (*)(const char* name, CommandHandlerFn handler);
using HookUserMessageFn = int (*)(const char* name, UserMessageHandlerFn handler);
using ServerCommandFn = int (*)(const char* text);
using ClientCommandFn = int (*)(const char* text);
using GetPlayerInfoFn = void (*)(int player, PlayerInfoRecord* info);
using PlaySoundByNameFn = void (*)(const char* name, float volume);
using AngleVectorsFn = void (*)(const float* angles, float* forward, float* right, float* up);
using TextMessageGetFn = HudTitleMessage* (*)(const char* name);
using DrawCharacterFn = int (*)(int x, int y, int character, int r, int g, int b);
using DrawConsoleStringFn = int (*)(int x, int y, const char* text);
using SetTextColorFn = void (*)(float r, float g, float b);
using ConsoleStringSizeFn = void (*)(const char* text, int* width, int* height);
using ConsolePrintFn = void (*)(const char* text);
using CenterPrintFn = void (*)(const char* text);
using WindowCenterXFn = int (*)();
using WindowCenterYFn = int (*)();
using GetViewAnglesFn = void (*)(float* angles);
using SetViewAnglesFn = void (*)(float* angles);
using MaxClientsFn = int (*)();
using SetCvarFloatFn = void (*)(const char* name, float value);
using CmdArgcFn = int (*)();
using CmdArgvFn = const char* (*)(int index);
using ClientMaxSpeedFn = float (*)();
using KeyEventFn = void (*)(int key, int down);
using MousePositionFn = void (*)(int* x, int* y);
using LocalPlayerFn = EntityRecord* (*)();
using ViewModelFn = EntityRecord* (*)();
using EntityByIndexFn = EntityRecord* (*)(int index);
using ClientTimeFn = float (*)();
using CalcViewShakeFn = void (*)();
using ViewShakeFn = void (*)(float* origin, float* angles, float factor);
using PointContentsFn = int (*)(const float* point, int* trueContents);
using WaterEntityAtFn = int (*)(const float* point);
using TraceLineFn = TraceResult* (*)(const float* start, const float* end, int flags, int hull, int ignore);
using LoadModelFn = ModelRecord* (*)(const char* path, int* index);
using AddVisibleEntityFn = int (*)(EntityRecord* entity);
using ModelByIndexFn = ModelRecord* (*)(int index);
using PlaySoundAtFn = void (*)(const char* name, float volume, const float* origin);
using PrecacheEventFn = uint16_t (*)(int type, const char* script);
using WeaponAnimFn = void (*)(int sequence, int body);
using RandomFloatFn = float (*)(float low, float high);
using RandomLongFn = int32_t (*)(int32_t low, int32_t high);
using HookEventFn = void (*)(const char* script, EventHandlerFn handler);
using MouseGrabbedFn = int (*)();
using GameDirectoryFn = const char* (*)();
using FindCvarFn = CvarRecord* (*)(const char* name);
using KeyForBindingFn = const char* (*)(const char* binding);
using LevelNameFn = const char* (*)();
using LoadGameFileFn = uint8_t* (*)(const char* path, int usage, int* length);
using ParseTokenFn = const char* (*)(const char* data, char* token);
using FreeGameFileFn = void (*)(void* data);
using SpectatorOnlyFn = int (*)();
using LoadMapImageFn = ModelRecord* (*)(const char* path);
using PlayerInfoValueFn = const char* (*)(int player, const char* key);
using PlayerUniqueIdFn = int (*)(int player, char id[16]);
using SendToServerFn = void (*)(const char* text);
using SetCvarStringFn = void (*)(const char* name, const char* value);
using PlayVoiceSoundByNameFn = void (*)(const char* name, float volume, int pitch);
using FillRectBlendFn = void (*)(int x, int y, int width, int height, int r, int g, int b, int a);
using FilteredClientCommandFn = int (*)(const char* text);

// The engine's main table, handed to Initialize and copied whole.
struct EngineFuncTable {
  // Since 0 means a missing file, test the handle before using it. SpriteHandle is a plain alias
  // of int32_t, so the compiler will not object when a frame number and a handle change places.
  LoadSpriteFn loadSprite;                        // 0: sprite handle of a sprite file, 0 when missing
  EngineSlot unused1;                             // 1
  SpriteHeightFn spriteHeight;                    // 2
  SpriteWidthFn spriteWidth;                      // 3
  // The draw calls in slots 6 and 7 have no sprite parameter, so they use whatever was set here
  // last. Call this before each group of draws, because other drawing code may have changed it in
  // between.
  SetSpriteFn setSprite;                          // 4: sprite and colour of the next draws
  EngineSlot unused5;                             // 5
  DrawSpriteFn drawSprite;                        // 6: rect null: whole frame
  DrawSpriteAdditiveFn drawSpriteAdditive;        // 7
  EngineSlot unused8[2];                          // 8..9
  // The return value points at the first record alone; the number of records comes back through
  // count, which bounds any loop over the list.
  LoadSpriteListFn loadSpriteList;                // 10: engine-owned records, null when missing
  // Has the same signature as fillRectBlend in slot 130, so using one for the other compiles and
  // differs only in which engine function runs.
  FillRectFn fillRect;                            // 11
  GetScreenInfoFn getScreenInfo;                  // 12
  EngineSlot unused13;                            // 13
  RegisterCvarFn registerCvar;                    // 14: an existing name returns the existing record
  CvarFloatFn cvarFloat;                          // 15
  CvarStringFn cvarString;                        // 16
  // The handler type has no parameters, so a command's words have to be read through cmdArgc and
  // cmdArgv.
  AddCommandFn addCommand;                        // 17
  // The handler receives raw bytes and their size, and the pointer type says nothing about the
  // length, so reading must stop at size.
  HookUserMessageFn hookUserMessage;              // 18
  ServerCommandFn serverCommand;                  // 19
  ClientCommandFn clientCommand;                  // 20
  // Call through the kept copy each time. A pointer saved before the replacement would go on
  // reaching the engine's own function and skip the extension layer.
  GetPlayerInfoFn getPlayerInfo;                  // 21: the extension layer may replace this entry in the kept copy
  PlaySoundByNameFn playSoundByName;              // 22
  EngineSlot unused23;                            // 23
  AngleVectorsFn angleVectors;                    // 24
  TextMessageGetFn textMessageGet;                // 25
  DrawCharacterFn drawCharacter;                  // 26
  DrawConsoleStringFn drawConsoleString;          // 27
  SetTextColorFn setTextColor;                    // 28
  ConsoleStringSizeFn consoleStringSize;          // 29
  // Takes finished text with no format handling, which suits text that may contain percent signs;
  // in conPrintf such text would be read as conversions unless passed as the argument of a "%s"
  // format.
  ConsolePrintFn consolePrint;                    // 30
  CenterPrintFn centerPrint;                      // 31
  WindowCenterXFn windowCenterX;                  // 32
  WindowCenterYFn windowCenterY;                  // 33
  GetViewAnglesFn getViewAngles;                  // 34
  // The parameter is not const although the call passes angles in, so constant angles need a
  // writable copy.
  SetViewAnglesFn setViewAngles;                  // 35
  MaxClientsFn maxClients;                        // 36
  SetCvarFloatFn setCvarFloat;                    // 37
  CmdArgcFn cmdArgc;                              // 38
  CmdArgvFn cmdArgv;                              // 39
  ConsolePrintfFn conPrintf;                      // 40
  ConsolePrintfFn conDevPrintf;                   // 41: developer console only
  NotifyPrintfFn conNotifyPrintf;                 // 42: on a numbered notify line
  // Three fillers from 43 bring the next field to 46.
  EngineSlot unused43[3];                         // 43..45
  ClientMaxSpeedFn clientMaxSpeed;                // 46
  EngineSlot unused47;                            // 47
  KeyEventFn keyEvent;                            // 48
  MousePositionFn mousePosition;                  // 49
  EngineSlot unused50;                            // 50
  LocalPlayerFn localPlayer;                      // 51
  ViewModelFn viewModel;                          // 52
  EntityByIndexFn entityByIndex;                  // 53
  ClientTimeFn clientTime;                        // 54
  CalcViewShakeFn calcViewShake;                  // 55
  ViewShakeFn viewShake;                          // 56
  // Gives two answers, one as the return value and one through trueContents, so they can differ
  // and the caller has to choose which it wants.
  PointContentsFn pointContents;                  // 57
  WaterEntityAtFn waterEntityAt;                  // 58
  TraceLineFn traceLine;                          // 59
  // Delivers the record as its result and the model's index through the second parameter.
  // modelByIndex in slot 62 goes from an index back to a record.
  LoadModelFn loadModel;                          // 60
  AddVisibleEntityFn addVisibleEntity;            // 61
  ModelByIndexFn modelByIndex;                    // 62
  PlaySoundAtFn playSoundAt;                      // 63
  // The result has the same 16-bit type as the eventIndex parameter of playbackEvent, so it can be
  // kept and passed there without narrowing.
  PrecacheEventFn precacheEvent;                  // 64
  PlaybackEventFn playbackEvent;                  // 65
  WeaponAnimFn weaponAnim;                        // 66
  RandomFloatFn randomFloat;                      // 67
  // Spelled with int32_t because long is 64 bits wide on 64-bit Linux, which would give the
  // function pointer a different type there.
  RandomLongFn randomLong;                        // 68
  HookEventFn hookEvent;                          // 69
  MouseGrabbedFn mouseGrabbed;                    // 70
  GameDirectoryFn gameDirectory;                  // 71
  FindCvarFn findCvar;                            // 72: null when unknown
  KeyForBindingFn keyForBinding;                  // 73: null when unbound
  // Code that needs the bare map name must remove the folder only when it is present, and must
  // cope with an empty string before taking parts of it.
  LevelNameFn levelName;                          // 74: with or without the maps folder; may be empty
  EngineSlot unused75[4];                         // 75..78
  // Check for null before reading, and hand the buffer back through freeGameFile in slot 81 rather
  // than free or delete, since the memory comes from the engine's side.
  LoadGameFileFn loadGameFile;                    // 79: zero-terminated copy, null when missing
  // Feed each result back in as data to walk through a text until null comes back. The token
  // buffer's size is not passed, so the caller must supply one large enough for the longest token
  // expected.
  ParseTokenFn parseToken;                        // 80: rest after the token, null at the end
  FreeGameFileFn freeGameFile;                    // 81
  // This and the next three slots are pointers, so copying the main table copies the addresses and
  // not the sub-tables. Replacing an entry in the kept copy stays local, but writing through one
  // of these pointers changes the struct the engine handed over.
  TriangleApi* triangleApi;                       // 82
  EffectsApi* effectsApi;                         // 83
  EventApi* eventApi;                             // 84
  DemoApi* demoApi;                               // 85
  EngineSlot unused86[2];                         // 86..87
  SpectatorOnlyFn spectatorOnly;                  // 88
  LoadMapImageFn loadMapImage;                    // 89
  EngineSlot unused90[2];                         // 90..91
  PlayerInfoValueFn playerInfoValue;              // 92
  EngineSlot unused93;                            // 93
  // An array parameter decays to a pointer, so the 16 is not enforced and the caller must really
  // provide that many bytes. Test the result before reading the id.
  PlayerUniqueIdFn playerUniqueId;                // 94: 0 when the engine has no id
  EngineSlot unused95[2];                         // 95..96
  SendToServerFn sendToServer;                    // 97
  // The longest gap in the table: 98 + 23 = 121, the slot of setCvarString.
  EngineSlot unused98[23];                        // 98..120
  SetCvarStringFn setCvarString;                  // 121
  EngineSlot unused122;                           // 122
  PlayVoiceSoundByNameFn playVoiceSoundByName;    // 123
  EngineSlot unused124[6];                        // 124..129
  FillRectBlendFn fillRectBlend;                  // 130
  EngineSlot unused131[3];                        // 131..133
  // Shares its function type with clientCommand in slot 20, so the compiler cannot tell a mix-up.
  // Text that came from the server belongs here, because slot 20 is a different entry without that
  // note of filtering.
  FilteredClientCommandFn filteredClientCommand;  // 134: server text the engine filters
};
// Slots 0 to 134 make 135, or 1080 bytes with 8-byte pointers and 540 with 4-byte ones. The
// product holds only because function pointers and the four sub-table pointers are as wide as
// void*.
static_assert(sizeof(EngineFuncTable) == 135 * sizeof(void*));
DM_ASSERT_SLOT(EngineFuncTable, loadSprite, 0);
DM_ASSERT_SLOT(EngineFuncTable, spriteHeight, 2);
DM_ASSERT_SLOT(EngineFuncTable, spriteWidth, 3);
DM_ASSERT_SLOT(EngineFuncTable, setSprite, 4);
DM_ASSERT_SLOT(EngineFuncTable, drawSprite, 6);
DM_ASSERT_SLOT(EngineFuncTable, drawSpriteAdditive, 7);
DM_ASSERT_SLOT(EngineFuncTable, loadSpriteList, 10);
DM_ASSERT_SLOT(EngineFuncTable, fillRect, 11);
DM_ASSERT_SLOT(EngineFuncTable, getScreenInfo, 12);
DM_ASSERT_SLOT(EngineFuncTable, registerCvar, 14);
DM_ASSERT_SLOT(EngineFuncTable, cvarFloat, 15);
DM_ASSERT_SLOT(EngineFuncTable, cvarString, 16);
DM_ASSERT_SLOT(EngineFuncTable, addCommand, 17);
DM_ASSERT_SLOT(EngineFuncTable, hookUserMessage, 18);
DM_ASSERT_SLOT(EngineFuncTable, serverCommand, 19);
DM_ASSERT_SLOT(EngineFuncTable, clientCommand, 20);
DM_ASSERT_SLOT(EngineFuncTable, getPlayerInfo, 21);
DM_ASSERT_SLOT(EngineFuncTable, playSoundByName, 22);
DM_ASSERT_SLOT(EngineFuncTable, angleVectors, 24);
DM_ASSERT_SLOT(EngineFuncTable, textMessageGet, 25);
DM_ASSERT_SLOT(EngineFuncTable, drawCharacter, 26);
DM_ASSERT_SLOT(EngineFuncTable, drawConsoleString, 27);
DM_ASSERT_SLOT(EngineFuncTable, setTextColor, 28);
DM_ASSERT_SLOT(EngineFuncTable, consoleStringSize, 29);
DM_ASSERT_SLOT(EngineFuncTable, consolePrint, 30);
DM_ASSERT_SLOT(EngineFuncTable, centerPrint, 31);
DM_ASSERT_SLOT(EngineFuncTable, windowCenterX, 32);
DM_ASSERT_SLOT(EngineFuncTable, windowCenterY, 33);
DM_ASSERT_SLOT(EngineFuncTable, getViewAngles, 34);
DM_ASSERT_SLOT(EngineFuncTable, setViewAngles, 35);
DM_ASSERT_SLOT(EngineFuncTable, maxClients, 36);
DM_ASSERT_SLOT(EngineFuncTable, setCvarFloat, 37);
DM_ASSERT_SLOT(EngineFuncTable, cmdArgc, 38);
DM_ASSERT_SLOT(EngineFuncTable, cmdArgv, 39);
DM_ASSERT_SLOT(EngineFuncTable, conPrintf, 40);
DM_ASSERT_SLOT(EngineFuncTable, conDevPrintf, 41);
DM_ASSERT_SLOT(EngineFuncTable, conNotifyPrintf, 42);
// First check after the three-slot gap; a wrong filler length there fails here and in the checks
// that follow, so the first failing line points at the gap to look at.
DM_ASSERT_SLOT(EngineFuncTable, clientMaxSpeed, 46);
DM_ASSERT_SLOT(EngineFuncTable, keyEvent, 48);
DM_ASSERT_SLOT(EngineFuncTable, mousePosition, 49);
DM_ASSERT_SLOT(EngineFuncTable, localPlayer, 51);
DM_ASSERT_SLOT(EngineFuncTable, viewModel, 52);
DM_ASSERT_SLOT(EngineFuncTable, entityByIndex, 53);
DM_ASSERT_SLOT(EngineFuncTable, clientTime, 54);
DM_ASSERT_SLOT(EngineFuncTable, calcViewShake, 55);
DM_ASSERT_SLOT(EngineFuncTable, viewShake, 56);
DM_ASSERT_SLOT(EngineFuncTable, pointContents, 57);
DM_ASSERT_SLOT(EngineFuncTable, waterEntityAt, 58);
DM_ASSERT_SLOT(EngineFuncTable, traceLine, 59);
DM_ASSERT_SLOT(EngineFuncTable, loadModel, 60);
DM_ASSERT_SLOT(EngineFuncTable, addVisibleEntity, 61);
DM_ASSERT_SLOT(EngineFuncTable, modelByIndex, 62);
DM_ASSERT_SLOT(EngineFuncTable, playSoundAt, 63);
DM_ASSERT_SLOT(EngineFuncTable, precacheEvent, 64);
DM_ASSERT_SLOT(EngineFuncTable, playbackEvent, 65);
DM_ASSERT_SLOT(EngineFuncTable, weaponAnim, 66);
DM_ASSERT_SLOT(EngineFuncTable, randomFloat, 67);
DM_ASSERT_SLOT(EngineFuncTable, randomLong, 68);
DM_ASSERT_SLOT(EngineFuncTable, hookEvent, 69);
DM_ASSERT_SLOT(EngineFuncTable, mouseGrabbed, 70);
DM_ASSERT_SLOT(EngineFuncTable, gameDirectory, 71);
DM_ASSERT_SLOT(EngineFuncTable, findCvar, 72);
DM_ASSERT_SLOT(EngineFuncTable, keyForBinding, 73);
DM_ASSERT_SLOT(EngineFuncTable, levelName, 74);
DM_ASSERT_SLOT(EngineFuncTable, loadGameFile, 79);
DM_ASSERT_SLOT(EngineFuncTable, parseToken, 80);
DM_ASSERT_SLOT(EngineFuncTable, freeGameFile, 81);
// The four sub-table pointers are counted in the same slot unit as the functions around them, so
// offset 82 * 8 = 656 is expected with 8-byte pointers.
DM_ASSERT_SLOT(EngineFuncTable, triangleApi, 82);
DM_ASSERT_SLOT(EngineFuncTable, effectsApi, 83);
DM_ASSERT_SLOT(EngineFuncTable, eventApi, 84);
DM_ASSERT_SLOT(EngineFuncTable, demoApi, 85);
DM_ASSERT_SLOT(EngineFuncTable, spectatorOnly, 88);
DM_ASSERT_SLOT(EngineFuncTable, loadMapImage, 89);
DM_ASSERT_SLOT(EngineFuncTable, playerInfoValue, 92);
DM_ASSERT_SLOT(EngineFuncTable, playerUniqueId, 94);
DM_ASSERT_SLOT(EngineFuncTable, sendToServer, 97);
// Covers the 23-slot filler, where a miscount is hardest to see by eye: 121 * 8 = 968 bytes with
// 8-byte pointers.
DM_ASSERT_SLOT(EngineFuncTable, setCvarString, 121);
DM_ASSERT_SLOT(EngineFuncTable, playVoiceSoundByName, 123);
DM_ASSERT_SLOT(EngineFuncTable, fillRectBlend, 130);
// Together with the size check, this fixes the end of the table: the last entry starts at slot 134
// and nothing follows it. A newly used slot needs its own line in this list, since nothing else
// ties its name to its number.
DM_ASSERT_SLOT(EngineFuncTable, filteredClientCommand, 134);
