// The quiet engine of the client's test world: every table the library takes, answering at once without logging
// or allocating.
#include "tests/quietengine/quiet_engine.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/bridge.h"
#include "hud/hud.h"
#include "prediction/weapon_events.h"
#include "tests/testengine/tokens.h"

namespace {

// The entries are plain functions with no context argument, so they reach all their state through
// this one object. Its constructor fills the tables, the QuietEngine_Start functions set it up for
// a kind of test, and the tests read its counters back afterwards.
CQuietEngine g_engine;

// Planes the stand-in node walk of boxPotentiallyVisible descends.
float g_pvsNodes[64][4];
// The result of the node walk is stored here. Being volatile, it forces the compiler to keep a
// walk whose outcome nothing else uses, so the cost of the call stays in a benchmark.
volatile int g_pvsSink = 0;

// Every entry starts here, or at TriangleCalled() in the triangle API, or at Looked() when it looks a record up
// by name.
CQuietEngine& Called() {
  // With countCalls off the entry still does its work and returns the same answers; only the
  // counter stands still.
  if (g_engine.countCalls) ++g_engine.calls;
  return g_engine;
}
// Lookups go to their own counter, which runs whether or not countCalls is set, and they add
// nothing to calls.
CQuietEngine& Looked() {
  ++g_engine.lookups;
  return g_engine;
}
// Triangle calls have a counter apart from calls, under the same countCalls switch, so drawing
// traffic can be told from the other entries.
CQuietEngine& TriangleCalled() {
  if (g_engine.countCalls) ++g_engine.triangleCalls;
  return g_engine;
}

// A null source becomes an empty string. strncpy leaves no terminator when the source fills the
// space, so the last byte is written by hand; size must therefore be at least 1. A longer name is
// cut to size - 1 characters.
void CopyName(char* to, size_t size, const char* from) {
  std::strncpy(to, from ? from : "", size - 1);
  to[size - 1] = '\0';
}

// The variables by name: an open-addressed table of their numbers plus one (0: a free slot), so that a lookup
// costs about the same whatever the library has registered.
constexpr uint32_t kCvarSlots = 2 * CQuietEngine::kCvars;
// The table has twice as many slots as there can be variables, so it is at most half full and a
// probe reaches a free slot in the end. Nothing is taken out of it, which is why the first free
// slot proves that a name is absent.
uint16_t g_cvarSlots[kCvarSlots];

// The 32-bit FNV-1a hash of the bytes, reduced to a slot. The cast to uint8_t keeps characters
// above 127 from being sign-extended, which would give another hash where char is signed.
uint32_t NameSlot(const char* name) {
  uint32_t h = 2166136261u;
  for (const char* p = name; *p; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
  return h % kCvarSlots;
}
// The table slot of a name: the one holding it, or the free one it would take.
uint32_t SlotOf(const char* name) {
  uint32_t slot = NameSlot(name);
  // Linear probing: step past slots held by other names, wrapping at the end of the table. The
  // slot holds a number plus one, so 1 is taken off before indexing cvars; the zero test must come
  // first, or a free slot would index cvars[-1].
  while (g_cvarSlots[slot] && std::strcmp(g_engine.cvars[g_cvarSlots[slot] - 1].name, name) != 0)
    slot = (slot + 1) % kCvarSlots;
  return slot;
}
// Returns null for an unknown name and treats a null name as the empty one. The length check keeps
// a long name from being looked up at all, since the table holds only names that fit with their
// terminator.
CQuietCvar* FindCvarSlot(const char* name) {
  name = name ? name : "";
  if (std::strlen(name) >= sizeof CQuietCvar::name) return nullptr;  // longer than any name kept
  const uint16_t number = g_cvarSlots[SlotOf(name)];
  return number ? &g_engine.cvars[number - 1] : nullptr;
}
// Keeps both forms of the value in step: the number is parsed from the stored copy, not from the
// argument, so it matches the text even if that was cut. Text that is no number gives 0, as atof
// does.
void SetCvarText(CQuietCvar& c, const char* text) {
  CopyName(c.text, sizeof c.text, text);
  c.record.value = static_cast<float>(std::atof(c.text));
}
// Registering a known name returns its record untouched, so the first text and flags win. Cvar()
// differs: it overwrites the text. The pointers returned stay valid because the records sit in a
// fixed array and are not moved or removed.
CQuietCvar* RegisterCvarSlot(const char* name, const char* text, int flags) {
  if (CQuietCvar* c = FindCvarSlot(name)) return c;
  if (g_engine.cvarCount == CQuietEngine::kCvars) std::abort();  // the store is too small for the library
  CQuietCvar& c = g_engine.cvars[g_engine.cvarCount++];
  CopyName(c.name, sizeof c.name, name);
  const uint32_t slot = SlotOf(c.name);
  // cvarCount has already been raised, so it is the new record's index plus one: the first
  // variable has index 0 and is stored as 1. If CopyName cut a long name down to one already in
  // the table, the earlier record keeps the slot and the new one is reachable only through the
  // returned pointer.
  if (!g_cvarSlots[slot]) g_cvarSlots[slot] = static_cast<uint16_t>(g_engine.cvarCount);
  SetCvarText(c, text);
  c.record.name = c.name;
  c.record.text = c.text;
  c.record.flags = flags;
  return &c;
}

// A linear search, with a null name taken as the empty one. Commands and user messages share it,
// each with its own array and count.
template <class Handler>
const CQuietHook<Handler>* FindHook(const CQuietHook<Handler>* hooks, int count, const char* name) {
  for (int i = 0; i < count; ++i)
    if (std::strcmp(hooks[i].name, name ? name : "") == 0) return &hooks[i];
  return nullptr;
}
// Hooking a name again replaces its handler and leaves the count alone, so repeated set-up does
// not fill the array. A full array aborts, so that a hook can't be lost unnoticed. The const_cast
// only undoes the const that FindHook adds; the array passed in is writable.
template <class Handler>
int AddHook(CQuietHook<Handler>* hooks, int& count, const char* name, Handler handler) {
  auto* hook = const_cast<CQuietHook<Handler>*>(FindHook<Handler>(hooks, count, name));
  if (!hook) {
    if (count == CQuietEngine::kHooks) std::abort();
    hook = &hooks[count++];
    CopyName(hook->name, sizeof hook->name, name);
  }
  hook->handler = handler;
  return 1;
}

// The bound is entityCount, the number of entities in use, not the capacity of the array. A
// negative or too large index gives null.
EntityRecord* EntityAt(int index) {
  CQuietEngine& e = g_engine;
  return index >= 0 && index < e.entityCount ? &e.entities[index] : nullptr;
}
// The search starts at 1, so slot 0 can't be found by name. The index is written only on a match;
// LoadModel relies on this to keep the default it stored before the call.
ModelRecord* ListedModel(const char* path, int* index) {
  CQuietEngine& e = g_engine;
  for (int i = 1; i < e.modelCount; ++i) {
    if (e.models[i] && path && std::strcmp(e.models[i]->name, path) == 0) {
      if (index) *index = i;
      return e.models[i];
    }
  }
  return nullptr;
}
// The trace used when there is no world: nothing is hit, so the fraction is 1 and the end position
// is the requested end. The other fields stay zero.
TraceResult OpenTrace(const float* end) {
  TraceResult trace{};
  trace.fraction = 1.0f;
  std::memcpy(trace.endPos, end, sizeof trace.endPos);
  return trace;
}
// One step of a linear congruential generator, modulo 2^32 through unsigned wrap-around. The low 8
// bits are dropped because they repeat with short periods in such a generator, so the result has
// 24 bits. The same randomState gives the same sequence again.
uint32_t NextRandom() {
  g_engine.randomState = g_engine.randomState * 1664525u + 1013904223u;
  return g_engine.randomState >> 8;
}

// The engine's temporary entities: a fixed ring, the oldest record handed out again.
TempEntityRecord* AllocTemp(const float* origin, ModelRecord* model) {
  CQuietEngine& e = g_engine;
  // The ring doesn't check whether a record is still alive, so a pointer from here is good only
  // until kTempEntities further allocations have been made. Clearing the record keeps the previous
  // user's fields out. It lives for one second by e.clock unless the caller changes dieTime, so
  // the clock must be set before this runs.
  TempEntityRecord* t = &e.tempEntities[e.nextTempEntity];
  e.nextTempEntity = (e.nextTempEntity + 1) % CQuietEngine::kTempEntities;
  std::memset(t, 0, sizeof *t);
  if (origin) std::memcpy(t->entity.origin, origin, sizeof t->entity.origin);
  t->entity.model = model;
  t->dieTime = *e.clock + 1.0f;
  return t;
}

}  // namespace

// The entries, one per slot the library calls; a friend for the file and the few private records.
struct CQuietEntries {
  // --- The main table -----------------------------------------------------------------------------------------
  static SpriteHandle LoadSprite(const char* path) {
    CQuietEngine& e = Called();
    // Every path loads as sprite 1, unless the optional missingSprite test claims it, which gives
    // 0. That lets a test exercise the library's handling of absent sprites.
    return e.missingSprite && e.missingSprite(path) ? 0 : 1;
  }
  static int SpriteSize(SpriteHandle, int) {
    Called();
    return 16;
  }
  static void SetSprite(SpriteHandle, int, int, int) { Called(); }
  static void DrawSprite(int, int, int, const HudSpriteRect*) { Called(); }
  static HudSpriteRecord* LoadSpriteList(const char*, int* count) {
    Called();
    if (count) *count = 0;
    return nullptr;
  }
  static void FillRect(int, int, int, int, int, int, int, int) { Called(); }
  static CvarRecord* RegisterCvar(const char* name, const char* text, int flags) {
    Called();
    return &RegisterCvarSlot(name, text, flags)->record;
  }
  static CvarRecord* FindCvar(const char* name) {
    // This counts as a lookup by name, while CvarFloat and CvarString count as ordinary calls. The
    // studio interface's cvarByName uses the same function and so the same counter.
    Looked();
    CQuietCvar* c = FindCvarSlot(name);
    return c ? &c->record : nullptr;
  }
  static float CvarFloat(const char* name) {
    Called();
    CQuietCvar* c = FindCvarSlot(name);
    return c ? c->record.value : 0.0f;
  }
  static const char* CvarString(const char* name) {
    Called();
    CQuietCvar* c = FindCvarSlot(name);
    return c ? c->text : "";
  }
  static void SetCvarFloat(const char* name, float value) {
    Called();
    // Only the number changes. The text stays as last set, so CvarString goes on returning the
    // earlier string; an unknown name is ignored.
    if (CQuietCvar* c = FindCvarSlot(name)) c->record.value = value;
  }
  static void SetCvarString(const char* name, const char* value) {
    Called();
    if (CQuietCvar* c = FindCvarSlot(name)) SetCvarText(*c, value);
  }
  static int AddCommand(const char* name, CommandHandlerFn handler) {
    CQuietEngine& e = Called();
    return AddHook(e.commands, e.commandCount, name, handler);
  }
  static int HookUserMessage(const char* name, UserMessageHandlerFn handler) {
    CQuietEngine& e = Called();
    return AddHook(e.messages, e.messageCount, name, handler);
  }
  static int AcceptCommand(const char*) {
    Called();
    return 1;
  }
  static void SendToServer(const char*) { Called(); }
  static void GetPlayerInfo(int player, PlayerInfoRecord* info) {
    CQuietEngine& e = Called();
    *info = PlayerInfoRecord{};
    // The record was cleared just before, so an out-of-range or nameless slot reads as empty
    // instead of keeping the caller's old contents. Player numbers start at 1 here, unlike the
    // 0-based studio records.
    if (player < 1 || player > 64 || !e.playerNames[player]) return;
    info->name = e.playerNames[player];
    info->ping = static_cast<int16_t>(player);
    info->thisPlayer = player == e.localPlayer;
  }
  static const char* PlayerInfoValue(int player, const char*) {
    Called();
    return player % 2 ? "1" : "";
  }
  // Players 1 to 32 have ids, but every fourth.
  static int PlayerUniqueId(int player, char id[16]) {
    Called();
    if (player < 1 || player > 32 || player % 4 == 0) return 0;
    std::memset(id, 0, 16);
    id[0] = static_cast<char>(player);
    return 1;
  }
  static void PlaySoundByName(const char*, float) { Called(); }
  static void PlayVoiceSoundByName(const char*, float, int) { Called(); }
  // The engine's convention: pitch, yaw, roll in degrees; right points to the player's right.
  static void AngleVectors(const float* angles, float* forward, float* right, float* up) {
    // With worldAxes set the angles are ignored and the fixed axes for zero angles are returned,
    // which saves the trigonometry. Each output may be null in both branches.
    if (Called().worldAxes) {
      const float f[3] = {1, 0, 0}, r[3] = {0, -1, 0}, u[3] = {0, 0, 1};
      if (forward) std::memcpy(forward, f, sizeof f);
      if (right) std::memcpy(right, r, sizeof r);
      if (up) std::memcpy(up, u, sizeof u);
      return;
    }
    // Worked example: angles {0, 90, 0} give sy = 1 and cy = 0, so forward is (0, 1, 0), right is
    // (1, 0, 0) and up is (0, 0, 1), apart from rounding. A positive pitch makes forward[2]
    // negative, which means looking down.
    const float k = 3.14159265f / 180.0f;
    const float sp = std::sin(angles[0] * k), cp = std::cos(angles[0] * k);
    const float sy = std::sin(angles[1] * k), cy = std::cos(angles[1] * k);
    const float sr = std::sin(angles[2] * k), cr = std::cos(angles[2] * k);
    if (forward) {
      forward[0] = cp * cy;
      forward[1] = cp * sy;
      forward[2] = -sp;
    }
    if (right) {
      right[0] = -sr * sp * cy + cr * sy;
      right[1] = -sr * sp * sy - cr * cy;
      right[2] = -sr * cp;
    }
    if (up) {
      up[0] = cr * sp * cy + sr * sy;
      up[1] = cr * sp * sy - sr * cy;
      up[2] = cr * cp;
    }
  }
  // One key answers with a record that redirects, another with a key of the dictionary.
  static HudTitleMessage* TextMessageGet(const char* name) {
    // Both answers are written into the same title_ record, so a second successful call overwrites
    // what the first one returned. Any other name gives null.
    CQuietEngine& e = Called();
    if (name && std::strcmp(name, "R") == 0) {
      e.title_.effect = -2;
      e.title_.text = "redirected %s1";
      return &e.title_;
    }
    if (name && std::strcmp(name, "K") == 0) {
      e.title_.effect = 0;
      e.title_.text = "#K";
      return &e.title_;
    }
    return nullptr;
  }
  static int DrawCharacter(int, int, int, int, int, int) {
    Called();
    return 8;
  }
  static int DrawConsoleString(int x, int, const char* text) {
    Called();
    // Returns the x just past the text at 8 pixels a character: "abc" drawn at 10 gives 34.
    // DrawCharacter, ConsoleStringSize and the charWidths set in QuietEngine_StartHud use the same
    // 8, so measured and drawn widths agree.
    return x + 8 * static_cast<int>(std::strlen(text));
  }
  static void SetTextColor(float, float, float) { Called(); }
  static void ConsoleStringSize(const char* text, int* w, int* h) {
    Called();
    if (w) *w = 8 * static_cast<int>(std::strlen(text));
    if (h) *h = 12;
  }
  static void Print(const char*) { Called(); }
  static void Printf(const char*, ...) { Called(); }
  static void NotifyPrintf(int, const char*, ...) { Called(); }
  static void GetViewAngles(float* angles) { std::memcpy(angles, Called().viewAngles, 3 * sizeof(float)); }
  static void SetViewAngles(float* angles) { std::memcpy(Called().viewAngles, angles, 3 * sizeof(float)); }
  static int MaxClients() { return Called().maxClients; }
  static int CmdArgc() {
    Called();
    return 1;
  }
  static const char* CmdArgv(int index) {
    CQuietEngine& e = Called();
    return index >= 0 && index < 4 ? e.commandArgs[index] : "";
  }
  static float ClientMaxSpeed() { return Called().clientMaxSpeed; }
  static void KeyEvent(int, int) { Called(); }
  static EntityRecord* LocalPlayer() {
    CQuietEngine& e = Called();
    return e.localPlayer > 0 ? EntityAt(e.localPlayer) : nullptr;
  }
  static EntityRecord* ViewModel() { return &Called().viewModel; }
  static EntityRecord* EntityByIndex(int index) {
    Called();
    return EntityAt(index);
  }
  // Reads through a pointer, so the time can come from the engine's own field or from the
  // client's; the start functions choose which.
  static float ClientTime() { return *Called().clock; }
  static void CalcViewShake() { Called(); }
  static void ViewShake(float*, float*, float) { Called(); }
  static int PointContents(const float* point, int* trueContents) {
    CQuietEngine& e = Called();
    // With a world the question goes to its counting version, so the test can tell how much
    // tracing a piece of code causes. Without one every point is empty.
    if (e.world) return e.world->CountedContents(point, trueContents);
    if (trueContents) *trueContents = kContentsEmpty;
    return kContentsEmpty;
  }
  static int WaterEntityAt(const float*) {
    Called();
    return -1;
  }
  static TraceResult* TraceLine(const float* start, const float* end, int, int hull, int ignore) {
    CQuietEngine& e = Called();
    // The result lives in one shared record: the next TraceLine overwrites it, so a caller that
    // needs two traces must copy the first. The hull comes as an argument here, while PlayerTrace
    // uses the one set by SetTraceHull.
    e.trace_ = e.world ? e.world->CountedTrace(start, end, hull, ignore) : OpenTrace(end);
    return &e.trace_;
  }
  // A model of the list by name; any other path loads as model 5, with no record.
  static ModelRecord* LoadModel(const char* path, int* index) {
    Called();
    if (index) *index = 5;
    return ListedModel(path, index);
  }
  static int AddVisibleEntity(EntityRecord*) {
    Called();
    return 1;
  }
  static ModelRecord* ModelByIndex(int index) {
    CQuietEngine& e = Called();
    return index > 0 ? e.spriteModel : nullptr;
  }
  static uint16_t PrecacheEvent(int, const char*) {
    Called();
    return 3;
  }
  static void PlaybackEvent(int, const void*, uint16_t, float, const float*, const float*, float, float, int, int, int,
                            int) {
    ++Called().events;
  }
  static void WeaponAnim(int, int) { ++Called().animations; }
  static float RandomFloat(float low, float high) {
    // Without uniformRandom the answer is the low bound, which makes a run predictable, and the
    // generator's state doesn't move. With it, unit runs from 0 to 1 with both ends included,
    // since 0xFFFF / 65535 is exactly 1.
    if (!Called().uniformRandom) return low;
    const float unit = static_cast<float>(NextRandom() & 0xFFFF) / 65535.0f;
    return low + (high - low) * unit;
  }
  static int32_t RandomLong(int32_t low, int32_t high) {
    if (!Called().uniformRandom || high <= low) return low;
    // The arithmetic is unsigned so that wide ranges can't overflow a signed int. For low = -2 and
    // high = 3 the range is 6, and a remainder of 4 gives 2. The full int32 range wraps to 0; the
    // 1 put in its place avoids a division by zero and yields low.
    const uint32_t range = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
    return static_cast<int32_t>(static_cast<uint32_t>(low) + NextRandom() % (range ? range : 1u));
  }
  static void HookEvent(const char* script, EventHandlerFn handler) {
    CQuietEngine& e = Called();
    // A full list drops the hook silently. The script name is kept as a pointer, not copied, so
    // the string must outlive the hook; EventHandler reads it later.
    if (e.eventHookCount == CQuietEngine::kEventHooks) return;
    e.eventScripts[e.eventHookCount] = script;
    e.eventHandlers[e.eventHookCount++] = handler;
  }
  static const char* GameDirectory() { return Called().gameDirectory; }
  static const char* KeyForBinding(const char* binding) {
    Called();
    return binding && binding[0] == 'a' ? "KEY" : nullptr;
  }
  static const char* LevelName() { return Called().levelName; }
  static uint8_t* LoadGameFile(const char*, int, int* length) {
    CQuietEngine& e = Called();
    if (length) *length = 0;
    // SetFile supplies the contents for any path asked for; until it has been called since the
    // last start, every file is missing. The length is set to 0 before this return, so the caller
    // never sees a stale one.
    if (!e.hasFile_) return nullptr;
    // A copy of exactly the file's size, as the engine hands it over, so a read past it is caught.
    auto* copy = static_cast<uint8_t*>(std::malloc(e.fileSize_ ? e.fileSize_ : 1));
    if (e.fileSize_) std::memcpy(copy, e.file_, e.fileSize_);
    if (length) *length = static_cast<int>(e.fileSize_);
    return copy;
  }
  static void FreeGameFile(void* data) {
    Called();
    std::free(data);
  }
  static const char* ParseToken(const char* data, char* token) {
    Called();
    return EngineParseToken(data, token);
  }
  static int SpectatorOnly() { return Called().spectatorOnly; }
  static ModelRecord* LoadMapImage(const char*) {
    CQuietEngine& e = Called();
    if (e.mapImageFrames <= 0) return nullptr;
    // One static record serves every call, and only its frame count follows mapImageFrames. A
    // count of 0 or less stands for a map without an image.
    static ModelRecord picture{};
    picture.frameCount = e.mapImageFrames;
    return &picture;
  }

