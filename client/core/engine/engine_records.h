// Records that cross the engine boundary, laid out once for the library and the test engine.
#pragma once

#include <cstddef>
#include <cstdint>

// Where the engine fixes a byte offset the record asserts it below; every other
// field sits where this header puts it, and both sides use this header only.

struct ModelRecord;
struct ViewParams;       // the view record handed to V_CalcRefdef
struct PlayerMoveState;  // the shared-movement record
struct KeyButton;        // one input button; the library owns these
struct LightingRecord;   // the engine's model lighting record
struct PhysEntRecord;    // the engine's collision record of an entity
struct DynamicLight;     // a dynamic light from effectsApi.allocDlight
struct StudioHeader;     // a studio model file header, handed over as stored
struct StudioBodyPart;
struct StudioSubModel;
struct PlayerAnimRecord;  // per-player animation record of the studio engine

// A console variable as the engine keeps it; callers read text and value directly.
struct CvarRecord {
  const char* name;  // engine-owned name
  char* text;        // current value as text
  int32_t flags;     // registration flags
  float value;       // current value as a float
  CvarRecord* next;  // engine's own chaining
};

// Screen information; the caller sets `size` to sizeof(ScreenInfo) (532) before a fetch.
struct ScreenInfo {
  int32_t size;             // caller sets
  int32_t width;            // engine fills: HUD width in pixels
  int32_t height;           // engine fills: HUD height
  int32_t flags;            // engine fills
  int32_t charHeight;       // engine fills: console font height
  int16_t charWidths[256];  // engine fills: console font widths by byte
};
static_assert(sizeof(ScreenInfo) == 532);

struct HudSpriteRect {
  int32_t left, right, top, bottom;
};

// One line of a HUD sprite list as loadSpriteList returns it.
struct HudSpriteRecord {
  char name[64];       // HUD sprite name
  char sprite[64];     // sprite file name, used as "sprites/%s.spr"
  int32_t unused;      // not read by the library
  int32_t resolution;  // 320 or 640
  HudSpriteRect rect;  // frame rectangle inside the sprite
};
static_assert(sizeof(HudSpriteRecord) == 152);

// What getPlayerInfo fills for one player.
struct PlayerInfoRecord {
  const char* name;     // engine fills; null for an empty slot
  int16_t ping;         // engine fills
  uint8_t thisPlayer;   // engine fills: 1 for the local player
  uint8_t spectator;    // engine fills
  uint8_t packetLoss;   // engine fills
  const char* model;    // engine fills
  int16_t topColor;     // engine fills
  int16_t bottomColor;  // engine fills
  uint64_t uniqueId;    // engine fills
};

// Per-frame client data of HUD_UpdateClientData; the library writes fov back.
struct ClientDataRecord {
  float origin[3];      // engine sets
  float viewAngles[3];  // engine sets
  int32_t weaponBits;   // engine sets
  float fov;            // library writes
};

// An entity's network state; also the player state of the prediction records (340 bytes).
struct EntityStateRecord {
  int32_t entityType;     // 0
  int32_t number;         // 4
  float messageTime;      // 8
  int32_t messageNumber;  // 12
  float origin[3];        // 16
  float angles[3];        // 28
  int32_t modelIndex;     // 40
  int32_t sequence;       // 44
  float frame;            // 48
  int32_t colorMap;       // 52: low byte top colour, next byte bottom colour
  int16_t skin;           // 56
  int16_t solid;          // 58
  int32_t effects;        // 60
  float scale;            // 64
  uint8_t entityFlags;    // 68
  uint8_t pad69[3];
  int32_t renderMode;      // 72
  int32_t renderAmount;    // 76
  uint8_t renderColor[3];  // 80
  uint8_t pad83;
  int32_t renderFx;       // 84
  int32_t moveType;       // 88
  float animTime;         // 92
  float frameRate;        // 96
  int32_t body;           // 100
  uint8_t controller[4];  // 104
  uint8_t blending[4];    // 108
  float velocity[3];      // 112
  float mins[3];          // 124
  float maxs[3];          // 136
  int32_t aimEntity;      // 148
  int32_t owner;          // 152
  float friction;         // 156
  float gravity;          // 160
  int32_t team;           // 164
  int32_t playerClass;    // 168
  int32_t health;         // 172
  int32_t spectator;      // 176
  int32_t weaponModel;    // 180
  int32_t gaitSequence;   // 184
  float baseVelocity[3];  // 188
  int32_t useHull;        // 200
  int32_t oldButtons;     // 204
  int32_t onGround;       // 208
  int32_t stepLeft;       // 212
  float fallVelocity;     // 216
  float fov;              // 220
  int32_t weaponAnim;     // 224
  float startPos[3];      // 228
  float endPos[3];        // 240
  float impactTime;       // 252
  float startTime;        // 256
  int32_t iuser[4];       // 260
  float fuser[4];         // 276
  float vuser[4][3];      // 292
};
static_assert(sizeof(EntityStateRecord) == 340);
static_assert(offsetof(EntityStateRecord, origin) == 16);
static_assert(offsetof(EntityStateRecord, sequence) == 44);
static_assert(offsetof(EntityStateRecord, gaitSequence) == 184);
static_assert(offsetof(EntityStateRecord, oldButtons) == 204);
static_assert(offsetof(EntityStateRecord, fuser) == 276);

