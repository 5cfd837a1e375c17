// Fakes of the engine's main table: each records its call and answers from the test engine's state.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tests/testengine/test_engine.h"
#include "tests/testengine/tokens.h"

namespace {

// Fills the engine's function table with functions that log their call and then answer from the
// state of the one test engine. InstallEngineEntries writes them into the engine it is given, but
// the functions themselves go through E(), so both should be the same object. Variables, commands,
// sprites, files and traces are passed on to the engine's helper objects, while sounds, prints and
// rectangle fills leave just a log entry. Random numbers come first from queues that a test can
// fill.
CTestEngine& E() { return TestEngine(); }

std::string Format(const char* format, va_list args) {
  // Text beyond 4095 characters is cut off, and a null format gives an empty string.
  char buffer[4096];
  std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
  return buffer;
}

SpriteHandle LoadSprite(const char* path) {
  E().log.Record("loadSprite", path);
  return E().sprites.Load(path);
}
int SpriteHeight(SpriteHandle sprite, int frame) {
  E().log.Record("spriteHeight", sprite, frame);
  return E().sprites.Height(sprite, frame);
}
int SpriteWidth(SpriteHandle sprite, int frame) {
  E().log.Record("spriteWidth", sprite, frame);
  return E().sprites.Width(sprite, frame);
}
// Sprite and colour are kept nowhere but in the log; CDrawnText::Runs recovers them from there for
// the draws that follow.
void SetSprite(SpriteHandle sprite, int r, int g, int b) { E().log.Record("setSprite", sprite, r, g, b); }
// The order is left, right, top, bottom, and CDrawnText::Runs scans it back in that order, so both
// must change together. A rectangle 8 wide and 12 high at the origin reads "0 8 0 12".
std::string Rect(const HudSpriteRect* rect) {
  if (!rect) return "null";
  return Fmt(rect->left) + " " + Fmt(rect->right) + " " + Fmt(rect->top) + " " + Fmt(rect->bottom);
}
void DrawSprite(int frame, int x, int y, const HudSpriteRect* rect) {
  // The check avoids building the joined string when logging is off.
  if (E().log.enabled) E().log.Add("drawSprite", Fmt(frame) + ", " + Fmt(x) + ", " + Fmt(y) + ", " + Rect(rect));
}
void DrawSpriteAdditive(int frame, int x, int y, const HudSpriteRect* rect) {
  if (E().log.enabled)
    E().log.Add("drawSpriteAdditive", Fmt(frame) + ", " + Fmt(x) + ", " + Fmt(y) + ", " + Rect(rect));
}
HudSpriteRecord* LoadSpriteList(const char* path, int* count) {
  E().log.Record("loadSpriteList", path);
  return E().sprites.LoadList(path, count, E().files);
}
void FillRect(int x, int y, int w, int h, int r, int g, int b, int a) {
  E().log.Record("fillRect", x, y, w, h, r, g, b, a);
}
int GetScreenInfo(ScreenInfo* info) {
  E().log.Record("getScreenInfo", info ? info->size : -1);
  // The caller must set the size field before the call. With a wrong size the struct is left
  // untouched and the result is 0.
  if (!info || info->size != static_cast<int>(sizeof(ScreenInfo))) return 0;
  *info = E().screen;
  return 1;
}
CvarRecord* RegisterCvar(const char* name, const char* defaultText, int flags) {
  E().log.Record("registerCvar", name, defaultText, flags);
  // The returned record belongs to the store and stays valid until the store is cleared. A
  // repeated name gets the existing record back, with its current value.
  return E().cvars.Register(name, defaultText, flags);
}
float CvarFloat(const char* name) {
  E().log.Record("cvarFloat", name);
  // Null is stopped here because the store takes a std::string, which cannot be built from a null
  // pointer.
  return name ? E().cvars.Float(name) : 0.0f;
}
const char* CvarString(const char* name) {
  E().log.Record("cvarString", name);
  return name ? E().cvars.Text(name) : "";
}
int AddCommand(const char* name, CommandHandlerFn handler) {
  E().log.Record("addCommand", name);
  // Gives 0 when the registry refuses the command, for example because the name is taken in
  // another letter case.
  return E().commands.Add(name, handler) ? 1 : 0;
}
int HookUserMessage(const char* name, UserMessageHandlerFn handler) {
  E().log.Record("hookUserMessage", name);
  E().messages.Hook(name, handler);
  return 1;
}
// The text is logged but not run, and the result is 1 whatever it says.
int ServerCommand(const char* text) {
  E().log.Record("serverCommand", text);
  return 1;
}
// Does not reach the command registry, so a command registered by the client is not started from
// here.
int ClientCommand(const char* text) {
  E().log.Record("clientCommand", text);
  return 1;
}
void GetPlayerInfo(int player, PlayerInfoRecord* info) {
  E().log.Record("getPlayerInfo", player);
  if (!info) return;
  *info = PlayerInfoRecord{};
  // A slot counts as occupied when its player has a name. For an empty slot or an index outside 1
  // to 64, the caller is left with the default record written just before, not with stale data.
  if (player < 1 || player > 64 || E().players[player].name.empty()) return;
  CTestPlayer& p = E().players[player];
  *info = p.info;
  // Set after the copy of p.info, which would otherwise overwrite both fields. The name points
  // into the test player's own string, so it lasts only as long as that string is unchanged.
  info->name = p.name.c_str();
  info->thisPlayer = player == E().localPlayerIndex ? 1 : 0;
}
void PlaySoundByName(const char* name, float volume) { E().log.Record("playSoundByName", name, volume); }
// Turns the angles into three unit vectors; angles must not be null, while each output may be.
// Zero angles give forward (1, 0, 0), right (0, -1, 0) and up (0, 0, 1), and a positive pitch
// tilts forward downwards.
void AngleVectors(const float* angles, float* forward, float* right, float* up) {
  if (E().log.enabled) E().log.Add("angleVectors", Vec(angles));
  // The engine's convention: pitch, yaw, roll in degrees; right points to the player's right.
  const double k = 3.14159265358979323846 / 180.0;
  const double sp = std::sin(angles[0] * k), cp = std::cos(angles[0] * k);
  const double sy = std::sin(angles[1] * k), cy = std::cos(angles[1] * k);
  const double sr = std::sin(angles[2] * k), cr = std::cos(angles[2] * k);
  const float f[3] = {static_cast<float>(cp * cy), static_cast<float>(cp * sy), static_cast<float>(-sp)};
  const float r[3] = {static_cast<float>(-sr * sp * cy + cr * sy), static_cast<float>(-sr * sp * sy - cr * cy),
                      static_cast<float>(-sr * cp)};
  const float u[3] = {static_cast<float>(cr * sp * cy + sr * sy), static_cast<float>(cr * sp * sy - sr * cy),
                      static_cast<float>(cr * cp)};
  // Written only after all three are computed, so an output may share its array with angles.
  if (forward) std::memcpy(forward, f, sizeof f);
  if (right) std::memcpy(right, r, sizeof r);
  if (up) std::memcpy(up, u, sizeof u);
}
HudTitleMessage* TextMessageGet(const char* name) {
  E().log.Record("textMessageGet", name);
  return E().hud.Title(name);
}
int DrawCharacter(int x, int y, int character, int r, int g, int b) {
  E().log.Record("drawCharacter", x, y, character, r, g, b);
  // Returns the character's width, not the x after it, unlike DrawConsoleString. The mask keeps a
  // negative or large code inside the width table.
  return E().screen.charWidths[character & 0xFF];
}
int DrawConsoleString(int x, int y, const char* text) {
  E().log.Record("drawConsoleString", x, y, text);
  int width = 0;
  // The cast to unsigned matters for bytes above 127, which would be negative as a signed char and
  // index before the table. Null text has width 0.
  for (const char* p = text; p && *p; ++p) width += E().screen.charWidths[static_cast<unsigned char>(*p)];
  // The x after the text: three characters of width 8 drawn at 10 give 34.
  return x + width;
}
void SetTextColor(float r, float g, float b) { E().log.Record("setTextColor", r, g, b); }
// Adds up the widths as DrawConsoleString does, so measured and drawn text agree. The height is
// that of one line, even for empty text.
void ConsoleStringSize(const char* text, int* width, int* height) {
  E().log.Record("consoleStringSize", text);
  int w = 0;
  for (const char* p = text; p && *p; ++p) w += E().screen.charWidths[static_cast<unsigned char>(*p)];
  if (width) *width = w;
  if (height) *height = E().screen.charHeight;
}
void ConsolePrint(const char* text) { E().log.Record("consolePrint", text); }
void CenterPrint(const char* text) { E().log.Record("centerPrint", text); }
int WindowCenterX() {
  E().log.Record("windowCenterX");
  // Whole-number division, so an odd width rounds down.
  return E().screen.width / 2;
}
int WindowCenterY() {
  E().log.Record("windowCenterY");
  return E().screen.height / 2;
}
void GetViewAngles(float* angles) {
  E().log.Record("getViewAngles");
  if (angles) std::memcpy(angles, E().viewAngles, 3 * sizeof(float));
}
void SetViewAngles(float* angles) {
  E().log.Add("setViewAngles", Vec(angles));
  // Kept in the engine, so the next GetViewAngles returns these angles.
  if (angles) std::memcpy(E().viewAngles, angles, 3 * sizeof(float));
}
int MaxClients() {
  E().log.Record("maxClients");
  return E().maxClients;
}
void SetCvarFloat(const char* name, float value) {
  E().log.Record("setCvarFloat", name, value);
  // An unknown name is logged but not created. The check is needed because the store's own setter
  // would create the variable.
  if (name && E().cvars.Exists(name)) E().cvars.SetFloat(name, value);
}
int CmdArgc() {
  E().log.Record("cmdArgc");
  // Counts the command's own name too, and is 0 when no command is running.
  return E().commands.Argc();
}
const char* CmdArgv(int index) {
  E().log.Record("cmdArgv", index);
  // Index 0 is the command's name. The pointer is good only while the handler runs, since the
  // registry clears its arguments afterwards.
  return E().commands.Argv(index);
}
void ConPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The finished text is logged rather than the format and its arguments, so a test compares what
  // would be printed.
  E().log.Record("conPrintf", Format(format, args));
  va_end(args);
}
void ConDevPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  E().log.Record("conDevPrintf", Format(format, args));
  va_end(args);
}
void ConNotifyPrintf(int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  E().log.Record("conNotifyPrintf", line, Format(format, args));
  va_end(args);
}
float ClientMaxSpeed() {
  E().log.Record("clientMaxSpeed");
  return E().clientMaxSpeed;
}
void KeyEvent(int key, int down) { E().log.Record("keyEvent", key, down); }
void MousePosition(int* x, int* y) {
  E().log.Record("mousePosition");
  if (x) *x = E().mouseX;
  if (y) *y = E().mouseY;
}
EntityRecord* LocalPlayer() {
  E().log.Record("localPlayer");
  // Index 0 or below means there is no local player yet, and the caller gets null.
  return E().localPlayerIndex > 0 ? E().Entity(E().localPlayerIndex) : nullptr;
}
EntityRecord* ViewModel() {
  E().log.Record("viewModel");
  return E().viewModelEntity.get();
}
EntityRecord* EntityByIndex(int index) {
  E().log.Record("entityByIndex", index);
  // Indices listed in missingEntities answer null, which lets a test play the case of an entity
  // that is not there.
  return E().missingEntities.count(index) ? nullptr : E().Entity(index);
}
float ClientTime() {
  E().log.Record("clientTime");
  return E().time;
}
void CalcViewShake() { E().log.Record("calcViewShake"); }
void ViewShake(float* origin, float* angles, float factor) {
  if (E().log.enabled) E().log.Add("viewShake", Vec(origin) + ", " + Vec(angles) + ", " + Fmt(factor));
}
int PointContents(const float* point, int* trueContents) {
  if (E().log.enabled) E().log.Add("pointContents", Vec(point));
  // Without a world, or with a null point, both the result and the true contents are -1.
  if (E().world && point) return E().world->CountedContents(point, trueContents);
  if (trueContents) *trueContents = -1;
  return -1;
}
int WaterEntityAt(const float* point) {
  if (E().log.enabled) E().log.Add("waterEntityAt", Vec(point));
  // The answer is one value set on the engine and does not depend on the point.
  return E().waterEntity;
}
TraceResult* TraceLine(const float* start, const float* end, int flags, int hull, int ignore) {
  if (E().log.enabled)
    E().log.Add("traceLine", Vec(start) + ", " + Vec(end) + ", " + Fmt(flags) + ", " + Fmt(hull) + ", " + Fmt(ignore));
  // With a world the trace is computed; otherwise the trace already stored in the engine is the
  // answer, so a test can set it by hand.
  if (E().world && start && end) E().trace = E().world->CountedTrace(start, end, hull, ignore);
  // One record is shared by all calls, so a caller that needs two results must copy the first
  // before tracing again.
  return &E().trace;
}
ModelRecord* LoadModel(const char* path, int* index) {
  E().log.Record("loadModel", path);
  // The index and the record come from separate maps. A path added through AddModel has an index,
  // yet the record returned is null unless studioWorld knows the path as well. An unknown or null
  // path has index 0.
  if (index) {
    auto known = path ? E().modelIndices.find(path) : E().modelIndices.end();
    *index = known == E().modelIndices.end() ? 0 : known->second;
  }
  auto it = path ? E().studioWorld.byName.find(path) : E().studioWorld.byName.end();
  return it == E().studioWorld.byName.end() ? nullptr : &it->second->record;
}
int AddVisibleEntity(EntityRecord* entity) {
  E().log.Record("addVisibleEntity", entity ? entity->index : -1);
  return 1;
}
ModelRecord* ModelByIndex(int index) {
  E().log.Record("modelByIndex", index);
  // Looks in the sprite store because AddModel hands out sprite handles as model indices.
  return E().sprites.Model(index);
}
void PlaySoundAt(const char* name, float volume, const float* origin) {
  E().log.Add("playSoundAt", Fmt(name) + ", " + Fmt(volume) + ", " + Vec(origin));
}
uint16_t PrecacheEvent(int type, const char* script) {
  E().log.Record("precacheEvent", type, script);
  // The type is only logged; the index depends on the script alone.
  return E().PrecacheEvent(script);
}
// The invoker is not logged, and the event is played for the local player whoever was passed.
void PlaybackEvent(int flags, const void* invoker, uint16_t eventIndex, float delay, const float* origin,
                   const float* angles, float f1, float f2, int i1, int i2, int b1, int b2) {
  E().log.Add("playbackEvent", Fmt(flags) + ", " + Fmt(static_cast<int>(eventIndex)) + ", " + Fmt(delay) + ", " +
                                   Vec(origin) + ", " + Vec(angles) + ", " + Fmt(f1) + ", " + Fmt(f2) + ", " + Fmt(i1) +
                                   ", " + Fmt(i2) + ", " + Fmt(b1) + ", " + Fmt(b2));
  // The engine plays the client's own events at once, whatever the delay.
  E().PlaybackLocal(flags, eventIndex, origin, angles, f1, f2, i1, i2, b1, b2);
}
void WeaponAnim(int sequence, int body) { E().log.Record("weaponAnim", sequence, body); }
float RandomFloat(float low, float high) {
  E().log.Record("randomFloat", low, high);
  // Queued values come first, then the generator if uniformRandom is set, and otherwise the low
  // bound. The 16 random bits span both ends: for 2 to 4, the value 0 gives 2 and 65535 gives 4.
  if (E().randomFloats.empty() && E().uniformRandom)
    return low + (high - low) * static_cast<float>(E().NextRandom() & 0xFFFF) / 65535.0f;
  if (E().randomFloats.empty()) return low;
  // A queued value is returned as it is, even outside the asked range.
  float v = E().randomFloats.front();
  E().randomFloats.pop_front();
  return v;
}
int32_t RandomLong(int32_t low, int32_t high) {
  E().log.Record("randomLong", low, high);
  // Both bounds can come up: for 1 to 6 the remainder of division by 6 is 0 to 5, which gives 1 to
  // 6. Equal or reversed bounds fall through to the low bound.
  if (E().randomLongs.empty() && E().uniformRandom && high > low)
    return low + static_cast<int32_t>(E().NextRandom() % (static_cast<uint32_t>(high - low) + 1u));
  if (E().randomLongs.empty()) return low;
  int32_t v = E().randomLongs.front();
  E().randomLongs.pop_front();
  return v;
}
void HookEvent(const char* script, EventHandlerFn handler) {
  E().log.Record("hookEvent", script);
  // Script and handler are pushed together because HookedHandler uses one position for both lists.
  E().eventScripts.push_back(script ? script : "");
  E().eventHooks.push_back(handler);
}
int MouseGrabbed() {
  E().log.Record("mouseGrabbed");
  return E().mouseGrabbed;
}
const char* GameDirectory() {
  E().log.Record("gameDirectory");
  return E().gameDirectory.c_str();
}
CvarRecord* FindCvar(const char* name) {
  E().log.Record("findCvar", name);
  return E().cvars.Find(name);
}
const char* KeyForBinding(const char* binding) {
  E().log.Record("keyForBinding", binding);
  auto it = binding ? E().keyBindings.find(binding) : E().keyBindings.end();
  // Null tells the caller that no key is bound. Otherwise the pointer refers to the string in the
  // map and lasts as long as that entry is unchanged.
  return it == E().keyBindings.end() ? nullptr : it->second.c_str();
}
const char* LevelName() {
  E().log.Record("levelName");
  return E().levelName.c_str();
}
uint8_t* LoadGameFile(const char* path, int usage, int* length) {
  E().log.Record("loadGameFile", path, usage);
  // The usage value is logged but does not affect loading. The buffer is given back through
  // FreeGameFile.
  return E().files.Load(path, length);
}
const char* ParseToken(const char* data, char* token) {
  // Only the call is logged, not the data, which may be the rest of a whole file.
  E().log.Record("parseToken");
  return EngineParseToken(data, token);
}
void FreeGameFile(void* data) {
  E().log.Record("freeGameFile");
  E().files.Free(data);
}
int SpectatorOnly() {
  E().log.Record("spectatorOnly");
  return E().spectatorOnly;
}
ModelRecord* LoadMapImage(const char* path) {
  E().log.Record("loadMapImage", path);
  auto it = path ? E().mapImages.find(path) : E().mapImages.end();
  // The map gives a sprite handle, which the sprite store turns into a model record. An unknown
  // path gives null.
  return it == E().mapImages.end() ? nullptr : E().sprites.Model(it->second);
}
const char* PlayerInfoValue(int player, const char* key) {
  E().log.Record("playerInfoValue", player, key);
  return E().hud.PlayerValue(player, key);
}
int PlayerUniqueId(int player, char id[16]) {
  E().log.Record("playerUniqueId", player);
  auto it = E().uniqueIds.find(player);
  // Exactly 16 bytes are needed because the copy below fills the whole array, with no ending zero.
  // On 0 the caller's array is left as it was.
  if (it == E().uniqueIds.end() || it->second.size() != 16) return 0;
  std::memcpy(id, it->second.data(), 16);
  return 1;
}
void SendToServer(const char* text) { E().log.Record("sendToServer", text); }
void SetCvarString(const char* name, const char* value) {
  E().log.Record("setCvarString", name, value);
  // A null value is stored as empty text, and an unknown variable is not created.
  if (name && E().cvars.Exists(name)) E().cvars.Set(name, value ? value : "");
}
void PlayVoiceSoundByName(const char* name, float volume, int pitch) {
  E().log.Record("playVoiceSoundByName", name, volume, pitch);
}
void FillRectBlend(int x, int y, int w, int h, int r, int g, int b, int a) {
  E().log.Record("fillRectBlend", x, y, w, h, r, g, b, a);
}
int FilteredClientCommand(const char* text) {
  E().log.Record("filteredClientCommand", text);
  return 1;
}

}  // namespace

