// Views through the loaded library: a player climbs a step, swims and dies while a shell bounces to rest and
// fades; the third-person camera in single player; a watch-only spectator's chase view and in-eye inset.
#include <cmath>
#include <cstring>
#include <string>

#include "core/engine/movement_records.h"
#include "tests/library_fixture.h"
#include "tests/testengine/box_world_host.h"

namespace {

constexpr float kNudge = 0.03125f;

int g_drawn = 0;
int AddVisible(EntityRecord*) {
  ++g_drawn;
  return 1;
}
int g_hitSounds = 0;
void HitSound(TempEntityRecord*, float) { ++g_hitSounds; }

class ViewScenario : public CLibraryTest {
 protected:
  void SetUp() override {
    CLibraryTest::SetUp();
    world.host = &host;
    Box(-512, 512, -512, 512, -64, 0, kContentsSolid);     // the floor
    Box(100, 512, -512, 512, 0, 16, kContentsSolid);       // a 16-unit step
    Box(-512, -100, -512, 512, -400, 60, kContentsWater);  // a pool beside it
    engine.world = &world;
    engine.localPlayerIndex = 1;
    engine.Entity(1)->player = 1;
    settings.stepSize = 18.0f;
    g_drawn = 0;
    g_hitSounds = 0;
  }
  void Box(float x0, float x1, float y0, float y1, float z0, float z1, int contents) {
    const float mins[3] = {x0, y0, z0}, maxs[3] = {x1, y1, z1};
    world.AddBrush(mins, maxs, contents);
  }
  ViewParams Params(float time) {
    ViewParams v{};
    v.frameTime = 0.1f;
    v.time = time;
    v.onGround = 1;
    v.health = 100;
    v.maxClients = engine.maxClients;
    v.viewEntity = 1;
    v.maxEntities = CTestEngine::kEntities;
    v.viewSize = 120.0f;
    v.movementVars = &settings;
    v.eyeOffset[2] = 17.0f;
    return v;
  }
  void TempEntities(float ft, float now) {
    engine.time = now;
    lib.table.hudTempEntUpdate(ft, now, 800.0, engine.tempEntities.FreeHead(), engine.tempEntities.ActiveHead(),
                               AddVisible, HitSound);
  }

