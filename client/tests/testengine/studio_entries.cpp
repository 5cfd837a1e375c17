// Fakes of the studio engine's operations over the test engine's studio world.
#include <cstring>

#include "tests/testengine/test_engine.h"
#include "tests/testengine/traps.h"

// Stands in for the studio engine: a world object holds models, matrices and render state, and a
// table of free functions reads and changes it. Nearly every function first logs its call, then
// works on the world of the global test engine, reached through W(). State set by one call, such
// as the header, face flags, render mode or body part, stays until changed and is copied into the
// snapshot that DrawSubModel takes. InstallStudioEntries connects the functions to the engine's
// interface table.
CStudioWorld::CStudioWorld() { Reset(); }

void CStudioWorld::Reset() {
  current = nullptr;
  for (auto& r : playerRecords) r = PlayerAnimRecord{};
  for (auto& s : playerStates) s = EntityStateRecord{};
  for (auto& m : playerModels) m = nullptr;
  frameCount = 0;
  currentTime = previousTime = 0.0;
  // The default view looks along +x with +z up, which puts right at -y.
  float up[3] = {0, 0, 1}, right[3] = {0, -1, 0}, forward[3] = {1, 0, 0};
  std::memset(viewOrigin, 0, sizeof viewOrigin);
  std::memcpy(viewUp, up, sizeof up);
  std::memcpy(viewRight, right, sizeof right);
  std::memcpy(viewForward, forward, sizeof forward);
  accelerated = 1;
  boundsVisible = 1;
  faceFlags = 0;
  renderMode = renderAmount = 0;
  drawnCounter = totalCounter = 0;
  shellSprite = ModelRecord{};
  std::strcpy(shellSprite.name, "sprites/shellchrome.spr");
  recordDraws = true;
  // Dropping the callback keeps one test's hook, and whatever it captured, from running in the
  // next.
  onDraw = nullptr;
  std::memset(bones, 0, sizeof bones);
  std::memset(light, 0, sizeof light);
  std::memset(alias, 0, sizeof alias);
  std::memset(rotation, 0, sizeof rotation);
  header = nullptr;
  renderModel = nullptr;
  // Clearing these frees the memory that CachedData and AllocCleared handed out, so callers must
  // not keep such pointers across a Reset.
  cache.clear();
  blocks.clear();
  loads = 0;
  draws.clear();
  shadows.clear();
  // This frees the models, and byName holds plain pointers to them, so the two maps are cleared
  // together.
  models.clear();
  byName.clear();
}

ModelRecord* CStudioWorld::AddModel(int index, const std::string& name, const std::vector<uint8_t>& file) {
  auto model = std::make_unique<CTestModel>();
  // Copying one byte less than the array leaves the last byte zero from initialisation, so a long
  // name is cut but still terminated.
  std::strncpy(model->record.name, name.c_str(), sizeof model->record.name - 1);
  model->record.type = 3;
  model->data = file;
  CTestModel* raw = model.get();
  // The name refers to the model added last under it.
  byName[name] = raw;
  // Models without an index get a unique negative key so that they don't collide: the first model
  // added gets -1, and one added after three others gets -4.
  int key = index != 0 ? index : -static_cast<int>(models.size()) - 1;
  models[key] = std::move(model);
  return &raw->record;
}

CTestModel* CStudioWorld::Find(const ModelRecord* record) {
  // The match is by address, so a copy of a record is not found, and a null record simply matches
  // nothing.
  for (auto& [index, model] : models) {
    if (&model->record == record) return model.get();
  }
  return nullptr;
}

