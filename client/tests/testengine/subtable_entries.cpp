// Fakes of the drawing, effects, event and demo sub-tables.
#include <cstring>

#include "tests/testengine/test_engine.h"
#include "tests/testengine/traps.h"

namespace {

// Stands in for the engine's triangle, effects, event and demo tables with functions that log
// their arguments and then answer from the global test engine. Many only log; others return
// scripted values, allocate lights or temporary entities, or trace through a test world when one
// is set. InstallSubtableEntries fills each table with traps and then puts these functions over
// the entries it supports. Some functions check log.enabled first, which saves building the
// argument strings when logging is off.
CTestEngine& E() { return TestEngine(); }

// triangleApi
void SelectRenderMode(int mode) { E().log.Record("triangleApi.selectRenderMode", mode); }
void BeginPrimitive(int primitive) { E().log.Record("triangleApi.beginPrimitive", primitive); }
void EndPrimitive() { E().log.Record("triangleApi.endPrimitive"); }
void SetColor(float r, float g, float b, float a) { E().log.Record("triangleApi.setColor", r, g, b, a); }
void SetColorBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  E().log.Record("triangleApi.setColorBytes", r, g, b, a);
}
void SetTexCoord(float u, float v) { E().log.Record("triangleApi.setTexCoord", u, v); }
void VertexFromVector(const float* point) { E().log.Add("triangleApi.vertexFromVector", Vec(point)); }
void VertexFromFloats(float x, float y, float z) { E().log.Record("triangleApi.vertexFromFloats", x, y, z); }
void SetBrightness(float brightness) { E().log.Record("triangleApi.setBrightness", brightness); }
void SetCulling(int style) { E().log.Record("triangleApi.setCulling", style); }
int UseSpriteFrame(ModelRecord* sprite, int frame) {
  E().log.Record("triangleApi.useSpriteFrame", sprite ? sprite->name : nullptr, frame);
  // Any sprite succeeds whatever the frame number, which is only logged.
  return sprite ? 1 : 0;
}
int ProjectToScreen(const float* world, float* screen) {
  if (E().log.enabled) E().log.Add("triangleApi.projectToScreen", Vec(world));
  // The output is cleared first so that it holds defined values even when no projection function
  // is set.
  if (screen) screen[0] = screen[1] = screen[2] = 0.0f;
  // The scripted projection runs only with both pointers present, and its return value is passed
  // on unchanged.
  if (E().project && world && screen) return E().project(world, screen);
  return 0;
}
void Fog(float* color, float start, float end, int on) {
  E().log.Add("triangleApi.fog", Vec(color) + ", " + Fmt(start) + ", " + Fmt(end) + ", " + Fmt(on));
}
void ReadMatrix(int which, float* matrix) {
  E().log.Record("triangleApi.readMatrix", which);
  if (!matrix) return;
  // Any selector other than these two yields the identity matrix: i % 5 is 0 at 0, 5, 10 and 15,
  // the diagonal of a 4x4 matrix.
  if (which == 0x0BA6) std::memcpy(matrix, E().modelviewMatrix, sizeof E().modelviewMatrix);
  else if (which == 0x0BA1) std::memcpy(matrix, E().projectionMatrix, sizeof E().projectionMatrix);
  else
    for (int i = 0; i < 16; ++i) matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
}
// A box counts as hidden only when it lies wholly within a single hidden area. With an area from 0
// to 10 on each axis, a box from 2 to 8 returns 0, but one reaching 12 on any axis returns 1.
int BoxPotentiallyVisible(const float* mins, const float* maxs) {
  if (E().log.enabled) E().log.Add("triangleApi.boxPotentiallyVisible", Vec(mins) + ", " + Vec(maxs));
  // Counted apart from the log, so tests can check the number of queries with logging off.
  ++E().pvsCalls;
  for (const CTestEngine::CBox& area : E().hiddenAreas) {
    bool inside = true;
    // Touching a face still counts as inside, because only a strict overshoot clears the flag.
    for (int a = 0; a < 3; ++a)
      if (mins[a] < area.mins[a] || maxs[a] > area.maxs[a]) inside = false;
    if (inside) return 0;
  }
  // With no hidden areas everything is visible.
  return 1;
}
void SampleLight(const float* point, float* color) {
  if (E().log.enabled) E().log.Add("triangleApi.sampleLight", Vec(point));
  // The same scripted colour is returned for every point.
  if (color) std::memcpy(color, E().sampledLight, sizeof E().sampledLight);
}
void FogParams(float density, int skyFog) { E().log.Record("triangleApi.fogParams", density, skyFog); }

