// The test engine: tables whose every entry records its call, simulates what
// the library relies on, and traps the entries no caller may use.
//
// Growing it: a new engine service gets its state in a class of its own file
// (like CCvarStore), a member here, and its fakes in the entries file of its
// table (engine_entries.cpp, subtable_entries.cpp, interface_entries.cpp),
// each fake starting with log.Record. A slot without a fake stays a trap.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "tests/boxworld/box_world.h"
#include "tests/testengine/call_log.h"
#include "tests/testengine/commands.h"
#include "tests/testengine/cvars.h"
#include "tests/testengine/ext_service.h"
#include "tests/testengine/game_files.h"
#include "tests/testengine/http_service.h"
#include "tests/testengine/hud_script.h"
#include "tests/testengine/sprites.h"
#include "tests/testengine/studio_world.h"
#include "tests/testengine/temp_entities.h"
#include "tests/testengine/user_messages.h"

// The engine's game menu, as a native object "MenuFactory" hands it out.
class CTestGameMenu final : public IGameMenu {
 public:
  void Slot0() override;
  bool Init(void* createInterface) override;
  void Slot2() override;
  bool IsOpen() override;
  bool IsBusy() override;
  int KeyEvent(int key, int down) override;
  void SetCursorPos(int x, int y) override;
  void Slot7() override;
  void Slot8() override;
  void Slot9() override;
  void Slot10() override;
  void Slot11() override;
  void Slot12() override;
  void Slot13() override;
  void Slot14() override;
  void Slot15() override;
  void Slot16() override;
  void OpenMenu(int id, int option, int extra) override;
  void Close() override;

  bool initResult = true;        // scripted answers
  bool open = false;             // OpenMenu opens, Close closes
  void* initArgument = nullptr;  // what Init was given
};

struct CTestPlayer {
  std::string name;  // empty: no player in this slot
  PlayerInfoRecord info{};
};

class CTestEngine {
 public:
  static constexpr int kEntities = 128;

  CTestEngine();
  // Back to a fresh engine: new tables, empty stores, default screen and time.
  void Reset();

  // Scripted world.
  float time = 0.0f;  // clientTime
  int maxClients = 32;
  std::string levelName;
  std::string gameDirectory = "dunmark";
  int spectatorOnly = 0;
  int mouseX = 0, mouseY = 0;
  float viewAngles[3]{};  // getViewAngles / setViewAngles
  float clientMaxSpeed = 250.0f;
  int localPlayerIndex = 0;  // 0: no local player entity
  bool demoRecording = false;
  bool demoPlayingBack = false;
  ScreenInfo screen{};
  std::map<std::string, void*> nativeObjects;      // what mobileApi.getNativeObject answers
  std::map<std::string, std::string> keyBindings;  // binding -> key name
  std::map<std::string, int> modelIndices;         // eventApi.modelIndex and loadModel answers
  std::deque<int32_t> randomLongs;                 // scripted answers, then the low bound
  std::deque<float> randomFloats;
  // With the queues empty: false answers the low bound, true a uniform draw from a fixed-seed source.
  bool uniformRandom = false;
  uint32_t randomState = 1;
  uint32_t NextRandom() {
    randomState = randomState * 1664525u + 1013904223u;
    return randomState >> 8;
  }
  CTestPlayer players[65];
  std::unique_ptr<EntityRecord[]> entities;  // entityByIndex
  std::set<int> missingEntities;             // indices entityByIndex answers with null
  std::unique_ptr<EntityRecord> viewModelEntity;

