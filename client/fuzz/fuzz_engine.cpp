// The few engine entries the HUD's text, token-file and message code calls, answering plainly, for fuzz targets.
#include "fuzz/fuzz_engine.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/bridge.h"
#include "hud/hud.h"
#include "tests/testengine/tokens.h"

namespace {

// Stands in for the engine so that HUD code can run without one. FuzzEngine_Start fills the engine
// table and its sub-tables with the small functions here, most of them doing nothing or giving
// fixed answers. Console variables, message handlers and commands are kept in maps, so targets can
// look up what the HUD registered and call it. The FuzzEngine setters change what later engine
// calls answer. Start must come before HUD code uses the table, and nearly all state lasts from
// one input to the next.
struct Cvar {
  CvarRecord record{};
  std::string name, text;
};
// The map owns each variable through a pointer, so records handed out keep their address as more
// are added. The transparent comparator allows lookup by string_view without building a string.
std::map<std::string, std::unique_ptr<Cvar>, std::less<>>& Cvars() {
  static std::map<std::string, std::unique_ptr<Cvar>, std::less<>> cvars;
  return cvars;
}
std::string g_file;
bool g_hasFile = false;
bool g_allPlayers = false;
HudTitleMessage g_title{};
TriangleApi g_tri{};
EventApi g_events{};
EffectsApi g_effects{};
DynamicLight g_lights[4]{};
int g_nextLight = 0;
std::map<std::string, UserMessageHandlerFn, std::less<>> g_messages;
std::map<std::string, CommandHandlerFn, std::less<>> g_commands;

// Registering an existing name returns the first record unchanged, so its current value survives
// and the new default text and flags are ignored. A null name is filed under the empty name.
CvarRecord* RegisterCvar(const char* name, const char* text, int flags) {
  auto& slot = Cvars()[name ? name : ""];
  if (!slot) {
    slot = std::make_unique<Cvar>();
    slot->name = name ? name : "";
    slot->text = text ? text : "";
    slot->record.name = slot->name.c_str();
    // The record points into the strings of the same Cvar, which therefore must not be copied or
    // moved once set up.
    slot->record.text = slot->text.data();
    slot->record.flags = flags;
    // Text that does not start with a number gives 0.
    slot->record.value = static_cast<float>(std::atof(slot->text.c_str()));
  }
  return &slot->record;
}
CvarRecord* FindCvar(const char* name) {
  auto it = Cvars().find(std::string_view(name ? name : ""));
  return it == Cvars().end() ? nullptr : &it->second->record;
}
// An unregistered variable reads as 0, and CvarString likewise gives an empty text rather than
// null.
float CvarFloat(const char* name) {
  CvarRecord* c = FindCvar(name);
  return c ? c->value : 0.0f;
}
const char* CvarString(const char* name) {
  CvarRecord* c = FindCvar(name);
  return c ? c->text : "";
}
void ConPrintf(const char*, ...) {}
void ConsolePrint(const char*) {}
void CenterPrint(const char*) {}
int ClientCommand(const char*) { return 1; }
const char* GameDirectory() { return "dunmark"; }
// Answers any path with the one file given to FuzzEngine_SetFile. The caller owns the copy and
// must release it through FreeGameFile, which pairs with the malloc here.
uint8_t* LoadGameFile(const char*, int, int* length) {
  if (length) *length = 0;
  if (!g_hasFile) return nullptr;
  // An empty file still gets a one-byte block, because malloc(0) may return null and that would
  // look like a missing file.
  auto* copy = static_cast<uint8_t*>(std::malloc(g_file.size() ? g_file.size() : 1));
  if (!g_file.empty()) std::memcpy(copy, g_file.data(), g_file.size());
  if (length) *length = static_cast<int>(g_file.size());
  return copy;
}
void FreeGameFile(void* data) { std::free(data); }
const char* ParseToken(const char* data, char* token) { return EngineParseToken(data, token); }
int DrawCharacter(int, int, int c, int, int, int) { return 8; }
// Returns the x after the text at 8 units per byte, in step with ConsoleStringSize: 5 characters
// drawn at x 10 end at 50.
int DrawConsoleString(int x, int, const char* text) { return x + 8 * static_cast<int>(std::strlen(text)); }
void ConsoleStringSize(const char* text, int* w, int* h) {
  if (w) *w = 8 * static_cast<int>(std::strlen(text));
  if (h) *h = 12;
}
HudTitleMessage* TextMessageGet(const char* name) {
  // One key answers with a record that redirects, another with a key of the dictionary.
  if (name && std::strcmp(name, "R") == 0) {
    // The record is shared by both keys, so each branch sets effect and text anew and a pointer
    // from an earlier call sees the change.
    g_title.effect = -2;
    g_title.text = "redirected %s1";
    return &g_title;
  }
  if (name && std::strcmp(name, "K") == 0) {
    g_title.effect = 0;
    g_title.text = "#K";
    return &g_title;
  }
  return nullptr;
}
void GetPlayerInfo(int player, PlayerInfoRecord* info) {
  *info = PlayerInfoRecord{};
  // Every third slot is empty unless all players are asked for, so callers meet gaps: 1 and 2 have
  // names, 3 does not. Outside 1 to 64 the record stays cleared.
  if (player >= 1 && player <= 64 && (g_allPlayers || player % 3 != 0)) {
    info->name = "player";
    info->ping = static_cast<int16_t>(player);
    info->thisPlayer = player == 2;
  }
}
const char* PlayerInfoValue(int player, const char*) { return player % 2 ? "1" : ""; }
void FillRectBlend(int, int, int, int, int, int, int, int) {}
void FillRect(int, int, int, int, int, int, int, int) {}
// Changes the number only; the variable's text keeps its former content, unlike in SetCvarString.
void SetCvarFloat(const char* name, float value) {
  if (CvarRecord* c = FindCvar(name)) c->value = value;
}
void SetTextColor(float, float, float) {}
int g_spectatorOnly = 0;
int SpectatorOnly() { return g_spectatorOnly; }
const char* KeyForBinding(const char* binding) { return binding && binding[0] == 'a' ? "KEY" : nullptr; }
void SetSprite(SpriteHandle, int, int, int) {}
void DrawSpriteAdditive(int, int, int, const HudSpriteRect*) {}
SpriteHandle LoadSprite(const char*) { return 1; }
int SpriteSize(SpriteHandle, int) { return 16; }
int IsLocalPlayer(int index) { return index == 1; }
// A second handler for the same name replaces the first, and FuzzEngine_Message then returns the
// newer one.
int HookUserMessage(const char* name, UserMessageHandlerFn handler) {
  g_messages[name ? name : ""] = handler;
  return 1;
}
int AddCommand(const char* name, CommandHandlerFn handler) {
  g_commands[name ? name : ""] = handler;
  return 1;
}
int ServerCommand(const char*) { return 1; }
void PlaySoundByName(const char*, float) {}
void DrawSprite(int, int, int, const HudSpriteRect*) {}
HudSpriteRecord* LoadSpriteList(const char*, int* count) {
  if (count) *count = 0;
  return nullptr;
}
// Always taking the low bound keeps runs repeatable, so the same input follows the same path.
int32_t RandomLong(int32_t low, int32_t) { return low; }
int CmdArgc() { return 1; }
const char* CmdArgv(int) { return ""; }
void SetCvarString(const char* name, const char* value) {
  auto it = Cvars().find(std::string_view(name ? name : ""));
  if (it == Cvars().end()) return;
  Cvar& c = *it->second;
  c.text = value ? value : "";
  // Assigning the text may move its buffer, so the record's pointer has to be taken again;
  // otherwise it could point to freed memory.
  c.record.text = c.text.data();
  c.record.value = static_cast<float>(std::atof(c.text.c_str()));
}
TempEntityRecord* TempModel(const float*, const float*, const float*, float, int, int) { return nullptr; }
DynamicLight* AllocDlight(int key) {
  // The four lights are handed out in turn, so the fifth call clears and reuses the first, and a
  // pointer kept that long then describes another light.
  DynamicLight* light = &g_lights[g_nextLight++ % 4];
  *light = DynamicLight{};
  light->key = key;
  return light;
}
void SelectRenderMode(int) {}
void SetColor(float, float, float, float) {}
void SetColorBytes(uint8_t, uint8_t, uint8_t, uint8_t) {}
void SetBrightness(float) {}
void SetCulling(int) {}
// Ignores the angles and gives one fixed set of perpendicular unit axes; null outputs are skipped.
void AngleVectors(const float*, float* f, float* r, float* u) {
  const float forward[3] = {1, 0, 0}, right[3] = {0, -1, 0}, up[3] = {0, 0, 1};
  if (f) std::memcpy(f, forward, sizeof forward);
  if (r) std::memcpy(r, right, sizeof right);
  if (u) std::memcpy(u, up, sizeof up);
}
float ClientTime() { return g_client.time; }
float RandomFloat(float low, float) { return low; }
int ModelIndex(const char*) { return 1; }
void BeginPrimitive(int) {}
void EndPrimitive() {}
void SetTexCoord(float, float) {}
void Vertex(float, float, float) {}

// The radar, radio and voice entries: a map is loaded, players 1 to 32 exist, every fourth without an id.
void PlayVoiceSoundByName(const char*, float, int) {}
const char* LevelName() { return "maps/de_fuzz.bsp"; }
int PlayerUniqueId(int player, char id[16]) {
  if (player < 1 || player > 32 || player % 4 == 0) return 0;
  // All 16 bytes are written, so the caller's buffer must hold that many; the first then carries
  // the player number, which keeps the ids distinct.
  std::memset(id, 0, 16);
  id[0] = static_cast<char>(player);
  return 1;
}
void SendToServer(const char*) {}
// The spectator's entries: view angles kept, traces through open space, points before the view in turn.
ModelRecord g_mapImage{};
int g_mapImageFrames = 0;
ModelRecord g_worldModel{};
EntityRecord g_world{};
bool g_hasWorld = false;
float g_viewAngles[3]{};
TraceResult g_trace{};
int g_projected = 0;
void GetViewAngles(float* angles) { std::memcpy(angles, g_viewAngles, sizeof g_viewAngles); }
void SetViewAngles(float* angles) { std::memcpy(g_viewAngles, angles, sizeof g_viewAngles); }
int FilteredClientCommand(const char*) { return 1; }
// With no frames set the load fails with null, which lets targets reach the path without a map
// picture.
ModelRecord* LoadMapImage(const char*) {
  if (g_mapImageFrames <= 0) return nullptr;
  g_mapImage.frameCount = g_mapImageFrames;
  return &g_mapImage;
}
TraceResult* TraceLine(const float*, const float* end, int, int, int) {
  g_trace = TraceResult{};
  // A fraction of 1 with the end point copied means the ray met nothing. The result is a single
  // shared record that the next trace overwrites.
  g_trace.fraction = 1.0f;
  std::memcpy(g_trace.endPos, end, sizeof g_trace.endPos);
  return &g_trace;
}
int UseSpriteFrame(ModelRecord*, int) { return 1; }
void VertexFromVector(const float*) {}
int ProjectToScreen(const float* world, float* screen) {
  // World coordinates of -4096 to 4096 map to -1 to 1, so 2048 gives 0.5.
  screen[0] = world[0] / 4096.0f;
  screen[1] = world[1] / 4096.0f;
  screen[2] = 0.0f;
  // Returns 1 on every fifth call and 0 on the others. The counter is never reset, so the answer
  // depends on the calls before it, not on the point.
  return (++g_projected % 5) == 0;
}
void PlaySound(int, const float*, int, const char*, float, float, int, int) {}
int IsPlayingBack() { return 0; }
DemoApi g_demo{};

EntityRecord* Entity(int index) {
  // Static storage keeps the returned pointers valid between calls. Slots 1 to 32 are players, and
  // index 0 is answered by the world record instead.
  static EntityRecord entities[33];
  if (index == 0) return g_hasWorld ? &g_world : nullptr;
  if (index < 1 || index > 32) return nullptr;
  entities[index].index = index;
  return &entities[index];
}
EntityRecord* LocalPlayer() { return Entity(1); }
int MaxClients() { return 32; }
int AddVisibleEntity(EntityRecord*) { return 1; }
ModelRecord* ModelByIndex(int) { return nullptr; }
}  // namespace

