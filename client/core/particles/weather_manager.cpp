// The weather manager: emitter lists, resets, the default sprites, the wind and the passes that spawn particles.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/bridge.h"
#include "core/load_order.h"
#include "core/particles/weather.h"
#include "extensions/client_ext.h"
#include "hud/hud.h"
#include "hud/spectator_state.h"
#include "prediction/prediction_outputs.h"
#include "prediction/vector_ops.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// At this rate a quarter turn of the wind takes 18 seconds.
constexpr float kWindTurnRate = 5.0f;  // degrees per second
constexpr float kSkyHeight = 8000.0f;
constexpr int kTraceHull = 2;
constexpr int kPuffEvery = 15;

WeatherState g_weather DM_LOAD_ORDER(DM_ORDER_WEATHER);
// Describes the latest pass only; RunPass resets it and Trace counts into it.
WeatherPassStats g_lastPass;

const char* const kSpritePaths[kWeatherSprites] = {"sprites/effects/rain.spr", "sprites/gas_puff_01.spr",
                                                   "sprites/wsplash3.spr", "sprites/effects/ripple.spr",
                                                   "sprites/effects/snowflake.spr"};

float RandomFloat(float low, float high) { return Engine().randomFloat(low, high); }

bool Finite(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

void ResetWind() {
  WeatherState& w = g_weather;
  w.wind[0] = RandomFloat(-80.0f, 80.0f);
  w.wind[1] = RandomFloat(-80.0f, 80.0f);
  w.wind[2] = 0.0f;
  w.targetWind[0] = RandomFloat(-80.0f, 80.0f);
  w.targetWind[1] = RandomFloat(-80.0f, 80.0f);
  w.targetWind[2] = 0.0f;
  w.targetSpeed = VecLength(w.targetWind);
  // Due at once, so the next Weather_UpdateWind draws a fresh target and also works out its
  // direction, which is not set here.
  w.nextWindChange = Engine().clientTime();
}

// Lists, sprites, viewer position and wind; the mode, density and cvars stay.
void ResetScene() {
  WeatherState& w = g_weather;
  w.rain.clear();
  w.snow.clear();
  // Forgetting the cached models makes WeatherDefaultSprite load them again instead of handing out
  // pointers from before the reset.
  std::fill(std::begin(w.sprites), std::end(w.sprites), nullptr);
  VecClear(w.viewer);
  ResetWind();
}

// A variable that has not been looked up reads as 0, which the callers treat as no weather or no
// override.
float CvarValue(const CvarRecord* cvar) { return cvar ? cvar->value : 0.0f; }

// Any texture whose name begins with lower-case "sky" counts. A hit without a texture name does
// not.
bool SkyTest(const TraceResult& tr, const float* start, const float* end) {
  const char* name = Engine().eventApi->hitTextureName(tr.hitEntity, start, end);
  return name && std::strncmp(name, "sky", 3) == 0;
}

void Trace(const float* start, const float* end, int flags, TraceResult* tr) {
  EventApi& events = *Engine().eventApi;
  // The hull is engine state that other code can change, so it is set before every trace.
  events.setTraceHull(kTraceHull);
  *tr = TraceResult{};
  events.playerTrace(start, end, flags, -1, tr);
  ++g_lastPass.traces;
}

// The centre of an emitter's area; false when the pass must not run.
bool Centre(const WeatherArea& area, float* centre) {
  // The box flag wins over the fixed centre when both are set. Without either, the area follows
  // the viewer.
  if (area.flags & kWeatherBox) {
    centre[0] = (area.boxA[0] + area.boxB[0]) * 0.5f;
    centre[1] = (area.boxA[1] + area.boxB[1]) * 0.5f;
    // A box is centred only in x and y. The height is 8 above the first corner and serves as the
    // starting height of the puff traces.
    centre[2] = area.boxA[2] + 8.0f;
  } else if (area.flags & kWeatherFixedCentre) {
    VecCopy(area.fixedPosition, centre);
  } else {
    VecCopy(g_weather.viewer, centre);
  }
  // Positions come from the server: no particle may start at a point that is not a number.
  if (!Finite(centre)) return false;
  // An area around the viewer needs no visibility test.
  if (!(area.flags & (kWeatherBox | kWeatherFixedCentre))) return true;
  if (area.flags & kWeatherBox) {
    // The finite centre does not prove the corners are: boxB[2], for one, never enters it.
    if (!Finite(area.boxA) || !Finite(area.boxB)) return false;
    return Engine().triangleApi->boxPotentiallyVisible(area.boxA, area.boxB) != 0;
  }
  float r = static_cast<float>(area.radius);
  // The heights may come in either order, so the larger one is the top of the tested box.
  float top = static_cast<float>(std::max(area.heightLow, area.heightHigh));
  const float mins[3] = {centre[0] - r, centre[1] - r, centre[2]};
  const float maxs[3] = {centre[0] + r, centre[1] + r, centre[2] + top};
  return Engine().triangleApi->boxPotentiallyVisible(mins, maxs) != 0;
}

void RandomPoint(const WeatherArea& area, const float* centre, float* p) {
  if (area.flags & kWeatherBox) {
    p[0] = RandomFloat(area.boxA[0], area.boxB[0]);
    p[1] = RandomFloat(area.boxA[1], area.boxB[1]);
    // Keeps box particles out of the lowest third: a box from 0 to 300 spawns between 100 and 300.
    p[2] = RandomFloat(area.boxA[2] + (area.boxB[2] - area.boxA[2]) / 3.0f, area.boxB[2]);
    return;
  }
  float r = static_cast<float>(area.radius);
  if (area.flags & kWeatherDisc) {
    // A distance drawn evenly, not by area, makes the disc denser towards its centre.
    float distance = RandomFloat(-r, r);
    float angle = RandomFloat(0.0f, 2.0f * kPi);
    p[0] = centre[0] + distance * std::cos(angle);
    p[1] = centre[1] + distance * std::sin(angle);
  } else {
    p[0] = centre[0] + RandomFloat(-r, r);
    p[1] = centre[1] + RandomFloat(-r, r);
  }
  float low = area.heightLow, high = area.heightHigh;
  // Equal or reversed heights give the low one, without a random draw.
  p[2] = centre[2] + (high > low ? RandomFloat(low, high) : low);
}

// The point high above p toward which the sky test looks, shifted by the predicted velocity.
void SkyPoint(const float* p, float* s) {
  const float* v = PredictionOutputs.playerVelocity;
  // Three of the six values flip the x shift, so half the tests look ahead of the player's motion
  // and half look the other way. With x at 100 and a speed of 300, the target x is -200 or 400.
  bool flip = Engine().randomLong(0, 5) <= 2;
  s[0] = p[0] + (flip ? -v[0] : v[0]);
  s[1] = p[1] + v[1];
  // An absolute height, not an offset from p.
  s[2] = kSkyHeight;
}

// n = count x density attempts, capped; each one traces toward the sky unless flag 2.
template <class Spawn, class SpawnPuff>
void RunPass(const WeatherArea& area, bool puffs, Spawn spawn, SpawnPuff spawnPuff) {
  // Reset before the early returns, so a pass that does nothing reports zeros.
  g_lastPass = WeatherPassStats{};
  float n = static_cast<float>(area.count) * g_weather.density;
  // Written as a negated test so that a density that is not a number also stops the pass.
  if (!(n > 0.0f)) return;
  // A count of 32767 at density 1 is cut to 4096 attempts.
  n = std::min(n, static_cast<float>(kMaxWeatherAttempts));
  float centre[3];
  if (!Centre(area, centre)) return;
  int flags = (area.flags & kWeatherAnyEntity) ? 8 : 3;
  bool skyTest = !(area.flags & kWeatherNoSkyTest);
  int puffCounter = 0;
  // A fractional n rounds up: a count of 5 at density 0.5 gives 2.5, and so attempts 0, 1 and 2.
  for (int attempt = 0; static_cast<float>(attempt) < n; ++attempt) {
    ++g_lastPass.attempts;
    float p[3], s[3];
    RandomPoint(area, centre, p);
    SkyPoint(p, s);
    // Box corners and the predicted velocity can still yield values that are not numbers; such a
    // point uses up its attempt.
    if (!Finite(p) || !Finite(s)) continue;
    TraceResult tr;
    // The trace runs and is counted even when the sky test is off; only its result is ignored
    // then.
    Trace(p, s, flags, &tr);
    if (skyTest && !SkyTest(tr, p, s)) continue;
    spawn(p);
    if (!puffs) continue;
    // The counter starts at 0 in each pass and goes back to 1 after a puff is due, so drops 16,
    // 31, 46 and so on try for one. A pass with fewer than 16 drops makes none.
    if (puffCounter != kPuffEvery) {
      ++puffCounter;
      continue;
    }
    puffCounter = 1;
    // The puff has its own sky test, from the centre's height below the drop, because that point
    // may be under a roof even when the drop's is not.
    const float c[3] = {p[0], p[1], centre[2]};
    Trace(c, s, 8, &tr);
    if (skyTest && !SkyTest(tr, c, s)) continue;
    // Uses the shifted x and y of the sky point, so the way down slants just as the way up did.
    const float down[3] = {s[0], s[1], -kSkyHeight};
    Trace(c, down, 8, &tr);
    float q[3];
    VecCopy(tr.endPos, q);
    // Compared one unit above the hit. If the contents there differ from those at the start, water
    // lies between, and the puff moves up to its surface instead of the bottom.
    const float above[3] = {q[0], q[1], q[2] + 1.0f};
    EngineFuncTable& e = Engine();
    if (e.pointContents(above, nullptr) != e.pointContents(c, nullptr)) Weather_ContentsBoundary(c, tr.endPos, q);
    spawnPuff(q);
  }
}

}  // namespace