  // --- The triangle API ---------------------------------------------------------------------------------------
  static void TriangleInt(int) { TriangleCalled(); }
  static void TriangleNone() { TriangleCalled(); }
  static void TriangleColor(float, float, float, float) { TriangleCalled(); }
  static void TriangleColorBytes(uint8_t, uint8_t, uint8_t, uint8_t) { TriangleCalled(); }
  static void TriangleFloat(float) { TriangleCalled(); }
  static void TriangleTexCoord(float, float) { TriangleCalled(); }
  static void TriangleVector(const float*) { TriangleCalled(); }
  static void TriangleFloats(float, float, float) { TriangleCalled(); }
  static int UseSpriteFrame(ModelRecord*, int) {
    TriangleCalled();
    return 1;
  }
  // Points spread over the screen by their world position.
  static int ProjectToScreen(const float* world, float* screen) {
    CQuietEngine& e = TriangleCalled();
    static int projected = 0;
    screen[0] = world[0] / 4096.0f;
    screen[1] = world[1] / 4096.0f;
    screen[2] = 0.0f;
    // Returns 1 for every offScreenEvery-th point: with 3, calls 3, 6, 9 and so on. The counter is
    // static and moves only while offScreenEvery is positive, so it carries on from one test run
    // to the next. The coordinates are the world's divided by 4096, so 2048 becomes 0.5.
    return e.offScreenEvery > 0 && (++projected % e.offScreenEvery) == 0;
  }
  static void ReadMatrix(int which, float* m) {
    CQuietEngine& e = TriangleCalled();
    if (which == 0x0BA6) std::memcpy(m, e.modelview, sizeof e.modelview);
    else if (which == 0x0BA1) std::memcpy(m, e.projection, sizeof e.projection);
    else
      for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
  }
  static int BoxPotentiallyVisible(const float* mins, const float* maxs) {
    CQuietEngine& e = TriangleCalled();
    ++e.pvsCalls;
    int node = 0;
    // The walk only imitates the cost of descending a tree. The children of node n are 2n + 1 and
    // 2n + 2, and the mask wraps them into the 64 nodes. For a box from (0,0,0) to (10,10,10),
    // node 0 has the plane (-1, -2, 0.5) with offset -100, so side is -30 + 100 = 70 and node 1 is
    // next.
    for (int level = 0; level < e.pvsDepth; ++level) {
      const float* plane = g_pvsNodes[node];
      float side = plane[0] * (mins[0] + maxs[0]) + plane[1] * (mins[1] + maxs[1]) + plane[2] * mins[2] - plane[3];
      node = (node * 2 + (side > 0.0f ? 1 : 2)) & 63;
    }
    g_pvsSink = g_pvsSink + node;
    // The answer doesn't depend on the walk above. A box is hidden only if it lies wholly inside
    // the hidden region on all three axes; sticking out on one side of one axis makes it visible.
    for (int i = 0; i < 3; ++i)
      if (mins[i] < e.hiddenMins[i] || maxs[i] > e.hiddenMaxs[i]) return 1;
    return 0;
  }
  static void SampleLight(const float*, float* color) {
    std::memcpy(color, TriangleCalled().sampledLight, 3 * sizeof(float));
  }

