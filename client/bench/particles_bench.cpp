// The particle manager's frame over 10,000 live particles against a naive frame that tests every particle every
// frame and sorts the whole list; a frame in which half of them die; a weather pass with its attempts and traces.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "core/bridge.h"
#include "core/particles/particle_man.h"
#include "core/particles/weather.h"
#include "core/vector_ops.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

constexpr int kParticles = 10000;
constexpr float kFrame = 1.0f / 60.0f;

// This thread's processor time: on a shared machine the wall clock also counts the other programs.
double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
float g_now = 100.0f;  // client time, never going back between the runs of a benchmark

void Advance() {
  g_now += kFrame;
  QuietEngine().time = g_now;
}

// A view volume of the cube of half-edge 2000 around the world origin; boxes from y = 1800 on are outside the
// potentially visible set.
CBoxWorld& World() {
  static CBoxWorld world;
  static bool built = [] {
    const float floorMins[3] = {-8192, -8192, -64}, floorMaxs[3] = {8192, 8192, 0};
    world.AddBrush(floorMins, floorMaxs, kContentsSolid, "floor");
    world.AddSkyCeiling(2000.0f);
    const float roofMins[3] = {100, -400, 350}, roofMaxs[3] = {400, 400, 366};
    world.AddBrush(roofMins, roofMaxs, kContentsSolid, "roof");
    const float pondMins[3] = {-400, -400, 0}, pondMaxs[3] = {-100, 400, 48};
    world.AddWater(pondMins, pondMaxs);
    QuietEngine_StartEvents(&world);
    CQuietEngine& e = QuietEngine();
    e.projection[0] = e.projection[5] = e.projection[10] = 1.0f / 2000.0f;
    e.hiddenMins[0] = e.hiddenMins[2] = -1e30f;
    e.hiddenMins[1] = 1800.0f;
    for (float& c : e.sampledLight) c = 200.0f;
    g_particleMan = ParticleMan_Create();
    g_particleMan->Start(&g_bridge.engine);
    return true;
  }();
  (void)built;
  return world;
}

// A particle of a mixed kind: drifting, spinning, fading slowly, some culled by flag; one in six lies outside
// the view volume or the potentially visible set, so it is not drawn.
void Shape(CBaseParticle* p, int i) {
  static const int kCulling[] = {0, 1, 2, 4};
  p->renderFlags = kPartHideOutsidePvs | (i % 2 ? kPartOwnColour : kPartColourTimesLight) | kCulling[i % 4];
  if (i % 3 == 0) p->renderFlags |= kPartFaceViewer;
  p->velocity[0] = static_cast<float>(i % 17) - 8.0f;
  p->velocity[1] = static_cast<float>(i % 13) - 6.0f;
  p->angularVelocity[2] = i % 5 == 0 ? 0.5f : 0.0f;
  p->fadeRate = i % 7 == 0 ? 0.001f : -1.0f;
  p->framesPerSecond = 10;
  p->frameCount = 4;
}

void Place(float* origin, int i) {
  origin[0] = static_cast<float>(i % 100) * 30.0f - 1500.0f;
  origin[1] = static_cast<float>(i / 100) * 30.0f - 1200.0f;  // rows beyond 1800 are outside the visible set
  origin[2] = static_cast<float>(i % 11) * 20.0f + 10.0f;
  if (i % 12 == 5) origin[0] = 2500.0f;  // outside the view volume (culled when its flags ask)
}

void Fill(int count) {
  g_particleMan->ClearAll();
  const float angles[3] = {0, 0, 0};
  for (int i = 0; i < count; ++i) {
    float origin[3];
    Place(origin, i);
    CBaseParticle* p = g_particleMan->SpawnParticle(origin, angles, &QuietEngine().sprite, 8.0f, 200.0f, "bench");
    Shape(p, i);
  }
}

// The same frame done plainly: every particle's visibility every frame, and the whole list sorted.
struct NaiveFrame {
  std::vector<std::unique_ptr<CBaseParticle>> particles;
  std::vector<CBaseParticle*> order;

  void Fill(int count) {
    particles.clear();
    const float angles[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i) {
      float origin[3];
      Place(origin, i);
      auto p = std::make_unique<CBaseParticle>();
      p->Setup(origin, angles, &QuietEngine().sprite, 8.0f, 200.0f);
      Shape(p.get(), i);
      particles.push_back(std::move(p));
    }
    order.reserve(particles.size());
  }
  void Run(float t) {
    const ParticleFrameState& frame = ParticleFrame();
    order.clear();
    for (auto& owned : particles) {
      CBaseParticle* p = owned.get();
      p->Update(t);
      float r = p->size / 5.0f;
      const float mins[3] = {p->origin[0] - r, p->origin[1] - r, p->origin[2] - r};
      const float maxs[3] = {p->origin[0] + r, p->origin[1] + r, p->origin[2] + r};
      bool visible = Engine().triangleApi->boxPotentiallyVisible(mins, maxs) != 0;
      bool inside = true;
      if (p->renderFlags & (kPartCullPoint | kPartCullSphere | kPartCullBox))
        for (const float* plane : frame.frustum)
          if (plane[0] * p->origin[0] + plane[1] * p->origin[1] + plane[2] * p->origin[2] + plane[3] <= -r)
            inside = false;
      float d[3];
      VecSubtract(p->origin, Engine().localPlayer()->origin, d);
      p->sortKey = (visible && inside) ? VecDot(d, d) : -1.0f;
      order.push_back(p);
    }
    std::sort(order.begin(), order.end(),
              [](const CBaseParticle* a, const CBaseParticle* b) { return a->sortKey > b->sortKey; });
    for (CBaseParticle* p : order)
      if (p->sortKey >= 0.0f) p->Render();
  }
};

