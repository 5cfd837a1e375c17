// The engine's server function table, its globals record and its console-variable record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/edict.h"

namespace bot {

inline constexpr int kEngineSlotCount = 158;

// The engine's own record of one console variable, in the engine's 64-bit
// layout. The registrant sets every field; the engine keeps the record and
// updates text and value when the variable changes.
struct EngineVariableRecord {
  const char* name;         // full name, e.g. "tn_quota"
  const char* text;         // current text (the default text at registration)
  int32_t flags;            // engine variable flags
  float value;              // the text read as a number; the engine derives it
  void* link;               // the engine's chaining; 0 at registration
  const char* description;  // help text
  void* reserved;           // 0
};

// Engine variable flag bits.
enum EngineVariableFlag : int32_t {
  kVarArchive = 1,
  kVarServer = 4,      // announced to players as a server setting
  kVarExtDll = 8,      // belongs to an external library
  kVarProtected = 32,  // value not shown to players
  kVarSingleOnly = 64,
  kVarPrintable = 128,
};

// Every slot the binding or a test world uses: the number, then the
// function type. The engine's published positions where they are known; the
// numbers of entries known only by their role were chosen here once, and the
// plug-in, the test engine, the fake game libraries and the fake host all
// take them from this list. A slot no one names here is never called.
#define BOT_ENGINE_SLOTS(X)                                                                                           \
  X(PrecacheModel, 0, int(const char* name))                                                                          \
  X(PrecacheSound, 1, int(const char* name))                                                                          \
  X(SetModel, 2, void(Edict * entity, const char* model))                                                             \
  X(ModelIndex, 3, int(const char* model))                                                                            \
  X(SetSize, 5, void(Edict * entity, const float* mins, const float* maxs))                                           \
  X(ChangeLevel, 6, void(const char* map, const char* landmark))                                                      \
  X(FindEntityByString, 14, Edict*(Edict * start, const char* field, const char* value))                              \
  X(FindEntityInSphere, 16, Edict*(Edict * start, const float* origin, float radius))                                 \
  X(CreateEntity, 21, Edict*())                                                                                       \
  X(RemoveEntity, 22, void(Edict * entity))                                                                           \
  X(CreateNamedEntity, 23, Edict*(EngineString classname))                                                            \
  X(SetOrigin, 28, void(Edict * entity, const float* origin))                                                         \
  X(EmitSound, 29,                                                                                                    \
    void(Edict * entity, int channel, const char* sample, float volume, float attenuation, int flags, int pitch))     \
  X(TraceLine, 31, void(const float* start, const float* end, int ignore, Edict* skip, TraceResult* out))             \
  X(TraceHull, 34, void(const float* start, const float* end, int ignore, int hull, Edict* skip, TraceResult* out))   \
  X(TraceModel, 35, void(const float* start, const float* end, int hull, Edict* entity, TraceResult* out))            \
  X(TraceTexture, 36, const char*(Edict * entity, const float* start, const float* end))                              \
  X(ServerPrint, 37, void(const char* text))                                                                          \
  X(EngineServerCommand, 39, void(const char* line))                                                                  \
  X(ServerExecute, 40, void())                                                                                        \
  X(EngineClientCommand, 41, void(Edict * client, const char* format, ...))                                           \
  X(LightStyle, 43, void(int style, const char* pattern))                                                             \
  X(EngineDecalIndex, 44, int(const char* name))                                                                      \
  X(PointContents, 45, int(const float* point))                                                                       \
  X(MessageBegin, 46, void(int destination, int type, const float* origin, Edict* target))                            \
  X(MessageEnd, 47, void())                                                                                           \
  X(WriteByte, 48, void(int value))                                                                                   \
  X(WriteChar, 49, void(int value))                                                                                   \
  X(WriteShort, 50, void(int value))                                                                                  \
  X(WriteLong, 51, void(int value))                                                                                   \
  X(WriteAngle, 52, void(float value))                                                                                \
  X(WriteCoord, 53, void(float value))                                                                                \
  X(WriteString, 54, void(const char* value))                                                                         \
  X(WriteEntity, 55, void(int value))                                                                                 \
  X(EngineRegisterVariable, 56, void(EngineVariableRecord * record))                                                  \
  X(CvarGetFloat, 57, float(const char* name))                                                                        \
  X(CvarGetString, 58, const char*(const char* name))                                                                 \
  X(EngineSetVariableValue, 59, void(const char* name, float value))                                                  \
  X(AlertMessage, 61, void(int level, const char* format, ...))                                                       \
  X(EntityPrivateData, 64, void*(Edict * entity))                                                                     \
  X(FreeEntPrivateData, 65, void(Edict * entity))                                                                     \
  X(StringFromOffset, 66, const char*(EngineString offset))                                                           \
  X(AllocString, 67, EngineString(const char* text))                                                                  \
  X(IndexOfEdict, 71, int(const Edict* entity))                                                                       \
  X(EntityOfEntIndex, 72, Edict*(int index))                                                                          \
  X(GetModelPtr, 74, void*(Edict * entity))                                                                           \
  X(RegUserMsg, 75, int(const char* name, int size))                                                                  \
  X(GetBonePosition, 78, void(Edict * entity, int bone, float* origin, float* angles))                                \
  X(ClientPrintf, 80, void(Edict * client, int kind, const char* text))                                               \
  X(Cmd_Args, 82, const char*())                                                                                      \
  X(Cmd_Argv, 83, const char*(int index))                                                                             \
  X(Cmd_Argc, 84, int())                                                                                              \
  X(RandomLong, 90, int32_t(int32_t low, int32_t high))                                                               \
  X(RandomFloat, 91, float(float low, float high))                                                                    \
  X(EngineLoadFile, 95, uint8_t*(const char* path, int* length))                                                      \
  X(EngineFreeFile, 96, void(void* data))                                                                             \
  X(GetGameDir, 100, void(char* out))                                                                                 \
  X(SetClientMaxspeed, 102, void(const Edict* client, float speed))                                                   \
  X(CreateFakeClient, 103, Edict*(const char* name))                                                                  \
  X(RunPlayerMove, 104,                                                                                               \
    void(Edict * client, const float* angles, float forward, float side, float up, uint16_t buttons, uint8_t impulse, \
         uint8_t msec))                                                                                               \
  X(NumberOfEntities, 105, int())                                                                                     \
  X(GetInfoKeyBuffer, 106, char*(Edict * entity))                                                                     \
  X(InfoKeyValue, 107, const char*(const char* buffer, const char* key))                                              \
  X(SetKeyValue, 108, void(char* buffer, const char* key, const char* value))                                         \
  X(SetClientKeyValue, 109, void(int client, char* buffer, const char* key, const char* value))                       \
  X(GetPlayerUserId, 113, int(Edict * client))                                                                        \
  X(IsDedicatedServer, 115, int())                                                                                    \
  X(EngineFindVariable, 116, EngineVariableRecord*(const char* name))                                                 \
  X(AddServerCommand, 118, void(const char* name, void (*handler)()))                                                 \
  X(GetPlayerStats, 121, void(const Edict* client, int* ping, int* loss))                                             \
  X(SetFatPVS, 124, uint8_t*(const float* origin))                                                                    \
  X(SetFatPAS, 125, uint8_t*(const float* origin))                                                                    \
  X(CheckVisibility, 126, int(const Edict* entity, uint8_t* set))                                                     \
  X(EngineSetVariableText, 137, void(EngineVariableRecord * record, const char* text))                                \
  X(GetPlayerAuthId, 143, const char*(Edict * client))

enum class EngineSlot : int {
#define BOT_ENGINE_SLOT_ENUM(name, number, ...) name = number,
  BOT_ENGINE_SLOTS(BOT_ENGINE_SLOT_ENUM)
#undef BOT_ENGINE_SLOT_ENUM
};

// The function type and name of each named slot.
template <EngineSlot S>
struct EngineSlotInfo;
#define BOT_ENGINE_SLOT_INFO(slot, number, ...) \
  template <>                                   \
  struct EngineSlotInfo<EngineSlot::slot> {     \
    using Signature = __VA_ARGS__;              \
    static constexpr const char* kName = #slot; \
    static constexpr int kNumber = number;      \
  };
BOT_ENGINE_SLOTS(BOT_ENGINE_SLOT_INFO)
#undef BOT_ENGINE_SLOT_INFO

// The name of a slot number; null for a slot no one names.
const char* engine_slot_name(int number);

// The engine's server function table: 158 function addresses in slot order.
struct EngineFunctions {
  void* slots[kEngineSlotCount];