WeatherState& Weather() { return g_weather; }
const WeatherPassStats& Weather_LastPass() { return g_lastPass; }

float WeatherUniform(float low, float high) { return high > low ? RandomFloat(low, high) : low; }

ModelRecord* WeatherDefaultSprite(WeatherSprite kind) {
  // A reference into the cache, so a successful load is stored by the assignment below. A failed
  // load leaves it null and is tried again on the next call.
  ModelRecord*& cached = g_weather.sprites[kind];
  if (!cached) {
    EngineFuncTable& e = Engine();
    SpriteHandle handle = e.loadSprite(kSpritePaths[kind]);
    if (handle) cached = e.modelByIndex(handle);
  }
  return cached;
}

// Bisects the segment. Point a keeps the contents of the start throughout, while b closes in from
// the other side. A 64-unit segment takes four halvings: 32, 16, 8, 4. If nothing changes along
// the way, the result ends up within 4 units of the far end.
void Weather_ContentsBoundary(const float* from, const float* to, float* out) {
  EngineFuncTable& e = Engine();
  float a[3], b[3];
  VecCopy(from, a);
  VecCopy(to, b);
  int atA = e.pointContents(a, nullptr);
  // Halving a segment of any finite length reaches 4 units well within 160 steps.
  for (int step = 0; step < 160; ++step) {
    float d[3];
    VecSubtract(b, a, d);
    // The negated comparison also ends the loop when the length is not a number.
    if (!(VecLength(d) > 4.0f)) break;
    float m[3] = {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f};
    if (e.pointContents(m, nullptr) == atA) VecCopy(m, a);
    else VecCopy(m, b);
  }
  VecCopy(a, out);
}

