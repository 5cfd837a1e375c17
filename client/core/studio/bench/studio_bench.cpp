// Benchmarks of the studio bone setup and a whole player draw, with allocation counts and a naive reference, and
// the draws of hostile models.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/studio/studio_math.h"
#include "core/studio/studio_renderer.h"
#include "core/studio/testing/bare_engine.h"
#include "core/studio/testing/model_builder.h"
#include "core/studio/testing/synthetic_player.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Counting every allocation of the process; delete pairs with this new, whatever the inliner sees.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

struct Scene {
  std::vector<uint8_t> playerFile, weaponFile;
  ModelRecord player{}, weapon{};
  EntityStateRecord state{};

  explicit Scene(int animatedBones) {
    playerFile = SyntheticPlayer(animatedBones).Build();
    weaponFile = SyntheticWeapon().Build();
    player.engineData = playerFile.data();
    weapon.engineData = weaponFile.data();
    InstallBareEngine();
    g_studioRenderer.InitRenderer();
    BareStudioEngine& e = BareEngine();
    e.playerModel = &player;
    e.weapon = &weapon;
    e.entity = EntityRecord{};
    e.entity.index = 1;
    e.entity.player = 1;
    e.entity.model = &player;
    e.entity.curState.frameRate = 1.0f;
    e.entity.curState.animTime = 0.9f;
    e.entity.prevAnimTime = 0.85f;
    e.entity.curState.blending[0] = 90;
    e.entity.curState.blending[1] = 200;
    e.entity.prevSequence = kSyntheticShootSequence;
    e.entity.prevFrame = 3.0f;
    e.entity.prevSeqBlending[0] = 30;
    e.entity.prevSeqBlending[1] = 220;
    state.number = 1;
    state.moveType = 3;
    state.sequence = kSyntheticAimSequence;
    state.gaitSequence = kSyntheticGaitSequence;
    state.weaponModel = 1;
    e.entity.curState.sequence = kSyntheticAimSequence;
  }

  // One engine frame: time moves on, the sequence changed 50 ms ago, the player walks.
  void Advance() {
    BareStudioEngine& e = BareEngine();
    ++e.frameCount;
    e.previousTime = e.currentTime;
    e.currentTime += 1.0 / 60;
    e.entity.sequenceTime = static_cast<float>(e.currentTime - 0.05);
    e.entity.curState.animTime = static_cast<float>(e.currentTime - 0.1);
    e.entity.origin[0] += 2.0f;
  }
};

// Every bone animated, or only the 21 of the body with the 39 finger bones at rest.
Scene& TheScene(int animatedBones) {
  static Scene all(kSyntheticPlayerBones);
  static Scene body(21);
  Scene& scene = animatedBones == kSyntheticPlayerBones ? all : body;
  InstallBareEngine();
  BareStudioEngine& e = BareEngine();
  e.playerModel = &scene.player;
  e.weapon = &scene.weapon;
  e.entity.model = &scene.player;
  return scene;
}

// The bone build of one draw, ready to be repeated: the renderer's state as RenderPlayer leaves it.
void PrepareBoneBuild(Scene& scene) {
  scene.Advance();
  g_studioRenderer.RenderPlayer(kStudioDraw | kStudioEvents, &scene.state);
  CGameStudioModelRenderer& r = g_studioRenderer;
  r.m_header = static_cast<StudioHeader*>(scene.player.engineData);
  r.m_renderModel = &scene.player;
  r.m_entity = &BareEngine().entity;
  r.m_playerRecord = &BareEngine().playerRecords[0];
  r.m_playerRecord->gaitSequence = kSyntheticGaitSequence;
}