// The table is filled on the first call only. Later calls just drop the file, so a file must be
// set after this call, while variables, view angles and the other settings carry over.
void FuzzEngine_Start() {
  static bool started = false;
  g_hasFile = false;
  if (started) return;
  started = true;
  EngineFuncTable& t = g_bridge.engine;
  // Clearing the table first leaves the entries not assigned below empty.
  t = EngineFuncTable{};
  t.registerCvar = RegisterCvar;
  t.findCvar = FindCvar;
  t.cvarFloat = CvarFloat;
  t.cvarString = CvarString;
  t.conPrintf = ConPrintf;
  t.conDevPrintf = ConPrintf;
  t.consolePrint = ConsolePrint;
  t.centerPrint = CenterPrint;
  t.clientCommand = ClientCommand;
  t.gameDirectory = GameDirectory;
  t.loadGameFile = LoadGameFile;
  t.freeGameFile = FreeGameFile;
  t.parseToken = ParseToken;
  t.drawCharacter = DrawCharacter;
  t.drawConsoleString = DrawConsoleString;
  t.consoleStringSize = ConsoleStringSize;
  t.textMessageGet = TextMessageGet;
  t.getPlayerInfo = GetPlayerInfo;
  t.playerInfoValue = PlayerInfoValue;
  t.fillRectBlend = FillRectBlend;
  t.fillRect = FillRect;
  t.setCvarFloat = SetCvarFloat;
  t.setTextColor = SetTextColor;
  t.spectatorOnly = SpectatorOnly;
  t.clientTime = ClientTime;
  t.keyForBinding = KeyForBinding;
  t.setSprite = SetSprite;
  t.drawSpriteAdditive = DrawSpriteAdditive;
  t.loadSprite = LoadSprite;
  t.spriteHeight = SpriteSize;
  t.spriteWidth = SpriteSize;
  t.hookUserMessage = HookUserMessage;
  t.addCommand = AddCommand;
  t.serverCommand = ServerCommand;
  t.playSoundByName = PlaySoundByName;
  t.drawSprite = DrawSprite;
  t.loadSpriteList = LoadSpriteList;
  t.randomLong = RandomLong;
  t.cmdArgc = CmdArgc;
  t.cmdArgv = CmdArgv;
  t.setCvarString = SetCvarString;
  g_effects.tempModel = TempModel;
  g_effects.allocDlight = AllocDlight;
  // The table keeps the addresses of these sub-tables; they are globals, so entries assigned to
  // them further down are seen as well.
  t.effectsApi = &g_effects;
  g_tri.selectRenderMode = SelectRenderMode;
  g_tri.setColor = SetColor;
  g_tri.setColorBytes = SetColorBytes;
  g_tri.setBrightness = SetBrightness;
  g_tri.setCulling = SetCulling;
  t.playVoiceSoundByName = PlayVoiceSoundByName;
  t.levelName = LevelName;
  t.playerUniqueId = PlayerUniqueId;
  t.sendToServer = SendToServer;
  t.entityByIndex = Entity;
  t.localPlayer = LocalPlayer;
  t.maxClients = MaxClients;
  t.addVisibleEntity = AddVisibleEntity;
  t.modelByIndex = ModelByIndex;
  g_tri.beginPrimitive = BeginPrimitive;
  g_tri.endPrimitive = EndPrimitive;
  g_tri.setTexCoord = SetTexCoord;
  g_tri.vertexFromFloats = Vertex;
  t.triangleApi = &g_tri;
  g_events.isLocalPlayer = IsLocalPlayer;
  g_events.modelIndex = ModelIndex;
  t.eventApi = &g_events;
  t.angleVectors = AngleVectors;
  t.randomFloat = RandomFloat;
  t.getViewAngles = GetViewAngles;
  t.setViewAngles = SetViewAngles;
  t.filteredClientCommand = FilteredClientCommand;
  t.loadMapImage = LoadMapImage;
  t.traceLine = TraceLine;
  g_tri.useSpriteFrame = UseSpriteFrame;
  g_tri.vertexFromVector = VertexFromVector;
  g_tri.projectToScreen = ProjectToScreen;
  g_events.playSound = PlaySound;
  g_demo.isPlayingBack = IsPlayingBack;
  t.demoApi = &g_demo;
  g_bridge.engineHeld = true;

  g_client.screenInfo.width = 640;
  g_client.screenInfo.height = 480;
  g_client.screenInfo.charHeight = 12;
  // Every character is 8 wide, matching what DrawCharacter returns, so measured and drawn text
  // agree.
  for (int16_t& w : g_client.screenInfo.charWidths) w = 8;
  g_hud.m_numberWidth = 20;
  g_hud.m_numberHeight = 24;
  g_hud.m_numberSprite = 0;
  // These pointers refer to records owned by the variable map and stay valid because nothing is
  // removed from it.
  g_client.cvars.colored = RegisterCvar("hud_colored", "0", 1);
  g_client.cvars.textMode = RegisterCvar("hud_textmode", "0", 1);
  g_client.cvars.showHealth = RegisterCvar("scoreboard_showhealth", "1", 1);
  g_client.cvars.showMoney = RegisterCvar("scoreboard_showmoney", "1", 1);
}