// The pointer leads into the vector, so adding or removing rain emitters can invalidate it.
RainEmitter* Weather_FindRain(int32_t index) {
  for (RainEmitter& e : g_weather.rain)
    if (e.index == index) return &e;
  return nullptr;
}

SnowEmitter* Weather_FindSnow(int32_t index) {
  for (SnowEmitter& e : g_weather.snow)
    if (e.index == index) return &e;
  return nullptr;
}

bool Weather_AddRain(const RainEmitter& emitter) {
  EngineFuncTable& e = Engine();
  // An index identifies one emitter. A duplicate is refused and the existing emitter stays as it
  // is.
  if (Weather_FindRain(emitter.index)) {
    e.conPrintf("Rain with index %d already exists!\n", emitter.index);
    return false;
  }
  if (g_weather.rain.size() >= kMaxWeatherEmitters) {
    e.conPrintf("Rain with index %d refused: %d rain emitters already exist\n", emitter.index, kMaxWeatherEmitters);
    return false;
  }
  // The list stores a copy, so the caller's emitter may be temporary.
  g_weather.rain.push_back(emitter);
  return true;
}

// Follows the same rules as rain, with its own list: a rain and a snow emitter may share an index.
bool Weather_AddSnow(const SnowEmitter& emitter) {
  EngineFuncTable& e = Engine();
  if (Weather_FindSnow(emitter.index)) {
    e.conPrintf("Snow with index %d already exists!\n", emitter.index);
    return false;
  }
  if (g_weather.snow.size() >= kMaxWeatherEmitters) {
    e.conPrintf("Snow with index %d refused: %d snow emitters already exist\n", emitter.index, kMaxWeatherEmitters);
    return false;
  }
  g_weather.snow.push_back(emitter);
  return true;
}

