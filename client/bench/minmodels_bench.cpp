// MinModels_Frame with 1000 world entities (half of them server weapon models) and 32 armed players, once every
// model has been seen and for the first, cold frame; heap allocations counted per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/spectator_state.h"
#include "core/studio/testing/model_builder.h"
#include "extensions/minmodels.h"
#include "fuzz/fuzz_engine.h"
#include "hud/hud.h"
#include "tests/boxworld/alloc_counter.h"

namespace {

constexpr int kPlayers = 32;
constexpr int kWorldEntities = 1000;
constexpr int kFirstWorldEntity = kPlayers + 1;

// One model the engine knows: its record and its file.
struct BenchModel {
  ModelRecord record{};
  std::vector<uint8_t> file;
};

struct BenchWorld {
  std::vector<std::unique_ptr<BenchModel>> models;  // by model index; 0 unused
  std::vector<EntityRecord> entities;               // 0 .. last world entity
  EntityRecord viewModel{};
  float time = 1.0f;

  int Add(const std::string& name, const std::vector<uint8_t>& file) {
    auto m = std::make_unique<BenchModel>();
    std::snprintf(m->record.name, sizeof m->record.name, "%s", name.c_str());
    m->record.type = 3;
    m->file = file;
    models.push_back(std::move(m));
    return static_cast<int>(models.size()) - 1;
  }
  BenchModel* Find(const char* name) {
    for (size_t i = 1; i < models.size(); ++i)
      if (std::strcmp(models[i]->record.name, name) == 0) return models[i].get();
    return nullptr;
  }
};
BenchWorld* g_world = nullptr;

float ClientTime() { return g_world->time; }
int MaxClients() { return kPlayers; }
EntityRecord* LocalPlayer() { return &g_world->entities[1]; }
EntityRecord* ViewModel() { return &g_world->viewModel; }
EntityRecord* EntityByIndex(int index) {
  return index >= 0 && index < static_cast<int>(g_world->entities.size()) ? &g_world->entities[index] : nullptr;
}
ModelRecord* LoadModel(const char* path, int*) {
  BenchModel* m = path ? g_world->Find(path) : nullptr;
  return m ? &m->record : nullptr;
}
ModelRecord* ModelByName(const char* path, int) { return LoadModel(path, nullptr); }
ModelRecord* ModelByIndex(int index) {
  return index > 0 && index < static_cast<int>(g_world->models.size()) ? &g_world->models[index]->record : nullptr;
}
StudioHeader* HeaderOf(ModelRecord* model) {
  for (size_t i = 1; i < g_world->models.size(); ++i)
    if (&g_world->models[i]->record == model)
      return g_world->models[i]->file.empty() ? nullptr
                                              : reinterpret_cast<StudioHeader*>(g_world->models[i]->file.data());
  return nullptr;
}
int AddCommand(const char*, CommandHandlerFn) { return 1; }
const char* OriginalName(int) { return nullptr; }
int IsDownloaded(const char* path) { return std::strncmp(path, "models/custom/", 14) == 0 ? 1 : 0; }
void* NativeObject(const char* name) {
  if (std::strcmp(name, "ORZA_ModelOriginalName") == 0) return reinterpret_cast<void*>(&OriginalName);
  if (std::strcmp(name, "ORZA_FS_IsDownloaded") == 0) return reinterpret_cast<void*>(&IsDownloaded);
  return nullptr;
}

const char* const kSkins[] = {"ak47", "m4a1", "awp", "deagle", "usp", "glock18", "famas", "galil", "mp5", "p90"};

// 20 server skins of ten weapons in their three forms, world props, and 1000 entities: even ones carry a
// weapon skin lying in the world, odd ones a prop.
void StartWorld() {
  static BenchWorld world;
  if (g_world) return;
  g_world = &world;
  FuzzEngine_Start();
  EngineFuncTable& e = g_bridge.engine;
  e.clientTime = ClientTime;
  e.maxClients = MaxClients;
  e.localPlayer = LocalPlayer;
  e.viewModel = ViewModel;
  e.entityByIndex = EntityByIndex;
  e.loadModel = LoadModel;
  e.addCommand = AddCommand;
  StudioEngineInterface& s = g_bridge.studio;
  s.modelByIndex = ModelByIndex;
  s.studioHeader = HeaderOf;
  s.modelByName = ModelByName;
  g_bridge.studioHeld = true;
  g_bridge.mobile.getNativeObject = NativeObject;
  g_bridge.mobileFlag = kMobileInterfaceVersion;

  world.models.emplace_back();  // index 0
  world.Add("maps/de_bench.bsp", {});
  std::vector<int> worldSkins, playerSkins, props;
  for (int i = 0; i < 20; ++i) {
    const char* weapon = kSkins[i % 10];
    for (char prefix : {'v', 'p', 'w'}) {
      std::string name =
          "models/custom/" + std::string(1, prefix) + "_" + weapon + "_skin" + std::to_string(i) + ".mdl";
      int index = world.Add(name, CModelBuilder::NamesOnly(name, {{"body", {"reference"}}}, {"skin.bmp"}));
      if (prefix == 'w') worldSkins.push_back(index);
      if (prefix == 'p') playerSkins.push_back(index);
    }
    std::string std_ = "models/" + std::string("w_") + weapon + ".mdl";
    if (!world.Find(std_.c_str())) {
      for (char prefix : {'v', 'p', 'w'}) {
        std::string name = "models/" + std::string(1, prefix) + "_" + weapon + ".mdl";
        world.Add(name, CModelBuilder::NamesOnly(name, {}, {}));
      }
    }
  }
  for (int i = 0; i < 20; ++i) {
    std::string name = "models/props/crate" + std::to_string(i) + ".mdl";
    props.push_back(world.Add(name, CModelBuilder::NamesOnly(name, {{"crate", {"lid", "box"}}}, {"wood.bmp"})));
  }

  world.entities.resize(kFirstWorldEntity + kWorldEntities);
  for (size_t i = 0; i < world.entities.size(); ++i) world.entities[i].index = static_cast<int>(i);
  for (int p = 1; p <= kPlayers; ++p) {
    EntityRecord& e = world.entities[p];
    e.player = 1;
    e.curState.weaponModel = playerSkins[p % playerSkins.size()];
    e.origin[0] = static_cast<float>(p * 300);
  }
  for (int i = 0; i < kWorldEntities; ++i) {
    EntityRecord& e = world.entities[kFirstWorldEntity + i];
    int model = i % 2 == 0 ? worldSkins[i / 2 % worldSkins.size()] : props[i / 2 % props.size()];
    e.curState.modelIndex = model;
    e.model = &world.models[model]->record;
    e.origin[1] = static_cast<float>(i * 10);
  }
  int view = world.Add("models/custom/v_ak47_skin0_view.mdl", CModelBuilder::NamesOnly("view", {}, {}));
  world.viewModel.model = &world.models[view]->record;
  world.viewModel.curState.modelIndex = view;

  g_hud.m_health.m_iHealth = 100;
  SpectatorState = SpectatorStateRecord{};
  MinModels_RegisterCvars();
  g_bridge.engine.findCvar("orza_minmodels_weapons")->value = 1.0f;
  MinModels_NoteCurrentWeapon(1, 28);
}

void Report(benchmark::State& state, long allocations) {
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_MinModelsFrameWarm(benchmark::State& state) {
  StartWorld();
  for (int i = 0; i < 4; ++i) {  // every model seen, every answer cached
    g_world->time += 0.1f;
    MinModels_Frame();
  }
  const size_t before = AllocationCount();
  for (auto _ : state) {
    g_world->time += 0.001f;
    MinModels_Frame();
  }
  Report(state, static_cast<long>(AllocationCount() - before));
}
BENCHMARK(BM_MinModelsFrameWarm)->Unit(benchmark::kMicrosecond);

// The first frame of a level: every model new, every answer worked out and cached.
void BM_MinModelsFrameCold(benchmark::State& state) {
  StartWorld();
  long allocations = 0;
  for (auto _ : state) {
    MinModels_Forget();
    MinModels_RegisterCvars();
    MinModels_NoteCurrentWeapon(1, 28);
    g_world->time += 0.001f;
    const size_t before = AllocationCount();
    auto start = std::chrono::steady_clock::now();
    MinModels_Frame();
    auto end = std::chrono::steady_clock::now();
    allocations += static_cast<long>(AllocationCount() - before);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  Report(state, allocations);
}
BENCHMARK(BM_MinModelsFrameCold)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