// effectsApi
void ImpactParticles(const float* position) { E().log.Add("effectsApi.impactParticles", Vec(position)); }
void MuzzleFlash(const float* position, int type) {
  E().log.Add("effectsApi.muzzleFlash", Vec(position) + ", " + Fmt(type));
}
void Trail(const float* start, const float* end, int type) {
  if (E().log.enabled) E().log.Add("effectsApi.trail", Vec(start) + ", " + Vec(end) + ", " + Fmt(type));
}
void SparkShower(const float* position, int count, int low, int high) {
  if (E().log.enabled)
    E().log.Add("effectsApi.sparkShower", Vec(position) + ", " + Fmt(count) + ", " + Fmt(low) + ", " + Fmt(high));
}
void SplashStreaks(const float* position, const float* direction, int color, int count, float speed, int low,
                   int high) {
  E().log.Add("effectsApi.splashStreaks", Vec(position) + ", " + Vec(direction) + ", " + Fmt(color) + ", " +
                                              Fmt(count) + ", " + Fmt(speed) + ", " + Fmt(low) + ", " + Fmt(high));
}
// The engine's shell: it falls, spins and bounces off the world, and lives `life` seconds.
TempEntityRecord* TempModel(const float* origin, const float* velocity, const float* angles, float life, int model,
                            int sound) {
  E().log.Add("effectsApi.tempModel", Vec(origin) + ", " + Vec(velocity) + ", " + Vec(angles) + ", " + Fmt(life) +
                                          ", " + Fmt(model) + ", " + Fmt(sound));
  // The model number is looked up as a sprite handle, so it must come from the sprite registry.
  ModelRecord* record = E().sprites.Model(model);
  if (!record) return nullptr;  // the engine makes nothing of an unknown model
  TempEntityRecord* t = E().tempEntities.Alloc(origin, record);
  // Allocation can fail, and the caller then gets null just as for an unknown model.
  if (!t) return nullptr;
  t->flags = 0x2 | 0x4 | 0x20;
  // The lifetime becomes an absolute time: at time 10 a life of 2.5 gives 12.5.
  t->dieTime = E().time + life;
  t->hitSound = sound;
  t->entity.curState.modelIndex = model;
  // The velocity is kept in the baseline's origin, while the position was already passed to Alloc.
  // A null velocity or null angles leave the allocated values alone.
  if (velocity) std::memcpy(t->entity.baseline.origin, velocity, sizeof t->entity.baseline.origin);
  if (angles) std::memcpy(t->entity.angles, angles, sizeof t->entity.angles);
  return t;
}
// The engine's sprite: it plays its frames once at frameRate and then dies.
TempEntityRecord* AnimatedSprite(const float* origin, ModelRecord* model, float frameRate) {
  E().log.Add("effectsApi.animatedSprite",
              Vec(origin) + ", " + Fmt(model ? model->name : nullptr) + ", " + Fmt(frameRate));
  // The call is logged before this check, so a test can still see an attempt made without a model.
  if (!model) return nullptr;
  TempEntityRecord* t = E().tempEntities.Alloc(origin, model);
  if (!t) return nullptr;
  // A model that states no frames is treated as having one, which keeps lastFrame from going below
  // 0.
  const int frames = model->frameCount > 0 ? model->frameCount : 1;
  t->flags = 0x100;
  // Frames count from 0, so a sprite of 10 frames ends on frame 9.
  t->lastFrame = static_cast<float>(frames - 1);
  t->entity.curState.frameRate = frameRate;
  // The life is the time for one pass: 10 frames at 20 per second last 0.5 s. A rate of zero or
  // less would give no usable duration, so the entity is due to die at the current time.
  t->dieTime = E().time + (frameRate > 0.0f ? static_cast<float>(frames) / frameRate : 0.0f);
  return t;
}
int DecalIndex(int id) {
  E().log.Record("effectsApi.decalIndex", id);
  // Ids map to themselves, so the texture number a test sees in placeDecal is the id it started
  // from.
  return id;
}
int DecalIndexByName(const char* name) {
  E().log.Record("effectsApi.decalIndexByName", name);
  // Every name gives index 0; the log is what tells the names apart.
  return 0;
}
void PlaceDecal(int texture, int entity, int model, const float* position, int flags) {
  E().log.Add("effectsApi.placeDecal",
              Fmt(texture) + ", " + Fmt(entity) + ", " + Fmt(model) + ", " + Vec(position) + ", " + Fmt(flags));
}
DynamicLight* AllocDlight(int key) {
  E().log.Record("effectsApi.allocDlight", key);
  // The key is passed to the engine object, which owns the lights and picks the record.
  return E().AllocLight(key);
}
// A bare record that lives 0.75 s unless the caller says otherwise.
TempEntityRecord* AllocTempEntity(const float* position, ModelRecord* model) {
  E().log.Add("effectsApi.allocTempEntity", Vec(position));
  TempEntityRecord* t = E().tempEntities.Alloc(position, model);
  // The default is set after allocation, so a caller that wants another lifetime must overwrite
  // dieTime on the returned record.
  if (t) t->dieTime = E().time + 0.75f;
  return t;
}