namespace {

CTestEngine& E() { return TestEngine(); }
CStudioWorld& W() { return TestEngine().studioWorld; }

void* AllocCleared(int count, int size) {
  E().log.Record("studioApi.allocCleared", count, size);
  // A zero or negative request is logged but allocates nothing.
  if (count <= 0 || size <= 0) return nullptr;
  // The trailing parentheses zero the bytes; count 3 and size 16 give 48 cleared bytes. Each block
  // has its own allocation, so growth of the vector doesn't move blocks already handed out.
  W().blocks.emplace_back(new uint8_t[static_cast<size_t>(count) * size]());
  return W().blocks.back().get();
}
void* CachedData(void* slot) {
  E().log.Record("studioApi.cachedData");
  // The slot's address is only a key here; the memory it points to is neither read nor written.
  auto it = W().cache.find(slot);
  return it == W().cache.end() ? nullptr : it->second.data();
}
void LoadIntoCache(const char* path, void* slot) {
  E().log.Record("studioApi.loadIntoCache", path);
  const std::string* file = path ? E().files.Find(path) : nullptr;
  // A missing file leaves the slot's earlier contents and the load counter as they were.
  if (!file) return;
  // Repeated loads of the same file count too, so a test can tell a cached use from a reload.
  ++W().loads;
  // Refilling a slot may move its bytes, so fetch the pointer from CachedData again after a load.
  W().cache[slot].assign(file->begin(), file->end());
}
ModelRecord* ModelByName(const char* path, int mustExist) {
  E().log.Record("studioApi.modelByName", path, mustExist);
  // The mustExist argument is only logged: an unknown name gives null whatever its value.
  auto it = path ? W().byName.find(path) : W().byName.end();
  return it == W().byName.end() ? nullptr : &it->second->record;
}
StudioHeader* GetStudioHeader(ModelRecord* model) {
  E().log.Record("studioApi.studioHeader", model ? model->name : nullptr);
  CTestModel* m = W().Find(model);
  // The header is a view into the model's own file bytes, not a copy, so writes through it change
  // the stored model. A record that isn't in the world, or one with an empty file, has no header.
  return m && !m->data.empty() ? reinterpret_cast<StudioHeader*>(m->data.data()) : nullptr;
}
ModelRecord* StudioModelByIndex(int index) {
  E().log.Record("studioApi.modelByIndex", index);
  auto it = W().models.find(index);
  // Index 0 means no model, and models added with index 0 sit under negative keys.
  return index != 0 && it != W().models.end() ? &it->second->record : nullptr;
}
EntityRecord* CurrentEntity() {
  E().log.Record("studioApi.currentEntity");
  return W().current;
}
PlayerAnimRecord* PlayerRecord(int player) {
  E().log.Record("studioApi.playerRecord", player);
  // Players are counted from 0, so 63 is the last valid one and 64 gives null.
  return player >= 0 && player < 64 ? &W().playerRecords[player] : nullptr;
}
EntityStateRecord* PlayerState(int player) {
  E().log.Record("studioApi.playerState", player);
  return player >= 0 && player < 64 ? &W().playerStates[player] : nullptr;
}
void FrameTimes(int* frameCount, double* current, double* previous) {
  E().log.Record("studioApi.frameTimes");
  // Each output is optional; a null pointer is skipped.
  if (frameCount) *frameCount = W().frameCount;
  if (current) *current = W().currentTime;
  if (previous) *previous = W().previousTime;
}
CvarRecord* CvarByName(const char* name) {
  E().log.Record("studioApi.cvarByName", name);
  return E().cvars.Find(name);
}
void ViewVectors(float* origin, float* up, float* right, float* forward) {
  E().log.Record("studioApi.viewVectors");
  // Unlike FrameTimes, this needs all four pointers, each with room for three floats.
  std::memcpy(origin, W().viewOrigin, sizeof W().viewOrigin);
  std::memcpy(up, W().viewUp, sizeof W().viewUp);
  std::memcpy(right, W().viewRight, sizeof W().viewRight);
  std::memcpy(forward, W().viewForward, sizeof W().viewForward);
}
ModelRecord* ShellSprite() {
  E().log.Record("studioApi.shellSprite");
  return &W().shellSprite;
}
// Hands out the addresses of the counters, so increments by the caller show up in the world.
void ModelCounters(int** drawn, int** total) {
  E().log.Record("studioApi.modelCounters");
  *drawn = &W().drawnCounter;
  *total = &W().totalCounter;
}
// This and the next three functions return the world's live arrays. The caller writes its matrices
// in place, and DrawSubModel later copies the bone and light ones.
BoneMatrix* BoneTransforms() {
  E().log.Record("studioApi.boneTransforms");
  return W().bones;
}
BoneMatrix* LightTransforms() {
  E().log.Record("studioApi.lightTransforms");
  return W().light;
}
BoneMatrix* AliasTransform() {
  E().log.Record("studioApi.aliasTransform");
  return W().alias;
}
BoneMatrix* RotationMatrix() {
  E().log.Record("studioApi.rotationMatrix");
  return W().rotation;
}
void SelectBodyPart(int part, StudioBodyPart** bodyPart, StudioSubModel** subModel) {
  E().log.Record("studioApi.selectBodyPart", part);
  // The part number is kept in base, where DrawSubModel reads it. Each selection returns the same
  // two records, so a later call changes what an earlier pointer shows.
  W().bodyPart.base = part;
  if (bodyPart) *bodyPart = &W().bodyPart;
  if (subModel) *subModel = &W().subModel;
}
int BoundsVisible() {
  E().log.Record("studioApi.boundsVisible");
  return W().boundsVisible;
}
void DynamicLightFn(EntityRecord* entity, LightingRecord* lighting) {
  // A null entity is logged as index -1. The lighting is only checked for a direction pointer and
  // is left unfilled.
  E().log.Record("studioApi.dynamicLight", entity ? entity->index : -1,
                 lighting && lighting->lightDirection ? "direction" : "none");
}
void EntityLight(LightingRecord* lighting) { E().log.Record("studioApi.entityLight"); }
void ApplyLighting(LightingRecord* lighting) { E().log.Record("studioApi.applyLighting"); }
// Takes a snapshot of the current state. The part, flags, render mode, header and matrices must
// therefore be set before the call, since later changes don't reach the stored draw.
void DrawSubModel() {
  E().log.Record("studioApi.drawSubModel");
  CStudioWorld& w = W();
  if (w.recordDraws) {
    CDrawnSubModel draw;
    draw.bodyPart = w.bodyPart.base;
    draw.faceFlags = w.faceFlags;
    draw.renderMode = w.renderMode;
    draw.renderAmount = w.renderAmount;
    // Without a header no matrices are kept; with a boneCount of 2, entries 0 and 1 of both arrays
    // are copied.
    int count = w.header ? w.header->boneCount : 0;
    // The second bound keeps a large boneCount from reading past the world's arrays.
    for (int i = 0; i < count && i < kStudioMaxBones; ++i) {
      std::array<float, 12> b, l;
      std::memcpy(b.data(), w.bones[i], sizeof(BoneMatrix));
      std::memcpy(l.data(), w.light[i], sizeof(BoneMatrix));
      draw.bones.push_back(b);
      draw.light.push_back(l);
    }
    w.draws.push_back(std::move(draw));
  }
  // The hook runs after the snapshot is stored, so it can inspect the newest draw, and it runs
  // even when recording is off.
  if (w.onDraw) w.onDraw();
}
void SetColors(int top, int bottom) { E().log.Record("studioApi.setColors", top, bottom); }
ModelRecord* PlayerModel(int player) {
  E().log.Record("studioApi.playerModel", player);
  return player >= 0 && player < 64 ? W().playerModels[player] : nullptr;
}
void FireEvents() { E().log.Record("studioApi.fireEvents"); }
int FaceFlags() {
  E().log.Record("studioApi.faceFlags");
  return W().faceFlags;
}
void SetFaceFlags(int flags) {
  E().log.Record("studioApi.setFaceFlags", flags);
  // Stays in force for all later draws and is what FaceFlags reports back.
  W().faceFlags = flags;
}
void SetHeader(StudioHeader* header) {
  E().log.Record("studioApi.setHeader", header ? header->name : nullptr);
  // Only the pointer is kept, so the header must outlive the draws that read its boneCount.
  W().header = header;
}
void SetRenderModel(ModelRecord* model) {
  E().log.Record("studioApi.setRenderModel", model ? model->name : nullptr);
  W().renderModel = model;
}
void BeginRender(int mode) { E().log.Record("studioApi.beginRender", mode); }
void EndRender() { E().log.Record("studioApi.endRender"); }
void SetReflectionOrigin() { E().log.Record("studioApi.setReflectionOrigin"); }
int IsAccelerated() {
  E().log.Record("studioApi.isAccelerated");
  return W().accelerated;
}
void SetRenderMode(int mode) {
  E().log.Record("studioApi.setRenderMode", mode);
  W().renderMode = mode;
}
void SetRenderAmount(int amount) {
  E().log.Record("studioApi.setRenderAmount", amount);
  W().renderAmount = amount;
}
void DrawShadow(int sprite, float* p1, float* p2, float* p3, float* p4) {
  // Returning before the log call also avoids building the strings, so nothing at all is kept when
  // recording is off.
  if (!W().recordDraws) return;
  E().log.Add("studioApi.drawShadow", Fmt(sprite) + ", " + Vec(p1) + ", " + Vec(p2) + ", " + Vec(p3) + ", " + Vec(p4));
  CDrawnShadow shadow;
  shadow.sprite = sprite;
  const float* corners[4] = {p1, p2, p3, p4};
  // Each corner is copied as three floats, so the caller may reuse its buffers afterwards.
  for (int i = 0; i < 4; ++i) std::memcpy(shadow.corners[i], corners[i], sizeof shadow.corners[i]);
  W().shadows.push_back(shadow);
}

}  // namespace

