// The view calculation: bob, water, dead view, gun placement, smoothing, chase and map cameras and the inset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "core/director_camera.h"
#include "core/entry_points.h"
#include "core/input_state.h"
#include "core/spectator_state.h"
#include "core/view.h"
#include "hud/hud.h"
#include "prediction/player_move.h"
#include "prediction/shared_random.h"
#include "tests/testengine/box_world_host.h"
#include "tests/unit_fixture.h"

namespace {

constexpr float kNudge = 0.03125f;  // added to every eye component

class CViewTest : public CUnitTest {
 protected:
  static constexpr int kLocal = 1;

  void SetUp() override {
    CUnitTest::SetUp();
    world.host = &host;
    const float far[3] = {0, 0, 5000};
    move = world.NewPlayer(far);
    PlayerMove_Init(move.get());
    StartHud();
    engine.world = &world;
    engine.localPlayerIndex = kLocal;
    engine.maxClients = 1;
    View_ResetState();
    SpectatorState = SpectatorStateRecord{};
    DirectorEventFlags = 0;
    g_client.fov = 90;
    std::memset(g_input.inputAngles, 0, sizeof g_input.inputAngles);
    settings.rollAngle = 2.0f;
    settings.rollSpeed = 200.0f;
    settings.stepSize = 18.0f;
    p = Params();
  }

  ViewParams Params() {
    ViewParams v{};
    v.frameTime = 0.1f;
    v.time = 1.0f;
    v.onGround = 1;
    v.health = 100;
    v.maxClients = engine.maxClients;
    v.viewEntity = kLocal;
    v.maxEntities = CTestEngine::kEntities;
    v.viewSize = 120.0f;
    v.movementVars = &settings;
    return v;
  }
  void Water(float top) {
    const float mins[3] = {-512, -512, top - 512}, maxs[3] = {512, 512, top};
    world.AddBrush(mins, maxs, kContentsWater);
  }
  // Eye height above the predicted origin, without the eye offset and the nudge.
  float Lift() const { return p.eyeOrigin[2] - p.predictedOrigin[2] - p.eyeOffset[2] - kNudge; }
  EntityRecord* Gun() { return engine.viewModelEntity.get(); }

  CTestEngineBoxHost host{engine};
  CBoxWorld world;
  std::unique_ptr<PlayerMoveState> move;
  MovementSettings settings{};
  ViewParams p{};
};

TEST_F(CViewTest, BobRepeatsWithoutGroundOrNewTimeAndStaysInItsLimits) {
  struct Row {
    float speed, clock;
    float bob;
  } rows[] = {
      {0.0f, 0.1f, 0.0f},      // standing still
      {1000.0f, 0.1f, 4.0f},   // 3 + 7 sin(pi / 4) limited to 4
      {3000.0f, 0.6f, -7.0f},  // 9 - 21 limited to -7
      {1000.0f, 0.6f, -4.0f},  // three quarters into the cycle: 3 - 7
      {100.0f, 0.1f, static_cast<float>(0.3 + 0.7 * std::sin(3.141592653589793 * 0.25))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.speed << " at " << row.clock);
    View_ResetState();
    p = Params();
    p.predictedVelocity[0] = row.speed;
    p.frameTime = row.clock;
    p.time = 5.0f;
    V_CalcRefdef(&p);
    EXPECT_NEAR(Lift(), row.bob, 1e-4f);
    // The same time, or an undetermined ground, gives the same bob whatever the speed.
    ViewParams again = Params();
    again.time = 5.0f;
    again.predictedVelocity[0] = 50.0f;
    p = again;
    V_CalcRefdef(&p);
    EXPECT_NEAR(Lift(), row.bob, 1e-4f);
    p = Params();
    p.onGround = -1;
    p.time = 6.0f;
    V_CalcRefdef(&p);
    EXPECT_NEAR(Lift(), row.bob, 1e-4f);
  }
}

TEST_F(CViewTest, TheEyeFindsTheWaterSurface) {
  Water(0.0f);
  engine.Entity(5)->model = reinterpret_cast<ModelRecord*>(&settings);  // any model
  engine.Entity(5)->curState.scale = 0.25f;
  struct Row {
    int level;
    float eye;
    int hardware;
    int waterEntity;
    bool missing;
    float expected;
  } rows[] = {
      {2, 1.5f, 0, -1, false, 4.5f},      // raised to 4.5 above
      {3, -1.5f, 0, -1, false, -4.5f},    // lowered to 4.5 below
      {3, -10.0f, 0, -1, false, -10.0f},  // deeper than the search: unchanged
      {1, 1.5f, 0, -1, false, 1.5f},      // below level 2 nothing is searched
      {2, 1.5f, 1, 5, false, 8.5f},       // the water entity deepens the search to 8
      {2, 1.5f, 1, 5, true, 4.5f},        // without its record it adds nothing
      {2, 1.5f, 1, 200, false, 4.5f},     // nor outside the entities
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "level " << row.level << " eye " << row.eye << " entity " << row.waterEntity);
    engine.waterEntity = row.waterEntity;
    engine.missingEntities.clear();
    if (row.missing) engine.missingEntities.insert(5);
    View_ResetState();  // no stair step from the last row
    p = Params();
    p.onGround = -1;  // no bob
    p.waterLevel = row.level;
    p.hardware = row.hardware;
    p.predictedOrigin[2] = row.eye - kNudge;
    V_CalcRefdef(&p);
    EXPECT_NEAR(p.eyeOrigin[2], row.expected, 1e-4f);
  }
}