// eventApi
void PlaySound(int entity, const float* origin, int channel, const char* sound, float volume, float attenuation,
               int flags, int pitch) {
  E().log.Add("eventApi.playSound", Fmt(entity) + ", " + Vec(origin) + ", " + Fmt(channel) + ", " + Fmt(sound) + ", " +
                                        Fmt(volume) + ", " + Fmt(attenuation) + ", " + Fmt(flags) + ", " + Fmt(pitch));
}
void StopSound(int entity, int channel, const char* sound) {
  E().log.Record("eventApi.stopSound", entity, channel, sound);
}
int ModelIndex(const char* path) {
  E().log.Record("eventApi.modelIndex", path);
  // Using find keeps a query from adding the path to the table; an unregistered or null path gives
  // 0.
  auto it = path ? E().modelIndices.find(path) : E().modelIndices.end();
  return it == E().modelIndices.end() ? 0 : it->second;
}
int IsLocalPlayer(int playerIndex) {
  E().log.Record("eventApi.isLocalPlayer", playerIndex);
  // The argument counts players from 0 and localPlayerIndex from 1, so with localPlayerIndex 1
  // only the argument 0 matches.
  return playerIndex == E().localPlayerIndex - 1 ? 1 : 0;
}
void LocalViewHeight(float* offset) {
  E().log.Record("eventApi.localViewHeight");
  // The caller's buffer needs room for three floats.
  if (offset) std::memcpy(offset, E().localViewOffset, 3 * sizeof(float));
}
// The world's physical entities carry their entity number as their info.
int EntityIndexFromTrace(TraceResult* trace) {
  E().log.Record("eventApi.entityIndexFromTrace");
  if (!trace) return 0;
  if (E().world) {
    // hitEntity is a position in the world's list of physical entities, not an entity number. If
    // entry 3 has info 17, a trace that hit 3 gives 17; an entry that isn't found gives 0.
    const PhysEntity* e = E().world->PhysEnt(trace->hitEntity);
    return e ? e->info : 0;
  }
  // Without a world there is no list to look in, so a scripted trace's hitEntity is returned as
  // the entity number itself.
  return trace->hitEntity;
}
PhysEntRecord* PhysEntByIndex(int index) {
  E().log.Record("eventApi.physEntByIndex", index);
  // Takes the same list position as a trace's hitEntity, and gives null when no world is set.
  return E().world ? E().world->PhysEnt(index) : nullptr;
}
void SetUpPrediction(int predict, int includeLocal) {
  E().log.Record("eventApi.setUpPrediction", predict, includeLocal);
}
// Push and pop only leave log entries: no player state is saved or restored, so tests check the
// order of the calls.
void PushPlayerStates() { E().log.Record("eventApi.pushPlayerStates"); }
void PopPlayerStates() { E().log.Record("eventApi.popPlayerStates"); }
void SetSolidPlayers(int player) { E().log.Record("eventApi.setSolidPlayers", player); }
void SetTraceHull(int hull) {
  E().log.Record("eventApi.setTraceHull", hull);
  // The hull stays selected for every later PlayerTrace until it is set again.
  E().traceHull = hull;
}
void PlayerTrace(const float* start, const float* end, int flags, int ignore, TraceResult* result) {
  if (E().log.enabled)
    E().log.Add("eventApi.playerTrace", Vec(start) + ", " + Vec(end) + ", " + Fmt(flags) + ", " + Fmt(ignore));
  if (!result) return;
  // With a world, the trace is computed using the hull chosen by SetTraceHull; otherwise, or when
  // an end point is missing, the scripted result is copied. The flags are logged but don't affect
  // either path.
  if (E().world && start && end) *result = E().world->CountedTrace(start, end, E().traceHull, ignore);
  else *result = E().trace;
}
void WeaponAnimation(int sequence, int body) { E().log.Record("eventApi.weaponAnimation", sequence, body); }
const char* HitTextureName(int entity, const float* start, const float* end) {
  E().log.Add("eventApi.hitTextureName", Fmt(entity) + ", " + Vec(start) + ", " + Vec(end));
  // Needs a world and both end points; without them there is no texture name and the result is
  // null.
  return E().world && start && end ? E().world->CountedTexture(entity, start, end) : nullptr;
}

