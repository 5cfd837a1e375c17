// The engine's player-movement record, its entity, trace and settings records and its operation table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/engine/engine_records.h"

// The movement's trace has exactly the fields of the engine's trace result, so one record serves both.
using MoveTrace = TraceResult;

// A collision entity of the movement record and of eventApi.physEntByIndex (232 bytes).
struct PhysEntRecord {
  char name[32];          // 0
  int32_t player;         // 32: non-zero for a player
  float origin[3];        // 36
  ModelRecord* model;     // 48: null when none
  void* studioModel;      // 56
  float mins[3];          // 64
  float maxs[3];          // 76
  int32_t info;           // 88: entity number
  float angles[3];        // 92
  int32_t solid;          // 104: 4 = brush
  int32_t contents;       // 108: contents code; -16 marks a ladder
  int32_t renderMode;     // 112
  float frame;            // 116
  int32_t sequence;       // 120
  uint8_t controller[4];  // 124
  uint8_t blending[2];    // 128
  uint8_t pad130[2];
  int32_t moveType;     // 132
  int32_t takeDamage;   // 136
  int32_t bloodDecal;   // 140
  int32_t team;         // 144
  int32_t classNumber;  // 148
  int32_t iuser[4];     // 152
  float fuser[4];       // 168
  float vuser[4][3];    // 184
};
using PhysEntity = PhysEntRecord;
static_assert(offsetof(PhysEntity, solid) == 104);
static_assert(offsetof(PhysEntity, renderMode) == 112);
static_assert(offsetof(PhysEntity, moveType) == 132);
static_assert(offsetof(PhysEntity, classNumber) == 148);
static_assert(sizeof(PhysEntity) == 232);

// World movement settings.
struct MovementSettings {
  float gravity;
  float stopSpeed;
  float spectatorMaxSpeed;
  float accelerate;
  float airAccelerate;
  float friction;
  float edgeFriction;
  float bounce;
  float stepSize;
  float maxVelocity;
  int32_t footsteps;  // 0: silent in multiplayer
  float rollAngle;
  float rollSpeed;
};

// A collision hull of a model as the engine keeps it; only the first node is read here.
struct MoveHull {
  void* clipNodes;
  void* planes;
  int32_t firstClipNode;
  int32_t lastClipNode;
  float clipMins[3];
  float clipMaxs[3];
};

// The engine operations the movement calls.
struct MoveOps {
  const char* (*infoValue)(const char* info, const char* key);
  int (*testPosition)(const float* position, MoveTrace* trace);  // blocking entity index or -1
  void (*conDevPrint)(const char* format, ...);
  void (*conPrint)(const char* format, ...);
  double (*floatTime)();
  void (*stuckTouch)(int entity, MoveTrace* trace);
  int (*pointContents)(const float* point, int* trueContents);
  int (*hullPointContents)(MoveHull* hull, int firstNode, const float* point);
  MoveTrace (*playerTrace)(const float* start, const float* end, int flags, int ignore);
  int32_t (*randomLong)(int32_t low, int32_t high);
  int (*modelType)(ModelRecord* model);  // 0 for a brush model
  void (*modelBounds)(ModelRecord* model, float* mins, float* maxs);
  MoveHull* (*hullForModel)(PhysEntity* entity, float* offset);
  float (*traceModel)(PhysEntity* entity, const float* start, const float* end, MoveTrace* trace);
  uint8_t* (*loadFile)(const char* path, int usage, int* length);
  void (*freeFile)(void* data);
  // The next line of a loaded file into buffer (at most size - 1 characters); null at the end.
  char* (*readLine)(uint8_t* data, int length, int* position, char* buffer, int size);
  void (*playSound)(int channel, const char* sample, float volume, float attenuation, int flags, int pitch);
  const char* (*traceTexture)(int ground, const float* start, const float* end);
};

constexpr int kMovePhysEntities = 600;
constexpr int kMoveMovingEntities = 64;
constexpr int kMoveTouched = 600;
constexpr int kMoveHulls = 4;

// Player flags.
constexpr int32_t kFlOnGround = 512;
constexpr int32_t kFlWaterJump = 2048;
constexpr int32_t kFlFrozen = 4096;
constexpr int32_t kFlDucking = 16384;
constexpr int32_t kFlControlled = 16777216;

// Movement types.
constexpr int32_t kMoveNone = 0;
constexpr int32_t kMoveWalk = 3;
constexpr int32_t kMoveFly = 5;
constexpr int32_t kMoveToss = 6;
constexpr int32_t kMoveNoClip = 8;
constexpr int32_t kMoveBounce = 10;

// Contents codes.
constexpr int kContentsEmpty = -1;
constexpr int kContentsSolid = -2;
constexpr int kContentsWater = -3;
constexpr int kContentsSlime = -4;
constexpr int kContentsLava = -5;
constexpr int kContentsCurrent0 = -9;
constexpr int kContentsCurrentDown = -14;
constexpr int kContentsLadder = -16;

// Command buttons the movement reads.
constexpr int kInAttack = 1;
constexpr int kInJump = 2;
constexpr int kInDuck = 4;
constexpr int kInForward = 8;
constexpr int kInBack = 16;
constexpr int kInMoveLeft = 512;
constexpr int kInMoveRight = 1024;

// The record the engine fills before every command and reads back after it.
struct PlayerMoveState {
  int32_t playerIndex;
  int32_t server;  // 1 on the server, 0 on the client
  int32_t multiplayer;
  float frameTime;  // seconds of this command
  float forward[3], right[3], up[3];
  float origin[3];
  float angles[3];
  float oldAngles[3];
  float velocity[3];
  float moveDirection[3];
  float baseVelocity[3];
  float viewOffset[3];
  float duckTime;  // milliseconds left in the crouch transition
  int32_t inDuck;
  int32_t stepSoundTime;  // milliseconds until the next footstep
  int32_t stepLeft;
  float fallVelocity;
  float punchAngle[3];
  float swimTime;
  int32_t flags;
  int32_t hull;  // 0 standing, 1 crouched, 2 point
  float gravity;
  float friction;
  int32_t oldButtons;
  float waterJumpTime;
  int32_t dead;
  int32_t deadFlag;
  int32_t spectator;
  int32_t moveType;
  int32_t groundEntity;  // -1 airborne
  int32_t waterLevel;
  int32_t waterType;
  int32_t oldWaterLevel;
  char textureName[256];
  char textureType;
  float maxSpeed;
  float clientMaxSpeed;
  int32_t iuser1;  // spectator mode
  int32_t iuser2;  // watched entity
  int32_t iuser3;  // bit 16 forbids crouching
  int32_t iuser4;
  float fuser1;
  float fuser2;  // jump slow-down timer, ms
  float fuser3;
  float fuser4;
  int32_t physEntityCount;
  PhysEntity physEntities[kMovePhysEntities];
  int32_t movingEntityCount;
  PhysEntity movingEntities[kMoveMovingEntities];
  MoveCommand command;
  int32_t touchCount;
  MoveTrace touched[kMoveTouched];
  char physInfo[256];
  MovementSettings* settings;
  float hullMins[kMoveHulls][3];
  float hullMaxs[kMoveHulls][3];
  int32_t playEffects;  // non-zero when sounds may be played
  MoveOps moveOps;
};