void InstallStudioEntries(CTestEngine& e) {
  // The traps go in first and the fakes then replace some of them; in the reverse order the traps
  // would overwrite the fakes. Entries not assigned below keep their trap.
  FillWithTraps<kStudioApiName, 46>(e.studio);
  StudioEngineInterface& s = e.studio;
  s.allocCleared = AllocCleared;
  s.cachedData = CachedData;
  s.loadIntoCache = LoadIntoCache;
  s.modelByName = ModelByName;
  s.studioHeader = GetStudioHeader;
  s.modelByIndex = StudioModelByIndex;
  s.currentEntity = CurrentEntity;
  s.playerRecord = PlayerRecord;
  s.playerState = PlayerState;
  s.frameTimes = FrameTimes;
  s.cvarByName = CvarByName;
  s.viewVectors = ViewVectors;
  s.shellSprite = ShellSprite;
  s.modelCounters = ModelCounters;
  s.boneTransforms = BoneTransforms;
  s.lightTransforms = LightTransforms;
  s.aliasTransform = AliasTransform;
  s.rotationMatrix = RotationMatrix;
  s.selectBodyPart = SelectBodyPart;
  s.boundsVisible = BoundsVisible;
  s.dynamicLight = DynamicLightFn;
  s.entityLight = EntityLight;
  s.applyLighting = ApplyLighting;
  s.drawSubModel = DrawSubModel;
  s.setColors = SetColors;
  s.playerModel = PlayerModel;
  s.fireEvents = FireEvents;
  s.faceFlags = FaceFlags;
  s.setFaceFlags = SetFaceFlags;
  s.setHeader = SetHeader;
  s.setRenderModel = SetRenderModel;
  s.beginRender = BeginRender;
  s.endRender = EndRender;
  s.setReflectionOrigin = SetReflectionOrigin;
  s.isAccelerated = IsAccelerated;
  s.setRenderMode = SetRenderMode;
  s.setRenderAmount = SetRenderAmount;
  s.drawShadow = DrawShadow;
}