// A pose bone by bone through the single-bone operations, whose sines and arc cosines are the C library's.
void NaivePose(BonePose& out, const StudioSequence* seq, const StudioAnim* anim, float f) {
  CGameStudioModelRenderer& r = g_studioRenderer;
  const auto* bones =
      reinterpret_cast<const StudioBone*>(reinterpret_cast<const uint8_t*>(r.m_header) + r.m_header->boneIndex);
  if (!(f <= seq->frameCount - 1)) {
    f = 0.0f;
  } else if (f < -0.01f) {
    f = -0.01f;
  }
  int frame = static_cast<int>(f);
  float s = f - frame;
  float adjustments[kStudioMaxControllers]{};
  EntityRecord* e = r.m_entity;
  r.ComputeControllers(r.ComputeInterpolant(), adjustments, e->curState.controller, e->prevController, e->mouthOpen);
  for (int i = 0; i < r.m_header->boneCount; ++i) {
    r.ComputeBoneRotation(frame, s, &bones[i], &anim[i], adjustments, out.quat[i]);
    r.ComputeBonePosition(frame, s, &bones[i], &anim[i], adjustments, out.pos[i]);
  }
  int m = seq->motionBone;
  if (seq->motionType & 1) out.pos[m][0] = 0.0f;
  if (seq->motionType & 2) out.pos[m][1] = 0.0f;
  if (seq->motionType & 4) out.pos[m][2] = 0.0f;
}

void NaiveBlend(BonePose& a, BonePose& b, float s, int bones) {
  s = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
  for (int i = 0; i < bones; ++i) {
    SlerpQuaternions(a.quat[i], b.quat[i], s, a.quat[i]);
    for (int j = 0; j < 3; ++j) a.pos[i][j] = a.pos[i][j] * (1.0f - s) + b.pos[i][j] * s;
  }
}

// The straightforward way: poses allocated per call and built bone by bone, every bone's matrix rebuilt from
// the root down its chain.
void NaiveBuildBones(std::vector<std::array<float, 12>>& out) {
  CGameStudioModelRenderer& r = g_studioRenderer;
  const StudioHeader* h = r.m_header;
  const auto* base = reinterpret_cast<const uint8_t*>(h);
  const auto* seqs = reinterpret_cast<const StudioSequence*>(base + h->sequenceIndex);
  const auto* bones = reinterpret_cast<const StudioBone*>(base + h->boneIndex);
  EntityRecord* e = r.m_entity;
  int n = h->boneCount;
  auto grid = [&](const StudioSequence* seq, float f, int v, int w) {
    std::vector<std::unique_ptr<BonePose>> p;
    for (int i = 0; i < 4; ++i) p.push_back(std::make_unique<BonePose>());
    const StudioAnim* anim = r.FindSequenceAnim(r.m_renderModel, seq);
    int col = v <= 127 ? 0 : 1, row = w <= 127 ? 0 : 1;
    float s = v <= 127 ? 2.0f * v : 2.0f * (v - 127), t = w <= 127 ? 2.0f * w : 2.0f * (w - 127);
    int idx[4] = {3 * row + col, 3 * row + col + 1, 3 * (row + 1) + col, 3 * (row + 1) + col + 1};
    for (int i = 0; i < 4; ++i) NaivePose(*p[i], seq, anim + idx[i] * n, f);
    NaiveBlend(*p[0], *p[1], s / 255, n);
    NaiveBlend(*p[2], *p[3], s / 255, n);
    NaiveBlend(*p[0], *p[2], t / 255, n);
    return std::move(p[0]);
  };
  const StudioSequence* seq = seqs + e->curState.sequence;
  float f = r.ComputeFrame(seq);
  auto pose = grid(seq, f, e->curState.blending[0], e->curState.blending[1]);
  auto previous = grid(seqs + e->prevSequence, e->prevFrame, e->prevSeqBlending[0], e->prevSeqBlending[1]);
  NaiveBlend(*pose, *previous, static_cast<float>(1.0 - (r.m_currentTime - e->sequenceTime) / 0.2), n);
  auto gait = std::make_unique<BonePose>();
  const StudioSequence* g = seqs + kSyntheticGaitSequence;
  NaivePose(*gait, g, r.FindSequenceAnim(r.m_renderModel, g), r.m_playerRecord->gaitFrame);
  for (int i = 0; i < n; ++i) {
    if (i < 2 || i >= 15) {  // the legs, as the copy rule picks them for this skeleton
      std::memcpy(pose->pos[i], gait->pos[i], sizeof pose->pos[i]);
      std::memcpy(pose->quat[i], gait->quat[i], sizeof pose->quat[i]);
    }
  }
  out.assign(n, {});
  for (int i = 0; i < n; ++i) {
    std::vector<int> chain;
    for (int b = i; b != -1; b = bones[b].parent) chain.insert(chain.begin(), b);
    float m[3][4];
    std::memcpy(m, *r.m_rotationMatrix, sizeof m);
    for (int b : chain) {
      float local[3][4], next[3][4];
      QuaternionToMatrix(pose->quat[b], local);
      for (int k = 0; k < 3; ++k) local[k][3] = pose->pos[b][k];
      ConcatBoneTransforms(m, local, next);
      std::memcpy(m, next, sizeof m);
    }
    std::memcpy(out[i].data(), m, sizeof m);
  }
}

