// Every one of the 29 weapon classes allocates nothing per command: firing, bursts, reloading, zoom, shield and idle.
#include <gtest/gtest.h>

#include "core/bridge.h"
#include "core/pending.h"
#include "hud/hud.h"
#include "prediction/weapon_base.h"
#include "prediction/weapon_world.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/quietengine/quiet_engine.h"
#include "tests/testengine/prediction_records.h"
#include "tests/unit_fixture.h"

namespace {

constexpr int kIds[] = {1,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                        17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};

class EveryClassAllocation : public CUnitTest, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    StartHud();
    engine.log.enabled = false;
    // The test engine's log allocates; the prediction's entries answer quietly instead.
    QuietEngine().localPlayer = 0;
    QuietEngine_QuietWeaponEntries(g_bridge.engine);
    InitClientWeapons();
  }
};

// One pass of commands: fire until empty, reload, zoom or toggle, fire again, idle; the HUD takes the
// predicted zoom as the server's answer, so every zoom step is reached.
struct Pass {
  int modeBits;
  bool shield;
};

TEST_P(EveryClassAllocation, FiringReloadingZoomAndIdleAllocateNothing) {
  const int id = GetParam();
  ASSERT_NE(WeaponById(id), nullptr);
  CBasePlayer& player = *LocalPlayerObject();
  const int eventsBefore = QuietEngine().events, animationsBefore = QuietEngine().animations;
  int reloads = 0;
  size_t allocations = 0;
  double time = 10.0;
  for (const Pass pass : {Pass{0, false}, Pass{1 | 2 | 4 | 8 | 16, false}, Pass{0, true}}) {
    const int32_t calibres[10] = {60, 60, 60, 60, 60, 60, 60, 60, 60, 60};
    PredictedState before = CPredictedStateBuilder(id).Owns(id, 3).Ammo(1, 60).Calibers(calibres).Build();
    before.client.iuser[2] = 1 | 2 | (pass.shield ? 8 : 0);
    before.weapons[id].modeBits = pass.modeBits;
    before.weapons[id].throwRelease = -1.0f;
    g_client.lastFov = 90.0f;
    // 100 ms commands: fire five times (the clip runs dry), wait, reload and wait it out, zoom or toggle
    // twice, fire, then idle long enough for every idle animation and restore.
    int script[80] = {};
    for (int i = 0; i < 5; ++i) script[i] = kButtonAttack;
    script[20] = kButtonReload;  // after the bolt-action rifles' 1.45 s cycle
    script[50] = kButtonAttack2;
    script[54] = kButtonAttack2;
    script[58] = kButtonAttack;
    script[59] = kButtonAttack;
    const size_t start = AllocationCount();
    for (int buttons : script) {
      MoveCommand command = MakeMoveCommand(100, buttons);
      PredictedState in = before, after = before;
      HUD_PostRunCmd(&in, &after, &command, 1, time, static_cast<uint32_t>(time * 100));
      if (after.weapons[id].reloading || after.weapons[id].reloadStage) ++reloads;
      before = after;
      before.player.oldButtons = buttons;
      g_client.lastFov = static_cast<float>(player.zoomFov);
      before.client.fov = g_client.lastFov;
      time += 0.1;
    }
    allocations += AllocationCount() - start;
  }
  EXPECT_EQ(allocations, 0u) << "weapon id " << id;
  EXPECT_GT(QuietEngine().animations, animationsBefore) << "weapon id " << id << " played nothing";
  const bool playsEvents = id != 4 && id != 6 && id != 9 && id != 25 && id != 29;
  if (playsEvents) {
    EXPECT_GT(QuietEngine().events, eventsBefore) << "weapon id " << id << " never fired";
    EXPECT_GT(reloads, 0) << "weapon id " << id << " never reloaded";
  }
}

INSTANTIATE_TEST_SUITE_P(All29, EveryClassAllocation, testing::ValuesIn(kIds),
                         [](const testing::TestParamInfo<int>& info) { return "id" + std::to_string(info.param); });

}  // namespace
