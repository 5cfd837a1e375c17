// The quiet engine of the client's test world: every table the library takes, answering at once from a few
// scripted records and, when one is set, from the box world; no entry logs or allocates, each counts its call.
//
// The fuzz targets, the benchmarks and the tests that count allocations drive the library through it; the test
// engine (tests/testengine) is the one that records and traps. Growing it: a new entry answers from a field
// below, starts with Called() (TriangleCalled() in the triangle API, Looked() for a lookup by name) and joins
// its table in CQuietEntries::Fill.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/engine/engine.h"
#include "tests/boxworld/box_world.h"

// The interfaces besides the main table the library is to hold (the main table is always held).
enum QuietInterface : unsigned { kQuietRender = 1, kQuietMobile = 2, kQuietStudio = 4 };

// A console variable as the engine keeps it.
struct CQuietCvar {
  CvarRecord record;  // record.name and record.text point at the two fields below
  char name[64];
  char text[256];
};

// A user message hooked or a command added, by name; a later one under the same name replaces it.
template <class Handler>
struct CQuietHook {
  char name[64];
  Handler handler;
};

// A native object the mobile interface offers by name.
struct CQuietNative {
  const char* name;
  void* object;
};

// What the studio interface draws from: the entity, the players, the frame and the bone matrices.
struct CQuietStudio {
  EntityRecord entity;  // currentEntity
  EntityStateRecord playerStates[64];
  PlayerAnimRecord playerRecords[64];
  ModelRecord* playerModel = nullptr;  // every player's model
  int frameCount = 0;
  double currentTime = 1.0, previousTime = 0.99;
  int accelerated = 1;
  BoneMatrix bones[kStudioMaxBones], light[kStudioMaxBones], alias[1], rotation[1];
  int drawn = 0, total = 0;  // modelCounters
  int subModelsDrawn = 0;
  void* blocks = nullptr;  // allocCleared's, chained through a word before each, freed by FreeBlocks
};

// The one engine lives in static storage, zeroed before it starts; its large records are left to that, so that
// a program's resident size grows by them only as they are used.
class CQuietEngine {
 public:
  static constexpr int kCvars = 512;
  static constexpr int kHooks = 512;
  static constexpr int kEntities = 33;  // the world and 32 players
  static constexpr int kModels = 256;
  static constexpr int kEventHooks = 64;
  static constexpr int kTempEntities = 64;
  static constexpr int kLights = 4;

  CQuietEngine();

  // The scripted world.
  float time = 0.0f;
  const float* clock = &time;  // clientTime answers *clock
  int maxClients = 32;
  const char* gameDirectory = "dunmark";
  const char* levelName = "maps/de_fuzz.bsp";
  int spectatorOnly = 0;
  float viewAngles[3]{};  // getViewAngles / setViewAngles
  float clientMaxSpeed = 250.0f;
  bool worldAxes = false;  // angleVectors answers the world's axes whatever the angles, sparing its sines
  const char* commandArgs[4] = {"", "", "", ""};  // cmdArgv; cmdArgc answers 1
  // Random numbers: the low bound, or with uniformRandom a uniform draw from this source.
  bool uniformRandom = false;
  uint32_t randomState = 1;
  // Players 1..64 by name (null: an empty slot); every third is empty unless SetPlayers(true).
  const char* playerNames[65]{};
  int localPlayer = 1;  // the local player's entity number, 0 for none
  // entityByIndex answers these (the own records by default; entity 0 carries the map's entity text).
  EntityRecord ownEntities[kEntities];
  EntityRecord* entities = ownEntities;
  int entityCount = kEntities;
  EntityRecord viewModel;
  // Models: the engine's modelByIndex answers spriteModel for any index above 0; the studio interface's
  // modelByIndex, and loadModel and modelByName by name, answer the list (index 0 unused).
  ModelRecord sprite{};  // four frames
  ModelRecord* spriteModel = nullptr;
  ModelRecord* models[kModels];
  int modelCount = 0;
  bool (*missingSprite)(const char* path) = nullptr;  // when set, the paths it names load as 0
  CBoxWorld* world = nullptr;                         // when set: traces, contents and the event API's world queries
  int traceHull = 0;                                  // eventApi.setTraceHull
  float viewHeight[3] = {0.0f, 0.0f, 17.0f};          // eventApi.localViewHeight
  // The renderer: readMatrix answers these (0x0BA6 the model-view, 0x0BA1 the projection), identity at first.
  float modelview[16]{};
  float projection[16]{};
  // boxPotentiallyVisible answers 0 for a box wholly inside this area; each test first descends pvsDepth
  // planes, standing in for the engine's walk down its node tree.
  float hiddenMins[3] = {1e30f, 1e30f, 1e30f}, hiddenMaxs[3] = {1e30f, 1e30f, 1e30f};
  int pvsDepth = 0;
  float sampledLight[3] = {128.0f, 128.0f, 128.0f};
  int offScreenEvery = 5;  // projectToScreen puts every n-th point it is asked about behind the view (0: none)
  int mapImageFrames = 0;  // loadMapImage: a picture of this many frames, none at 0
  const CQuietNative* natives = nullptr;  // mobileApi.getNativeObject
  int nativeCount = 0;
  CvarRecord effectsSwitch{"on", nullptr, 0, 1.0f, nullptr};  // the HUD's sparks, wall puffs and right hand
  CQuietStudio studio;