  // Services.
  CCallLog log;
  CCvarStore cvars;
  CCommandRegistry commands;
  CUserMessages messages;
  CGameFiles files;
  CSpriteRegistry sprites;
  CTestGameMenu gameMenu;
  CExtensionService ext;  // the engine's extension functions, offered through nativeObjects
  CHttpService http;      // HTTP_GetToMemory and HTTP_CancelMemoryRequests behind ext
  CHudScript hud;         // textMessageGet, playerInfoValue, "WindowInsets"
  CStudioWorld studioWorld;
  std::vector<EventHandlerFn> eventHooks;  // hookEvent, in call order
  std::vector<std::string> eventScripts;
  std::vector<std::string> precachedEvents;  // precacheEvent: the script of index i + 1
  float localVelocity[3]{};                  // what playbackEvent puts into the local player's events
  int localDucking = 0;
  float localViewOffset[3]{0.0f, 0.0f, 17.0f};  // eventApi.localViewHeight
  int playedEvents = 0;                         // events handed to a handler
  CTempEntityPool tempEntities;                 // effectsApi.tempModel, animatedSprite, allocTempEntity
  CBoxWorld* world = nullptr;  // when set: answers traceLine, pointContents and the event API's world queries
  int traceHull = 0;           // eventApi.setTraceHull
  int waterEntity = -1;        // what waterEntityAt answers
  DynamicLight lights[32]{};   // effectsApi.allocDlight hands these out in turn, cleared
  int lightCount = 0;          // lights handed out
  int nextTexture = 1;
  // Every texture createTexture made and freeTexture has not yet released, by id.
  struct CTexture {
    std::string name;
    int width = 0, height = 0, flags = 0;
    std::vector<uint8_t> rgba;
  };
  std::map<int, CTexture> textures;
  int refuseTexturesAfter = -1;             // >= 0: createTexture answers 0 once this many more were made
  int mouseGrabbed = 0;                     // what mouseGrabbed answers
  std::map<int, std::string> uniqueIds;     // playerUniqueId: 16 bytes by player; none for others
  int textureWidth = 0, textureHeight = 0;  // renderApi.getParameter 1 and 2
  TraceResult trace{};
  // The renderer: readMatrix answers these (0x0BA6 the model-view, 0x0BA1 the projection; identity at reset).
  float modelviewMatrix[16]{};
  float projectionMatrix[16]{};
  // boxPotentiallyVisible answers 0 for a box wholly inside one of these, else 1, and counts its calls.
  struct CBox {
    float mins[3], maxs[3];
  };
  std::vector<CBox> hiddenAreas;
  int pvsCalls = 0;
  float sampledLight[3]{1.0f, 1.0f, 1.0f};  // what sampleLight answers
  // loadMapImage answers the sprite registered here under the path, null for any other.
  std::map<std::string, SpriteHandle> mapImages;
  // projectToScreen: when set, answers for every point (0 in view, nonzero behind); else the centre, in view.
  std::function<int(const float* world, float* screen)> project;
  // The mobile interface's client buttons as the engine keeps them: added by name, removed by pattern.
  std::vector<std::string> touchButtons;
  // The world's model, whose entity text entityByIndex(0) carries.
  ModelRecord worldModel{};
  std::string mapEntities;
  void SetMapEntities(const std::string& text);

  // The tables handed to the library.
  EngineFuncTable table{};
  TriangleApi triangleApi{};
  EffectsApi effectsApi{};
  EventApi eventApi{};
  DemoApi demoApi{};
  RenderInterface render{};
  MobileInterface mobile{};
  StudioEngineInterface studio{};

  // Offers the game menu through "MenuFactory".
  void OfferGameMenu();
  // A player in slot 1..64 with a name.
  void SetPlayer(int index, const std::string& name);
  EntityRecord* Entity(int index);

  // Events as the engine keeps them: an index per precached script, the handler last hooked for a script.
  uint16_t PrecacheEvent(const char* script);
  uint16_t EventIndex(const std::string& script) const;  // 0 when never precached
  EventHandlerFn HookedHandler(const std::string& script) const;
  // The engine's playback of an event of the local player: at once, to the hooked handler, with the
  // local player as the shooter; false when no handler is hooked for the index's script.
  bool PlaybackLocal(int flags, uint16_t index, const float* origin, const float* angles, float f1, float f2, int i1,
                     int i2, int b1, int b2);
  // An event as the server sends it: its arguments handed to the script's handler.
  bool PlayEvent(const std::string& script, EventArgs& args);
  // The next light of the ring, cleared and keyed.
  DynamicLight* AllocLight(int key);
  // A sprite registered under path whose eventApi.modelIndex and modelByIndex answer it.
  int AddModel(const std::string& path, int frames = 1);
};

CTestEngine& TestEngine();

// Installers of each table's fakes.
void InstallEngineEntries(CTestEngine& engine);
void InstallSubtableEntries(CTestEngine& engine);
void InstallInterfaceEntries(CTestEngine& engine);
void InstallStudioEntries(CTestEngine& engine);