  template <EngineSlot S>
  auto get() const {
    return reinterpret_cast<typename EngineSlotInfo<S>::Signature*>(slots[static_cast<int>(S)]);
  }
  template <EngineSlot S>
  void set(typename EngineSlotInfo<S>::Signature* function) {
    slots[static_cast<int>(S)] = reinterpret_cast<void*>(function);
  }
};
static_assert(sizeof(EngineFunctions) == kEngineSlotCount * sizeof(void*));

// The engine's globals record. The engine fills every field; the plug-in
// only reads it through the pointer it got with the table.
struct EngineGlobals {
  float time;        // current server time, seconds
  float frame_time;  // duration of the last frame
  float force_retouch;
  EngineString map_name;  // current map, offset into the string pool; 0 when none
  EngineString start_spot;
  float deathmatch;
  float coop;
  float teamplay;
  int32_t max_clients;      // client slots of the server
  int32_t max_entities;     // edict slots
  const char* string_base;  // base of every EngineString offset
  void* save_data;
  float landmark_offset[3];
};

// Message destinations of MessageBegin.
enum MessageDestination : int {
  kMsgBroadcast = 0,  // unreliable to everyone
  kMsgOne = 1,        // reliable to one client
  kMsgAll = 2,        // reliable to everyone
  kMsgOneUnreliable = 8,
};

// Point contents answered by PointContents.
enum PointContent : int {
  kContentsEmpty = -1,
  kContentsSolid = -2,
  kContentsWater = -3,
  kContentsSky = -6,
};

// Version word the engine passes to GetEntityAPI and GetNewDLLFunctions.
inline constexpr int kEntityApiVersion = 140;
inline constexpr int kNewDllVersion = 1;

}  // namespace bot
