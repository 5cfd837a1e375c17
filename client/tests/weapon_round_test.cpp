// A scripted round with the real weapons through the loaded library: keys, command, movement, weapon prediction.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/movement_records.h"
#include "tests/boxworld/course.h"
#include "tests/library_fixture.h"
#include "tests/shared_random_reference.h"
#include "tests/testengine/box_world_host.h"
#include "tests/testengine/frame_driver.h"
#include "tests/testengine/prediction_records.h"
#include "tests/testengine/user_messages.h"

namespace {

using HudPostRunCmd = void (*)(PredictedState*, PredictedState*, MoveCommand*, int, double, uint32_t);
using HudPlayerMove = void (*)(PlayerMoveState*, int);
using HudPlayerMoveInit = void (*)(PlayerMoveState*);

constexpr int kGrenade = 4, kAwp = 18, kRifle = 28;
constexpr uint32_t kSeedBase = 1000;  // command n carries the seed 1000 + n

// The server's ammunition report for a weapon just taken out: kind and cartridges.
struct Report {
  int id;
  float kind, cartridges;
};
constexpr Report kReports[] = {{kRifle, 2, 90}, {kAwp, 1, 30}, {kGrenade, 12, 1}};

class WeaponRound : public CLibraryTest {
 protected:
  void SetUp() override {
    CLibraryTest::SetUp();
    engine.files.Add("sound/materials.txt", CourseMaterials());
    engine.modelIndices = {{"models/v_ak47.mdl", 11}, {"models/v_awp.mdl", 12}, {"models/v_hegrenade.mdl", 13}};
    world.host = &host;
    const float mins[3] = {-512, -512, -64}, maxs[3] = {512, 512, 0};
    world.AddBrush(mins, maxs, kContentsSolid, "CONCRETE");
  }

  // The held weapon's record, the attack delay, the field of view and the ammunition report,
  // then the weapon events (without their index), view animations and radio sounds, in call order.
  std::string Line(const PredictedState& s, size_t mark) const {
    const int id = s.client.weaponId;
    const WeaponPredictionRecord& w = s.weapons[id];
    char text[200];
    std::snprintf(text, sizeof text, "%d clip %d ready %g %g idle %g reload %d attack %g fov %g ammo %g/%g", id, w.clip,
                  w.primaryReady, w.secondaryReady, w.idleDue, w.reloading, s.client.nextAttack, s.client.fov,
                  s.client.vuser[3][0], s.client.vuser[3][1]);
    std::string line = text;
    if (id == kGrenade) {
      std::snprintf(text, sizeof text, " throw %g %g", w.throwStart, w.throwRelease);
      line += text;
    }
    const std::vector<CCall>& calls = engine.log.All();
    for (size_t i = mark; i < calls.size(); ++i) {
      const CCall& c = calls[i];
      if (c.entry == "playbackEvent") {
        // "flags, index, rest": the index is the engine's to give; the arguments are the weapon's.
        const size_t first = c.args.find(", ");
        const size_t second = c.args.find(", ", first + 2);
        line += " | event " + c.args.substr(0, first) + c.args.substr(second);
      } else if (c.entry == "weaponAnim") {
        line += " | anim " + c.args;
      } else if (c.entry == "playVoiceSoundByName") {
        line += " | radio " + c.args;
      }
    }
    return line;
  }

