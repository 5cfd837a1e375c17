// The test engine's state and its reset.
#include "tests/testengine/test_engine.h"

#include <cstdio>
#include <cstring>

#include "tests/testengine/traps.h"

// Holds one engine for the whole test process, which trap reports and game menu calls reach
// through TestEngine(). Reset builds its entire state and the constructor relies on it, so a new
// member needs a line there or its value leaks from one test into the next. Reset first empties
// the stores, then fills the function table with traps and lets the installers put their fakes
// over them. Scripted extras such as the game menu offer or the map entities come after a Reset,
// which drops them.
void ReportTrap(const char* table, int slot) { TestEngine().log.Trap(table, slot); }

CTestEngine& TestEngine() {
  // Built on the first call. The constructor runs Reset, so nothing Reset calls may itself call
  // TestEngine(): re-entering a static's initialisation is undefined.
  static CTestEngine engine;
  return engine;
}

CTestEngine::CTestEngine() { Reset(); }

void CTestEngine::Reset() {
  time = 0.0f;
  maxClients = 32;
  levelName.clear();
  gameDirectory = "dunmark";
  spectatorOnly = 0;
  mouseX = mouseY = 0;
  viewAngles[0] = viewAngles[1] = viewAngles[2] = 0.0f;
  clientMaxSpeed = 250.0f;
  localPlayerIndex = 0;
  demoRecording = demoPlayingBack = false;
  screen = ScreenInfo{};
  // Set after the assignment above, which would wipe it.
  screen.size = sizeof(ScreenInfo);
  screen.width = 640;
  screen.height = 480;
  screen.charHeight = 12;
  for (int16_t& w : screen.charWidths) w = 8;
  nativeObjects.clear();
  keyBindings.clear();
  modelIndices.clear();
  randomLongs.clear();
  randomFloats.clear();
  uniformRandom = false;
  randomState = 1;
  for (CTestPlayer& p : players) p = CTestPlayer{};
  // A new array each time, zeroed by the trailing (), so entity pointers taken before a Reset
  // dangle after it.
  entities.reset(new EntityRecord[kEntities]());
  for (int i = 0; i < kEntities; ++i) entities[i].index = i;
  missingEntities.clear();
  uniqueIds.clear();
  textureWidth = textureHeight = 0;
  viewModelEntity.reset(new EntityRecord());
  viewModelEntity->index = -1;
  // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, which gives the identity.
  for (int i = 0; i < 16; ++i) modelviewMatrix[i] = projectionMatrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
  hiddenAreas.clear();
  pvsCalls = 0;
  sampledLight[0] = sampledLight[1] = sampledLight[2] = 1.0f;
  mapImages.clear();
  project = nullptr;
  touchButtons.clear();
  // Dropped before the text is cleared, because its entities pointer leads into mapEntities.
  worldModel = ModelRecord{};
  mapEntities.clear();

  log.Clear();
  cvars.Clear();
  commands.Clear();
  messages.Clear();
  files.Clear();
  sprites.Clear();
  gameMenu = CTestGameMenu{};
  ext.Clear();
  http.Clear();
  hud.Clear();
  studioWorld.Reset();
  eventHooks.clear();
  eventScripts.clear();
  precachedEvents.clear();
  localVelocity[0] = localVelocity[1] = localVelocity[2] = 0.0f;
  localDucking = 0;
  localViewOffset[0] = localViewOffset[1] = 0.0f;
  localViewOffset[2] = 17.0f;
  playedEvents = 0;
  tempEntities.Clear();
  world = nullptr;
  traceHull = 0;
  waterEntity = -1;
  for (DynamicLight& light : lights) light = DynamicLight{};
  lightCount = 0;
  nextTexture = 1;
  textures.clear();
  refuseTexturesAfter = -1;
  mouseGrabbed = 0;
  trace = TraceResult{};
  // Follows the zeroing above: a fraction of 1 is a trace that ran its full length, while 0 would
  // mean it was stopped at its start.
  trace.fraction = 1.0f;

  // The traps go in first, since filling the table later would overwrite the fakes.
  FillWithTraps<kEngineTableName, kEngineTableSlots>(table);
  InstallEngineEntries(*this);
  InstallSubtableEntries(*this);
  InstallInterfaceEntries(*this);
}

