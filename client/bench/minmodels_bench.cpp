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
#include "extensions/minmodels.h"
#include "hud/hud.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/quietengine/model_builder.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

// Times MinModels_Frame over one fixed world that StartWorld builds once and both benchmarks
// share. BenchWorld owns the model records, file bytes and entities; Publish then lends raw
// pointers to the quiet engine, so nothing may be added or resized afterwards. The warm benchmark
// runs a few frames before measuring, while the cold one calls MinModels_Forget before each
// measured frame and times just the frame itself.
constexpr int kPlayers = 32;
constexpr int kWorldEntities = 1000;
// Index 0 is neither a player nor a world entity, players take 1 to 32, and world entities start
// at 33.
constexpr int kFirstWorldEntity = kPlayers + 1;

// The models the engine knows, each record with its file; index 0 unused.
struct BenchWorld {
  // Held by pointer so that a record keeps its address while the vector grows; entities store
  // these addresses before the last Add.
  std::vector<std::unique_ptr<ModelRecord>> records;
  std::vector<std::vector<uint8_t>> files;
  std::vector<EntityRecord> entities;  // 0 .. last world entity

  // Returns the model's index, which is valid in both records and files because the two are pushed
  // together. A name longer than the record's field is cut by snprintf.
  int Add(const std::string& name, const std::vector<uint8_t>& file) {
    auto m = std::make_unique<ModelRecord>();
    std::snprintf(m->name, sizeof m->name, "%s", name.c_str());
    m->type = 3;
    files.push_back(file);
    records.push_back(std::move(m));
    return static_cast<int>(records.size()) - 1;
  }
  bool Has(const std::string& name) const {
    for (size_t i = 1; i < records.size(); ++i)
      if (name == records[i]->name) return true;
    return false;
  }
  // Hands the models and entities to the quiet engine, once every file is in place.
  void Publish() {
    CQuietEngine& e = QuietEngine();
    if (records.size() > static_cast<size_t>(CQuietEngine::kModels)) std::abort();
    e.modelCount = static_cast<int>(records.size());
    for (size_t i = 1; i < records.size(); ++i) {
      // A model added with an empty file, such as the map, gets a null pointer rather than the
      // data() of an empty vector.
      records[i]->engineData = files[i].empty() ? nullptr : files[i].data();
      e.models[i] = records[i].get();
    }
    e.entities = entities.data();
    e.entityCount = static_cast<int>(entities.size());
  }
};

const char* OriginalName(int) { return nullptr; }
// 14 is the length of "models/custom/", so the server skins count as downloaded and the standard
// models and crates do not.
int IsDownloaded(const char* path) { return std::strncmp(path, "models/custom/", 14) == 0 ? 1 : 0; }
const CQuietNative kNatives[] = {{"ORZA_ModelOriginalName", reinterpret_cast<void*>(&OriginalName)},
                                 {"ORZA_FS_IsDownloaded", reinterpret_cast<void*>(&IsDownloaded)}};

const char* const kSkins[] = {"ak47", "m4a1", "awp", "deagle", "usp", "glock18", "famas", "galil", "mp5", "p90"};

// 20 server skins of ten weapons in their three forms, world props, and 1000 entities: even ones carry a
// weapon skin lying in the world, odd ones a prop.
void StartWorld() {
  static BenchWorld world;
  static bool started = false;
  if (started) return;
  started = true;
  QuietEngine_StartHud();
  QuietEngine_Start(kQuietMobile | kQuietStudio);
  CQuietEngine& engine = QuietEngine();
  engine.maxClients = kPlayers;
  engine.time = 1.0f;
  // The clock points at the engine's own time field, so the benchmarks advance it by adding to
  // time.
  engine.clock = &engine.time;
  engine.natives = kNatives;
  engine.nativeCount = 2;

  // The placeholder goes into both vectors, so that the first Add returns 1 and records and files
  // stay in step.
  world.records.emplace_back(std::make_unique<ModelRecord>());  // index 0
  world.files.emplace_back();
  world.Add("maps/de_bench.bsp", {});
  std::vector<int> worldSkins, playerSkins, props;
  // Twenty skins over ten weapons: i = 0 and i = 10 are both ak47 but differ in the _skin suffix.
  // Three forms each make 60 skin models.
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
    // The second skin of a weapon finds the standard models already there, so they are added once:
    // 30 in all.
    if (!world.Has(std_)) {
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
    // With 20 player skins, player 1 gets skin 1, player 20 wraps to skin 0 and player 32 gets
    // skin 12.
    e.curState.weaponModel = playerSkins[p % playerSkins.size()];
    e.origin[0] = static_cast<float>(p * 300);
  }
  for (int i = 0; i < kWorldEntities; ++i) {
    EntityRecord& e = world.entities[kFirstWorldEntity + i];
    // i / 2 is evaluated before the remainder, so each parity steps through its own list: entities
    // 0 and 1 take entry 0 of skins and props, 2 and 3 take entry 1, and 40 and 41 start again at
    // 0.
    int model = i % 2 == 0 ? worldSkins[i / 2 % worldSkins.size()] : props[i / 2 % props.size()];
    e.curState.modelIndex = model;
    e.model = world.records[model].get();
    e.origin[1] = static_cast<float>(i * 10);
  }
  int view = world.Add("models/custom/v_ak47_skin0_view.mdl", CModelBuilder::NamesOnly("view", {}, {}));
  // Must follow the last Add, since it takes addresses inside files and entities and copies the
  // model count.
  world.Publish();
  engine.viewModel.model = world.records[view].get();
  engine.viewModel.curState.modelIndex = view;

  g_hud.m_health.m_iHealth = 100;
  SpectatorState = SpectatorStateRecord{};
  MinModels_RegisterCvars();
  engine.Cvar("orza_minmodels_weapons", "1");
  MinModels_NoteCurrentWeapon(1, 28);
}

void Report(benchmark::State& state, long allocations) {
  // kAvgIterations makes the library divide the total by the iteration count, so callers pass a
  // sum.
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_MinModelsFrameWarm(benchmark::State& state) {
  StartWorld();
  for (int i = 0; i < 4; ++i) {  // every model seen, every answer cached
    QuietEngine().time += 0.1f;
    MinModels_Frame();
  }
  const size_t before = AllocationCount();
  for (auto _ : state) {
    // Time moves on by a millisecond per frame, so no two measured frames share a timestamp.
    QuietEngine().time += 0.001f;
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
    // Forgetting comes first, then the cvars and current weapon are set up again as in StartWorld.
    // All of it lies outside both the clock and the allocation count.
    MinModels_Forget();
    MinModels_RegisterCvars();
    MinModels_NoteCurrentWeapon(1, 28);
    QuietEngine().time += 0.001f;
    const size_t before = AllocationCount();
    auto start = std::chrono::steady_clock::now();
    MinModels_Frame();
    auto end = std::chrono::steady_clock::now();
    // Summed frame by frame, because one difference across the loop would also take in the setup
    // above.
    allocations += static_cast<long>(AllocationCount() - before);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  Report(state, allocations);
}
// UseManualTime makes the library report the value passed to SetIterationTime instead of timing
// the whole loop body.
BENCHMARK(BM_MinModelsFrameCold)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