TEST_F(CViewTest, ADeadPlayerRollsOverAndLooksWithTheLastAppliedAngles) {
  g_input.inputAngles[0] = 5.0f;
  g_input.inputAngles[1] = 50.0f;
  p.health = 0;
  p.eyeOffset[2] = 12.0f;
  p.commandAngles[1] = 170.0f;
  V_CalcRefdef(&p);
  EXPECT_FLOAT_EQ(p.eyeAngles[0], 5.0f);
  EXPECT_FLOAT_EQ(p.eyeAngles[1], 50.0f);
  EXPECT_FLOAT_EQ(p.eyeAngles[2], 80.0f);
  EXPECT_FLOAT_EQ(Gun()->angles[1], 50.0f);

  // Strafing right rolls by speed / roll speed x roll angle; without the view entity's record nothing rolls.
  p = Params();
  p.predictedVelocity[1] = -100.0f;  // right is -y at yaw 0
  p.time = 2.0f;
  V_CalcRefdef(&p);
  EXPECT_FLOAT_EQ(p.eyeAngles[2], 1.0f);
  engine.missingEntities.insert(kLocal);
  p = Params();
  p.predictedVelocity[1] = -100.0f;
  p.time = 3.0f;
  V_CalcRefdef(&p);
  EXPECT_FLOAT_EQ(p.eyeAngles[2], 0.0f);
}

TEST_F(CViewTest, ZoomingToFortyHidesTheGunAndTheScreenSizeRaisesIt) {
  ModelRecord model{};
  struct Row {
    int fov;
    float viewSize;
    bool shown;
    float raise;
  } rows[] = {{40, 120.0f, false, 0.0f}, {41, 120.0f, true, 0.0f}, {90, 100.0f, true, 2.0f},
              {90, 110.0f, true, 1.0f},  {90, 80.0f, true, 0.5f},  {90, 95.0f, true, 0.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "fov " << row.fov << " size " << row.viewSize);
    g_client.fov = row.fov;
    Gun()->model = &model;
    p = Params();
    p.onGround = -1;
    p.viewSize = row.viewSize;
    V_CalcRefdef(&p);
    EXPECT_EQ(Gun()->model != nullptr, row.shown);
    EXPECT_NEAR(Gun()->origin[2], -1.0f + row.raise, 1e-5f);  // the gun bob's -1 without a bob
  }
}