// Does nothing when the index is not in the list. Later emitters move down, so pointers from
// Weather_FindRain must not be kept across this call.
void Weather_RemoveRain(int32_t index) {
  auto& list = g_weather.rain;
  list.erase(std::remove_if(list.begin(), list.end(), [index](const RainEmitter& e) { return e.index == index; }),
             list.end());
}

void Weather_RemoveSnow(int32_t index) {
  auto& list = g_weather.snow;
  list.erase(std::remove_if(list.begin(), list.end(), [index](const SnowEmitter& e) { return e.index == index; }),
             list.end());
}

// Any mode other than 1 or 2 adds nothing. Index 0 is checked before the emitter is built, so no
// sprites are loaded for one that would be refused.
void Weather_AddDefaultEmitter() {
  if (g_weather.mode == 1) {
    if (Weather_FindRain(0)) {
      Engine().conPrintf("Rain with index %d already exists!\n", 0);
      return;
    }
    RainEmitter e;
    // With only this flag set, the emitter follows the viewer, tests for sky, takes the wind and
    // makes puffs, splashes and ripples.
    e.flags = kWeatherAdd;
    e.dropSprite = WeatherDefaultSprite(kSpriteRainDrop);
    e.puffSprite = WeatherDefaultSprite(kSpriteWindPuff);
    e.splashSprite = WeatherDefaultSprite(kSpriteSplash);
    e.rippleSprite = WeatherDefaultSprite(kSpriteRipple);
    Weather_AddRain(e);
  } else if (g_weather.mode == 2) {
    if (Weather_FindSnow(0)) {
      Engine().conPrintf("Snow with index %d already exists!\n", 0);
      return;
    }
    SnowEmitter e;
    e.flags = kWeatherAdd;
    e.flakeSprite = WeatherDefaultSprite(kSpriteSnowFlake);
    Weather_AddSnow(e);
  }
}

void Weather_NewMap() {
  WeatherState& w = g_weather;
  ResetScene();
  w.density = CvarValue(g_hud.m_pCvarWeather);
  w.mode = 0;
  // Variables that already exist are taken over first; the loop below registers just the handles
  // still null.
  ClientExt_FindSnowCvars(&w.snowSpeed, &w.snowRate, &w.snowDistance, &w.snowMeltTime, &w.snowSize);
  struct {
    CvarRecord** handle;
    const char* name;
    // A default of "0" leaves the emitter's own value in force, since Weather_Frame applies only
    // values above 0. The rate and distance defaults are above 0 and so replace each snow
    // emitter's count and radius.
    const char* value;
  } const cvars[] = {{&w.snowSpeed, "gl_snow_speed", "0"},
                     {&w.snowRate, "gl_snow_rate", "512"},
                     {&w.snowDistance, "gl_snow_distance", "1024"},
                     {&w.snowMeltTime, "gl_snow_melttime", "0"},
                     {&w.snowSize, "gl_snow_size", "0"}};
  for (const auto& c : cvars)
    if (!*c.handle) *c.handle = Engine().registerCvar(c.name, c.value, 1);
  Weather_AddDefaultEmitter();
}

