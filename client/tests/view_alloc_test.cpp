// A warm frame of temporary entities and of the view (normal with lag and smoothing, and the two-target chase)
// allocates nothing, with the test engine's call log switched off.
#include <gtest/gtest.h>

#include <memory>

#include "core/entry_points.h"
#include "core/spectator_state.h"
#include "core/view.h"
#include "hud/hud.h"
#include "prediction/player_move.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/testengine/box_world_host.h"
#include "tests/unit_fixture.h"

namespace {

// Counts heap allocations over 50 frames, after 80 warm-up frames have filled caches and
// histories. A frame updates a list of 20 temporary entities, with Accept and Quiet as do-nothing
// callbacks, then computes a normal view and a chase view from the same clock. The two views
// differ through the global SpectatorState, which the frame sets between them and clears at its
// end.
int Accept(EntityRecord*) { return 1; }
void Quiet(TempEntityRecord*, float) {}

class ViewAllocation : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    world.host = &host;
    const float far[3] = {0, 0, 5000};
    move = world.NewPlayer(far);
    PlayerMove_Init(move.get());
    const float mins[3] = {-2048, -2048, -64}, maxs[3] = {2048, 2048, 0};
    world.AddBrush(mins, maxs);
    StartHud();
    engine.world = &world;
    engine.localPlayerIndex = 1;
    engine.cvars.Register("spec_autodirector_internal", "1", 0);
    engine.cvars.Register("spec_pip_internal", "0", 0);
    engine.cvars.SetFloat("cl_weaponlag", 1.0f);
    g_client.fov = 90;
    View_ResetState();
    settings.rollAngle = 2.0f;
    settings.rollSpeed = 200.0f;
    settings.stepSize = 18.0f;
  }
  void TearDown() override {
    // The engine is shared between tests and the log ends this one switched off, so it is turned
    // on again for the next.
    engine.log.enabled = true;
    SpectatorState = SpectatorStateRecord{};
  }
  ViewParams Params(float time) {
    ViewParams v{};
    v.frameTime = 0.01f;
    v.time = time;
    v.onGround = 1;
    v.health = 100;
    v.maxClients = 32;
    v.viewEntity = 1;
    v.maxEntities = CTestEngine::kEntities;
    v.smoothing = 1;
    v.movementVars = &settings;
    v.predictedVelocity[0] = 250.0f;
    // Origin and velocity agree: 250 units a second over 0.01 s moves the player 2.5 units a
    // frame.
    v.predictedOrigin[0] = time * 250.0f;
    return v;
  }

  // Members are destroyed in reverse order, so the world, which points to the host, goes before
  // it.
  CTestEngineBoxHost host{engine};
  CBoxWorld world;
  std::unique_ptr<PlayerMoveState> move;
  MovementSettings settings{};
};

TEST_F(ViewAllocation, WarmFramesAllocateNothing) {
  std::unique_ptr<TempEntityRecord[]> records(new TempEntityRecord[20]());
  TempEntityRecord* active = nullptr;
  TempEntityRecord* freeList = nullptr;
  // The five flag sets are dealt out by i % 5, so each is carried by four of the 20 records.
  const int kinds[] = {0x2 | 0x4 | 0x20, 0x8 | 0x1000 | 0x10, 0x20000, 0x40 | 0x80, 0x100 | 0x10000};
  // Records are pushed at the head, so counting down leaves the list in array order.
  for (int i = 19; i >= 0; --i) {
    TempEntityRecord& t = records[i];
    t.flags = kinds[i % 5];
    // Far beyond the clock's last value of about 11.3, so no record reaches its end time during
    // the test.
    t.dieTime = 1e6f;
    t.lastFrame = 4.0f;
    t.entity.curState.frameRate = 10.0f;
    t.entity.origin[2] = 10.0f;
    t.entity.baseline.origin[2] = -100.0f;
    t.entity.baseline.frameRate = 1e6f;  // spark life
    t.next = active;
    active = &t;
  }
  auto frame = [&](float now) {
    HUD_TempEntUpdate(0.01, now, 800.0, &freeList, &active, Accept, Quiet);
    ViewParams normal = Params(now);
    V_CalcRefdef(&normal);
    // Set after the normal view and cleared again below; otherwise the next frame's normal view
    // would start as a chase.
    SpectatorState.mode = 1;
    SpectatorState.target = 2;
    SpectatorState.secondTarget = 3;
    ViewParams chase = Params(now);
    V_CalcRefdef(&chase);
    SpectatorState = SpectatorStateRecord{};
  };
  engine.Entity(2)->player = engine.Entity(3)->player = 1;
  engine.Entity(2)->curState.solid = engine.Entity(3)->curState.solid = 3;
  engine.Entity(3)->origin[0] = 300.0f;
  float now = 10.0f;
  for (int i = 0; i < 80; ++i) frame(now += 0.01f);  // caches filled, a full history
  // Logging allocates too, so it stops before the starting count is taken. The counter is never
  // zeroed here, hence the difference at the end.
  engine.log.enabled = false;
  const size_t before = AllocationCount();
  for (int i = 0; i < 50; ++i) frame(now += 0.01f);
  EXPECT_EQ(AllocationCount() - before, 0u);
}

}  // namespace