TEST_F(CViewTest, StairStepsAreCaughtUpAtOneHundredFiftyUnitsASecond) {
  struct Row {
    float frame, step;
    float below[2];  // the eye below its unsmoothed height in the frame of the step and the next
  } rows[] = {{0.1f, 16.0f, {1.0f, 0.0f}}, {0.01f, 16.0f, {14.5f, 13.0f}}, {0.01f, 24.0f, {18.0f, 16.5f}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.step << " at " << row.frame);
    View_ResetState();
    float t = 10.0f;
    p = Params();
    p.onGround = -1;
    p.time = t;
    V_CalcRefdef(&p);  // level ground
    for (float below : row.below) {
      t += row.frame;
      p = Params();
      p.onGround = 1;
      p.frameTime = 0.0f;  // keeps the bob at 0
      p.time = t;
      p.predictedOrigin[2] = row.step;
      V_CalcRefdef(&p);
      EXPECT_NEAR(p.predictedOrigin[2] + kNudge - p.eyeOrigin[2], below, 1e-3f);
      EXPECT_NEAR(Gun()->origin[2], row.step - 1.0f - below, 1e-3f);
    }
  }
}

TEST_F(CViewTest, OriginSmoothingInterpolatesSmallMovesOnly) {
  engine.maxClients = 2;
  engine.cvars.SetFloat("cl_vsmoothing", 0.05f);
  struct Row {
    float stride;
    float expected;  // x of the eye in the third frame
  } rows[] = {{10.0f, 15.0f}, {100.0f, 200.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stride);
    View_ResetState();
    for (int i = 0; i < 3; ++i) {
      p = Params();
      p.onGround = -1;
      p.smoothing = 1;
      p.time = 1.0f + 0.1f * i;
      p.predictedOrigin[0] = row.stride * i;
      V_CalcRefdef(&p);  // the first frame finds one entry only and slot 63 empty: nothing
      if (i == 0) {
        EXPECT_NEAR(p.eyeOrigin[0], kNudge, 1e-5f);
      }
    }
    EXPECT_NEAR(p.eyeOrigin[0], row.expected + kNudge, 1e-3f);
    EXPECT_NEAR(p.predictedOrigin[0], row.expected, 1e-3f);
  }
  engine.cvars.SetFloat("cl_vsmoothing", -1.0f);
  p = Params();
  p.smoothing = 1;
  p.time = 3.0f;
  V_CalcRefdef(&p);
  EXPECT_EQ(engine.cvars.Float("cl_vsmoothing"), 0.0f);
}

TEST_F(CViewTest, CentredGunsAndWeaponLagMoveTheGun) {
  ModelRecord model{};
  Gun()->model = &model;
  auto gunAfter = [&](float quake, float lag, int weapon, float lastPitch) {
    engine.cvars.SetFloat("cl_quakeguns", quake);
    engine.cvars.SetFloat("cl_weaponlag", lag);
    SendWeaponAnimation(0, weapon, 0, 1);
    View_ResetState();
    LastView.angles[0] = lastPitch;
    p = Params();
    p.onGround = -1;
    p.frameTime = 0.0f;  // no lag step, only the pitch offsets
    V_CalcRefdef(&p);
    return std::vector<float>{Gun()->origin[0], Gun()->origin[1], Gun()->origin[2]};
  };
  const std::vector<float> plain = gunAfter(0, 0, 22, 0.0f);
  EXPECT_EQ(plain, (std::vector<float>{0.0f, 0.0f, -1.0f}));
  const std::vector<float> m4 = gunAfter(1, 0, 22, 0.0f);  // 7 left, 1 forward, 1 up
  EXPECT_NEAR(m4[0], 1.0f, 1e-5f);
  EXPECT_NEAR(m4[1], 7.0f, 1e-5f);
  EXPECT_NEAR(m4[2], 0.0f, 1e-5f);
  EXPECT_EQ(gunAfter(1, 0, 29, 0.0f), plain);  // the knife has no offset
  // A previous view pitch of 30: -1.05 along forward, -0.9 along right, -0.6 along up.
  const std::vector<float> lagged = gunAfter(0, 1, 22, 30.0f);
  const float k = 3.14159265f / 6.0f;
  const float fwd[3] = {std::cos(k), 0.0f, -std::sin(k)}, up[3] = {std::sin(k), 0.0f, std::cos(k)};
  const float right[3] = {0.0f, -1.0f, 0.0f};
  for (int a = 0; a < 3; ++a)
    EXPECT_NEAR(lagged[a], plain[a] - 1.05f * fwd[a] - 0.9f * right[a] - 0.6f * up[a], 1e-4f) << a;
}