void InstallEngineEntries(CTestEngine& e) {
  // Entries not assigned below keep whatever the table held before.
  EngineFuncTable& t = e.table;
  t.loadSprite = LoadSprite;
  t.spriteHeight = SpriteHeight;
  t.spriteWidth = SpriteWidth;
  t.setSprite = SetSprite;
  t.drawSprite = DrawSprite;
  t.drawSpriteAdditive = DrawSpriteAdditive;
  t.loadSpriteList = LoadSpriteList;
  t.fillRect = FillRect;
  t.getScreenInfo = GetScreenInfo;
  t.registerCvar = RegisterCvar;
  t.cvarFloat = CvarFloat;
  t.cvarString = CvarString;
  t.addCommand = AddCommand;
  t.hookUserMessage = HookUserMessage;
  t.serverCommand = ServerCommand;
  t.clientCommand = ClientCommand;
  t.getPlayerInfo = GetPlayerInfo;
  t.playSoundByName = PlaySoundByName;
  t.angleVectors = AngleVectors;
  t.textMessageGet = TextMessageGet;
  t.drawCharacter = DrawCharacter;
  t.drawConsoleString = DrawConsoleString;
  t.setTextColor = SetTextColor;
  t.consoleStringSize = ConsoleStringSize;
  t.consolePrint = ConsolePrint;
  t.centerPrint = CenterPrint;
  t.windowCenterX = WindowCenterX;
  t.windowCenterY = WindowCenterY;
  t.getViewAngles = GetViewAngles;
  t.setViewAngles = SetViewAngles;
  t.maxClients = MaxClients;
  t.setCvarFloat = SetCvarFloat;
  t.cmdArgc = CmdArgc;
  t.cmdArgv = CmdArgv;
  t.conPrintf = ConPrintf;
  t.conDevPrintf = ConDevPrintf;
  t.conNotifyPrintf = ConNotifyPrintf;
  t.clientMaxSpeed = ClientMaxSpeed;
  t.keyEvent = KeyEvent;
  t.mousePosition = MousePosition;
  t.localPlayer = LocalPlayer;
  t.viewModel = ViewModel;
  t.entityByIndex = EntityByIndex;
  t.clientTime = ClientTime;
  t.calcViewShake = CalcViewShake;
  t.viewShake = ViewShake;
  t.pointContents = PointContents;
  t.waterEntityAt = WaterEntityAt;
  t.traceLine = TraceLine;
  t.loadModel = LoadModel;
  t.addVisibleEntity = AddVisibleEntity;
  t.modelByIndex = ModelByIndex;
  t.playSoundAt = PlaySoundAt;
  t.precacheEvent = PrecacheEvent;
  t.playbackEvent = PlaybackEvent;
  t.weaponAnim = WeaponAnim;
  t.randomFloat = RandomFloat;
  t.randomLong = RandomLong;
  t.hookEvent = HookEvent;
  t.mouseGrabbed = MouseGrabbed;
  t.gameDirectory = GameDirectory;
  t.findCvar = FindCvar;
  t.keyForBinding = KeyForBinding;
  t.levelName = LevelName;
  t.loadGameFile = LoadGameFile;
  t.parseToken = ParseToken;
  t.freeGameFile = FreeGameFile;
  // These four point at tables inside the engine object itself, so it must stay at its address
  // while the table is in use.
  t.triangleApi = &e.triangleApi;
  t.effectsApi = &e.effectsApi;
  t.eventApi = &e.eventApi;
  t.demoApi = &e.demoApi;
  t.spectatorOnly = SpectatorOnly;
  t.loadMapImage = LoadMapImage;
  t.playerInfoValue = PlayerInfoValue;
  t.playerUniqueId = PlayerUniqueId;
  t.sendToServer = SendToServer;
  t.setCvarString = SetCvarString;
  t.playVoiceSoundByName = PlayVoiceSoundByName;
  t.fillRectBlend = FillRectBlend;
  t.filteredClientCommand = FilteredClientCommand;
}