void BM_UpdateAndDraw10k(benchmark::State& state) {
  World();
  QuietEngine().pvsDepth = static_cast<int>(state.range(0));
  Advance();
  Fill(kParticles);
  NaiveFrame naive;
  naive.Fill(kParticles);
  for (int i = 0; i < 12; ++i) {  // the list and its scratch grow once; the first visibility tests run
    Advance();
    naive.Run(g_now);
    g_particleMan->UpdateAndDraw();
  }
  const size_t allocations = AllocationCount();
  double managerSeconds = 0.0, naiveSeconds = 0.0;
  int frames = 0, maxPvs = 0;
  long pvsTotal = 0;
  for (auto _ : state) {
    Advance();
    double start = ThreadSeconds();
    naive.Run(g_now);
    double middle = ThreadSeconds();
    int before = QuietEngine().pvsCalls;
    g_particleMan->UpdateAndDraw();
    double end = ThreadSeconds();
    int pvs = QuietEngine().pvsCalls - before;
    maxPvs = std::max(maxPvs, pvs);
    pvsTotal += pvs;
    double seconds = end - middle;
    managerSeconds += seconds;
    naiveSeconds += middle - start;
    state.SetIterationTime(seconds);
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(AllocationCount() - allocations), benchmark::Counter::kAvgIterations);
  state.counters["pvs_per_frame"] = static_cast<double>(pvsTotal) / std::max(frames, 1);
  state.counters["pvs_max_frame"] = maxPvs;
  state.counters["pvs_limit"] = kParticles / 6;
  state.counters["drawn"] = ParticlesDrawn();
  state.counters["naive_ms"] = naiveSeconds * 1000.0 / std::max(frames, 1);
  state.counters["naive_ratio"] = managerSeconds > 0.0 ? naiveSeconds / managerSeconds : 0.0;
}
// Argument: the depth of the stand-in node walk of each visibility test.
BENCHMARK(BM_UpdateAndDraw10k)->Arg(0)->Arg(24)->UseManualTime()->Unit(benchmark::kMillisecond);

// Half of the 10,000 particles, every other one, reach their die time in the timed frame.
void BM_HalfDie10k(benchmark::State& state) {
  World();
  QuietEngine().pvsDepth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Advance();
    Fill(kParticles);
    Advance();
    g_particleMan->UpdateAndDraw();
    const std::vector<CBaseParticle*>& list = ParticleList();
    for (size_t i = 0; i < list.size(); i += 2) list[i]->dieTime = g_now + kFrame;
    Advance();
    state.ResumeTiming();
    g_particleMan->UpdateAndDraw();
  }
  state.counters["left"] = static_cast<double>(ParticleList().size());
}
BENCHMARK(BM_HalfDie10k)->Unit(benchmark::kMillisecond);

// One rain pass of the default emitter (150 attempts at density 1, and the 4,096 cap for a flood), with the
// attempts and traces counted per pass.
void BM_RainPass(benchmark::State& state) {
  CBoxWorld& world = World();
  RainEmitter emitter;
  emitter.flags = kWeatherAdd;
  emitter.count = static_cast<int16_t>(state.range(0));
  emitter.dropSprite = emitter.puffSprite = emitter.splashSprite = emitter.rippleSprite = &QuietEngine().sprite;
  Weather().density = state.range(0) > 150 ? 3.0f : 1.0f;
  Weather().wind[0] = 20.0f;
  long attempts = 0, traces = 0, passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g_particleMan->ClearAll();
    Advance();
    int before = world.traceCount;
    state.ResumeTiming();
    Weather_RainPass(emitter, g_now);
    state.PauseTiming();
    attempts += Weather_LastPass().attempts;
    traces += world.traceCount - before;
    ++passes;
    state.ResumeTiming();
  }
  state.counters["attempts_per_pass"] = static_cast<double>(attempts) / std::max(passes, 1L);
  state.counters["traces_per_pass"] = static_cast<double>(traces) / std::max(passes, 1L);
  state.counters["trace_limit"] = static_cast<double>(attempts) / std::max(passes, 1L) * (1.0 + 2.0 / 15.0);
}
BENCHMARK(BM_RainPass)->Arg(150)->Arg(32767)->Unit(benchmark::kMicrosecond);

}  // namespace