TEST_F(CViewTest, TheThirdPersonViewStandsBehindTheCameraOffset) {
  ASSERT_TRUE(engine.commands.Run("thirdperson"));  // offset (0, 0, 30)
  engine.cvars.SetFloat("cam_snapto", 1.0f);
  CAM_Think();  // yaw 90, distance 64
  p.predictedOrigin[0] = 100.0f;
  p.eyeOffset[2] = 17.0f;
  p.commandAngles[1] = 45.0f;
  V_CalcRefdef(&p);
  EXPECT_NEAR(p.eyeAngles[1], 90.0f, 1e-4f);
  // 64 back along +y, then traced back a further 112 in the open and 8 x a zero normal.
  EXPECT_NEAR(p.eyeOrigin[0], 100.0f + kNudge, 1e-3f);
  EXPECT_NEAR(p.eyeOrigin[1], kNudge - 64.0f - 112.0f, 1e-3f);
  EXPECT_FLOAT_EQ(LastView.angles[1], 45.0f);  // the player's own angles
}

class CSpectatorViewTest : public CViewTest {
 protected:
  void SetUp() override {
    CViewTest::SetUp();
    engine.maxClients = 32;
    engine.spectatorOnly = 1;
    engine.cvars.Register("spec_autodirector_internal", "1", 0);
    engine.cvars.Register("spec_pip_internal", "0", 0);
    for (int i : {2, 3}) engine.Entity(i)->player = 1;
    engine.Entity(2)->curState.solid = 3;
    engine.Entity(3)->curState.solid = 3;
    engine.Entity(2)->origin[0] = 100.0f;
    engine.Entity(3)->origin[0] = 300.0f;
    DirectorCamera.origin[2] = 77.0f;
    DirectorCamera.angles[1] = 33.0f;
  }
  void Frame(int nextView = 0, float frameTime = 0.1f) {
    p = Params();
    p.maxClients = 32;
    p.frameTime = frameTime;
    p.nextView = nextView;
    V_CalcRefdef(&p);
  }
};

TEST_F(CSpectatorViewTest, TargetZeroTakesTheDirectorCamera) {
  SpectatorState.mode = 1;
  SpectatorState.target = 0;
  Frame();
  EXPECT_EQ(p.eyeOrigin[2], 77.0f);
  EXPECT_EQ(p.eyeAngles[1], 33.0f);
  SpectatorState.target = 9;
  engine.missingEntities.insert(9);  // a target without a record too
  Frame();
  EXPECT_EQ(p.eyeOrigin[2], 77.0f);
}

TEST_F(CSpectatorViewTest, WatchingOneselfTurnsTowardsLookingStraightDown) {
  SpectatorState.mode = 1;
  SpectatorState.target = kLocal;
  engine.Entity(kLocal)->player = 1;
  // 12 degrees a frame (120 a second), slowing within 30 degrees of the goal.
  float last = 0.0f;
  for (int i = 1; i <= 30; ++i) {
    Frame();
    if (i <= 5) {
      EXPECT_NEAR(p.eyeAngles[0], 12.0f * i, 1e-3f);
    }
    EXPECT_GT(p.eyeAngles[0], last);
    last = p.eyeAngles[0];
  }
  EXPECT_GT(last, 85.0f);
  EXPECT_LT(last, 90.0f);
  EXPECT_EQ(p.eyeAngles[1], 0.0f);
}

