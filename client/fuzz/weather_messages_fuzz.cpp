// Fuzz entry: one Rain, Snow, WeatherPos or ReceiveW message of any bytes, then frames of weather over a box world.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/bridge.h"
#include "core/particles/particle_man.h"
#include "core/particles/weather.h"
#include "hud/hud.h"
#include "prediction/fuzz/quiet_event_engine.h"
#include "tests/boxworld/box_world.h"

namespace {

CvarRecord g_weather{"cl_weather", nullptr, 0, 1.0f, nullptr};
CvarRecord g_cvar{"cvar", nullptr, 0, 0.0f, nullptr};
ModelRecord g_sprite{};
TriangleApi g_tri{};
EntityRecord g_player{};

// A floor with a roof, a pond and a brush entity under open sky.
CBoxWorld& World() {
  static CBoxWorld world;
  static bool built = [] {
    const float floorMins[3] = {-4096, -4096, -64}, floorMaxs[3] = {4096, 4096, 0};
    world.AddBrush(floorMins, floorMaxs, kContentsSolid, "floor");
    world.AddSkyCeiling(1500.0f);
    const float roofMins[3] = {200, -300, 300}, roofMaxs[3] = {800, 300, 316};
    world.AddBrush(roofMins, roofMaxs, kContentsSolid, "roof");
    const float pondMins[3] = {-800, -300, 0}, pondMaxs[3] = {-200, 300, 40};
    world.AddWater(pondMins, pondMaxs);
    const float crateMins[3] = {-100, 400, 0}, crateMaxs[3] = {100, 600, 80};
    world.AddSolidEntity(crateMins, crateMaxs, 5);
    return true;
  }();
  (void)built;
  return world;
}

void ReadMatrix(int, float* m) {
  for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}
int Pvs(const float* mins, const float*) { return mins[0] < 3000.0f ? 1 : 0; }
void SampleLight(const float*, float* c) { c[0] = c[1] = c[2] = 128.0f; }
int UseSpriteFrame(ModelRecord*, int) { return 1; }
void SelectRenderMode(int) {}
void SetCulling(int) {}
void BeginPrimitive(int) {}
void EndPrimitive() {}
void SetColor(float, float, float, float) {}
void SetTexCoord(float, float) {}
void Vertex(const float*) {}
SpriteHandle LoadSprite(const char* path) { return path && std::strlen(path) % 7 == 3 ? 0 : 1; }
ModelRecord* ModelByIndex(int index) { return index > 0 ? &g_sprite : nullptr; }
void GetViewAngles(float* a) { a[0] = a[1] = a[2] = 0.0f; }
EntityRecord* Player() { return &g_player; }
EntityRecord* ByIndex(int index) { return index == 1 ? &g_player : nullptr; }
void SetCvarFloat(const char*, float value) { g_weather.value = value; }
void ConPrintf(const char*, ...) {}
void NotifyPrintf(int, const char*, ...) {}
CvarRecord* RegisterCvar(const char*, const char*, int) { return &g_cvar; }
CvarRecord* FindCvar(const char*) { return nullptr; }
int Accelerated() { return 1; }

void Start() {
  static bool started = false;
  if (started) return;
  started = true;
  quiet_events::Install(&World());
  EngineFuncTable& t = g_bridge.engine;
  g_tri.readMatrix = ReadMatrix;
  g_tri.boxPotentiallyVisible = Pvs;
  g_tri.sampleLight = SampleLight;
  g_tri.useSpriteFrame = UseSpriteFrame;
  g_tri.selectRenderMode = SelectRenderMode;
  g_tri.setCulling = SetCulling;
  g_tri.beginPrimitive = BeginPrimitive;
  g_tri.endPrimitive = EndPrimitive;
  g_tri.setColor = SetColor;
  g_tri.setTexCoord = SetTexCoord;
  g_tri.vertexFromVector = Vertex;
  t.triangleApi = &g_tri;
  t.loadSprite = LoadSprite;
  t.modelByIndex = ModelByIndex;
  t.getViewAngles = GetViewAngles;
  t.localPlayer = Player;
  t.entityByIndex = ByIndex;
  t.setCvarFloat = SetCvarFloat;
  t.conPrintf = ConPrintf;
  t.conNotifyPrintf = NotifyPrintf;
  t.registerCvar = RegisterCvar;
  t.findCvar = FindCvar;
  g_bridge.studio.isAccelerated = Accelerated;
  g_bridge.studioHeld = true;
  g_bridge.engineHeld = true;
  g_client.cvars.weather = &g_weather;
  g_sprite.frameCount = 3;
  std::strcpy(g_sprite.name, "sprites/fuzz.spr");
  g_particleMan = ParticleMan_Create();
  g_particleMan->Start(&t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Start();
  if (size < 1) return 0;
  quiet_events::g_random = 1;
  quiet_events::g_time = 10.0f;
  g_weather.value = static_cast<float>(data[0] >> 2 & 3) + 0.5f;
  Weather_NewMap();
  // The message in a buffer of exactly its size, so a read past it is caught.
  size_t n = size - 1;
  std::unique_ptr<uint8_t[]> message(new uint8_t[n ? n : 1]);
  if (n) std::memcpy(message.get(), data + 1, n);
  int length = static_cast<int>(n);
  int result = 0;
  switch (data[0] & 3) {
    case 0: result = Weather_MsgRain("Rain", length, message.get()); break;
    case 1: result = Weather_MsgSnow("Snow", length, message.get()); break;
    case 2:
      // Something to move: the default emitters of both kinds.
      Weather_MsgReceiveW("ReceiveW", 1, const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>("\x01")));
      Weather_MsgReceiveW("ReceiveW", 1, const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>("\x02")));
      result = Weather_MsgWeatherPos("WeatherPos", length, message.get());
      break;
    default: result = Weather_MsgReceiveW("ReceiveW", length, message.get()); break;
  }
  if (result != 1) std::abort();
  WeatherState& w = Weather();
  if (w.rain.size() > static_cast<size_t>(kMaxWeatherEmitters) ||
      w.snow.size() > static_cast<size_t>(kMaxWeatherEmitters))
    std::abort();
  for (int frame = 0; frame < 6; ++frame) {
    quiet_events::g_time += 0.1f;
    const float view[3] = {0.0f, 0.0f, 0.0f};
    g_particleMan->SetFrameState(800.0f, view);
    g_particleMan->UpdateAndDraw();
    Weather_Frame();
    if (Weather_LastPass().attempts > kMaxWeatherAttempts) std::abort();
    if (ParticleList().size() > kMaxLiveParticles) std::abort();
  }
  g_particleMan->ClearAll();
  Weather_ClearLists();
  return 0;
}
