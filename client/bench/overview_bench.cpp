// One overview frame: 64 players tracked with icons, poles and names over a 48-frame picture, allocations and
// triangle calls counted.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/bridge.h"
#include "core/director_camera.h"
#include "core/pending.h"
#include "core/spectator_state.h"
#include "fuzz/fuzz_engine.h"
#include "hud/hud.h"
#include "tests/boxworld/alloc_counter.h"

namespace {

long g_triangleCalls = 0;
TriangleApi g_counting{};
TriangleApi g_inner{};

void CountMode(int m) { ++g_triangleCalls, g_inner.selectRenderMode(m); }
void CountBegin(int p) { ++g_triangleCalls, g_inner.beginPrimitive(p); }
void CountEnd() { ++g_triangleCalls, g_inner.endPrimitive(); }
void CountColor(float r, float g, float b, float a) { ++g_triangleCalls, g_inner.setColor(r, g, b, a); }
void CountTex(float u, float v) { ++g_triangleCalls, g_inner.setTexCoord(u, v); }
void CountVector(const float* p) { ++g_triangleCalls, g_inner.vertexFromVector(p); }
void CountFloats(float x, float y, float z) { ++g_triangleCalls, g_inner.vertexFromFloats(x, y, z); }
void CountCulling(int c) { ++g_triangleCalls, g_inner.setCulling(c); }
int CountFrame(ModelRecord* m, int f) { return ++g_triangleCalls, g_inner.useSpriteFrame(m, f); }
// Every player in view, spread over the screen.
int Project(const float* world, float* screen) {
  ++g_triangleCalls;
  screen[0] = world[0] / 4096.0f;
  screen[1] = world[1] / 4096.0f;
  screen[2] = 0.0f;
  return 0;
}

void BM_OverviewFrame64(benchmark::State& state) {
  FuzzEngine_Start();
  CHud& h = g_hud;
  CHudSpectator& spec = h.m_spectator;
  static bool started = false;
  if (!started) {
    started = true;
    spec.Init();
    spec.VidInit();
    g_inner = *Engine().triangleApi;
    g_counting = g_inner;
    g_counting.selectRenderMode = CountMode;
    g_counting.beginPrimitive = CountBegin;
    g_counting.endPrimitive = CountEnd;
    g_counting.setColor = CountColor;
    g_counting.setTexCoord = CountTex;
    g_counting.vertexFromVector = CountVector;
    g_counting.vertexFromFloats = CountFloats;
    g_counting.setCulling = CountCulling;
    g_counting.useSpriteFrame = CountFrame;
    g_counting.projectToScreen = Project;
    Engine().triangleApi = &g_counting;
  }
  FuzzEngine_AllPlayers(true);
  FuzzEngine_SetMapImageFrames(48);
  static const char kFile[] = "global { zoom 1.5 origin 0 0 0 }\nlayer { image overviews/de_bench.bmp height 64 }\n";
  FuzzEngine_SetFile(reinterpret_cast<const uint8_t*>(kFile), sizeof kFile - 1);
  spec.LoadOverview();
  spec.LoadOverviewImage();
  SetCvarForFuzz("spec_pip_internal", "0");
  SetCvarForFuzz("spec_drawnames_internal", "1");
  SetCvarForFuzz("spec_autodirector_internal", "0");
  spec.m_lastAutoDirector = 0.0f;
  SpectatorState.mode = 6;
  SpectatorState.target = 1;
  OverviewViewPass = 0;

  static EntityRecord players[64];
  for (int i = 0; i < 64; ++i) {
    EntityRecord& e = players[i];
    e = EntityRecord{};
    e.index = i + 1;
    e.player = 1;
    e.curState.solid = 3;
    e.origin[0] = static_cast<float>((i % 8) * 400 - 1600);
    e.origin[1] = static_cast<float>((i / 8) * 400 - 1600);
    e.origin[2] = static_cast<float>(i % 5) * 30.0f;
    e.angles[1] = static_cast<float>(i * 11);
  }
  g_client.time = 5.0f;
  auto frame = [&] {
    for (EntityRecord& e : players) TrackOverviewEntity(1, &e, "models/player.mdl");
    DrawOverviewScene();
    spec.Draw(g_client.time);
  };
  frame();
  g_triangleCalls = 0;
  const size_t before = AllocationCount();
  for (auto _ : state) frame();
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocations_per_frame"] = static_cast<double>(AllocationCount() - before) / frames;
  state.counters["triangle_calls_per_frame"] = static_cast<double>(g_triangleCalls) / frames;
}
BENCHMARK(BM_OverviewFrame64)->Unit(benchmark::kMicrosecond);

}  // namespace