TEST_F(CSpectatorViewTest, TheFinalSceneDoublesTheDistanceAndLooksDownAtTwentyTwoAndAHalf) {
  SpectatorState.mode = 1;
  SpectatorState.target = 2;
  struct Row {
    int flags;
    float distance;
  } rows[] = {{kDirectorFinalScene, 256.0f}, {kDirectorFinalScene | kDirectorDramatic, 192.0f}, {0, 128.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.flags);
    DirectorEventFlags = row.flags;
    ChaseCam_Reset();
    View_ResetState();
    for (int i = 0; i < 200; ++i) Frame(0, 0.5f);  // settled
    const float base[3] = {100.0f, 0.0f, 17.0f};
    float d[3] = {p.eyeOrigin[0] - base[0], p.eyeOrigin[1] - base[1], p.eyeOrigin[2] - base[2]};
    EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), row.distance, 0.01f);
    if (row.flags & kDirectorFinalScene) {
      EXPECT_NEAR(p.eyeAngles[0], 22.5f, 1e-3f);
    }
  }
}

TEST_F(CSpectatorViewTest, TwoTargetsRelaxUnderThirtyFiveDegreesAndFocusAbove) {
  SpectatorState.mode = 1;
  SpectatorState.target = 2;
  SpectatorState.secondTarget = 3;
  Frame();  // reset: straight at the wanted angles (yaw 0 - 22.5)
  EXPECT_NEAR(p.eyeAngles[1], -22.5f, 1e-3f);
  Frame();  // within 5 degrees: relax
  // The second target moves by 30 degrees as seen from the first: relaxed, the camera keeps its angles.
  engine.Entity(3)->origin[0] = 100.0f + 200.0f * std::cos(30.0f * 3.14159265f / 180.0f);
  engine.Entity(3)->origin[1] = 200.0f * std::sin(30.0f * 3.14159265f / 180.0f);
  Frame();
  EXPECT_NEAR(p.eyeAngles[1], -22.5f, 1e-3f);
  // 40 degrees: focus, turning at most 180 degrees a second.
  engine.Entity(3)->origin[0] = 100.0f + 200.0f * std::cos(40.0f * 3.14159265f / 180.0f);
  engine.Entity(3)->origin[1] = 200.0f * std::sin(40.0f * 3.14159265f / 180.0f);
  Frame(0, 0.05f);
  EXPECT_NEAR(p.eyeAngles[1], -22.5f + 9.0f * (40.0f / 45.0f) * (40.0f / 45.0f), 1e-3f);  // slowed near the goal
  // It turns on until within 5 degrees, then relaxes straight onto the wanted angles.
  for (int i = 0; i < 100; ++i) Frame(0, 0.05f);
  EXPECT_NEAR(p.eyeAngles[1], 40.0f - 22.5f, 1e-3f);
}

TEST_F(CSpectatorViewTest, TheInsetShowsTheInEyeViewScaledToTheScreen) {
  engine.screen.width = 1280;
  engine.screen.height = 960;
  HUD_VidInit();
  engine.cvars.SetFloat("spec_pip_internal", 3.0f);
  engine.cvars.SetFloat("spec_autodirector_internal", 0.0f);
  SpectatorState.mode = 2;
  SpectatorState.target = 2;
  EntityRecord* target = engine.Entity(2);
  target->angles[0] = 5.0f;
  target->curState.useHull = 1;
  Frame();
  EXPECT_EQ(p.nextView, 1);
  EXPECT_EQ(OverviewViewPass, 0);
  EXPECT_NEAR(p.eyeOrigin[2], 28.0f, 1e-3f);  // the manual chase camera, 28 up, at the target's height
  Frame(1);
  EXPECT_EQ(p.nextView, 0);
  EXPECT_EQ(OverviewViewPass, 1);
  EXPECT_EQ((std::vector<int>{p.viewport[0], p.viewport[1], p.viewport[2], p.viewport[3]}),
            (std::vector<int>{8, 8, 480, 360}));
  // In the eye: 12 up while ducked, the pitch three times and turned.
  EXPECT_NEAR(p.eyeOrigin[0], 100.0f + kNudge, 1e-3f);
  EXPECT_NEAR(p.eyeOrigin[2], 12.0f + kNudge, 1e-3f);
  EXPECT_NEAR(p.eyeAngles[0], -15.0f, 1e-3f);
}