  CTestEngineBoxHost host{engine};
  CBoxWorld world;
  MovementSettings settings{};
};

TEST_F(ViewScenario, APlayerClimbsSwimsAndDiesWhileAShellBouncesToRestAndFades) {
  ASSERT_TRUE(lib.Start(engine));
  engine.maxClients = 1;
  const int model = engine.AddModel("models/rshell.mdl");
  engine.time = 10.0f;
  const float origin[3] = {0, 0, 20}, velocity[3] = {40, 0, 0}, angles[3] = {30, 10, 20};
  TempEntityRecord* shell = engine.table.effectsApi->tempModel(origin, velocity, angles, 2.0f, model, 1);
  ASSERT_NE(shell, nullptr);
  shell->flags |= 0x80;
  shell->bounceFactor = 1.0f;
  shell->fadeSpeed = 2;
  shell->entity.baseline.renderAmount = 255;

  float t = 10.0f;
  ViewParams p = Params(t);
  lib.table.vCalcRefdef(&p);  // standing on the floor
  const float standing = p.eyeOrigin[2];
  EXPECT_NEAR(standing, 17.0f + kNudge, 1e-3f);

  // The step: the eye comes up 15 units in the frame of the step and the last one in the next.
  t += 0.1f;
  p = Params(t);
  p.predictedOrigin[0] = 120.0f;
  p.predictedOrigin[2] = 16.0f;
  lib.table.vCalcRefdef(&p);
  EXPECT_NEAR(p.eyeOrigin[2], 16.0f + 17.0f + kNudge - 1.0f, 1e-2f);
  t += 0.1f;
  p = Params(t);
  p.predictedOrigin[0] = 130.0f;
  p.predictedOrigin[2] = 16.0f;
  lib.table.vCalcRefdef(&p);
  EXPECT_NEAR(p.eyeOrigin[2], 16.0f + 17.0f + kNudge, 1e-2f);

  // Under water, 2 units below the surface at 60: searching down from 4 above, the first liquid point is 1
  // below the surface (the surface itself is not inside), so the eye goes 3 down, to 5 below.
  t += 0.1f;
  p = Params(t);
  p.onGround = 0;
  p.predictedOrigin[0] = -200.0f;
  p.predictedOrigin[2] = 58.0f - 17.0f - kNudge;
  p.waterLevel = 3;
  lib.table.vCalcRefdef(&p);
  EXPECT_NEAR(p.eyeOrigin[2], 55.0f, 1e-3f);

  // Dead: rolled over, looking with the last applied angles.
  t += 0.1f;
  p = Params(t);
  p.health = 0;
  p.commandAngles[1] = 123.0f;
  lib.table.vCalcRefdef(&p);
  EXPECT_EQ(p.eyeAngles[2], 80.0f);
  EXPECT_EQ(p.eyeAngles[1], 0.0f);

  // The shell meanwhile: it falls, bounces, rests, then fades after its two seconds and is freed.
  bool rested = false;
  float restZ = 0.0f;
  for (int i = 0; i < 60 && engine.tempEntities.IsActive(shell); ++i) {
    TempEntities(0.05f, 10.0f + 0.05f * i);
    if (!rested && !(shell->flags & 0x20)) {
      rested = true;
      restZ = shell->entity.origin[2];
      EXPECT_EQ(shell->entity.angles[0], 0.0f);
      EXPECT_EQ(shell->entity.angles[2], 0.0f);
    }
    if (rested && engine.tempEntities.IsActive(shell)) {
      EXPECT_EQ(shell->entity.origin[2], restZ);
    }
    if (shell->dieTime < 10.0f + 0.05f * i && engine.tempEntities.IsActive(shell)) {
      EXPECT_EQ(shell->entity.curState.renderMode, 2);
      EXPECT_LT(shell->entity.curState.renderAmount, 255);
    }
  }
  EXPECT_TRUE(rested);
  EXPECT_NEAR(restZ, 0.0f, 0.1f);
  EXPECT_GE(g_hitSounds, 2);
  EXPECT_FALSE(engine.tempEntities.IsActive(shell));
  EXPECT_EQ(*engine.tempEntities.FreeHead(), shell);
  EXPECT_GT(g_drawn, 40);
}

TEST_F(ViewScenario, ThirdPersonAndTheMousePlaceTheCameraInSinglePlayer) {
  ASSERT_TRUE(lib.Start(engine));
  engine.maxClients = 8;
  ASSERT_TRUE(engine.commands.Run("thirdperson"));
  EXPECT_EQ(lib.table.clIsThirdPerson(), 0);

  engine.maxClients = 1;
  ASSERT_TRUE(engine.commands.Run("thirdperson"));
  EXPECT_EQ(lib.table.clIsThirdPerson(), 1);
  engine.cvars.SetFloat("cam_snapto", 1.0f);
  // The mouse: the position at the last set counts as the centre, so moving it 40 right turns by 10.
  engine.mouseX = 500;
  engine.mouseY = 300;
  ASSERT_TRUE(engine.commands.Run("+cammousemove"));
  lib.table.camThink();  // the first read finds the cursor at the centre
  engine.mouseX += 40;
  lib.table.camThink();
  EXPECT_FLOAT_EQ(engine.cvars.Float("cam_idealyaw"), 100.0f);
  float offset[3];
  lib.table.clCameraOffset(offset);
  EXPECT_FLOAT_EQ(offset[1], 100.0f);
  EXPECT_FLOAT_EQ(offset[2], 64.0f);

  ViewParams p = Params(5.0f);
  lib.table.vCalcRefdef(&p);
  EXPECT_FLOAT_EQ(p.eyeAngles[1], 100.0f);
  // 64 back from the eye along the camera's yaw, then the chase distance further in the open.
  const float yaw = 100.0f * 3.14159265f / 180.0f;
  EXPECT_NEAR(p.eyeOrigin[0], kNudge - std::cos(yaw) * (64.0f + 112.0f), 1e-2f);
  EXPECT_NEAR(p.eyeOrigin[1], kNudge - std::sin(yaw) * (64.0f + 112.0f), 1e-2f);
  EXPECT_NEAR(engine.Entity(1)->angles[0], 0.0f, 1e-5f);
  ASSERT_TRUE(engine.commands.Run("firstperson"));
  EXPECT_EQ(lib.table.clIsThirdPerson(), 0);
}

TEST_F(ViewScenario, AWatchOnlySpectatorGetsTheChaseViewAndTheInEyeInset) {
  engine.screen.width = 1280;
  engine.screen.height = 960;
  ASSERT_TRUE(lib.Start(engine));
  engine.spectatorOnly = 1;
  engine.cvars.Set("spec_pip_internal", "3");
  engine.cvars.Set("spec_autodirector_internal", "0");
  EntityRecord* target = engine.Entity(2);
  target->player = 1;
  target->curState.solid = 3;
  target->origin[0] = 50.0f;
  target->angles[0] = -4.0f;
  // The spectator state as the player-state transfer keeps it: mode 2 (chase), watching player 2.
  EntityStateRecord state{}, out{};
  state.number = out.number = 1;
  state.iuser[0] = 2;
  state.iuser[1] = 2;
  lib.table.hudProcessPlayerState(&out, &state);

  ViewParams p = Params(3.0f);
  p.maxClients = 32;
  lib.table.vCalcRefdef(&p);
  ASSERT_EQ(p.nextView, 1) << "the inset asks for a second pass";
  // Chase: the client's angles (0) from 28 above the target, 112 back.
  EXPECT_NEAR(p.eyeOrigin[0], 50.0f - 112.0f, 1e-3f);
  EXPECT_NEAR(p.eyeOrigin[2], 28.0f, 1e-3f);

  lib.table.vCalcRefdef(&p);
  EXPECT_EQ(p.nextView, 0);
  EXPECT_EQ(p.viewport[0], 8);
  EXPECT_EQ(p.viewport[1], 8);
  EXPECT_EQ(p.viewport[2], 480);
  EXPECT_EQ(p.viewport[3], 360);
  EXPECT_NEAR(p.eyeOrigin[0], 50.0f + kNudge, 1e-3f);
  EXPECT_NEAR(p.eyeOrigin[2], 28.0f + 17.0f + kNudge, 1e-3f);  // in the eye, above the eye offset kept
  EXPECT_NEAR(p.eyeAngles[0], 12.0f, 1e-3f);
}

}  // namespace
