// A quiet engine for the fuzz target and the benchmark: just enough of the engine and studio tables for a draw.
#include "tests/quietengine/bare_engine.h"

#include <cstdlib>
#include <cstring>

#include "core/bridge.h"

namespace {

// The callbacks read this record each time they are called, so a caller can change models, times
// or player data between draws without installing the tables again.
BareStudioEngine g_bare;
// One record answers for every cvar name, looked up or registered, and its value is 0. Writing to
// it changes all cvars together.
CvarRecord g_cvar{"", const_cast<char*>("0"), 0, 0.0f, nullptr};
TriangleApi g_triangles{};
EventApi g_events{};

BareStudioEngine& B() { return g_bare; }

// Each block is also noted in blocks, because nothing else here frees it; ClearBareEngine does. A
// failed allocation is noted as null, which free accepts.
void* AllocCleared(int count, int size) {
  void* p = std::calloc(static_cast<size_t>(count), static_cast<size_t>(size));
  B().blocks.push_back(p);
  return p;
}
// The slot holds the data pointer itself, so it must not be null, though its content may be.
// LoadIntoCache leaves the slot as it is, so data must be placed there beforehand.
void* CachedData(void* slot) { return *static_cast<void**>(slot); }
void LoadIntoCache(const char*, void*) {}
StudioHeader* Header(ModelRecord* model) { return model ? static_cast<StudioHeader*>(model->engineData) : nullptr; }
// Index 1 is the only model that exists, and any other index gives null.
ModelRecord* ModelByIndex(int index) { return index == 1 ? B().weapon : nullptr; }
EntityRecord* CurrentEntity() { return &B().entity; }
PlayerAnimRecord* PlayerRecord(int i) { return i >= 0 && i < 64 ? &B().playerRecords[i] : nullptr; }
EntityStateRecord* PlayerState(int i) { return i >= 0 && i < 64 ? &B().playerStates[i] : nullptr; }
void FrameTimes(int* count, double* current, double* previous) {
  *count = B().frameCount;
  *current = B().currentTime;
  *previous = B().previousTime;
}
CvarRecord* CvarByName(const char*) { return &g_cvar; }
// The viewer stands at the origin and looks along +x, with -y to the right and +z up. All four
// output pointers must be valid.
void ViewVectors(float* origin, float* up, float* right, float* forward) {
  float o[3] = {0, 0, 0}, u[3] = {0, 0, 1}, r[3] = {0, -1, 0}, f[3] = {1, 0, 0};
  std::memcpy(origin, o, sizeof o);
  std::memcpy(up, u, sizeof u);
  std::memcpy(right, r, sizeof r);
  std::memcpy(forward, f, sizeof f);
}
ModelRecord* ShellSprite() { return nullptr; }
// Hands out the addresses of the counters, so the caller counts directly in the shared record.
void ModelCounters(int** drawn, int** total) {
  *drawn = &B().drawn;
  *total = &B().total;
}
BoneMatrix* Bones() { return B().bones; }
BoneMatrix* Light() { return B().light; }
BoneMatrix* Alias() { return B().alias; }
BoneMatrix* Rotation() { return B().rotation; }
// Clears both results, so no caller is left with an uninitialised pointer; it has to cope with
// finding no body part.
void SelectBodyPart(int, StudioBodyPart** part, StudioSubModel** sub) {
  *part = nullptr;
  *sub = nullptr;
}
int One() { return 1; }
int Zero() { return 0; }
void AddDynamicLight(EntityRecord*, LightingRecord*) {}
void Lighting(LightingRecord*) {}
// Counting replaces drawing, which lets a caller see how many submodels a draw got through.
void DrawSubModel() { ++B().subModelsDrawn; }
void SetColors(int, int) {}
ModelRecord* PlayerModel(int) { return B().playerModel; }
void Nothing() {}
void SetInt(int) {}
void SetHeader(StudioHeader*) {}
void SetRenderModel(ModelRecord*) {}
int Accelerated() { return B().accelerated; }
void DrawShadow(int, float*, float*, float*, float*) {}

int MaxClients() { return 32; }
void ConDevPrintf(const char*, ...) {}
EntityRecord* ViewModel() { return &B().viewModel; }
EntityRecord* EntityByIndex(int) { return nullptr; }
ModelRecord* LoadModel(const char*, int*) { return nullptr; }
CvarRecord* RegisterCvar(const char*, const char*, int) { return &g_cvar; }
// The lower bound is returned every time, so runs can be repeated exactly.
int32_t RandomLong(int32_t low, int32_t) { return low; }
float RandomFloat(float low, float) { return low; }
int UseSpriteFrame(ModelRecord*, int) { return 1; }
void SetUpPrediction(int, int) {}
// Nothing is ever hit. The fraction is set after the reset because 1 means the whole way was
// clear.
void PlayerTrace(const float*, const float*, int, int, TraceResult* trace) {
  *trace = TraceResult{};
  trace->fraction = 1.0f;
}

}  // namespace

BareStudioEngine& BareEngine() { return g_bare; }

// Must run before the first draw. It sets only the entries listed here and leaves the rest of both
// tables as they were, so a draw that reaches a further engine function needs an entry added.
void InstallBareEngine() {
  EngineFuncTable& e = g_bridge.engine;
  e.maxClients = MaxClients;
  e.conDevPrintf = ConDevPrintf;
  e.viewModel = ViewModel;
  e.entityByIndex = EntityByIndex;
  e.loadModel = LoadModel;
  e.registerCvar = RegisterCvar;
  e.randomLong = RandomLong;
  e.randomFloat = RandomFloat;
  g_triangles.useSpriteFrame = UseSpriteFrame;
  // The table keeps a pointer, not a copy. That works because g_triangles and g_events live for
  // the whole program.
  e.triangleApi = &g_triangles;
  g_events.setUpPrediction = SetUpPrediction;
  g_events.pushPlayerStates = Nothing;
  g_events.popPlayerStates = Nothing;
  g_events.setSolidPlayers = SetInt;
  g_events.setTraceHull = SetInt;
  g_events.playerTrace = PlayerTrace;
  e.eventApi = &g_events;
  // Set once the engine entries are filled in, as studioHeld is for the studio table below.
  g_bridge.engineHeld = true;

  StudioEngineInterface& s = g_bridge.studio;
  s.allocCleared = AllocCleared;
  s.cachedData = CachedData;
  s.loadIntoCache = LoadIntoCache;
  s.studioHeader = Header;
  s.modelByIndex = ModelByIndex;
  s.currentEntity = CurrentEntity;
  s.playerRecord = PlayerRecord;
  s.playerState = PlayerState;
  s.frameTimes = FrameTimes;
  s.cvarByName = CvarByName;
  s.viewVectors = ViewVectors;
  s.shellSprite = ShellSprite;
  s.modelCounters = ModelCounters;
  s.boneTransforms = Bones;
  s.lightTransforms = Light;
  s.aliasTransform = Alias;
  s.rotationMatrix = Rotation;
  s.selectBodyPart = SelectBodyPart;
  s.boundsVisible = One;
  s.dynamicLight = AddDynamicLight;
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
  g_bridge.studioHeld = true;
}

// Every pointer that AllocCleared handed out is dead afterwards, so call this only when nothing
// uses those blocks any more. Emptying the list makes a second call harmless.
void ClearBareEngine() {
  for (void* p : g_bare.blocks) std::free(p);
  g_bare.blocks.clear();
}
