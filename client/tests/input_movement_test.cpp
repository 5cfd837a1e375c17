// Commands built from scripted keys, run through the library's shared movement on the movement course.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/boxworld/box_world.h"
#include "tests/boxworld/course.h"
#include "tests/library_fixture.h"
#include "tests/testengine/box_world_host.h"
#include "tests/testengine/frame_driver.h"

namespace {

using InputMovement = CLibraryTest;

// Frames of 16 ms: "+forward" in frame 0, "-forward" in frame 20, then coasting, on the
// course's floor before its stairs. Worked out from the walking physics with accelerate
// 5, friction 4 and stop speed 75: the first command wishes 200 (weight 0.5), the next
// 19 wish 400 cut to the engine's 250. Each command first loses max(75, speed) x 0.016
// x 4 to friction, then gains min(wish - speed, 5 x 0.016 x wish), and moves speed x
// 0.016; a speed below 1 becomes 0. After frame 19 the player has covered 44.009 units
// at 225.103 u/s; released, friction stops him in frame 52 at 87.906 units.
TEST_F(InputMovement, ScriptedKeysDriveThePredictedPlayerAlongTheCourse) {
  engine.files.Add("sound/materials.txt", CourseMaterials());
  ASSERT_TRUE(lib.Start(engine));
  CTestEngineBoxHost host(engine);
  CBoxWorld world;
  world.host = &host;
  world.time = 5.0;
  BuildCourse(world);
  float start[3];
  CourseStart(start);
  std::unique_ptr<PlayerMoveState> pm = world.NewPlayer(start);
  lib.table.hudPlayerMoveInit(pm.get());

  CFrameDriver driver(engine, {lib.table.clCreateMove, Export<InClientLookEventFn>("IN_ClientLookEvent"),
                               Export<InClientMoveEventFn>("IN_ClientMoveEvent")});
  int stopped = -1;
  for (int frame = 0; frame < 70; ++frame) {
    std::vector<CInputStep> steps;
    if (frame == 0) steps.push_back(CInputStep::Line("+forward 87"));
    if (frame == 20) steps.push_back(CInputStep::Line("-forward 87"));
    CDecodedMove m = driver.Frame(steps, 0.016f);
    ASSERT_EQ(m.durationMs, 16);
    if (frame == 0) {
      EXPECT_FLOAT_EQ(m.forward, 200.0f);
    }
    if (frame == 1) {
      EXPECT_FLOAT_EQ(m.forward, 250.0f);
    }
    if (frame == 20) {
      EXPECT_FLOAT_EQ(m.forward, 0.0f);
    }
    pm->command = driver.LastCommand();
    lib.table.hudPlayerMove(pm.get(), 0);
    world.time += 0.016;
    if (frame == 19) {
      EXPECT_NEAR(pm->origin[0], 44.009f, 0.02f);
      EXPECT_NEAR(pm->velocity[0], 225.103f, 0.02f);
    }
    if (stopped < 0 && frame > 20 && pm->velocity[0] == 0.0f) stopped = frame;
  }
  EXPECT_EQ(stopped, 52);
  EXPECT_NEAR(pm->origin[0], 87.906f, 0.02f);
  EXPECT_FLOAT_EQ(pm->origin[1], 0.0f);
  EXPECT_NEAR(pm->origin[2], 36.0f, CBoxWorld::kSurfaceGap + 0.01f) << "still on the floor before the stairs";
  EXPECT_NE(pm->groundEntity, -1);
}

}  // namespace