// demoApi
int IsRecording() {
  E().log.Record("demoApi.isRecording");
  return E().demoRecording ? 1 : 0;
}
int IsPlayingBack() {
  E().log.Record("demoApi.isPlayingBack");
  return E().demoPlayingBack ? 1 : 0;
}
void WriteBuffer(int size, const uint8_t* data) {
  // The bytes are turned into text during the call, so the log doesn't depend on the caller's
  // buffer afterwards.
  E().log.Add("demoApi.writeBuffer", Fmt(size) + ", " + Bytes(data, size));
}

}  // namespace

void InstallSubtableEntries(CTestEngine& e) {
  // For each table the traps must go in before the assignments, because filling afterwards would
  // wipe out the fakes. A new fake needs its own assignment here, or its entry keeps the trap.
  FillWithTraps<kTriangleApiName, 20>(e.triangleApi);
  TriangleApi& t = e.triangleApi;
  t.selectRenderMode = SelectRenderMode;
  t.beginPrimitive = BeginPrimitive;
  t.endPrimitive = EndPrimitive;
  t.setColor = SetColor;
  t.setColorBytes = SetColorBytes;
  t.setTexCoord = SetTexCoord;
  t.vertexFromVector = VertexFromVector;
  t.vertexFromFloats = VertexFromFloats;
  t.setBrightness = SetBrightness;
  t.setCulling = SetCulling;
  t.useSpriteFrame = UseSpriteFrame;
  t.projectToScreen = ProjectToScreen;
  t.fog = Fog;
  t.readMatrix = ReadMatrix;
  t.boxPotentiallyVisible = BoxPotentiallyVisible;
  t.sampleLight = SampleLight;
  t.fogParams = FogParams;

  // Only twelve of the effects entries get a fake, so most of this table stays trapped.
  FillWithTraps<kEffectsApiName, 68>(e.effectsApi);
  EffectsApi& f = e.effectsApi;
  f.impactParticles = ImpactParticles;
  f.muzzleFlash = MuzzleFlash;
  f.trail = Trail;
  f.sparkShower = SparkShower;
  f.splashStreaks = SplashStreaks;
  f.tempModel = TempModel;
  f.animatedSprite = AnimatedSprite;
  f.decalIndex = DecalIndex;
  f.decalIndexByName = DecalIndexByName;
  f.placeDecal = PlaceDecal;
  f.allocDlight = AllocDlight;
  f.allocTempEntity = AllocTempEntity;

  FillWithTraps<kEventApiName, 20>(e.eventApi);
  EventApi& v = e.eventApi;
  v.playSound = PlaySound;
  v.stopSound = StopSound;
  v.modelIndex = ModelIndex;
  v.isLocalPlayer = IsLocalPlayer;
  v.localViewHeight = LocalViewHeight;
  v.entityIndexFromTrace = EntityIndexFromTrace;
  v.physEntByIndex = PhysEntByIndex;
  v.setUpPrediction = SetUpPrediction;
  v.pushPlayerStates = PushPlayerStates;
  v.popPlayerStates = PopPlayerStates;
  v.setSolidPlayers = SetSolidPlayers;
  v.setTraceHull = SetTraceHull;
  v.playerTrace = PlayerTrace;
  v.weaponAnimation = WeaponAnimation;
  v.hitTextureName = HitTextureName;

  // Three of the four demo entries are replaced, and the remaining one keeps its trap.
  FillWithTraps<kDemoApiName, 4>(e.demoApi);
  e.demoApi.isRecording = IsRecording;
  e.demoApi.isPlayingBack = IsPlayingBack;
  e.demoApi.writeBuffer = WriteBuffer;
}