TEST_F(CSpectatorViewTest, TheInEyeGunIsTheViewModelOfTheWatchedPlayersWeapon) {
  ClientStudioInterface* client = nullptr;
  ASSERT_EQ(HUD_GetStudioModelInterface(kStudioInterfaceVersion, &client, &engine.studio), 1);
  engine.studioWorld.AddModel(40, "models/p_ak47.mdl", {});
  engine.studioWorld.AddModel(41, "models/v_ak47.mdl", {});
  engine.modelIndices["models/v_ak47.mdl"] = 41;
  // A name filling all 64 bytes, its "/p_" in the last three: the bounded copy keeps 63 and finds none.
  ModelRecord* full = engine.studioWorld.AddModel(42, "x", {});
  std::memset(full->name, 'x', sizeof full->name);
  std::memcpy(full->name + 61, "/p_", 3);
  ModelRecord gun{};
  Gun()->model = &gun;
  SpectatorState.mode = 4;
  SpectatorState.target = 2;
  EntityRecord* target = engine.Entity(2);
  target->curState.weaponModel = 40;
  Frame();
  EXPECT_EQ(Gun()->curState.modelIndex, 41);
  EXPECT_EQ(Gun()->index, 2);
  ASSERT_NE(Gun()->model, nullptr);
  EXPECT_STREQ(Gun()->model->name, "models/v_ak47.mdl");
  EXPECT_EQ(engine.log.Count("weaponAnim"), 1);
  EXPECT_EQ(p.health, 1);
  target->curState.weaponModel = 42;
  Frame();
  EXPECT_EQ(Gun()->model, nullptr);  // no gun until the weapon changes
  EXPECT_EQ(full->name[63], '_');    // the engine's record is left alone
  target->curState.weaponModel = 40;
  Frame();
  EXPECT_EQ(Gun()->curState.modelIndex, 41);
}

TEST_F(CViewTest, TheIntermissionHidesTheGunAndSwaysAtFullScale) {
  ModelRecord model{};
  Gun()->model = &model;
  View_SetIdleScale(0.0f);  // no concussion
  p.intermission = 1;
  p.time = 1.0f;
  p.predictedOrigin[0] = 9.0f;
  p.commandAngles[1] = 30.0f;
  V_CalcRefdef(&p);
  EXPECT_EQ(Gun()->model, nullptr);
  EXPECT_EQ(p.eyeOrigin[0], 9.0f);
  EXPECT_NEAR(p.eyeAngles[0], std::sin(1.0) * 0.3, 1e-5);
  EXPECT_NEAR(p.eyeAngles[1], 30.0 + std::sin(2.0) * 0.3, 1e-5);
  EXPECT_NEAR(p.eyeAngles[2], std::sin(0.5) * 0.1, 1e-5);
  EXPECT_EQ(LastView.clientAngles[1], 30.0f);
  EXPECT_EQ(LastView.origin[0], 9.0f);

  // A watch-only spectator looks from the map's camera spot.
  engine.spectatorOnly = 1;
  MapCameraSpot.origin[2] = 500.0f;
  MapCameraSpot.angles[1] = 270.0f;
  V_CalcRefdef(&p);
  EXPECT_EQ(p.eyeOrigin[2], 500.0f);
  EXPECT_EQ(p.eyeAngles[1], 270.0f);
  MapCameraSpot = MapCameraSpotRecord{};
}