void BM_BuildBones(benchmark::State& state) {
  Scene& scene = TheScene(static_cast<int>(state.range(0)));
  PrepareBoneBuild(scene);
  std::vector<std::array<float, 12>> naive;
  NaiveBuildBones(naive);
  // Both ways give the same matrices, to the float rounding of their sines (relative to 1 + the entry).
  g_studioRenderer.BuildBones();
  double difference = 0;
  for (size_t i = 0; i < naive.size(); ++i) {
    for (int k = 0; k < 12; ++k) {
      double v = naive[i][k];
      double d = std::abs(v - (&BareEngine().bones[i][0][0])[k]) / (1.0 + std::abs(v));
      difference = d > difference ? d : difference;
    }
  }
  double ours = 0, reference = 0, oursBest = 1e300, referenceBest = 1e300;
  long allocations = 0;
  // Each in a run of its own, so that neither finds the caches as the other left them. The best runs tell
  // the code's speed on a loaded machine, where others take the processor now and then.
  constexpr int kRun = 16;
  for (auto _ : state) {
    long before = g_allocations;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRun; ++i) g_studioRenderer.BuildBones();
    auto t1 = std::chrono::steady_clock::now();
    allocations += g_allocations - before;
    for (int i = 0; i < kRun; ++i) NaiveBuildBones(naive);
    auto t2 = std::chrono::steady_clock::now();
    double a = std::chrono::duration<double, std::micro>(t1 - t0).count() / kRun;
    double b = std::chrono::duration<double, std::micro>(t2 - t1).count() / kRun;
    ours += a;
    reference += b;
    oursBest = a < oursBest ? a : oursBest;
    referenceBest = b < referenceBest ? b : referenceBest;
    benchmark::DoNotOptimize(BareEngine().bones[59][2][3]);
    benchmark::DoNotOptimize(naive.data());
  }
  double n = static_cast<double>(state.iterations());
  state.counters["build_us"] = ours / n;
  state.counters["naive_us"] = reference / n;
  state.counters["naive_over_build"] = reference / ours;
  state.counters["best_build_us"] = oursBest;
  state.counters["best_naive_us"] = referenceBest;
  state.counters["best_naive_over_best_build"] = referenceBest / oursBest;
  state.counters["allocs_per_build"] = allocations / (n * kRun);
  state.counters["max_difference"] = difference;
}
BENCHMARK(BM_BuildBones)->Arg(kSyntheticPlayerBones)->Arg(21);

// Without the gait legs, whose bones the upper-body poses leave out: the grid and the previous sequence over
// every bone, as for a skeleton whose legs are few (here the gait takes 47 of the 60 bones).
void BM_BuildBonesWithoutGait(benchmark::State& state) {
  Scene& scene = TheScene(kSyntheticPlayerBones);
  PrepareBoneBuild(scene);
  g_studioRenderer.m_playerRecord = nullptr;
  double best = 1e300;
  long allocations = 0;
  constexpr int kRun = 16;
  for (auto _ : state) {
    long before = g_allocations;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRun; ++i) g_studioRenderer.BuildBones();
    auto t1 = std::chrono::steady_clock::now();
    allocations += g_allocations - before;
    double us = std::chrono::duration<double, std::micro>(t1 - t0).count() / kRun;
    best = us < best ? us : best;
    benchmark::DoNotOptimize(BareEngine().bones[59][2][3]);
  }
  state.counters["best_build_us"] = best;
  state.counters["allocs_per_build"] = allocations / (static_cast<double>(state.iterations()) * kRun);
}
BENCHMARK(BM_BuildBonesWithoutGait);

