// Fuzzes every event handler with any arguments (NaN and huge floats, any shooter and integers) over a box world,
// then runs the callbacks of the temporary entities they made.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/pending.h"
#include "core/prediction_outputs.h"
#include "core/spectator_state.h"
#include "hud/weapon_registry.h"
#include "prediction/weapon_events.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

// Floors, a thin board, a wall, a glass pane, a sky brush and two players: every kind of impact.
void BuildWorld(CBoxWorld& world) {
  auto box = [&](float x0, float y0, float z0, float x1, float y1, float z1, const char* texture) {
    const float mins[3] = {x0, y0, z0}, maxs[3] = {x1, y1, z1};
    world.AddBrush(mins, maxs, kContentsSolid, texture);
  };
  box(-2048, -2048, -64, 2048, 2048, 0, "CONCRETE");
  box(100, -256, 0, 101, 256, 256, "-0WOOD");
  box(300, -512, 0, 400, 512, 512, "METAL");
  box(-400, -512, 0, -300, 512, 512, "sky");
  box(-100, 200, 0, 100, 201, 256, "+");
  const float glassMins[3] = {-64, -300, 0}, glassMaxs[3] = {64, -299, 128};
  const int glass = world.AddSolidEntity(glassMins, glassMaxs, 40, "{GLASS");
  world.PhysEnt(glass)->renderMode = 2;
  const float crateMins[3] = {-300, -64, 0}, crateMaxs[3] = {-250, 64, 50};
  const int crate = world.AddSolidEntity(crateMins, crateMaxs, 41, "");
  world.PhysEnt(crate)->classNumber = 1;
  const float a[3] = {200, 50, 36}, b[3] = {-200, -50, 36};
  world.AddPlayer(a, 2);
  world.AddPlayer(b, 3);
}

template <class T>
T Take(const uint8_t*& data, size_t& size) {
  T value{};
  const size_t n = size < sizeof value ? size : sizeof value;
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CBoxWorld world;
  static bool started = [] {
    BuildWorld(world);
    QuietEngine_StartEvents(&world);
    return true;
  }();
  (void)started;
  CQuietEngine& engine = QuietEngine();
  if (engine.eventHookCount == 0) return 0;

  const uint8_t pick = Take<uint8_t>(data, size);
  const uint8_t state = Take<uint8_t>(data, size);
  engine.randomState = Take<uint32_t>(data, size);
  engine.time = Take<float>(data, size);
  engine.localPlayer = Take<int8_t>(data, size);
  SpectatorState.mode = state & 7;
  SpectatorState.target = (state >> 3) & 7;
  engine.effectsSwitch.value = (state & 0x40) ? 0.0f : 1.0f;
  PredictionOutputs.modeBits = Take<int32_t>(data, size);
  PredictionOutputs.holdingShield = (state & 0x80) ? 1 : 0;
  DecalResetTime = Take<float>(data, size);
  g_weaponRegistry.shotCounter = 0;
  EventArgs args = Take<EventArgs>(data, size);

  EventHandlerFn handler = engine.eventHandlers[pick % engine.eventHookCount];
  handler(&args);

  // The callbacks the engine would run on what the handler made: thinks and hits with any times.
  const float frameTime = Take<float>(data, size), now = Take<float>(data, size);
  TraceResult trace = Take<TraceResult>(data, size);
  for (TempEntityRecord& t : engine.tempEntities) {
    if (t.thinkCallback) t.thinkCallback(&t, frameTime, now);
    if (t.hitCallback) t.hitCallback(&t, &trace);
  }
  // The corpse path too, with the handler's floats as its times.
  if (pick & 0x80)
    CreateCorpseTempEntity(args.origin, args.angles, "models/player/a/a.mdl", args.fparam1, args.iparam1, args.iparam2);
  return 0;
}