// Until they are looked up again, the null handles read as 0 and snow emitters keep their own
// values.
void Weather_ForgetCvars() {
  WeatherState& w = g_weather;
  w.snowSpeed = w.snowRate = w.snowDistance = w.snowMeltTime = w.snowSize = nullptr;
}

void Weather_VideoRestart() {
  // Must come first: an emitter still holding index 0 would make the default one be refused.
  ResetScene();
  Weather_AddDefaultEmitter();
}

void Weather_ClearLists() {
  g_weather.rain.clear();
  g_weather.snow.clear();
  // Clearing alone keeps the vectors' capacity; this asks for the memory back.
  g_weather.rain.shrink_to_fit();
  g_weather.snow.shrink_to_fit();
}

// Draws a new target every 15 to 30 seconds and turns the wind towards it. Only the direction
// changes gradually; the speed takes the target's value at once. Needs lastFrame to still hold the
// previous frame's time.
void Weather_UpdateWind(float t) {
  WeatherState& w = g_weather;
  if (t >= w.nextWindChange) {
    w.targetWind[0] = RandomFloat(-80.0f, 80.0f);
    w.targetWind[1] = RandomFloat(-80.0f, 80.0f);
    w.targetWind[2] = 0.0f;
    w.nextWindChange = t + RandomFloat(15.0f, 30.0f);
    w.targetSpeed = VecLength(w.targetWind);
    if (w.targetWind[0] == 0.0f && w.targetWind[1] == 0.0f) {
      w.targetDirection = 0.0f;
    } else {
      // Whole degrees, brought into 0 to 360: a target of (0, -50) gives -90 and then 270.
      w.targetDirection = std::floor(std::atan2(w.targetWind[1], w.targetWind[0]) * 180.0f / kPi);
      if (w.targetDirection < 0.0f) w.targetDirection += 360.0f;
    }
  }
  float angles[3];
  // The current direction is read back from the wind vector, so no separate angle has to be kept
  // in step with it.
  VecToAngles(w.wind, angles);
  float d = angles[1];
  if (d != w.targetDirection) {
    // A frame of 0.02 seconds allows a turn of 0.1 degrees.
    float step = std::fabs(t - w.lastFrame) * kWindTurnRate;
    float from = std::fmod(d, 360.0f), to = std::fmod(w.targetDirection, 360.0f);
    if (from < 0.0f) from += 360.0f;
    if (to < 0.0f) to += 360.0f;
    // Picks the shorter way round. From 350 to 10 the difference is -340, which becomes 20, so the
    // wind turns up through 360 and not back through 180.
    float diff = to - from;
    if (diff > 180.0f) diff -= 360.0f;
    else if (diff < -180.0f) diff += 360.0f;
    if (diff > step) d = from + step;
    else if (diff < -step) d = from - step;
    else d = to;
  }
  const float yaw[3] = {0.0f, d, 0.0f};
  float forward[3];
  Engine().angleVectors(yaw, forward, nullptr, nullptr);
  // Rebuilt from the angle and the target speed, so rounding does not make the wind grow or die
  // down over time.
  VecScale(forward, w.targetSpeed, w.wind);
  w.wind[2] = 0.0f;
}

// Supplies the shared pass with the rain's spawners. A spawner that returns null just leaves that
// drop or puff out.
void Weather_RainPass(const RainEmitter& emitter, float t) {
  RunPass(
      emitter, !(emitter.flags & kWeatherNoPuffs), [&](const float* p) { SpawnRainDrop(emitter, p, t); },
      [&](const float* q) { SpawnWindPuff(emitter, q, t); });
}

