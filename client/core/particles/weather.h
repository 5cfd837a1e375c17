// Rain and snow: the server's emitters, the wind, the passes that spawn weather particles, and their classes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/engine/engine.h"
#include "core/particles/particle_man.h"

// Emitter flags, as the messages carry them.
constexpr int kWeatherAdd = 1;
constexpr int kWeatherNoSkyTest = 2;
constexpr int kWeatherNoWind = 4;
constexpr int kWeatherFixedCentre = 8;
constexpr int kWeatherDisc = 16;
constexpr int kWeatherNoPuffs = 32;
constexpr int kWeatherNoSplashes = 64;
constexpr int kWeatherNoRipples = 128;
constexpr int kWeatherAnyEntity = 256;
constexpr int kWeatherIgnoreWater = 512;
constexpr int kWeatherBox = 4096;

// One message must not be able to stall the client.
constexpr int kMaxWeatherEmitters = 64;    // per kind
constexpr int kMaxWeatherAttempts = 4096;  // per pass

constexpr float kSnowStartAlpha = 154.0f;

struct WeatherLook {
  float sizeLow, sizeHigh;
  float colour[3];
  uint8_t alpha;
  uint8_t renderMode;
  int16_t lighting;  // renderFlags colour bit 16, 32 or 64; 0 the plain light colour
};

struct WeatherArea {
  int32_t index = 0;
  int32_t flags = 0;
  int16_t count = 0;
  float interval = 0.0f;
  int16_t radius = 0;
  int16_t heightLow = 100, heightHigh = 300;
  float fixedPosition[3]{};
  float boxA[3]{}, boxB[3]{};
  float nextPass = 0.0f;
};

struct RainEmitter : WeatherArea {
  WeatherLook drop{2.0f, 2.0f, {255.0f, 255.0f, 255.0f}, 128, 4, 16};
  float heightFactor = 40.0f;
  float fallSpeedA = 500.0f, fallSpeedB = 1800.0f;
  float dropLifetime = 1.0f;
  WeatherLook puff{50.0f, 75.0f, {128.0f, 128.0f, 128.0f}, 128, 4, 16};
  float puffLifetime = 6.0f;
  WeatherLook splash{20.0f, 25.0f, {255.0f, 255.0f, 255.0f}, 150, 5, 64};
  WeatherLook ripple{15.0f, 15.0f, {255.0f, 255.0f, 255.0f}, 150, 5, 64};
  ModelRecord* dropSprite = nullptr;
  ModelRecord* puffSprite = nullptr;
  ModelRecord* splashSprite = nullptr;
  ModelRecord* rippleSprite = nullptr;

  RainEmitter() {
    count = 150;
    interval = 0.3f;
    radius = 400;
  }
};

struct SnowEmitter : WeatherArea {
  WeatherLook flake{2.1f, 2.6f, {200.0f, 200.0f, 200.0f}, 154, 5, 16};
  float fallSpeedA = 131.0f, fallSpeedB = 210.0f;
  float lifetime = 3.0f;
  ModelRecord* flakeSprite = nullptr;

  SnowEmitter() {
    count = 512;
    interval = 0.5f;
    radius = 1024;
  }
};

class CPartRainDrop final : public CBaseParticle {
 public:
  void Update(float time) override;
  void OnImpact(const float* position, const float* normal, int entity, bool inWater) override;

  bool splashEnabled;
  bool rippleEnabled;
  WeatherLook splash;
  WeatherLook ripple;
  ModelRecord* splashSprite;
  ModelRecord* rippleSprite;
  bool finished;
  bool groundSplashed;
  bool waterRippled;
};

class CPartSnowFlake final : public CBaseParticle {
 public:
  void Update(float time) override;
  void OnImpact(const float* position, const float* normal, int entity, bool inWater) override;

  bool drifting;
  float nextDriftToggle;
  int32_t targetAlpha;
  bool landed;
  bool inWater;
};

class CPartWind final : public CBaseParticle {
 public:
  void Update(float time) override;
};

// Spawners of the weather's particles at client time t; null without the sprite or when refused.
CPartRainDrop* SpawnRainDrop(const RainEmitter& emitter, const float* point, float t);
CPartSnowFlake* SpawnSnowFlake(const SnowEmitter& emitter, const float* point, float t);
CPartWind* SpawnWindPuff(const RainEmitter& emitter, const float* point, float t);
// Uniform between two bounds; the low one when the high one is not larger.
float WeatherUniform(float low, float high);

// Kinds of the cached default sprites.
enum WeatherSprite {
  kSpriteRainDrop,
  kSpriteWindPuff,
  kSpriteSplash,
  kSpriteRipple,
  kSpriteSnowFlake,
  kWeatherSprites
};

// The weather's state, one for the library's lifetime.
struct WeatherState {
  int32_t mode = 0;  // 0 none, 1 default rain, 2 default snow
  float viewer[3]{};
  ModelRecord* sprites[kWeatherSprites]{};
  float wind[3]{};
  float targetWind[3]{};
  float targetSpeed = 0.0f;
  float targetDirection = 0.0f;
  float nextWindChange = 0.0f;
  float density = 0.0f;
  float lastFrame = 0.0f;
  std::vector<RainEmitter> rain;
  std::vector<SnowEmitter> snow;
  CvarRecord* snowSpeed = nullptr;
  CvarRecord* snowRate = nullptr;
  CvarRecord* snowDistance = nullptr;
  CvarRecord* snowMeltTime = nullptr;
  CvarRecord* snowSize = nullptr;
};

WeatherState& Weather();

// The cached default sprite of a kind, loaded on first use; null when it cannot be loaded.
ModelRecord* WeatherDefaultSprite(WeatherSprite kind);
// A sprite the server named: loaded when the name is a safe sprite path, else the cached default.
ModelRecord* WeatherNamedSprite(const char* name, WeatherSprite kind);
bool WeatherSpriteNameAllowed(const char* name);

// Appends an emitter unless its index is in use or the kind is full (each with its console line).
bool Weather_AddRain(const RainEmitter& emitter);
bool Weather_AddSnow(const SnowEmitter& emitter);
void Weather_RemoveRain(int32_t index);
void Weather_RemoveSnow(int32_t index);
RainEmitter* Weather_FindRain(int32_t index);
SnowEmitter* Weather_FindSnow(int32_t index);
// The default emitter of the current mode, with index 0 and flags 1.
void Weather_AddDefaultEmitter();

// One pass of an emitter at client time t, as the frame runs it.
void Weather_RainPass(const RainEmitter& emitter, float t);
void Weather_SnowPass(const SnowEmitter& emitter, float t);
void Weather_UpdateWind(float t);
// A point within 4 units of where the contents change on the way from a to b, on a's side.
void Weather_ContentsBoundary(const float* a, const float* b, float* out);

// What a pass did, for tests and benchmarks.
struct WeatherPassStats {
  int attempts = 0;
  int traces = 0;
};
const WeatherPassStats& Weather_LastPass();

// The user messages; each returns 1.
int Weather_MsgRain(const char* name, int size, void* data);
int Weather_MsgSnow(const char* name, int size, void* data);
int Weather_MsgWeatherPos(const char* name, int size, void* data);
int Weather_MsgReceiveW(const char* name, int size, void* data);
void Weather_NewMap();        // InitHUD reset
void Weather_ForgetCvars();   // a new engine: the snow variables are looked up again at the next reset
void Weather_VideoRestart();  // video start: lists, sprites, position and wind, then the mode's default emitter
void Weather_Frame();
void Weather_ClearLists();
