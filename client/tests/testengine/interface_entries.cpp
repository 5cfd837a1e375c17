// Fakes of the render, mobile and studio interfaces.
#include <cstdlib>

#include "tests/testengine/test_engine.h"
#include "tests/testengine/traps.h"

namespace {

CTestEngine& E() { return TestEngine(); }

// renderApi
int GetParameter(int parameter, int argument) {
  E().log.Record("renderApi.getParameter", parameter, argument);
  return 0;
}
int LoadTexture(const char* name, const uint8_t* data, size_t size, int flags) {
  E().log.Record("renderApi.loadTexture", name, static_cast<const void*>(data), static_cast<unsigned long>(size),
                 flags);
  return E().nextTexture++;
}
int CreateTexture(const char* name, int width, int height, const void* rgba, int flags) {
  E().log.Record("renderApi.createTexture", name, width, height, flags);
  return E().nextTexture++;
}
void FreeTexture(unsigned texture) { E().log.Record("renderApi.freeTexture", texture); }
void BindTexture(int unit, int texture) { E().log.Record("renderApi.bindTexture", unit, texture); }
void SelectTextureUnit(int unit) { E().log.Record("renderApi.selectTextureUnit", unit); }
void ErrorBox(const char* text) { E().log.Record("renderApi.errorBox", text); }
void ClearDecals(void* unused) { E().log.Record("renderApi.clearDecals", unused); }

// mobileApi
void Vibrate(float life, char flags) { E().log.Record("mobileApi.vibrate", life, static_cast<int>(flags)); }
std::string Button(const char* name, const char* texture, const char* command, float x1, float y1, float x2, float y2,
                   const uint8_t* color, int mode, float ratio, int flags) {
  return Fmt(name) + ", " + Fmt(texture) + ", " + Fmt(command) + ", " + Fmt(x1) + ", " + Fmt(y1) + ", " + Fmt(x2) +
         ", " + Fmt(y2) + ", " + Bytes(color, 4) + ", " + Fmt(mode) + ", " + Fmt(ratio) + ", " + Fmt(flags);
}
void AddClientButton(const char* name, const char* texture, const char* command, float x1, float y1, float x2, float y2,
                     const uint8_t* color, int mode, float ratio, int flags) {
  E().log.Add("mobileApi.addClientButton", Button(name, texture, command, x1, y1, x2, y2, color, mode, ratio, flags));
}
void AddDefaultButton(const char* name, const char* texture, const char* command, float x1, float y1, float x2,
                      float y2, const uint8_t* color, int mode, float ratio, int flags) {
  E().log.Add("mobileApi.addDefaultButton", Button(name, texture, command, x1, y1, x2, y2, color, mode, ratio, flags));
}
void RemoveButtons(const char* pattern) { E().log.Record("mobileApi.removeButtons", pattern); }
void SetClientOnly(uint8_t on) { E().log.Record("mobileApi.setClientOnly", on); }
void ResetDefaultButtons() { E().log.Record("mobileApi.resetDefaultButtons"); }
int DrawScaledCharacter(int x, int y, int character, int r, int g, int b, float scale) {
  E().log.Record("mobileApi.drawScaledCharacter", x, y, character, r, g, b, scale);
  return E().screen.charWidths[character & 0xFF];
}
void PrintWarning(const char* text) { E().log.Record("mobileApi.printWarning", text); }
void* GetNativeObject(const char* name) {
  E().log.Record("mobileApi.getNativeObject", name);
  auto it = name ? E().nativeObjects.find(name) : E().nativeObjects.end();
  return it == E().nativeObjects.end() ? nullptr : it->second;
}

// studioApi: recorded, answering nothing, until the renderer's tests script them.
void* AllocCleared(int count, int size) {
  E().log.Record("studioApi.allocCleared", count, size);
  return nullptr;
}
void* CachedData(void* slot) {
  E().log.Record("studioApi.cachedData");
  return nullptr;
}
void LoadIntoCache(const char* path, void* slot) { E().log.Record("studioApi.loadIntoCache", path); }
ModelRecord* ModelByName(const char* path, int mustExist) {
  E().log.Record("studioApi.modelByName", path, mustExist);
  return nullptr;
}
StudioHeader* GetStudioHeader(ModelRecord* model) {
  E().log.Record("studioApi.studioHeader");
  return nullptr;
}
ModelRecord* StudioModelByIndex(int index) {
  E().log.Record("studioApi.modelByIndex", index);
  return nullptr;
}
EntityRecord* CurrentEntity() {
  E().log.Record("studioApi.currentEntity");
  return nullptr;
}
PlayerAnimRecord* PlayerRecord(int player) {
  E().log.Record("studioApi.playerRecord", player);
  return nullptr;
}
EntityStateRecord* PlayerState(int player) {
  E().log.Record("studioApi.playerState", player);
  return nullptr;
}
void FrameTimes(int* frameCount, double* current, double* previous) {
  E().log.Record("studioApi.frameTimes");
  if (frameCount) *frameCount = 0;
  if (current) *current = E().time;
  if (previous) *previous = E().time;
}
CvarRecord* CvarByName(const char* name) {
  E().log.Record("studioApi.cvarByName", name);
  return E().cvars.Find(name);
}
void ViewVectors(float* origin, float* up, float* right, float* forward) { E().log.Record("studioApi.viewVectors"); }
ModelRecord* ShellSprite() {
  E().log.Record("studioApi.shellSprite");
  return nullptr;
}
void ModelCounters(int** drawn, int** total) { E().log.Record("studioApi.modelCounters"); }
BoneMatrix* BoneTransforms() {
  E().log.Record("studioApi.boneTransforms");
  return nullptr;
}
BoneMatrix* LightTransforms() {
  E().log.Record("studioApi.lightTransforms");
  return nullptr;
}
BoneMatrix* AliasTransform() {
  E().log.Record("studioApi.aliasTransform");
  return nullptr;
}
BoneMatrix* RotationMatrix() {
  E().log.Record("studioApi.rotationMatrix");
  return nullptr;
}
void SelectBodyPart(int part, StudioBodyPart** bodyPart, StudioSubModel** subModel) {
  E().log.Record("studioApi.selectBodyPart", part);
}
int BoundsVisible() {
  E().log.Record("studioApi.boundsVisible");
  return 1;
}
void DynamicLightFn(EntityRecord* entity, LightingRecord* lighting) { E().log.Record("studioApi.dynamicLight"); }
void EntityLight(LightingRecord* lighting) { E().log.Record("studioApi.entityLight"); }
void ApplyLighting(LightingRecord* lighting) { E().log.Record("studioApi.applyLighting"); }
void DrawSubModel() { E().log.Record("studioApi.drawSubModel"); }
void SetColors(int top, int bottom) { E().log.Record("studioApi.setColors", top, bottom); }
ModelRecord* PlayerModel(int player) {
  E().log.Record("studioApi.playerModel", player);
  return nullptr;
}
void FireEvents() { E().log.Record("studioApi.fireEvents"); }
int FaceFlags() {
  E().log.Record("studioApi.faceFlags");
  return 0;
}
void SetFaceFlags(int flags) { E().log.Record("studioApi.setFaceFlags", flags); }
void SetHeader(StudioHeader* header) { E().log.Record("studioApi.setHeader"); }
void SetRenderModel(ModelRecord* model) { E().log.Record("studioApi.setRenderModel"); }
void BeginRender(int mode) { E().log.Record("studioApi.beginRender", mode); }
void EndRender() { E().log.Record("studioApi.endRender"); }
void SetReflectionOrigin() { E().log.Record("studioApi.setReflectionOrigin"); }
int IsAccelerated() {
  E().log.Record("studioApi.isAccelerated");
  return 1;
}
void SetRenderMode(int mode) { E().log.Record("studioApi.setRenderMode", mode); }
void SetRenderAmount(int amount) { E().log.Record("studioApi.setRenderAmount", amount); }
void DrawShadow(int sprite, float* p1, float* p2, float* p3, float* p4) {
  E().log.Add("studioApi.drawShadow", Fmt(sprite) + ", " + Vec(p1) + ", " + Vec(p2) + ", " + Vec(p3) + ", " + Vec(p4));
}

}  // namespace

void InstallInterfaceEntries(CTestEngine& e) {
  FillWithTraps<kRenderApiName, 66>(e.render);
  RenderInterface& r = e.render;
  r.getParameter = GetParameter;
  r.loadTexture = LoadTexture;
  r.createTexture = CreateTexture;
  r.freeTexture = FreeTexture;
  r.bindTexture = BindTexture;
  r.selectTextureUnit = SelectTextureUnit;
  r.errorBox = ErrorBox;
  r.clearDecals = ClearDecals;

  FillWithTraps<kMobileApiName, 12>(e.mobile, 1);
  MobileInterface& m = e.mobile;
  m.version = kMobileInterfaceVersion;
  m.pad = 0;
  m.vibrate = Vibrate;
  m.addClientButton = AddClientButton;
  m.addDefaultButton = AddDefaultButton;
  m.removeButtons = RemoveButtons;
  m.setClientOnly = SetClientOnly;
  m.resetDefaultButtons = ResetDefaultButtons;
  m.drawScaledCharacter = DrawScaledCharacter;
  m.printWarning = PrintWarning;
  m.getNativeObject = GetNativeObject;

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