  CTestEngineBoxHost host{engine};
  CBoxWorld world;
};

// The event of a shot standing still on the floor: the predicted origin, the view angles of the command,
// the seed's spread offset times the shot's spread, and the integers and flags of the class's layout.
std::string Shot(int command, float spread, int int1, int int2) {
  float x, y;
  reference::Pair(kSeedBase + command, x, y);
  x *= spread;
  y *= spread;
  return " | event 1, 0, (0 0 36), (0 0 0), " + Fmt(x) + ", " + Fmt(y) + ", " + Fmt(int1) + ", " + Fmt(int2) + ", 0, 0";
}

TEST_F(WeaponRound, RifleSniperRifleAndGrenadeGiveTheWorkedRecordsAndEvents) {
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
  // The server's view at spawn.
  engine.messages.Send("SetFOV", CMessageBuilder().Byte(90));

  // The round opens with a high-explosive grenade in hand (so the client has seen its ammunition kind);
  // the rifle, the sniper rifle and the grenade are owned. Calibre counters 5 (7.62 mm) and 8 (.338).
  CPredictedStateBuilder build(kGrenade);
  build.Owns(kGrenade, -1).Owns(kRifle, 30).Owns(kAwp, 10).Timers(kGrenade, 0, 0, 5).Ammo(12, 1);
  build.Calibers({0, 0, 0, 0, 90, 0, 0, 30, 0, 0});
  build.Edit().weapons[kGrenade].throwRelease = -1.0f;
  build.Edit().client.origin[2] = build.Edit().player.origin[2] = 36.0f;
  PredictedState before = build.Build();

  struct Step {
    float dt;  // the command's duration: 125 ms while acting, 250 ms while waiting
    std::vector<CInputStep> keys;
    int select = 0;     // byte 33, as the weapon selection hands it to the command
    int serverFov = 0;  // the server's answer after the command: SetFOV and the field of view it reports
  };
  const auto line = [](const char* text) { return CInputStep::Line(text); };
  std::vector<Step> steps = {
      {0.25f, {}, kRifle},
      {0.25f, {}},
      {0.25f, {}},                  // 0-2: the rifle comes out, its attack delay runs
      {0.125f, {line("+attack")}},  // 3-10: a second of fire
  };
  for (int i = 0; i < 7; ++i) steps.push_back({0.125f, {}});
  steps.push_back({0.125f, {line("-attack")}});               // 11
  steps.push_back({0.125f, {line("+reload")}});               // 12
  steps.push_back({0.25f, {line("-reload")}});                // 13
  for (int i = 0; i < 10; ++i) steps.push_back({0.25f, {}});  // 14-23: the reload runs and completes
  steps.push_back({0.25f, {}, kAwp});                         // 24
  for (int i = 0; i < 5; ++i) steps.push_back({0.25f, {}});   // 25-29
  steps.push_back({0.125f, {line("+attack2")}, 0, 40});       // 30: first zoom step
  steps.push_back({0.125f, {line("-attack2")}});              // 31
  steps.push_back({0.125f, {}});                              // 32
  steps.push_back({0.125f, {line("+attack2")}, 0, 10});       // 33: second zoom step
  steps.push_back({0.125f, {line("-attack2")}});              // 34
  steps.push_back({0.125f, {line("+attack")}, 0, 90});        // 35: the zoom is dropped for the shot
  steps.push_back({0.25f, {line("-attack")}});                // 36
  for (int i = 0; i < 4; ++i) steps.push_back({0.25f, {}});   // 37-40
  steps.push_back({0.125f, {}});                              // 41
  steps.push_back({0.125f, {line("+attack")}});               // 42: fired as the zoom comes back
  steps.push_back({0.25f, {line("-attack")}, kGrenade});      // 43
  steps.push_back({0.25f, {}});                               // 44
  steps.push_back({0.25f, {}});                               // 45
  steps.push_back({0.125f, {line("+attack")}});               // 46: the pin
  steps.push_back({0.125f, {line("-attack")}});               // 47
  for (int i = 0; i < 8; ++i) steps.push_back({0.125f, {}});  // 48-55: the throw, and no re-draw

  // Worked from the rules. Timers written in a command count down by its duration to their floors
  // (-1 for the primary attack, -0.001 for the others); the field of view is the HUD's, which the
  // server's SetFOV answers set; events carry the predicted origin and the view angles.
  // 0: the grenade is put away (attack delay 0.5), the AK47 taken out: animation 2, attack delay 0.75,
  //    idle 1.5; the report still is the grenade's. The server then reports the rifle's 2/90.
  // 3-10: one shot per command (cycle 0.0955, idle 1.9) with the spread 0.0275 s of a player standing
  //    still, s being 0.2 after the take-out, 0.35 after shots 1 to 5 and 1.25 (capped) after shot 6.
  // 12: the reload (calibre counter 5 is full): animation 1, attack delay 2.45, idle 2.95; it completes at
  //    the first command whose attack delay has run out (23): 8 rounds from 90 into the clip.
  // 24: the AWP comes out: animation 5, attack delay and primary ready 1.45, secondary 1, idle 1.5.
  // 30, 33: zoom 90 -> 40 -> 10 (secondary ready 0.3); the idle animation plays at 31 (idle 60).
  // 35: zoomed and still: spread 0.001, no raise; the zoom is dropped, cycle 1.45, idle 2, punch -2.
  // 42: primary ready has run out: the zoom of 10 comes back, so the shot again has the zoomed spread
  //    (unzoomed it would be 0.081); the punch pitch of -2 gives both integers -200.
  // 43: the grenade comes out: animation 3, attack delay 0.75, idle 1.5, nothing pending (-1).
  // 46: the pin (animation 1, idle 0.5); 47 notices the release; 50, 0.5 s after the pin, throws:
  //    the radio call, animation 2, the last grenade gone so all three timers 0.5; nothing re-draws it.
  const float still = 0.0275f;
  const std::string rifle1 = Shot(3, static_cast<float>(0.0275 * static_cast<double>(0.2f)), 0, 0);
  std::vector<std::string> expected = {
      "28 clip 30 ready -0.25 -0.001 idle 1.25 reload 0 attack 0.5 fov 90 ammo 12/1 | anim 2, 0",
      "28 clip 30 ready -0.5 -0.001 idle 1 reload 0 attack 0.25 fov 90 ammo 2/90",
      "28 clip 30 ready -0.75 -0.001 idle 0.75 reload 0 attack 0 fov 90 ammo 2/90",
      "28 clip 29 ready -0.0295 -0.001 idle 1.775 reload 0 attack -0.001 fov 90 ammo 2/90" + rifle1,
  };
  for (int shot = 2; shot <= 8; ++shot) {
    const float s = shot <= 6 ? 0.35f : 1.25f;
    expected.push_back("28 clip " + std::to_string(30 - shot) +
                       " ready -0.0295 -0.001 idle 1.775 reload 0 attack -0.001 fov 90 ammo 2/90" +
                       Shot(shot + 2, static_cast<float>(still * static_cast<double>(s)), 0, 0));
  }
  const std::vector<std::string> rest = {
      // 11, 12: release, reload.
      "28 clip 22 ready -0.1545 -0.001 idle 1.65 reload 0 attack -0.001 fov 90 ammo 2/90",
      "28 clip 22 ready -0.2795 -0.001 idle 2.825 reload 1 attack 2.325 fov 90 ammo 2/90 | anim 1, 0",
      "28 clip 22 ready -0.5295 -0.001 idle 2.575 reload 1 attack 2.075 fov 90 ammo 2/90",
      "28 clip 22 ready -0.7795 -0.001 idle 2.325 reload 1 attack 1.825 fov 90 ammo 2/90",
      "28 clip 22 ready -1 -0.001 idle 2.075 reload 1 attack 1.575 fov 90 ammo 2/90",
      "28 clip 22 ready -1 -0.001 idle 1.825 reload 1 attack 1.325 fov 90 ammo 2/90",
      "28 clip 22 ready -1 -0.001 idle 1.575 reload 1 attack 1.075 fov 90 ammo 2/90",
      "28 clip 22 ready -1 -0.001 idle 1.325 reload 1 attack 0.825 fov 90 ammo 2/90",
      "28 clip 22 ready -1 -0.001 idle 1.075 reload 1 attack 0.575 fov 90 ammo 2/90",
      "28 clip 22 ready -1 -0.001 idle 0.825 reload 1 attack 0.325 fov 90 ammo 2/90",
      "28 clip 22 ready -1 -0.001 idle 0.575 reload 1 attack 0.075 fov 90 ammo 2/90",
      "28 clip 22 ready -1 -0.001 idle 0.325 reload 1 attack -0.001 fov 90 ammo 2/90",
      // 23: the reload completes.
      "28 clip 30 ready -1 -0.001 idle 0.075 reload 0 attack -0.001 fov 90 ammo 2/82",
      // 24-29: the AWP comes out.
      "18 clip 10 ready 1.2 0.75 idle 1.25 reload 0 attack 1.2 fov 90 ammo 2/82 | anim 5, 0",
      "18 clip 10 ready 0.95 0.5 idle 1 reload 0 attack 0.95 fov 90 ammo 1/30",
      "18 clip 10 ready 0.7 0.25 idle 0.75 reload 0 attack 0.7 fov 90 ammo 1/30",
      "18 clip 10 ready 0.45 0 idle 0.5 reload 0 attack 0.45 fov 90 ammo 1/30",
      "18 clip 10 ready 0.2 -0.001 idle 0.25 reload 0 attack 0.2 fov 90 ammo 1/30",
      "18 clip 10 ready -0.05 -0.001 idle 0 reload 0 attack -0.001 fov 90 ammo 1/30",
      // 30-34: zoom twice.
      "18 clip 10 ready -0.175 0.175 idle -0.001 reload 0 attack -0.001 fov 90 ammo 1/30",
      "18 clip 10 ready -0.3 0.05 idle 59.875 reload 0 attack -0.001 fov 40 ammo 1/30 | anim 0, 0",
      "18 clip 10 ready -0.425 -0.001 idle 59.75 reload 0 attack -0.001 fov 40 ammo 1/30",
      "18 clip 10 ready -0.55 0.175 idle 59.625 reload 0 attack -0.001 fov 40 ammo 1/30",
      "18 clip 10 ready -0.675 0.05 idle 59.5 reload 0 attack -0.001 fov 10 ammo 1/30",
      // 35: the shot; 36-41: waiting for the restore.
      "18 clip 9 ready 1.325 1.325 idle 1.875 reload 0 attack -0.001 fov 10 ammo 1/30" + Shot(35, 0.001f, 0, 0),
      "18 clip 9 ready 1.075 1.075 idle 1.625 reload 0 attack -0.001 fov 90 ammo 1/30",
      "18 clip 9 ready 0.825 0.825 idle 1.375 reload 0 attack -0.001 fov 90 ammo 1/30",
      "18 clip 9 ready 0.575 0.575 idle 1.125 reload 0 attack -0.001 fov 90 ammo 1/30",
      "18 clip 9 ready 0.325 0.325 idle 0.875 reload 0 attack -0.001 fov 90 ammo 1/30",
      "18 clip 9 ready 0.075 0.075 idle 0.625 reload 0 attack -0.001 fov 90 ammo 1/30",
      "18 clip 9 ready -0.05 -0.001 idle 0.5 reload 0 attack -0.001 fov 90 ammo 1/30",
      // 42: the restored zoom shows in the shot's spread.
      "18 clip 8 ready 1.325 1.325 idle 1.875 reload 0 attack -0.001 fov 90 ammo 1/30" + Shot(42, 0.001f, -200, -200),
      // 43-45: the grenade comes out.
      "4 clip -1 ready -1 -0.001 idle 1.25 reload 0 attack 0.5 fov 90 ammo 1/30 throw 0 -1 | anim 3, 0",
      "4 clip -1 ready -1 -0.001 idle 1 reload 0 attack 0.25 fov 90 ammo 12/1 throw 0 -1",
      "4 clip -1 ready -1 -0.001 idle 0.75 reload 0 attack 0 fov 90 ammo 12/1 throw 0 -1",
      // 46-49: the pin, the release noticed, 0.5 s running.
      "4 clip -1 ready -1 -0.001 idle 0.375 reload 0 attack -0.001 fov 90 ammo 12/1 throw 19.25 0 | anim 1, 0",
      "4 clip -1 ready -1 -0.001 idle 0.25 reload 0 attack -0.001 fov 90 ammo 12/1 throw 19.25 19.375",
      "4 clip -1 ready -1 -0.001 idle 0.125 reload 0 attack -0.001 fov 90 ammo 12/1 throw 19.25 19.375",
      "4 clip -1 ready -1 -0.001 idle 0 reload 0 attack -0.001 fov 90 ammo 12/1 throw 19.25 19.375",
      // 50: the throw; 51-55: the last one is gone, nothing re-draws it.
      "4 clip -1 ready 0.375 0.375 idle 0.375 reload 0 attack -0.001 fov 90 ammo 12/0 throw 0 19.375"
      " | radio \"!MRAD_FIREINHOLE\", 1, 100 | anim 2, 0",
      "4 clip -1 ready 0.25 0.25 idle 0.25 reload 0 attack -0.001 fov 90 ammo 12/0 throw 0 19.375",
      "4 clip -1 ready 0.125 0.125 idle 0.125 reload 0 attack -0.001 fov 90 ammo 12/0 throw 0 19.375",
      "4 clip -1 ready 0 0 idle 0 reload 0 attack -0.001 fov 90 ammo 12/0 throw 0 19.375",
      "4 clip -1 ready -0.125 -0.001 idle -0.001 reload 0 attack -0.001 fov 90 ammo 12/0 throw 0 19.375",
      "4 clip -1 ready -0.25 -0.001 idle -0.001 reload 0 attack -0.001 fov 90 ammo 12/0 throw 0 19.375",
  };
  expected.insert(expected.end(), rest.begin(), rest.end());
  ASSERT_EQ(expected.size(), steps.size());

  double time = 10.0;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    driver.Frame(step.keys, step.dt);
    MoveCommand command = driver.LastCommand();
    command.weaponSelect = static_cast<uint8_t>(step.select);
    pm->command = command;
    playerMove(pm.get(), 0);
    world.time += step.dt;

    // The engine's after-record: the movement's results over the state before.
    PredictedState after = before;
    std::memcpy(after.player.origin, pm->origin, sizeof pm->origin);
    std::memcpy(after.client.origin, pm->origin, sizeof pm->origin);
    std::memcpy(after.client.velocity, pm->velocity, sizeof pm->velocity);
    after.client.flags = pm->flags;

    PredictedState in = before;
    const size_t mark = engine.log.Mark();
    postRunCmd(&in, &after, &command, 1, time, kSeedBase + static_cast<uint32_t>(i));
    EXPECT_EQ(Line(after, mark), expected[i]) << "command " << i;

    // The next command starts from this one's prediction, with the server's answers folded in.
    before = after;
    before.player.oldButtons = command.buttons;
    if (after.client.weaponId != in.client.weaponId)
      for (const Report& r : kReports)
        if (r.id == after.client.weaponId) {
          before.client.vuser[3][0] = r.kind;
          before.client.vuser[3][1] = r.cartridges;
        }
    if (step.serverFov) {
      engine.messages.Send("SetFOV", CMessageBuilder().Byte(step.serverFov));
      before.client.fov = static_cast<float>(step.serverFov);
    }
    time += step.dt;
  }
  EXPECT_EQ(pm->flags & 512, 512) << "the player stood on the floor throughout";
}

}  // namespace
