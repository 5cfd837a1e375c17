// No event handler or effect callback allocates: the names, the decal name and the corpse list are fixed buffers.
#include <gtest/gtest.h>

#include "core/pending.h"
#include "hud/weapon_registry.h"
#include "prediction/weapon_events.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/boxworld/course.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

// Runs the hooked event handlers in three rounds for shooters 1 and 2, then makes a corpse and
// calls the temporary entities' callbacks, comparing the allocation count before and after. The
// world and the HUD are set up first, so their own allocations stay outside the measurement.
TEST(EventAllocation, NoHandlerAllocates) {
  static CBoxWorld world;
  BuildCourse(world);
  const float board[2][3] = {{60, -256, 0}, {61, 256, 300}};
  world.AddBrush(board[0], board[1], kContentsSolid, "-0WOOD");
  const float standing[3] = {150, 0, 36};
  world.AddPlayer(standing, 2);
  QuietEngine_StartEvents(&world);
  CQuietEngine& engine = QuietEngine();
  ASSERT_EQ(engine.eventHookCount, 45);

  const size_t start = AllocationCount();
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < engine.eventHookCount; ++i) {
      for (int shooter : {1, 2}) {
        EventArgs args{};
        args.entityIndex = shooter;
        args.origin[2] = 36;
        args.angles[1] = static_cast<float>(round * 40);
        args.fparam1 = 0.01f;
        args.iparam1 = 0x028A;
        args.iparam2 = 3;
        args.bparam2 = i % 2;
        engine.eventHandlers[i](&args);
      }
    }
    CreateCorpseTempEntity(standing, standing, "models/player/a/a.mdl", 1, 2, 3);
    TraceResult floor{};
    floor.planeNormal[2] = 1;
    // The callbacks are called directly, so thinking and hitting a floor are measured too; a
    // record without a callback is passed over.
    for (TempEntityRecord& t : engine.tempEntities) {
      if (t.thinkCallback) t.thinkCallback(&t, 0.01f, 120.0f);
      if (t.hitCallback) t.hitCallback(&t, &floor);
    }
  }
  EXPECT_EQ(AllocationCount() - start, 0u);
  // These lower bounds keep the test from passing merely because the handlers returned early
  // without doing any work.
  EXPECT_GT(world.traceCount, 100) << "the bullets were traced";
  EXPECT_GT(engine.effects, 100) << "and made their effects";
  EXPECT_GT(g_weaponRegistry.shotCounter, 0);
}

}  // namespace