  // --- The effects API ----------------------------------------------------------------------------------------
  static void ImpactParticles(const float*) { ++Called().effects; }
  static void Trail(const float*, const float*, int) { ++Called().effects; }
  static void SparkShower(const float*, int, int, int) { ++Called().effects; }
  static void SplashStreaks(const float*, const float*, int, int, float, int, int) { ++Called().effects; }
  static TempEntityRecord* TempModel(const float* origin, const float* velocity, const float* angles, float life, int,
                                     int) {
    CQuietEngine& e = Called();
    // Every model appears as the engine's own sprite record, since the model number is ignored.
    // The velocity is stored in baseline.origin, and the requested life replaces the one second
    // AllocTemp gave.
    TempEntityRecord* t = AllocTemp(origin, &e.sprite);
    std::memcpy(t->entity.baseline.origin, velocity, sizeof t->entity.baseline.origin);
    std::memcpy(t->entity.angles, angles, sizeof t->entity.angles);
    t->dieTime = *e.clock + life;
    return t;
  }
  static TempEntityRecord* AnimatedSprite(const float* origin, ModelRecord* model, float) {
    Called();
    return model ? AllocTemp(origin, model) : nullptr;
  }
  static int DecalIndex(int id) {
    Called();
    return id;
  }
  static int DecalIndexByName(const char*) {
    Called();
    return 1;
  }
  static void PlaceDecal(int, int, int, const float*, int) { ++Called().effects; }
  static DynamicLight* AllocDlight(int key) {
    CQuietEngine& e = Called();
    // The lights form a ring with no test for expiry, so after kLights further calls a record is
    // handed out again. It is cleared first, so only the key is carried in. The key isn't searched
    // for: the same key twice gives two lights.
    DynamicLight* light = &e.lights[e.nextLight++ % CQuietEngine::kLights];
    *light = DynamicLight{};
    light->key = key;
    return light;
  }
  static TempEntityRecord* AllocTempEntity(const float* origin, ModelRecord* model) {
    Called();
    return AllocTemp(origin, model);
  }