void Weather_SnowPass(const SnowEmitter& emitter, float t) {
  // Snow never makes puffs, so the second spawner is an empty placeholder.
  RunPass(
      emitter, false, [&](const float* p) { SpawnSnowFlake(emitter, p, t); }, [](const float*) {});
}

// The order matters: the viewer position and density must be current before the passes use them,
// the wind is turned before new particles take it, and lastFrame is stored last.
void Weather_Frame() {
  EngineFuncTable& e = Engine();
  WeatherState& w = g_weather;
  float t = e.clientTime();
  VecCopy(g_hud.m_origin, w.viewer);
  // In the other spectator modes the weather follows the watched entity. If that entity cannot be
  // found, the player's own position stays.
  if (SpectatorState.mode != 0 && SpectatorState.mode != 3)
    if (const EntityRecord* watched = e.entityByIndex(SpectatorState.target)) VecCopy(watched->origin, w.viewer);
  w.viewer[2] += 36.0f;

  CvarRecord* weather = g_hud.m_pCvarWeather;
  if (weather && weather->value > 3.0f) e.setCvarFloat("cl_weather", 3.0f);
  // Limited here as well, so that this frame does not depend on when the variable's new value
  // takes effect.
  w.density = std::min(CvarValue(weather), 3.0f);
  // The held flag is tested first, so the studio table is not touched while it is not held.
  // Without acceleration the density is 0 and every pass ends at once.
  bool accelerated = g_bridge.studioHeld && Studio().isAccelerated && Studio().isAccelerated() != 0;
  if (!accelerated) w.density = 0.0f;

  bool windy = false;
  // An emitter that ignores the wind but makes puffs still counts. With no such user the wind
  // stands still.
  for (const RainEmitter& r : w.rain)
    if (!(r.flags & kWeatherNoWind) || !(r.flags & kWeatherNoPuffs)) windy = true;
  for (const SnowEmitter& s : w.snow)
    if (!(s.flags & kWeatherNoWind)) windy = true;
  if (windy) Weather_UpdateWind(t);

  for (size_t i = 0; i < w.rain.size(); ++i) {
    if (t < w.rain[i].nextPass) continue;
    Weather_RainPass(w.rain[i], t);
    // Counted from now and not from the missed due time, so a long frame is not followed by a
    // burst of catch-up passes.
    w.rain[i].nextPass = t + w.rain[i].interval;
  }
  for (size_t i = 0; i < w.snow.size(); ++i) {
    if (t < w.snow[i].nextPass) continue;
    // The variables act on a copy. Scaling the stored emitter would compound with each pass: at a
    // factor of 2, a speed of 131 would become 262, then 524.
    SnowEmitter copy = w.snow[i];
    // Capped before the cast because a value such as 40000 does not fit in 16 bits.
    auto toShort = [](float v) { return static_cast<int16_t>(std::min(v, 32767.0f)); };
    if (float v = CvarValue(w.snowRate); v > 0.0f) copy.count = toShort(v);
    if (float v = CvarValue(w.snowDistance); v > 0.0f) copy.radius = toShort(v);
    // This one is a factor on the emitter's speeds, while the other variables replace the
    // emitter's values.
    if (float v = CvarValue(w.snowSpeed); v > 0.0f) {
      copy.fallSpeedA *= v;
      copy.fallSpeedB *= v;
    }
    if (float v = CvarValue(w.snowMeltTime); v > 0.0f) copy.lifetime = v;
    // Equal bounds make WeatherUniform return this size for every flake.
    if (float v = CvarValue(w.snowSize); v > 0.0f) copy.flake.sizeLow = copy.flake.sizeHigh = v;
    Weather_SnowPass(copy, t);
    w.snow[i].nextPass = t + w.snow[i].interval;
  }
  // Stored after the wind update, which measures its step from the old value; drifting flakes
  // measure theirs from it too.
  w.lastFrame = t;
}