// The local player's predicted data (476 bytes).
struct LocalPlayerData {
  float origin[3];         // 0
  float velocity[3];       // 12
  int32_t viewModel;       // 24
  float punchAngles[3];    // 28
  int32_t flags;           // 40
  int32_t waterLevel;      // 44
  int32_t inDuck;          // 48
  int32_t stepSoundTime;   // 52
  int32_t duckTime;        // 56
  int32_t swimTime;        // 60
  float health;            // 64
  int32_t waterJumpTime;   // 68
  int32_t teamState;       // 72
  int32_t pushTime;        // 76
  int32_t reserved80[3];   // 80
  float maxSpeed;          // 92
  float fov;               // 96
  int32_t weaponAnim;      // 100
  int32_t weaponId;        // 104
  int32_t ammo[4];         // 108: the four calibre counters
  float nextAttack;        // 124
  int32_t reserved128[2];  // 128
  int32_t deadFlag;        // 136
  char physInfo[256];      // 140
  int32_t iuser[4];        // 396: iuser[2] at 404 carries the extra state bits
  float fuser[4];          // 412
  float vuser[4][3];       // 428
};
static_assert(sizeof(LocalPlayerData) == 476);
static_assert(offsetof(LocalPlayerData, health) == 64);
static_assert(offsetof(LocalPlayerData, maxSpeed) == 92);
static_assert(offsetof(LocalPlayerData, weaponId) == 104);
static_assert(offsetof(LocalPlayerData, nextAttack) == 124);
static_assert(offsetof(LocalPlayerData, deadFlag) == 136);
static_assert(offsetof(LocalPlayerData, iuser) + 8 == 404);
static_assert(offsetof(LocalPlayerData, vuser) + 12 == 440);

// One weapon's predicted state (88 bytes).
struct WeaponPredictionRecord {
  int32_t id;            // 0
  int32_t clip;          // 4
  float primaryReady;    // 8
  float secondaryReady;  // 12
  float idleDue;         // 16
  int32_t reloading;     // 20
  int32_t reloadStage;   // 24
  float nextReloadStep;  // 28
  float pumpTimer;       // 32
  float reloadTime;      // 36
  float lastShotTime;    // 40
  float aimBonusTimer;   // 44
  int32_t recoilShots;   // 48
  int32_t modeBits;      // 52
  int32_t iuser[4];      // 56
  float fuser1;          // 72
  float throwStart;      // 76
  float throwRelease;    // 80
  float fuser4;          // 84
};
static_assert(sizeof(WeaponPredictionRecord) == 88);

constexpr int kWeaponRecordCount = 32;

// Everything the engine predicts for one command.
struct PredictedState {
  EntityStateRecord player;                            // 0
  LocalPlayerData client;                              // 340
  WeaponPredictionRecord weapons[kWeaponRecordCount];  // 816
};
static_assert(offsetof(PredictedState, client) == 340);
static_assert(offsetof(PredictedState, weapons) == 816);