  // --- The event API ------------------------------------------------------------------------------------------
  static void PlaySound(int, const float*, int, const char*, float, float, int, int) { ++Called().effects; }
  static void StopSound(int, int, const char*) { Called(); }
  static int ModelIndex(const char*) {
    Called();
    return 1;
  }
  // The slot counts from 0 and localPlayer from 1, so local player 1 answers to slot 0.
  static int IsLocalPlayer(int slot) { return slot == Called().localPlayer - 1 ? 1 : 0; }
  static void LocalViewHeight(float* offset) { std::memcpy(offset, Called().viewHeight, 3 * sizeof(float)); }
  static int EntityIndexFromTrace(TraceResult* trace) {
    CQuietEngine& e = Called();
    // The trace names its target by physics-entity index, and info on that record is the entity
    // number returned. No world, no trace or no such record gives 0.
    const PhysEntity* p = e.world && trace ? e.world->PhysEnt(trace->hitEntity) : nullptr;
    return p ? p->info : 0;
  }
  static PhysEntRecord* PhysEntByIndex(int index) {
    CQuietEngine& e = Called();
    return e.world ? e.world->PhysEnt(index) : nullptr;
  }
  static void SetUpPrediction(int, int) { Called(); }
  // The hull persists until the next call and applies to every PlayerTrace after it, so code that
  // needs a certain hull must set it before tracing.
  static void SetTraceHull(int hull) { Called().traceHull = hull; }
  static void PlayerTrace(const float* start, const float* end, int, int ignore, TraceResult* result) {
    CQuietEngine& e = Called();
    *result = e.world ? e.world->CountedTrace(start, end, e.traceHull, ignore) : OpenTrace(end);
  }
  static void WeaponAnimation(int, int) { ++Called().animations; }
  static const char* HitTextureName(int entity, const float* start, const float* end) {
    CQuietEngine& e = Called();
    return e.world ? e.world->CountedTexture(entity, start, end) : nullptr;
  }
  static int DemoNo() {
    Called();
    return 0;
  }

