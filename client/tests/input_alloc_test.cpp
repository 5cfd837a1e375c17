// The per-frame input paths allocate nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/bridge.h"
#include "core/input_state.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/unit_fixture.h"

namespace {

// The test engine records every call as text; these answer the per-frame calls without it.
float g_angles[3] = {0, 90, 0};
EntityRecord g_player{};
void QuietGetViewAngles(float* angles) { std::memcpy(angles, g_angles, sizeof g_angles); }
void QuietSetViewAngles(float* angles) { std::memcpy(g_angles, angles, sizeof g_angles); }
float QuietMaxSpeed() { return 250.0f; }
EntityRecord* QuietLocalPlayer() { return &g_player; }
void QuietKeyEvent(int, int) {}
const char* QuietCmdArgv(int) { return ""; }

using InputAllocations = CUnitTest;

TEST_F(InputAllocations, TheMovementCommandAndItsEventsAllocateNothing) {
  StartHud();
  // Every "+" command is run under key 1, so the buttons stay held through the loop below. These
  // runs build strings and pass through the recording engine, so they come before the count is
  // taken.
  for (const std::string& name : engine.commands.Names()) {
    if (name[0] == '+') {
      ASSERT_TRUE(engine.commands.Run(name + " 1"));
    }
  }
  engine.cvars.Set("cl_laddermode", "1");
  engine.cvars.Set("joystick", "1");
  // Move type 5 with cl_laddermode 1 makes side events take the ladder path, which turns the view.
  g_player.curState.moveType = 5;
  EngineFuncTable& kept = g_bridge.engine;
  kept.getViewAngles = QuietGetViewAngles;
  kept.setViewAngles = QuietSetViewAngles;
  kept.clientMaxSpeed = QuietMaxSpeed;
  kept.localPlayer = QuietLocalPlayer;
  kept.keyEvent = QuietKeyEvent;
  kept.cmdArgv = QuietCmdArgv;

  MoveCommand command{};
  size_t before = AllocationCount();
  for (int frame = 0; frame < 200; ++frame) {
    IN_ClientLookEvent(0.5f, -0.25f);
    // 0.8 is past the stick's forward mark of 0.7 and 0 lets go again, so presses and releases
    // both fall inside the counted frames.
    IN_ClientMoveEvent(frame % 3 ? 0.8f : 0.0f, frame % 2 ? -0.95f : 0.0f);
    IN_MouseEvent(frame & 31);
    if (frame % 7 == 0) Input_SetWeaponSelection(frame);
    CL_CreateMove(0.01f, &command, frame % 5 ? 1 : 0);
    // Flipping bit 1 on every 11th frame gives the hand-back a changed attack bit; on the others
    // it finds no change.
    Input_SyncButtonBits(Input_ButtonBits(0) ^ (frame % 11 == 0 ? 1 : 0));
  }
  EXPECT_EQ(AllocationCount() - before, 0u);
  EXPECT_EQ(command.buttons & 8, 8) << "the buttons really were held";
  // One deliberate allocation must move the same counter by one, or the zero above would mean
  // nothing.
  auto probe = std::make_unique<int>(1);
  EXPECT_EQ(AllocationCount() - before, 1u) << "the counter counts in this program";
}

}  // namespace
