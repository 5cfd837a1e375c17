// The weapon prediction's step allocates nothing: firing, reloading, switching, dying and coming back.
#include <gtest/gtest.h>

#include "core/bridge.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/quietengine/quiet_engine.h"
#include "tests/weapon_fixture.h"

namespace {

// The quiet entries are installed in BeforeWorld, so the allocation count reflects the prediction
// and not the test engine's logging.
class WeaponAllocation : public CWeaponTest {
 protected:
  // The test engine's log allocates; the prediction's entries answer quietly instead.
  void BeforeWorld() override {
    QuietEngine().localPlayer = 0;
    QuietEngine_QuietWeaponEntries(g_bridge.engine);
  }
};

TEST_F(WeaponAllocation, TheStepAllocatesNothing) {
  PredictedState before =
      CPredictedStateBuilder(28).Owns(28, 30).Owns(26, 7).Ammo(2, 90).Calibers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).Build();
  PredictedState after = before;
  struct Step {
    int buttons, select;
    float health;
    int predicting;
  };
  // One command per row. The third row fires with predicting at 0, selects 26 and 28 switch away
  // and back, and health 0 twice covers dying and staying dead before the last row revives the
  // player.
  const Step steps[] = {
      {kButtonAttack, 0, 100, 1},
      {kButtonAttack, 0, 100, 1},
      {kButtonAttack, 0, 100, 0},
      {0, 0, 100, 1},
      {kButtonReload, 0, 100, 1},
      {0, 0, 100, 1},
      {0, 26, 100, 1},
      {kButtonAttack, 0, 100, 1},
      {0, 28, 100, 1},
      {0, 0, 0, 1},
      {0, 0, 0, 1},
      {0, 0, 100, 1},
  };
  rifle.rifleBurstTime = 9.0f;  // a burst running as well
  rifle.rifleBurstShots = 1;
  // Read after the states are built, so the builder's own allocations are not counted.
  const size_t start = AllocationCount();
  double time = 10.0;
  for (int round = 0; round < 4; ++round) {
    for (const Step& s : steps) {
      MoveCommand command = MakeMoveCommand(50, s.buttons, s.select);
      before.client.health = s.health;
      after = before;
      HUD_PostRunCmd(&before, &after, &command, s.predicting, time, static_cast<uint32_t>(time * 100));
      // The result feeds the next step, so clip, timers and held weapon carry on through all 48
      // commands.
      before = after;
      before.client.weaponAnim = after.client.weaponAnim;
      time += 0.3;
    }
  }
  EXPECT_EQ(AllocationCount() - start, 0u);
  // These counters keep the zero above from passing merely because nothing happened.
  EXPECT_GT(QuietEngine().events, 0) << "shots were fired";
  EXPECT_GT(rifle.takeOuts + pistol.takeOuts, 0) << "weapons were switched";
  EXPECT_GT(rifle.putAways, 0);
}

}  // namespace