  // --- The render and mobile interfaces -----------------------------------------------------------------------
  static int CreateTexture(const char*, int, int, const void*, int) {
    CQuietEngine& e = Called();
    // texturesAlive goes up here and down in FreeTexture, so a test finds leaked textures by
    // comparing it before and after. Numbers are not reused after a free.
    ++e.texturesAlive;
    return e.nextTexture++;
  }
  static void FreeTexture(unsigned) { --Called().texturesAlive; }
  static void BindTexture(int, int) { Called(); }
  static void ClearDecals(void*) { Called(); }
  static void* NativeObject(const char* name) {
    CQuietEngine& e = Looked();
    ++e.nativeLookups;
    for (int i = 0; i < e.nativeCount; ++i)
      if (name && std::strcmp(name, e.natives[i].name) == 0) return e.natives[i].object;
    return nullptr;
  }

  // --- The studio interface -----------------------------------------------------------------------------------
  // Each block is chained through a word before it, so that FreeBlocks needs no list of its own.
  static void* AllocCleared(int count, int size) {
    CQuietStudio& s = Called().studio;
    // Two words are reserved though only the first holds the link: with 8-byte pointers that keeps
    // the returned address on the 16-byte boundary calloc usually gives. The caller gets an
    // address inside the block, so it must not free it; FreeBlocks does that from the true start.
    auto* block = static_cast<void**>(std::calloc(1, sizeof(void*) * 2 + static_cast<size_t>(count) * size));
    if (!block) return nullptr;
    block[0] = s.blocks;
    s.blocks = block;
    return block + 2;
  }
  static void* CachedData(void* slot) {
    Called();
    // The slot is a place that holds the data's address, so it must not be null; its content may
    // be, and is then returned as null.
    return *static_cast<void**>(slot);
  }
  static void LoadIntoCache(const char*, void*) { Called(); }
  static ModelRecord* ModelByName(const char* path, int) {
    Called();
    return ListedModel(path, nullptr);
  }
  static StudioHeader* Header(ModelRecord* model) {
    Called();
    return model ? static_cast<StudioHeader*>(model->engineData) : nullptr;
  }
  static ModelRecord* ListedModelByIndex(int index) {
    CQuietEngine& e = Called();
    return index > 0 && index < e.modelCount ? e.models[index] : nullptr;
  }
  static EntityRecord* CurrentEntity() { return &Called().studio.entity; }
  static PlayerAnimRecord* PlayerRecord(int i) {
    CQuietStudio& s = Called().studio;
    // Studio player numbers run from 0 to 63 and anything else gives null. PlayerState keeps the
    // same bounds, so the two arrays are indexed alike.
    return i >= 0 && i < 64 ? &s.playerRecords[i] : nullptr;
  }
  static EntityStateRecord* PlayerState(int i) {
    CQuietStudio& s = Called().studio;
    return i >= 0 && i < 64 ? &s.playerStates[i] : nullptr;
  }
  static void FrameTimes(int* count, double* current, double* previous) {
    CQuietStudio& s = Called().studio;
    *count = s.frameCount;
    *current = s.currentTime;
    *previous = s.previousTime;
  }
  static void ViewVectors(float* origin, float* up, float* right, float* forward) {
    Called();
    const float o[3] = {0, 0, 0}, u[3] = {0, 0, 1}, r[3] = {0, -1, 0}, f[3] = {1, 0, 0};
    std::memcpy(origin, o, sizeof o);
    std::memcpy(up, u, sizeof u);
    std::memcpy(right, r, sizeof r);
    std::memcpy(forward, f, sizeof f);
  }
  static ModelRecord* ShellSprite() {
    Called();
    return nullptr;
  }
  static void ModelCounters(int** drawn, int** total) {
    // The caller gets the addresses of the counters and raises them in place, so the totals can be
    // read from the studio record after a draw.
    CQuietStudio& s = Called().studio;
    *drawn = &s.drawn;
    *total = &s.total;
  }
  static BoneMatrix* Bones() { return Called().studio.bones; }
  static BoneMatrix* Light() { return Called().studio.light; }
  static BoneMatrix* Alias() { return Called().studio.alias; }
  static BoneMatrix* Rotation() { return Called().studio.rotation; }
  static void SelectBodyPart(int, StudioBodyPart** part, StudioSubModel** sub) {
    Called();
    *part = nullptr;
    *sub = nullptr;
  }
  static int One() {
    Called();
    return 1;
  }
  static int Zero() {
    Called();
    return 0;
  }
  static void DynamicLightFor(EntityRecord*, LightingRecord*) { Called(); }
  static void Lighting(LightingRecord*) { Called(); }
  static void DrawSubModel() { ++Called().studio.subModelsDrawn; }
  static void SetColors(int, int) { Called(); }
  static ModelRecord* PlayerModel(int) { return Called().studio.playerModel; }
  static void Nothing() { Called(); }
  static void SetInt(int) { Called(); }
  static void SetHeader(StudioHeader*) { Called(); }
  static void SetRenderModel(ModelRecord*) { Called(); }
  static int Accelerated() { return Called().studio.accelerated; }
  static void DrawShadow(int, float*, float*, float*, float*) { Called(); }