void BM_DrawPlayerWithWeapon(benchmark::State& state) {
  Scene& scene = TheScene(static_cast<int>(state.range(0)));
  long allocations = 0;
  scene.Advance();
  g_studioRenderer.RenderPlayer(kStudioDraw | kStudioEvents, &scene.state);  // the first draw may set things up
  for (auto _ : state) {
    scene.Advance();
    long before = g_allocations;
    int drawn = g_studioRenderer.RenderPlayer(kStudioDraw | kStudioEvents, &scene.state);
    allocations += g_allocations - before;
    benchmark::DoNotOptimize(drawn);
  }
  state.counters["allocs_per_draw"] = allocations / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DrawPlayerWithWeapon)->Arg(kSyntheticPlayerBones)->Arg(21);

// A model whose six components per bone, 32 bones, all walk one chain of value runs of 255 frames each, as a
// server may send it: a few hundred runs (5 KiB), 14000 (56 KiB) or 250000 (1 MiB). The first draw checks the
// file; later draws keep its verdict. Counters: the file's size, whether it was drawn, run steps per draw.
void HostileDraws(benchmark::State& state, bool first) {
  std::vector<uint8_t> file = CModelBuilder::RunChains(32, static_cast<int>(state.range(0)), 255, true);
  ModelRecord model{};
  model.engineData = file.data();
  InstallBareEngine();
  g_studioRenderer.InitRenderer();
  BareStudioEngine& e = BareEngine();
  e.entity = EntityRecord{};
  e.entity.model = &model;
  e.entity.curState.frame = 250;  // near the last frame: each walk goes almost to the chain's end
  if (!first) g_studioRenderer.RenderEntity(kStudioDraw);
  const uint64_t before = g_studioRunSteps;
  int drawn = 0;
  for (auto _ : state) {
    if (first) {
      state.PauseTiming();
      g_studioRenderer.InitRenderer();  // forgets every verdict
      state.ResumeTiming();
    }
    drawn = g_studioRenderer.RenderEntity(kStudioDraw);
  }
  state.counters["file_KiB"] = static_cast<double>(file.size()) / 1024.0;
  state.counters["drawn"] = drawn;
  state.counters["run_steps_per_draw"] =
      static_cast<double>(g_studioRunSteps - before) / static_cast<double>(state.iterations());
  ClearBareEngine();
}
void BM_HostileModelFirstDraw(benchmark::State& state) { HostileDraws(state, true); }
void BM_HostileModelDraw(benchmark::State& state) { HostileDraws(state, false); }
BENCHMARK(BM_HostileModelFirstDraw)->Arg(256)->Arg(14000)->Arg(250000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileModelDraw)->Arg(256)->Arg(14000)->Arg(250000)->Unit(benchmark::kMillisecond);

// Plain arithmetic of a known size, to tell a loaded machine from slow code: 8 independent chains of 2048
// multiply-adds each, about 16000 cycles' worth on an idle core. Its best run is the machine's own speed.
void BM_Calibration(benchmark::State& state) {
  float x[8] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
  volatile float factor = 0.999f, offset = 0.5f;
  float a = factor, b = offset;
  constexpr int kSteps = 2048;
  double best = 1e300;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i) {
      for (float& v : x) v = v * a + b;
    }
    benchmark::DoNotOptimize(x);
    auto t1 = std::chrono::steady_clock::now();
    double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / kSteps;
    best = ns < best ? ns : best;
  }
  state.counters["best_ns_per_step"] = best;
}
BENCHMARK(BM_Calibration);

}  // namespace