  // What the library made and asked for.
  bool countCalls = false;  // calls and triangleCalls count only while this is on: an increment a call shows in a
                            // frame of 10,000 particles
  long calls = 0;           // every entry but the triangle API's and the two lookups by name below
  long triangleCalls = 0;   // the triangle API's
  long lookups = 0;         // findCvar and getNativeObject (the studio's cvarByName too)
  long nativeLookups = 0;   // getNativeObject
  int pvsCalls = 0;
  int events = 0;      // playbackEvent
  int animations = 0;  // weaponAnim and the event API's weaponAnimation
  int effects = 0;     // sounds, decals, particles, streaks, sparks and trails
  int texturesAlive = 0;
  int nextTexture = 1;
  CQuietCvar cvars[kCvars];
  int cvarCount = 0;
  CQuietHook<UserMessageHandlerFn> messages[kHooks];
  int messageCount = 0;
  CQuietHook<CommandHandlerFn> commands[kHooks];
  int commandCount = 0;
  const char* eventScripts[kEventHooks];  // hookEvent, in call order
  EventHandlerFn eventHandlers[kEventHooks];
  int eventHookCount = 0;
  TempEntityRecord tempEntities[kTempEntities];  // a ring: the oldest record is handed out again
  int nextTempEntity = 0;
  DynamicLight lights[kLights];  // allocDlight hands these out in turn, cleared
  int nextLight = 0;

  // The tables, as Start hands them to the library.
  EngineFuncTable table{};
  TriangleApi triangleApi{};
  EffectsApi effectsApi{};
  EventApi eventApi{};
  DemoApi demoApi{};
  RenderInterface render{};
  MobileInterface mobile{};
  StudioEngineInterface studioApi{};

  // Names players 1..64, or every one but each third.
  void SetPlayers(bool all);
  // The variable under name, registered with text when it is new, else set to text.
  CvarRecord* Cvar(const char* name, const char* text);
  // What the library hooked or added under a name, null when nothing.
  UserMessageHandlerFn Message(const char* name) const;
  CommandHandlerFn Command(const char* name) const;
  // The handler hooked for an event script (any case), null when none.
  EventHandlerFn EventHandler(const char* script) const;
  // The next loadGameFile answers with a copy of exactly these bytes (no terminator); none after Start.
  void SetFile(const uint8_t* data, size_t size);
  // The world entity's entity text (null: no text).
  void SetMapEntities(const char* text);
  // Frees the studio's allocCleared blocks.
  void FreeBlocks();

 private:
  friend void QuietEngine_Start(unsigned interfaces);
  friend struct CQuietEntries;
  const uint8_t* file_ = nullptr;
  size_t fileSize_ = 0;
  bool hasFile_ = false;
  ModelRecord worldModel_{};
  HudTitleMessage title_{};
  TraceResult trace_{};
};

CQuietEngine& QuietEngine();

// The first call copies the tables into the library's bridge; every call holds the main table and the interfaces
// named, and forgets the file of the last input. The scripted state stays as the caller left it.
void QuietEngine_Start(unsigned interfaces = 0);
// Start, and the HUD's screen, number sizes and display variables as the engine's first frame leaves them; the
// HUD aims at nothing, so angleVectors answers the world's axes.
void QuietEngine_StartHud();
// Start with the render interface, over the box world: the game folder "halvornr" (so every weapon event
// hooks), the real angle vectors, a seeded random source, time 100, the four-frame sprite for every model index and the
// sparks, wall puffs and right hand on; then the events are hooked.
void QuietEngine_StartEvents(CBoxWorld* world);
// Start with the studio interface and its renderer's variables as the fuzz target and the benchmark draw with
// (no shadows).
void QuietEngine_StartStudio();
// Over another engine's kept table: the entries the weapon prediction calls answer quietly, without the event
// API, so the weapon step neither logs nor allocates.
void QuietEngine_QuietWeaponEntries(EngineFuncTable& kept);