namespace {
void* MenuFactory(const char* name, int* status) {
  TestEngine().log.Record("MenuFactory", name);
  bool known = name && std::strcmp(name, "GameMenuExports001") == 0;
  if (status) *status = known ? 0 : 1;
  // The cast to the interface comes before the conversion to void*, so a caller that casts the
  // result back to IGameMenu* gets the right address.
  return known ? static_cast<IGameMenu*>(&TestEngine().gameMenu) : nullptr;
}
}  // namespace

void CTestEngine::OfferGameMenu() { nativeObjects["MenuFactory"] = reinterpret_cast<void*>(&MenuFactory); }

void CTestEngine::SetPlayer(int index, const std::string& name) {
  // Players count from 1, and the array has 65 entries so that 64 is a valid index. Other indices
  // are ignored.
  if (index < 1 || index > 64) return;
  players[index].name = name;
}

DynamicLight* CTestEngine::AllocLight(int key) {
  // The counter runs on while the index wraps: call 33 finds lightCount at 32 and gets lights[0]
  // again, overwriting the oldest light.
  DynamicLight* light = &lights[lightCount++ % 32];
  *light = DynamicLight{};
  light->key = key;
  return light;
}

void CTestEngine::SetMapEntities(const std::string& text) {
  mapEntities = text;
  worldModel = ModelRecord{};
  std::snprintf(worldModel.name, sizeof worldModel.name, "maps/world.bsp");
  worldModel.type = 0;
  // Points into the member string, not the caller's text, so the model stays valid after the call.
  // Changing mapEntities without this method can leave the pointer dangling.
  worldModel.entities = mapEntities.c_str();
  entities[0].model = &worldModel;
}

EntityRecord* CTestEngine::Entity(int index) { return index >= 0 && index < kEntities ? &entities[index] : nullptr; }

// The game menu records every call; the slots nobody may use trap.
void CTestGameMenu::Slot0() { ReportTrap("GameMenuObject", 0); }
bool CTestGameMenu::Init(void* createInterface) {
  TestEngine().log.Record("GameMenuObject::Init", createInterface);
  initArgument = createInterface;
  return initResult;
}
void CTestGameMenu::Slot2() { ReportTrap("GameMenuObject", 2); }
bool CTestGameMenu::IsOpen() {
  TestEngine().log.Record("GameMenuObject::IsOpen");
  return open;
}
bool CTestGameMenu::IsBusy() {
  TestEngine().log.Record("GameMenuObject::IsBusy");
  return false;
}
int CTestGameMenu::KeyEvent(int key, int down) {
  TestEngine().log.Record("GameMenuObject::KeyEvent", key, down);
  return 0;
}
void CTestGameMenu::SetCursorPos(int x, int y) { TestEngine().log.Record("GameMenuObject::SetCursorPos", x, y); }
void CTestGameMenu::Slot7() { ReportTrap("GameMenuObject", 7); }
void CTestGameMenu::Slot8() { ReportTrap("GameMenuObject", 8); }
void CTestGameMenu::Slot9() { ReportTrap("GameMenuObject", 9); }
void CTestGameMenu::Slot10() { ReportTrap("GameMenuObject", 10); }
void CTestGameMenu::Slot11() { ReportTrap("GameMenuObject", 11); }
void CTestGameMenu::Slot12() { ReportTrap("GameMenuObject", 12); }
void CTestGameMenu::Slot13() { ReportTrap("GameMenuObject", 13); }
void CTestGameMenu::Slot14() { ReportTrap("GameMenuObject", 14); }
void CTestGameMenu::Slot15() { ReportTrap("GameMenuObject", 15); }
void CTestGameMenu::Slot16() { ReportTrap("GameMenuObject", 16); }
void CTestGameMenu::OpenMenu(int id, int option, int extra) {
  TestEngine().log.Record("GameMenuObject::OpenMenu", id, option, extra);
  open = true;
}
void CTestGameMenu::Close() {
  TestEngine().log.Record("GameMenuObject::Close");
  open = false;
}