// One movement command (52 bytes).
struct MoveCommand {
  int16_t lerpMs;      // 0
  uint8_t durationMs;  // 2: filled by the engine
  uint8_t pad3;
  float viewAngles[3];  // 4
  float forwardMove;    // 16
  float sideMove;       // 20
  float upMove;         // 24
  uint8_t lightLevel;   // 28
  uint8_t pad29;
  uint16_t buttons;      // 30
  uint8_t impulse;       // 32
  uint8_t weaponSelect;  // 33
  uint8_t pad34[2];
  int32_t impactIndex;      // 36
  float impactPosition[3];  // 40
};
static_assert(sizeof(MoveCommand) == 52);
static_assert(offsetof(MoveCommand, buttons) == 30);
static_assert(offsetof(MoveCommand, weaponSelect) == 33);

constexpr int kEntityAttachments = 4;

// The engine's client entity.
struct EntityRecord {
  int32_t index;                // 0
  int32_t player;               // 4: nonzero for players
  EntityStateRecord baseline;   // 8
  EntityStateRecord prevState;  // 348
  EntityStateRecord curState;   // 688
  int32_t currentPosition;      // 1028
  uint8_t mouthOpen;            // 1032
  uint8_t pad1033[3];
  float prevAnimTime;          // 1036
  float sequenceTime;          // 1040
  uint8_t prevSeqBlending[2];  // 1044
  uint8_t pad1046[2];
  float prevOrigin[3];        // 1048
  float prevAngles[3];        // 1060
  int32_t prevSequence;       // 1072
  float prevFrame;            // 1076
  uint8_t prevController[4];  // 1080
  uint8_t prevBlending[2];    // 1084
  uint8_t pad1086[2];
  uint8_t history[1800];                    // 1088: the engine's position history
  float origin[3];                          // 2888
  float angles[3];                          // 2900
  float attachment[kEntityAttachments][3];  // 2912
  int32_t triviallyAccepted;                // 2960
  int32_t pad2964;
  ModelRecord* model;     // 2968
  void* engineLinks[2];   // 2976
  int32_t syncBase;       // 2992
  int32_t visFrame;       // 2996
  uint8_t floorColor[4];  // 3000
  int32_t pad3004;
};
static_assert(offsetof(EntityRecord, curState) == 688);
static_assert(offsetof(EntityRecord, origin) == 2888);
static_assert(offsetof(EntityRecord, model) == 2968);

// A temporary entity of the engine's pool.
struct TempEntityRecord {
  using HitFn = void (*)(TempEntityRecord* self, struct TraceResult* trace);
  using ThinkFn = void (*)(TempEntityRecord* self, float frameTime, float now);

  int32_t flags;           // 0
  float dieTime;           // 4
  float lastFrame;         // 8
  float x, y, z;           // 12
  float bounceFactor;      // 24
  int32_t hitSound;        // 28: the kind of sound a hit plays, 0 none
  TempEntityRecord* next;  // 32
  HitFn hitCallback;       // 40
  ThinkFn thinkCallback;   // 48
  int16_t priority;        // 56
  int16_t clientIndex;     // 58
  float offset[3];         // 60
  int32_t fadeSpeed;       // 72: the fade's speed; baseline.renderAmount stays the base render amount
  uint8_t reserved76[12];  // 76
  EntityRecord entity;     // 88: velocity in baseline.origin
};
static_assert(offsetof(TempEntityRecord, hitSound) == 28);
static_assert(offsetof(TempEntityRecord, next) == 32);
static_assert(offsetof(TempEntityRecord, hitCallback) == 40);
static_assert(offsetof(TempEntityRecord, fadeSpeed) == 72);
static_assert(offsetof(TempEntityRecord, entity) == 88);
static_assert(offsetof(TempEntityRecord, entity) + offsetof(EntityRecord, baseline) +
                  offsetof(EntityStateRecord, origin) ==
              112);
static_assert(offsetof(TempEntityRecord, entity) + offsetof(EntityRecord, baseline) +
                  offsetof(EntityStateRecord, renderAmount) ==
              172);
static_assert(offsetof(TempEntityRecord, entity) + offsetof(EntityRecord, curState) +
                  offsetof(EntityStateRecord, sequence) ==
              820);
static_assert(offsetof(TempEntityRecord, entity) + offsetof(EntityRecord, curState) +
                  offsetof(EntityStateRecord, body) ==
              876);
