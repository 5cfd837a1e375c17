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
#include "tests/boxworld/box_world.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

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

// Over the box world, with the studio interface accelerated; boxes beyond x = 3000 are out of the visible set,
// and a sprite path of a length of 3 modulo 7 is missing.
void Start() {
  static bool started = false;
  if (started) return;
  started = true;
  QuietEngine_StartEvents(&World());
  QuietEngine_Start(kQuietStudio);
  CQuietEngine& e = QuietEngine();
  e.hiddenMins[0] = 3000.0f;
  e.hiddenMins[1] = e.hiddenMins[2] = -1e30f;
  e.missingSprite = [](const char* path) { return path && std::strlen(path) % 7 == 3; };
  e.sprite.frameCount = 3;
  std::strcpy(e.sprite.name, "sprites/fuzz.spr");
  g_client.cvars.weather = e.Cvar("cl_weather", "1");
  g_particleMan = ParticleMan_Create();
  g_particleMan->Start(&g_bridge.engine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Start();
  if (size < 1) return 0;
  CQuietEngine& engine = QuietEngine();
  engine.randomState = 1;
  engine.time = 10.0f;
  g_client.cvars.weather->value = static_cast<float>(data[0] >> 2 & 3) + 0.5f;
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
    engine.time += 0.1f;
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
