// Benchmarks of the studio bone setup and a whole player draw, with allocation counts and a naive reference.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/studio/studio_math.h"
#include "core/studio/studio_renderer.h"
#include "core/studio/testing/bare_engine.h"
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

// The straightforward way: poses allocated per call, every bone's matrix rebuilt from the root down its chain.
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
    for (int i = 0; i < 4; ++i) r.ComputeSequencePose(*p[i], seq, anim + idx[i] * n, f);
    r.BlendBones(p[0]->quat, p[0]->pos, p[1]->quat, p[1]->pos, s / 255);
    r.BlendBones(p[2]->quat, p[2]->pos, p[3]->quat, p[3]->pos, s / 255);
    r.BlendBones(p[0]->quat, p[0]->pos, p[2]->quat, p[2]->pos, t / 255);
    return std::move(p[0]);
  };
  const StudioSequence* seq = seqs + e->curState.sequence;
  float f = r.ComputeFrame(seq);
  auto pose = grid(seq, f, e->curState.blending[0], e->curState.blending[1]);
  auto previous = grid(seqs + e->prevSequence, e->prevFrame, e->prevSeqBlending[0], e->prevSeqBlending[1]);
  r.BlendBones(pose->quat, pose->pos, previous->quat, previous->pos, 0.75f);
  auto gait = std::make_unique<BonePose>();
  const StudioSequence* g = seqs + kSyntheticGaitSequence;
  r.ComputeSequencePose(*gait, g, r.FindSequenceAnim(r.m_renderModel, g), r.m_playerRecord->gaitFrame);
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
  double ours = 0, reference = 0;
  long allocations = 0;
  // Each in a run of its own, so that neither finds the caches as the other left them.
  constexpr int kRun = 16;
  for (auto _ : state) {
    long before = g_allocations;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRun; ++i) g_studioRenderer.BuildBones();
    auto t1 = std::chrono::steady_clock::now();
    allocations += g_allocations - before;
    for (int i = 0; i < kRun; ++i) NaiveBuildBones(naive);
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
    reference += std::chrono::duration<double, std::micro>(t2 - t1).count();
    benchmark::DoNotOptimize(BareEngine().bones[59][2][3]);
    benchmark::DoNotOptimize(naive.data());
  }
  double n = static_cast<double>(state.iterations()) * kRun;
  state.counters["build_us"] = ours / n;
  state.counters["naive_us"] = reference / n;
  state.counters["naive_over_build"] = reference / ours;
  state.counters["allocs_per_build"] = allocations / n;
}
BENCHMARK(BM_BuildBones)->Arg(kSyntheticPlayerBones)->Arg(21);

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

}  // namespace