static_assert(offsetof(TempEntityRecord, entity) + offsetof(EntityRecord, curState) +
                  offsetof(EntityStateRecord, fuser) ==
              1052);
static_assert(offsetof(TempEntityRecord, entity) + offsetof(EntityRecord, origin) + 8 == 2984);
static_assert(offsetof(TempEntityRecord, entity) + offsetof(EntityRecord, model) == 3056);

// A model (studio model, sprite or brush model) as the engine keeps it.
struct ModelRecord {
  char name[64];       // first field: the model's path
  int32_t type;        // 3 = studio model, 2 = sprite
  int32_t frameCount;  // frames of a sprite
  float mins[3];
  float maxs[3];
  void* engineData;      // the engine's own
  void* studioGroups;    // the renderer's sequence-group table of this model, null until first needed
  const char* entities;  // the world's model: the map's entity text; null for every other model
};

// Model animation event handed to HUD_StudioEvent.
struct ModelEvent {
  int32_t frame;
  int32_t event;  // event number (5001, 5004, ...)
  int32_t type;
  char options[64];  // text argument
};

// Event arguments handed to event handlers (72 bytes).
struct EventArgs {
  int32_t flags;        // 0
  int32_t entityIndex;  // 4: shooter
  float origin[3];      // 8
  float angles[3];      // 20
  float velocity[3];    // 32
  int32_t ducking;      // 44
  float fparam1;        // 48
  float fparam2;        // 52
  int32_t iparam1;      // 56
  int32_t iparam2;      // 60
  int32_t bparam1;      // 64
  int32_t bparam2;      // 68
};
static_assert(sizeof(EventArgs) == 72);

// A trace result of traceLine and eventApi.playerTrace.
struct TraceResult {
  int32_t allSolid;        // 0
  int32_t startSolid;      // 4
  int32_t inOpen;          // 8
  int32_t inWater;         // 12
  float fraction;          // 16
  float endPos[3];         // 20
  float planeNormal[3];    // 32
  float planeDist;         // 44
  int32_t hitEntity;       // 48
  float deltaVelocity[3];  // 52
  int32_t hitGroup;        // 64
};
static_assert(offsetof(TraceResult, hitEntity) == 48);

// Sender address of a connectionless packet.
struct NetAddress {
  int32_t type;
  uint8_t ip[4];
  uint16_t port;
  uint8_t pad[2];
};

// A title message as textMessageGet returns it; the HUD fills its own records in the same layout.
struct HudTitleMessage {
  int32_t effect;     // 0 fade, 1 flicker, 2 scan-out
  uint8_t color1[4];  // main text colour
  uint8_t color2[4];  // effect colour
  float x, y;         // fraction of the screen; -1 centres
  float fadeIn;
  float fadeOut;
  float holdTime;
  float fxTime;
  const char* name;  // title name; "Custom" for the HUD's own records
  const char* text;  // lines separated by "\n"
};

// A dynamic light as effectsApi.allocDlight hands it out; the caller fills it.
struct DynamicLight {
  float origin[3];
  float radius;
  uint8_t color[3];  // r, g, b
  uint8_t pad15;
  float die;  // client time at which the light goes out
  float decay;
  float minLight;
  int32_t key;
  int32_t dark;
};

struct MovementSettings;

// The view record handed to V_CalcRefdef, in the engine's field order.
struct ViewParams {
  float eyeOrigin[3];
  float eyeAngles[3];
  float forward[3];
  float right[3];
  float up[3];
  float frameTime;
  float time;
  int32_t intermission;
  int32_t unused1[2];
  int32_t onGround;  // -1 undetermined, 0 in the air
  int32_t waterLevel;
  float predictedVelocity[3];
  float predictedOrigin[3];
  float eyeOffset[3];
  float unused2;
  float commandAngles[3];
  int32_t health;
  float crosshairAngles[3];
  float viewSize;
  float punchAngles[3];
  int32_t maxClients;
  int32_t viewEntity;
  int32_t unused3;
  int32_t maxEntities;
  int32_t unused4;
  int32_t hardware;
  int32_t smoothing;
  MoveCommand* command;
  MovementSettings* movementVars;
  int32_t viewport[4];  // x, y, width, height
  int32_t nextView;
  int32_t drawClientOnly;
};
