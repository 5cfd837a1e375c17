// The game library's tables: entity API (50), new-DLL functions (5), the physics interface.
#pragma once

#include <cstdint>

#include "engine/edict.h"

namespace bot {

inline constexpr int kEntityApiSlotCount = 50;
inline constexpr int kNewDllSlotCount = 5;

// Every named entity-API slot: the number, then the function type.
#define BOT_ENTITY_API_SLOTS(X)                                                                             \
  X(GameInit, 0, void())                                                                                    \
  X(Spawn, 1, int(Edict * entity))                                                                          \
  X(Think, 2, void(Edict * entity))                                                                         \
  X(Use, 3, void(Edict * used, Edict * user))                                                               \
  X(Touch, 4, void(Edict * touched, Edict * other))                                                         \
  X(Blocked, 5, void(Edict * blocked, Edict * other))                                                       \
  X(KeyValue, 6, void(Edict * entity, KeyValueData * pair))                                                 \
  X(ClientConnect, 15, int(Edict * client, const char* name, const char* address, char reject_reason[128])) \
  X(ClientDisconnect, 16, void(Edict * client))                                                             \
  X(ClientKill, 17, void(Edict * client))                                                                   \
  X(ClientPutInServer, 18, void(Edict * client))                                                            \
  X(ClientCommand, 19, void(Edict * client))                                                                \
  X(ClientUserInfoChanged, 20, void(Edict * client, char* info))                                            \
  X(ServerActivate, 21, void(Edict * edicts, int edict_count, int max_clients))                             \
  X(ServerDeactivate, 22, void())                                                                           \
  X(PlayerPreThink, 23, void(Edict * client))                                                               \
  X(PlayerPostThink, 24, void(Edict * client))                                                              \
  X(StartFrame, 25, void())                                                                                 \
  X(GetGameDescription, 28, const char*())                                                                  \
  X(PlayerMove, 34, void(bot::PlayerMove * move, int server))                                               \
  X(AddToFullPack, 39,                                                                                      \
    int(void* state, int index, Edict* entity, Edict* host, int host_flags, int player, uint8_t* set))      \
  X(CmdStart, 43, void(const Edict* client, const void* command, unsigned random_seed))

#define BOT_NEW_DLL_SLOTS(X)                       \
  X(OnFreeEntPrivateData, 0, void(Edict * entity)) \
  X(GameShutdown, 1, void())                       \
  X(ShouldCollide, 2, int(Edict * touched, Edict * other))

enum class EntitySlot : int {
#define BOT_ENTITY_SLOT_ENUM(name, number, ...) name = number,
  BOT_ENTITY_API_SLOTS(BOT_ENTITY_SLOT_ENUM)
#undef BOT_ENTITY_SLOT_ENUM
};
enum class NewDllSlot : int {
#define BOT_NEW_DLL_SLOT_ENUM(name, number, ...) name = number,
  BOT_NEW_DLL_SLOTS(BOT_NEW_DLL_SLOT_ENUM)
#undef BOT_NEW_DLL_SLOT_ENUM
};

template <EntitySlot S>
struct EntitySlotInfo;
template <NewDllSlot S>
struct NewDllSlotInfo;
#define BOT_ENTITY_SLOT_INFO(slot, number, ...) \
  template <>                                   \
  struct EntitySlotInfo<EntitySlot::slot> {     \
    using Signature = __VA_ARGS__;              \
    static constexpr const char* kName = #slot; \
    static constexpr int kNumber = number;      \
  };
BOT_ENTITY_API_SLOTS(BOT_ENTITY_SLOT_INFO)
#undef BOT_ENTITY_SLOT_INFO
#define BOT_NEW_DLL_SLOT_INFO(slot, number, ...) \
  template <>                                    \
  struct NewDllSlotInfo<NewDllSlot::slot> {      \
    using Signature = __VA_ARGS__;               \
    static constexpr const char* kName = #slot;  \
    static constexpr int kNumber = number;       \
  };
BOT_NEW_DLL_SLOTS(BOT_NEW_DLL_SLOT_INFO)
#undef BOT_NEW_DLL_SLOT_INFO

// The game's entity functions, called by the engine: 50 addresses in slot order.
struct EntityApiFunctions {
  void* slots[kEntityApiSlotCount];

  template <EntitySlot S>
  auto get() const {
    return reinterpret_cast<typename EntitySlotInfo<S>::Signature*>(slots[static_cast<int>(S)]);
  }
  template <EntitySlot S>
  void set(typename EntitySlotInfo<S>::Signature* function) {
    slots[static_cast<int>(S)] = reinterpret_cast<void*>(function);
  }
};
static_assert(sizeof(EntityApiFunctions) == kEntityApiSlotCount * sizeof(void*));

// The game's later additions: 5 addresses in slot order.
struct NewDllFunctions {
  void* slots[kNewDllSlotCount];

  template <NewDllSlot S>
  auto get() const {
    return reinterpret_cast<typename NewDllSlotInfo<S>::Signature*>(slots[static_cast<int>(S)]);
  }
  template <NewDllSlot S>
  void set(typename NewDllSlotInfo<S>::Signature* function) {
    slots[static_cast<int>(S)] = reinterpret_cast<void*>(function);
  }
};
static_assert(sizeof(NewDllFunctions) == kNewDllSlotCount * sizeof(void*));

// The two tables through which the plug-in calls the game's own functions.
// In host mode the host owns the record and fills it; stand-alone the
// plug-in's own record points at its private copies.
struct GameLibraryTables {
  EntityApiFunctions* entity_api;
  NewDllFunctions* new_dll;
};

// The game library's exports as the engine calls them.
using GiveFnptrsToDllFn = void (*)(struct EngineFunctions* engine, struct EngineGlobals* globals);
using GetEntityApiFn = int (*)(EntityApiFunctions* table, int version);
using GetNewDllFunctionsFn = int (*)(NewDllFunctions* table, int* version);
using BlendingInterfaceFn = int (*)(int version, void** interface, void* studio, float (*rotation)[3][4],
                                    float (*bone)[128][3][4]);
// A class factory export ("player", "weapon_famas", ...): builds the game's
// object for the entity whose variables it gets.
using EntityFactoryFn = void (*)(EntityVars* vars);

// The physics interface the engine asks of its game library.
inline constexpr int kPhysicsInterfaceVersion = 6;
struct PhysicsInterface {
  int version;  // written by the game: 6
  // Creates an entity by class name: 1 done, -1 not known (the engine then
  // does it itself).
  int (*create_entity)(Edict* entity, const char* classname);
  // Handled by the game: 1, else 0.
  int (*physics_entity)(Edict* entity);
};
using GetPhysicsInterfaceFn = int (*)(int version, void* engine_physics, PhysicsInterface* out);

}  // namespace bot
