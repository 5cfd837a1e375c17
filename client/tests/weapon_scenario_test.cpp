// Scripted keys through the loaded library in the engine's order: command, movement, weapon prediction, re-prediction.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/movement_records.h"
#include "tests/boxworld/course.h"
#include "tests/library_fixture.h"
#include "tests/testengine/box_world_host.h"
#include "tests/testengine/frame_driver.h"
#include "tests/testengine/prediction_records.h"

namespace {

using HudPostRunCmd = void (*)(PredictedState*, PredictedState*, MoveCommand*, int, double, uint32_t);
using HudPlayerMove = void (*)(PlayerMoveState*, int);
using HudPlayerMoveInit = void (*)(PlayerMoveState*);

class WeaponScenario : public CLibraryTest {
 protected:
  void SetUp() override {
    CLibraryTest::SetUp();
    engine.files.Add("sound/materials.txt", CourseMaterials());
    world.host = &host;
    const float mins[3] = {-512, -512, -64}, maxs[3] = {512, 512, 0};
    world.AddBrush(mins, maxs, kContentsSolid, "CONCRETE");
  }

  // The held weapon's record, the attack delay, the ammunition report and the animations sent, as one line.
  static std::string Line(const PredictedState& s, const std::vector<std::string>& animations) {
    const int id = s.client.weaponId;
    const WeaponPredictionRecord& w = s.weapons[id];
    char text[160];
    std::snprintf(text, sizeof text, "%d %d %.3f %.3f %.3f %.3f %g/%g", id, w.clip, w.primaryReady, w.secondaryReady,
                  w.idleDue, s.client.nextAttack, s.client.vuser[3][0], s.client.vuser[3][1]);
    std::string line = text;
    line += animations.empty() ? " -" : "";
    for (const std::string& a : animations) line += " " + a;
    return line;
  }

  CTestEngineBoxHost host{engine};
  CBoxWorld world;
};

TEST_F(WeaponScenario, KeysMovementAndPredictionGiveTheWorkedRecords) {
  ASSERT_TRUE(lib.Start(engine));
  auto postRunCmd = Export<HudPostRunCmd>("HUD_PostRunCmd");
  auto playerMove = Export<HudPlayerMove>("HUD_PlayerMove");
  auto playerMoveInit = Export<HudPlayerMoveInit>("HUD_PlayerMoveInit");
  ASSERT_TRUE(postRunCmd && playerMove && playerMoveInit);
  CFrameDriver driver(engine, {lib.table.clCreateMove, Export<InClientLookEventFn>("IN_ClientLookEvent"),
                               Export<InClientMoveEventFn>("IN_ClientMoveEvent")});
  const float start[3] = {0, 0, 36};
  std::unique_ptr<PlayerMoveState> pm = world.NewPlayer(start);
  playerMoveInit(pm.get());

  // Rifle (28) held with 30 rounds, 90 cartridges of kind 2; the pistol (26) owned with 7.
  CPredictedStateBuilder build(28);
  build.Owns(28, 30)
      .Owns(26, 7)
      .Timers(28, 0.5f, 0.5f, 2.0f)
      .Timers(26, 1.0f, 0.0f, 0.0f)
      .Ammo(2, 90)
      .AttackDelay(0.25f);
  build.Edit().client.weaponAnim = 3;
  PredictedState before = build.Build();

  struct Step {
    std::vector<CInputStep> keys;
    int select;  // byte 33, as the weapon selection hands it to the command
  };
  const std::vector<Step> steps = {
      {{}, 0},
      {{CInputStep::Line("+attack")}, 0},
      {{}, 0},
      {{CInputStep::Line("-attack"), CInputStep::Line("+reload")}, 0},
      {{CInputStep::Line("-reload")}, 0},
      {{}, 0},
      {{}, 26},
      {{}, 0},
  };
  // Worked from the rules with 250 ms commands: timers fall by 0.25 to their floors (-1 for the primary
  // attack, -0.001 for the others). The rifle is the AK47: its attack becomes ready on command 2 and fires
  // one round (cycle 0.0955, idle 1.9); its reload is refused, calibre counter 5 being empty; the switch
  // hands over to the Deagle, whose take-out plays animation 5 with an attack delay of 0.75 and an idle of
  // 1.5; the first command re-sends the predicted animation 3, body 2.
  const std::vector<std::string> expected = {
      "28 30 0.250 0.250 1.750 0.000 2/90 3, 2",  "28 30 0.000 0.000 1.500 -0.001 2/90 -",
      "28 29 -0.155 -0.001 1.650 -0.001 2/90 -",  "28 29 -0.405 -0.001 1.400 -0.001 2/90 -",
      "28 29 -0.655 -0.001 1.150 -0.001 2/90 -",  "28 29 -0.905 -0.001 0.900 -0.001 2/90 -",
      "26 7 -0.750 -0.001 1.250 0.500 2/90 5, 0", "26 7 -1.000 -0.001 1.000 0.250 2/90 -",
  };
  std::vector<std::string> lines;
  double time = 10.0;
  for (size_t i = 0; i < steps.size(); ++i) {
    driver.Frame(steps[i].keys, 0.25f);
    MoveCommand command = driver.LastCommand();
    command.weaponSelect = static_cast<uint8_t>(steps[i].select);
    pm->command = command;
    playerMove(pm.get(), 0);
    world.time += 0.25;

    // The engine's after-record: the movement's results over the state before.
    PredictedState moved = before;
    std::memcpy(moved.player.origin, pm->origin, sizeof pm->origin);
    std::memcpy(moved.client.origin, pm->origin, sizeof pm->origin);
    std::memcpy(moved.client.velocity, pm->velocity, sizeof pm->velocity);
    moved.client.flags = pm->flags;
    moved.player.oldButtons = before.player.oldButtons;

    PredictedState predicted = moved, in = before;
    const size_t mark = engine.log.Mark();
    postRunCmd(&in, &predicted, &command, 1, time, static_cast<uint32_t>(i));
    lines.push_back(Line(predicted, engine.log.Args("weaponAnim", mark)));

    PredictedState repredicted = moved;
    in = before;
    const size_t again = engine.log.Mark();
    postRunCmd(&in, &repredicted, &command, 0, time, static_cast<uint32_t>(i));
    EXPECT_EQ(engine.log.Count("weaponAnim", again) + engine.log.Count("playbackEvent", again), 0) << i;
    // The recoil's decay clock lives in the weapon object, not in the record: once the first pass has
    // started it, the re-prediction of that command may leave the rifle's shot count one higher.
    repredicted.weapons[28].recoilShots = predicted.weapons[28].recoilShots;
    EXPECT_EQ(std::memcmp(&repredicted, &predicted, sizeof predicted), 0) << "re-predicting command " << i;

    before = predicted;
    before.player.oldButtons = command.buttons;
    time += 0.25;
  }
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(before.weapons[28].primaryReady, -1.0f) << "the rifle's record kept counting down";
  EXPECT_EQ(before.client.viewModel, 0) << "the rifle was put away";
}

}  // namespace