// The bytes are copied, so the caller's buffer may go afterwards. A size of 0 gives an empty file
// that exists, which differs from having none.
void FuzzEngine_SetFile(const uint8_t* data, size_t size) {
  g_file.assign(reinterpret_cast<const char*>(data), size);
  g_hasFile = true;
}

void FuzzEngine_AllPlayers(bool all) { g_allPlayers = all; }

// Returns null until the HUD has hooked that message; the name itself must not be null.
UserMessageHandlerFn FuzzEngine_Message(const char* name) {
  auto it = g_messages.find(std::string_view(name));
  return it == g_messages.end() ? nullptr : it->second;
}

CommandHandlerFn FuzzEngine_Command(const char* name) {
  auto it = g_commands.find(std::string_view(name));
  return it == g_commands.end() ? nullptr : it->second;
}

// Reaches registered variables only; for an unknown name nothing happens, so the HUD must have
// registered it first.
void SetCvarForFuzz(const char* name, const char* value) { SetCvarString(name, value); }

void FuzzEngine_SetSpectatorOnly(int on) { g_spectatorOnly = on; }

void FuzzEngine_SetMapImageFrames(int frames) { g_mapImageFrames = frames; }

// Null takes the world entity away, so index 0 then yields null. Other text is not copied here and
// must outlive its use by the HUD.
void FuzzEngine_SetMapEntities(const char* text) {
  g_hasWorld = text != nullptr;
  g_worldModel = ModelRecord{};
  g_worldModel.entities = text;
  // The world record is rebuilt on each call, so nothing the HUD wrote into it for an earlier map
  // remains.
  g_world = EntityRecord{};
  g_world.model = &g_worldModel;
}
