// The engine's entity record, its variables and the small records that travel with them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bot {

// Offset of a text in the engine's string pool, counted from the globals' string base.
using EngineString = int32_t;

// Entity flag bits (EntityVars::flags).
enum EntityFlag : int32_t {
  kFlagFly = 0x1,
  kFlagSwim = 0x2,
  kFlagClient = 0x8,
  kFlagGodMode = 0x40,
  kFlagNoTarget = 0x80,
  kFlagOnGround = 0x200,
  kFlagPartialGround = 0x400,
  kFlagWaterJump = 0x800,
  kFlagFrozen = 0x1000,
  kFlagFakeClient = 0x2000,
  kFlagDucking = 0x4000,
  kFlagNoUse = 0x8000,  // entity searches skip entities with this bit
  kFlagProxy = 0x100000,
  kFlagKillMe = 0x40000000,
  kFlagDormant = static_cast<int32_t>(0x80000000u),
};

// Move types (EntityVars::movetype).
enum MoveType : int32_t {
  kMoveNone = 0,
  kMoveWalk = 3,
  kMoveStep = 4,
  kMoveFly = 5,
  kMoveToss = 6,
  kMovePush = 7,
  kMoveNoClip = 8,
  kMovePushStep = 13,
};

// Render effects bit that hides an entity.
inline constexpr int32_t kEffectNoDraw = 0x80;
inline constexpr int32_t kEffectDimLight = 0x8;

// The variables of one entity. The engine owns the record; the game and the
// plug-in read and write its fields. Vectors are three floats.
struct EntityVars {
  EngineString classname;    // entity class, e.g. "player"
  EngineString globalname;   // unused by the plug-in
  float origin[3];           // position
  float oldorigin[3];        // position of the previous frame
  float velocity[3];         // units per second
  float basevelocity[3];     // velocity of what the entity stands on
  float movedir[3];          // brush entities' move direction
  float angles[3];           // model angles
  float avelocity[3];        // angular velocity
  float punchangle[3];       // view kick
  float v_angle[3];          // view angles of a player
  float endpos[3];           // unused by the plug-in
  float startpos[3];         // unused by the plug-in
  float fixangle;            // unused by the plug-in
  float ideal_pitch;         // unused by the plug-in
  float ideal_yaw;           // unused by the plug-in
  float yaw_speed;           // unused by the plug-in
  int32_t modelindex;        // engine model index
  EngineString model;        // model name
  EngineString viewmodel;    // first-person weapon model
  EngineString weaponmodel;  // third-person weapon model
  float absmin[3];           // world-space bounds
  float absmax[3];
  float mins[3];  // model-space bounds
  float maxs[3];
  float size[3];     // maxs - mins
  float ltime;       // brush entities' local time
  float nextthink;   // when the game thinks for it next
  int32_t movetype;  // MoveType
  int32_t solid;     // collision kind
  int32_t skin;
  int32_t body;
  int32_t effects;  // render effect bits
  float gravity;    // gravity factor
  float friction;
  int32_t light_level;  // engine light at the entity
  int32_t sequence;
  float frame;
  float animtime;
  float framerate;
  float scale;
  int32_t rendermode;
  float renderamt;
  float rendercolor[3];
  int32_t renderfx;
  float health;
  float max_health;
  float frags;
  int32_t weapons;  // weapon bit set
  float takedamage;
  int32_t deadflag;    // 0 alive
  float view_ofs[3];   // eye position from origin
  int32_t button;      // pressed buttons
  int32_t oldbuttons;  // buttons of the previous command
  int32_t impulse;
  struct Edict* chain;
  struct Edict* dmg_inflictor;
  struct Edict* enemy;
  struct Edict* aiment;
  struct Edict* owner;
  struct Edict* groundentity;
  struct Edict* containing_entity;  // the entity's own edict
  int32_t spawnflags;
  int32_t flags;  // EntityFlag bits
  int32_t team;
  float armorvalue;
  int32_t waterlevel;
  int32_t watertype;
  EngineString target;
  EngineString targetname;
  EngineString netname;  // player name
  EngineString message;
  float dmg_take;
  float dmg_save;
  float dmg;
  float dmgtime;
  float speed;
  float maxspeed;
  float fov;
  int32_t weaponanim;
  float fall_velocity;
  int32_t iuser[4];        // game-defined
  float fuser[4];          // game-defined
  float vuser[4][3];       // game-defined
  struct Edict* euser[4];  // game-defined
  uint8_t reserved[100];   // room to 720 bytes, the engine's size
};
static_assert(sizeof(EntityVars) == 720);

// One entity slot of the engine. Entity numbers are (edict - world) / 864.
struct Edict {
  int32_t free;    // non-zero: the slot is unused
  int32_t serial;  // bumped each time the slot is reused
  void* area[2];   // engine's area links
  int32_t headnode;
  int32_t num_leafs;
  int16_t leafnums[48];
  float freetime;      // engine time of the release
  void* private_data;  // the game's object for the entity
  EntityVars v;
};
static_assert(sizeof(Edict) == 864);
static_assert(offsetof(Edict, v) == 144);

// The result of a line or hull trace; the engine fills every field.
struct TraceResult {
  int32_t allsolid;    // the whole trace lay in solid
  int32_t startsolid;  // it began in solid
  int32_t inopen;
  int32_t inwater;
  float fraction;   // 1 = not blocked
  float endpos[3];  // where it stopped
  float plane_dist;
  float plane_normal[3];  // normal of the surface hit
  Edict* hit;             // entity hit; null when nothing
  int32_t hitgroup;
};

// A key and value of an entity's spawn text, handed to the game's KeyValue.
struct KeyValueData {
  const char* classname;  // set by the engine
  const char* key;        // set by the engine
  const char* value;      // set by the engine
  int32_t handled;        // set by the game when it took the pair
};

// One player command of the engine's movement code (the parts the plug-in reads).
struct UserCommand {
  int16_t lerp_msec;
  uint8_t msec;
  float viewangles[3];
  float forwardmove;
  float sidemove;
  float upmove;
  uint8_t lightlevel;
  uint16_t buttons;
  uint8_t impulse;
};

// The shared movement record handed to the game's PlayerMove entry.
struct PlayerMove {
  int32_t player_index;  // engine's player number
  int32_t server;        // non-zero on the server
  float time;
  float frametime;
  float origin[3];
  float velocity[3];
  float angles[3];
  int32_t flags;
  int32_t movetype;
  int32_t dead;
  int32_t num_physents;  // entities the move collides with
  struct PhysEntity {
    int32_t info;  // entity number
    void* model;   // engine world model for entity 0
    float origin[3];
  } physents[600];
  UserCommand cmd;
};

}  // namespace bot