TEST_F(CViewTest, SelfSpectatingKeepsTheEyeAnglesAndTheCameraFlagTakesTheCameraPitch) {
  engine.maxClients = 1;
  SpectatorState.mode = 4;
  SpectatorState.target = kLocal;
  engine.Entity(kLocal)->angles[0] = 10.0f;
  p.commandAngles[1] = 70.0f;
  V_CalcRefdef(&p);
  EXPECT_NEAR(p.eyeAngles[1], 0.0f, 1e-4f);                     // in the eye: the target's yaw
  EXPECT_NEAR(p.eyeAngles[0], -30.0f, 1e-4f);                   // its pitch three times, turned
  EXPECT_NEAR(engine.Entity(kLocal)->angles[0], 10.0f, 1e-4f);  // -30 / -3, as it was

  // With the camera's own flag on, the watched player's pitch follows the camera's pitch (15 / -3); the
  // spectator view still shows the angles the calculation kept as the last view.
  ASSERT_TRUE(engine.commands.Run("thirdperson"));
  engine.cvars.SetFloat("cam_snapto", 1.0f);
  engine.viewAngles[0] = 15.0f;
  CAM_Think();
  p = Params();
  V_CalcRefdef(&p);
  EXPECT_NEAR(engine.Entity(kLocal)->angles[0], -5.0f, 1e-4f);
  EXPECT_NEAR(engine.Entity(kLocal)->curState.angles[0], -5.0f, 1e-4f);
  EXPECT_NEAR(engine.Entity(kLocal)->prevAngles[0], -5.0f, 1e-4f);
  EXPECT_NEAR(p.eyeAngles[0], -30.0f, 1e-4f);  // the in-eye pitch of the frame's start: 10 x -3
}

TEST_F(CSpectatorViewTest, MapCamerasLookDownOnTheOverview) {
  OverviewMapView.zoom = 2.0f;
  OverviewMapView.origin[2] = 900.0f;
  struct Row {
    int mode;
    int target;
    bool missing;
    float autoDirector;
    float pitch;
    float baseZ;  // before the pull-back
    float pull;
  } rows[] = {
      {5, 2, false, 1.0f, 51.25f, 900.0f * (90.0f - 51.25f) / 90.0f, 2048.0f},  // free: 4096 / zoom
      {6, 2, false, 0.0f, 51.25f, 0.0f, 1536.0f},                               // chase, manual: the target's origin
      {6, 2, false, 1.0f, 45.0f, 0.0f, 1536.0f},                                // chase, directed: pitch 45
      {6, 9, true, 1.0f, 51.25f, 77.0f * (90.0f - 51.25f) / 90.0f, 1536.0f},    // no record: as target 0
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << " target " << row.target);
    engine.missingEntities.clear();
    if (row.missing) engine.missingEntities.insert(row.target);
    engine.cvars.SetFloat("spec_autodirector_internal", row.autoDirector);
    SpectatorState.mode = row.mode;
    SpectatorState.target = row.target;
    View_ResetState();
    LastView.origin[2] = 77.0f;  // what the target-0 form keeps
    p = Params();
    p.maxClients = 32;
    p.eyeOrigin[2] = 77.0f;
    V_CalcRefdef(&p);
    EXPECT_EQ(p.drawClientOnly, 1);
    EXPECT_NEAR(p.eyeAngles[0], row.pitch, 1e-3f);
    EXPECT_EQ(p.eyeAngles[2], 0.0f);
    const float k = row.pitch * 3.14159265f / 180.0f;
    const float x0 = row.mode == 6 && !row.missing ? 100.0f : 0.0f;
    EXPECT_NEAR(p.eyeOrigin[0], x0 - std::cos(k) * row.pull * std::cos(p.eyeAngles[1] * 3.14159265f / 180.0f), 0.05f);
    EXPECT_NEAR(p.eyeOrigin[2], row.baseZ + std::sin(k) * row.pull, 0.05f);
  }
  OverviewMapView = OverviewMapViewRecord{};
}

}  // namespace