  // Joins every table to the entries above. Slots of the same signature may share a function, such
  // as Nothing and SetInt, which serve several tables at once; giving one of them behaviour
  // changes all those slots.
  static void Fill(CQuietEngine& e) {
    EngineFuncTable& t = e.table;
    t.loadSprite = LoadSprite;
    t.spriteHeight = SpriteSize;
    t.spriteWidth = SpriteSize;
    t.setSprite = SetSprite;
    t.drawSprite = DrawSprite;
    t.drawSpriteAdditive = DrawSprite;
    t.loadSpriteList = LoadSpriteList;
    t.fillRect = FillRect;
    t.registerCvar = RegisterCvar;
    t.cvarFloat = CvarFloat;
    t.cvarString = CvarString;
    t.addCommand = AddCommand;
    t.hookUserMessage = HookUserMessage;
    t.serverCommand = AcceptCommand;
    t.clientCommand = AcceptCommand;
    t.getPlayerInfo = GetPlayerInfo;
    t.playSoundByName = PlaySoundByName;
    t.angleVectors = AngleVectors;
    t.textMessageGet = TextMessageGet;
    t.drawCharacter = DrawCharacter;
    t.drawConsoleString = DrawConsoleString;
    t.setTextColor = SetTextColor;
    t.consoleStringSize = ConsoleStringSize;
    t.consolePrint = Print;
    t.centerPrint = Print;
    t.getViewAngles = GetViewAngles;
    t.setViewAngles = SetViewAngles;
    t.maxClients = MaxClients;
    t.setCvarFloat = SetCvarFloat;
    t.cmdArgc = CmdArgc;
    t.cmdArgv = CmdArgv;
    t.conPrintf = Printf;
    t.conDevPrintf = Printf;
    t.conNotifyPrintf = NotifyPrintf;
    t.clientMaxSpeed = ClientMaxSpeed;
    t.keyEvent = KeyEvent;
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
    t.precacheEvent = PrecacheEvent;
    t.playbackEvent = PlaybackEvent;
    t.weaponAnim = WeaponAnim;
    t.randomFloat = RandomFloat;
    t.randomLong = RandomLong;
    t.hookEvent = HookEvent;
    t.gameDirectory = GameDirectory;
    t.findCvar = FindCvar;
    t.keyForBinding = KeyForBinding;
    t.levelName = LevelName;
    t.loadGameFile = LoadGameFile;
    t.parseToken = ParseToken;
    t.freeGameFile = FreeGameFile;
    // These point into the engine object itself, so a copied table still uses this object's
    // sub-tables. The object must therefore outlive every copy and must not be moved.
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
    t.fillRectBlend = FillRect;
    t.filteredClientCommand = AcceptCommand;

    TriangleApi& tri = e.triangleApi;
    tri.selectRenderMode = TriangleInt;
    tri.beginPrimitive = TriangleInt;
    tri.endPrimitive = TriangleNone;
    tri.setColor = TriangleColor;
    tri.setColorBytes = TriangleColorBytes;
    tri.setTexCoord = TriangleTexCoord;
    tri.vertexFromVector = TriangleVector;
    tri.vertexFromFloats = TriangleFloats;
    tri.setBrightness = TriangleFloat;
    tri.setCulling = TriangleInt;
    tri.useSpriteFrame = UseSpriteFrame;
    tri.projectToScreen = ProjectToScreen;
    tri.readMatrix = ReadMatrix;
    tri.boxPotentiallyVisible = BoxPotentiallyVisible;
    tri.sampleLight = SampleLight;

    EffectsApi& fx = e.effectsApi;
    fx.impactParticles = ImpactParticles;
    fx.trail = Trail;
    fx.sparkShower = SparkShower;
    fx.splashStreaks = SplashStreaks;
    fx.tempModel = TempModel;
    fx.animatedSprite = AnimatedSprite;
    fx.decalIndex = DecalIndex;
    fx.decalIndexByName = DecalIndexByName;
    fx.placeDecal = PlaceDecal;
    fx.allocDlight = AllocDlight;
    fx.allocTempEntity = AllocTempEntity;

    EventApi& ev = e.eventApi;
    ev.playSound = PlaySound;
    ev.stopSound = StopSound;
    ev.modelIndex = ModelIndex;
    ev.isLocalPlayer = IsLocalPlayer;
    ev.localViewHeight = LocalViewHeight;
    ev.entityIndexFromTrace = EntityIndexFromTrace;
    ev.physEntByIndex = PhysEntByIndex;
    ev.setUpPrediction = SetUpPrediction;
    ev.pushPlayerStates = Nothing;
    ev.popPlayerStates = Nothing;
    ev.setSolidPlayers = SetInt;
    ev.setTraceHull = SetTraceHull;
    ev.playerTrace = PlayerTrace;
    ev.weaponAnimation = WeaponAnimation;
    ev.hitTextureName = HitTextureName;

    e.demoApi.isRecording = DemoNo;
    e.demoApi.isPlayingBack = DemoNo;

    RenderInterface& r = e.render;
    r.createTexture = CreateTexture;
    r.freeTexture = FreeTexture;
    r.bindTexture = BindTexture;
    r.selectTextureUnit = SetInt;
    r.clearDecals = ClearDecals;
    e.mobile.version = kMobileInterfaceVersion;
    e.mobile.getNativeObject = NativeObject;

    StudioEngineInterface& s = e.studioApi;
    s.allocCleared = AllocCleared;
    s.cachedData = CachedData;
    s.loadIntoCache = LoadIntoCache;
    s.modelByName = ModelByName;
    s.studioHeader = Header;
    s.modelByIndex = ListedModelByIndex;
    s.currentEntity = CurrentEntity;
    s.playerRecord = PlayerRecord;
    s.playerState = PlayerState;
    s.frameTimes = FrameTimes;
    s.cvarByName = FindCvar;
    s.viewVectors = ViewVectors;
    s.shellSprite = ShellSprite;
    s.modelCounters = ModelCounters;
    s.boneTransforms = Bones;
    s.lightTransforms = Light;
    s.aliasTransform = Alias;
    s.rotationMatrix = Rotation;
    s.selectBodyPart = SelectBodyPart;
    s.boundsVisible = One;
    s.dynamicLight = DynamicLightFor;
    s.entityLight = Lighting;
    s.applyLighting = Lighting;
    s.drawSubModel = DrawSubModel;
    s.setColors = SetColors;
    s.playerModel = PlayerModel;
    s.fireEvents = Nothing;
    s.faceFlags = Zero;
    s.setFaceFlags = SetInt;
    s.setHeader = SetHeader;
    s.setRenderModel = SetRenderModel;
    s.beginRender = SetInt;
    s.endRender = Nothing;
    s.setReflectionOrigin = Nothing;
    s.isAccelerated = Accelerated;
    s.setRenderMode = SetInt;
    s.setRenderAmount = SetInt;
    s.drawShadow = DrawShadow;
  }
};

// Runs during static initialization, so the tables are ready before main. The node planes it
// writes are a plain zero-initialized array, which exists before any constructor runs.
CQuietEngine::CQuietEngine() {
  SetPlayers(false);
  for (int i = 0; i < kEntities; ++i) ownEntities[i].index = i;
  sprite.frameCount = 4;
  for (int i = 0; i < 16; ++i) modelview[i] = projection[i] = i % 5 == 0 ? 1.0f : 0.0f;
  for (int i = 0; i < 64; ++i) {
    // The planes are varied but the same in every run, so the walk takes both branches and its
    // timing can be compared. Node 1, for example, becomes (0, -1, 0.5) with offset 37 - 100 =
    // -63.
    g_pvsNodes[i][0] = static_cast<float>(i % 3) - 1.0f;
    g_pvsNodes[i][1] = static_cast<float>(i % 5) - 2.0f;
    g_pvsNodes[i][2] = 0.5f;
    g_pvsNodes[i][3] = static_cast<float>(i * 37 % 200) - 100.0f;
  }
  CQuietEntries::Fill(*this);
}

void CQuietEngine::SetPlayers(bool all) {
  // With all false every third player from 3 to 63 has no name, which gives the library gaps in
  // the player list to cope with; GetPlayerInfo returns an empty record for them.
  for (int p = 1; p <= 64; ++p) playerNames[p] = all || p % 3 != 0 ? "player" : nullptr;
}

CvarRecord* CQuietEngine::Cvar(const char* name, const char* text) {
  CQuietCvar* c = FindCvarSlot(name);
  if (!c) return &RegisterCvarSlot(name, text, 0)->record;
  SetCvarText(*c, text);
  return &c->record;
}

UserMessageHandlerFn CQuietEngine::Message(const char* name) const {
  const auto* hook = FindHook(messages, messageCount, name);
  return hook ? hook->handler : nullptr;
}

CommandHandlerFn CQuietEngine::Command(const char* name) const {
  const auto* hook = FindHook(commands, commandCount, name);
  return hook ? hook->handler : nullptr;
}

EventHandlerFn CQuietEngine::EventHandler(const char* script) const {
  // The comparison ignores case, unlike the lookups of commands and messages. The first match
  // wins, so a stale hook left earlier in the list would hide a newer one.
  for (int i = 0; i < eventHookCount; ++i)
    if (strcasecmp(eventScripts[i], script) == 0) return eventHandlers[i];
  return nullptr;
}

void CQuietEngine::SetFile(const uint8_t* data, size_t size) {
  // Only the pointer is kept, so the data must stay alive while the library may load files. A size
  // of 0 is an existing but empty file, not a missing one. Call it after the start function, which
  // clears hasFile_.
  file_ = data;
  fileSize_ = size;
  hasFile_ = true;
}

void CQuietEngine::SetMapEntities(const char* text) {
  // Entity 0 is the world, and its model carries the map's entity text. Both records are reset
  // first, so nothing of an earlier map remains. The text isn't copied and must outlive its use;
  // null leaves the world without a model.
  worldModel_ = ModelRecord{};
  worldModel_.entities = text;
  ownEntities[0] = EntityRecord{};
  ownEntities[0].model = text ? &worldModel_ : nullptr;
}

void CQuietEngine::FreeBlocks() {
  while (studio.blocks) {
    // The link is read before the block is freed, since it lies inside it. Every pointer
    // AllocCleared has handed out is invalid afterwards, so the library must not use its studio
    // memory again without a fresh allocation.
    void** block = static_cast<void**>(studio.blocks);
    studio.blocks = block[0];
    std::free(block);
  }
}

CQuietEngine& QuietEngine() { return g_engine; }

void QuietEngine_Start(unsigned interfaces) {
  CQuietEngine& e = g_engine;
  static bool installed = false;
  // Done on every start, not just the first, so a file given to one run is not seen by the next.
  e.hasFile_ = false;
  // The tables go into the bridge once per process, so a later change to e.table does not reach
  // it. The interface flags below are outside this block: each start may add interfaces, and none
  // takes one away.
  if (!installed) {
    installed = true;
    g_bridge.engine = e.table;
    g_bridge.render = e.render;
    g_bridge.mobile = e.mobile;
    g_bridge.studio = e.studioApi;
    g_bridge.engineHeld = true;
  }
  if (interfaces & kQuietRender) g_bridge.renderHeld = true;
  if (interfaces & kQuietMobile) g_bridge.mobileFlag = kMobileInterfaceVersion;
  if (interfaces & kQuietStudio) g_bridge.studioHeld = true;
}

void QuietEngine_StartHud() {
  QuietEngine_Start();
  static bool started = false;
  // Only the first call gets past this line. Later ones just clear the file, so settings changed
  // in between, such as the clock or worldAxes by QuietEngine_StartEvents, stay as they are.
  if (started) return;
  started = true;
  CQuietEngine& e = g_engine;
  e.clock = &g_client.time;
  e.worldAxes = true;
  g_client.screenInfo.width = 640;
  g_client.screenInfo.height = 480;
  g_client.screenInfo.charHeight = 12;
  for (int16_t& w : g_client.screenInfo.charWidths) w = 8;
  g_hud.m_numberWidth = 20;
  g_hud.m_numberHeight = 24;
  g_hud.m_numberSprite = 0;
  g_client.cvars.colored = &RegisterCvarSlot("hud_colored", "0", 1)->record;
  g_client.cvars.textMode = &RegisterCvarSlot("hud_textmode", "0", 1)->record;
  g_client.cvars.showHealth = &RegisterCvarSlot("scoreboard_showhealth", "1", 1)->record;
  g_client.cvars.showMoney = &RegisterCvarSlot("scoreboard_showmoney", "1", 1)->record;
}

void QuietEngine_StartEvents(CBoxWorld* world) {
  QuietEngine_Start(kQuietRender);
  CQuietEngine& e = g_engine;
  // The world is borrowed and must outlive the traces; null falls back to open space. Unlike the
  // HUD start, this sets everything again on each call, with real angle vectors, random numbers
  // and the engine's own clock at 100 seconds.
  e.world = world;
  e.worldAxes = false;
  e.gameDirectory = "halvornr";
  e.uniformRandom = true;
  e.time = 100.0f;
  e.clock = &e.time;
  e.spriteModel = &e.sprite;
  e.Cvar("r_decals", "4096");  // the engine's decal limit
  // The three settings share one record, so changing effectsSwitch turns them all at once.
  g_client.cvars.weaponSparks = &e.effectsSwitch;
  g_client.cvars.wallPuff = &e.effectsSwitch;
  g_client.cvars.rightHand = &e.effectsSwitch;
  // The count must go back to 0 before the events are hooked again. Otherwise repeated starts
  // would pile up duplicates until HookEvent dropped new ones, and EventHandler would find the
  // oldest first.
  e.eventHookCount = 0;
  HookWeaponEvents();
}

void QuietEngine_StartStudio() {
  QuietEngine_Start(kQuietStudio);
  g_engine.Cvar("cl_shadows", "0");
}

// Replaces only the listed entries of the caller's table and leaves the rest alone. They go on
// using g_engine's state, so its clock must be set before clientTime is called. The event API is
// taken away, so code using this table must cope with a null there.
void QuietEngine_QuietWeaponEntries(EngineFuncTable& kept) {
  const EngineFuncTable& t = g_engine.table;
  kept.precacheEvent = t.precacheEvent;
  kept.playbackEvent = t.playbackEvent;
  kept.weaponAnim = t.weaponAnim;
  kept.loadModel = t.loadModel;
  kept.angleVectors = t.angleVectors;
  kept.randomFloat = t.randomFloat;
  kept.randomLong = t.randomLong;
  kept.clientTime = t.clientTime;
  kept.localPlayer = t.localPlayer;
  kept.conPrintf = t.conPrintf;
  kept.playVoiceSoundByName = t.playVoiceSoundByName;
  kept.eventApi = nullptr;
}
