// Once every model has been seen, a frame of weapon-model learning allocates nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/boxworld/alloc_counter.h"
#include "tests/minmodels_fixture.h"

namespace {

using MinModelsAllocation = CMinModelsTest;

// Counts heap allocations over 20 frames of weapon-model learning in a full level. Player and
// entity slots are filled with models first, then four frames let MinModels_Frame meet them, and
// only then is the allocation counter read. The difference after the measured frames must be 0.
TEST_F(MinModelsAllocation, AWarmFrameWithArmedPlayersAndLyingWeaponsAllocatesNothing) {
  for (int p = 1; p <= 32; ++p) {
    // The 32 players share eight models, four players to each, so a model is built only for the
    // first player that carries it.
    int index = 100 + p % 8;
    std::string name = "models/custom/p_skin" + std::to_string(p % 8) + "_ak47.mdl";
    if (!engine.studioWorld.models.count(index)) Model(index, name, name, {{"body", {"ref"}}});
    Player(p, index, static_cast<float>(p * 300));
  }
  for (int i = 33; i < CTestEngine::kEntities; ++i) {
    int index = 200 + i % 10;
    std::string name = "models/custom/w_thing" + std::to_string(i % 10) + ".mdl";
    if (!engine.studioWorld.models.count(index)) Downloaded(name), Model(index, name);
    Thing(i, engine.studioWorld.models[index] ? &engine.studioWorld.models[index]->record : nullptr, index,
          static_cast<float>(i));
  }
  EntityRecord* view = engine.viewModelEntity.get();
  view->model = Model(300, "models/custom/v_skin_view.mdl");
  view->curState.modelIndex = 300;
  MinModels_NoteCurrentWeapon(1, 28);
  for (float t : {1.0f, 1.1f, 1.5f, 2.0f}) Frame(t);
  engine.log.enabled = false;  // the test engine's own records allocate
  size_t before = AllocationCount();
  for (int i = 0; i < 20; ++i) Frame(2.1f + 0.05f * static_cast<float>(i));
  EXPECT_EQ(AllocationCount() - before, 0u);
  engine.log.enabled = true;
}

}  // namespace
