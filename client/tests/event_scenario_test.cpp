// One shot through the loaded library: keys, command, movement, prediction, the played-back event and its
// effects, then the same shot of another player as the server plays it back.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/movement_records.h"
#include "tests/library_fixture.h"
#include "tests/testengine/box_world_host.h"
#include "tests/testengine/frame_driver.h"
#include "tests/testengine/prediction_records.h"

namespace {

using HudPostRunCmd = void (*)(PredictedState*, PredictedState*, MoveCommand*, int, double, uint32_t);
using HudPlayerMove = void (*)(PlayerMoveState*, int);
using HudPlayerMoveInit = void (*)(PlayerMoveState*);

class EventScenario : public CLibraryTest {
 protected:
  void SetUp() override {
    CLibraryTest::SetUp();
    engine.files.Add("sound/materials.txt", "W WOOD\nC CONCRETE\n");
    world.host = &host;
    Box(-512, 512, -64, 0, "CONCRETE");  // the floor
    Box(200, 201, 0, 256, "WOOD");       // a thin board...
    Box(400, 500, 0, 256, "CONCRETE");   // ...before a wall
    engine.world = &world;
    engine.localPlayerIndex = 1;
    engine.cvars.Register("r_decals", "4096", 0);
    shell = engine.AddModel("models/rshell.mdl");
    for (const char* puff :
         {"sprites/wall_puff1.spr", "sprites/wall_puff2.spr", "sprites/wall_puff3.spr", "sprites/wall_puff4.spr"})
      engine.AddModel(puff, 4);
  }

  void Box(float x0, float x1, float z0, float z1, const char* texture) {
    const float mins[3] = {x0, -512, z0}, maxs[3] = {x1, 512, z1};
    world.AddBrush(mins, maxs, kContentsSolid, texture);
  }

  // What reached the engine from one event, on one line.
  std::string EventLine(size_t from) {
    std::string line;
    auto part = [&](const std::string& text) { line += (line.empty() ? "" : " | ") + text; };
    for (const std::string& a : engine.log.Args("eventApi.weaponAnimation", from)) part("anim " + a);
    if (engine.viewModelEntity->curState.effects & 2) part("flash");
    for (const std::string& a : engine.log.Args("effectsApi.tempModel", from)) part("shell " + a);
    std::vector<std::string> fire, surfaces;
    int ricochets = 0;
    for (const std::string& a : engine.log.Args("eventApi.playSound", from)) {
      if (a.find(", 1, \"") != std::string::npos) fire.push_back(a);
      else if (a.rfind("-1, ", 0) == 0) ++ricochets;
      else surfaces.push_back(a.substr(a.find('"')));
    }
    for (const std::string& a : fire) part("fire " + a);
    part("traces " + std::to_string(engine.log.Count("eventApi.playerTrace", from)));
    std::string impacts = "impacts";
    for (const std::string& a : engine.log.Args("effectsApi.impactParticles", from)) impacts += " " + a;
    part(impacts);
    std::string heard = "surfaces";
    for (const std::string& s : surfaces) heard += " " + s;
    part(heard);
    part("ricochets " + std::to_string(ricochets));
    part("decals " + std::to_string(engine.log.Count("effectsApi.placeDecal", from)));
    std::string puffs = "puffs";
    for (const TempEntityRecord* t : engine.tempEntities.Active()) {
      if (t->thinkCallback == nullptr) continue;  // the shell
      const uint8_t* c = t->entity.curState.renderColor;
      puffs.append(" ")
          .append(std::to_string(c[0]))
          .append(",")
          .append(std::to_string(c[1]))
          .append(",")
          .append(std::to_string(c[2]));
    }
    part(puffs);
    for (const std::string& a : engine.log.Args("effectsApi.splashStreaks", from)) part("sparks " + a);
    return line;
  }

  CTestEngineBoxHost host{engine};
  CBoxWorld world;
  int shell = 0;
};

TEST_F(EventScenario, ALocalShotAndAServersShotPlayTheirFullEffects) {
  ASSERT_TRUE(lib.Start(engine));
  auto postRunCmd = Export<HudPostRunCmd>("HUD_PostRunCmd");
  auto playerMove = Export<HudPlayerMove>("HUD_PlayerMove");
  auto playerMoveInit = Export<HudPlayerMoveInit>("HUD_PlayerMoveInit");
  ASSERT_TRUE(postRunCmd && playerMove && playerMoveInit);
  ASSERT_EQ(engine.messages.Send("ResetHUD"), 1);  // the shell models are looked up here
  CFrameDriver driver(engine, {lib.table.clCreateMove, Export<InClientLookEventFn>("IN_ClientLookEvent"),
                               Export<InClientMoveEventFn>("IN_ClientMoveEvent")});
  const float start[3] = {0, 0, 36};
  std::unique_ptr<PlayerMoveState> pm = world.NewPlayer(start);
  playerMoveInit(pm.get());

  // The AK47 (28) held with 30 rounds; it is ready from the second command on.
  CPredictedStateBuilder build(28);
  build.Owns(28, 30).Timers(28, 0.5f, 0.5f, 2.0f).Ammo(2, 90).AttackDelay(0.25f);
  PredictedState before = build.Build();

  const std::vector<std::vector<CInputStep>> frames = {
      {}, {CInputStep::Line("+attack")}, {}, {CInputStep::Line("-attack")}};
  // Worked from the events' rules. The shooter stands at (0 0 36) looking along +x; right is -y. Every
  // random draw of the engine gives its low end: animation 3, shell speeds r 50, u 75, f 25, pitch 94
  // and sound 1 of 2. The shell starts at origin + view height 17 - 8 up + 20 forward + 10 right and
  // flies at 25 forward, 50 along minus right and 75 up. The bullet (type 11, penetration 2) meets the
  // wooden board 0.03125 short of 200: a wood sound at pitch 96, a decal, a ricochet (draw 0) and a
  // brown puff; it goes on 2 units beyond the impact, so the exit hole at 201.03125 gets a decal and a
  // puff of its own; its next step meets the wall short of 400, a hit within the limit of 5000 that
  // uses up the penetration: a concrete step sound, a decal, a ricochet, sparks by the squared normal
  // (4 from the low draw of 4..12, count 5) and a grey puff.
  const std::string shot =
      "anim 3, 2 | flash | shell (20 -10 45), (25 50 75), (0 0 0), 2.5, " + std::to_string(shell) +
      ", 1 | fire 1, (0 0 36), 1, \"weapons/ak47-1.wav\", 1, 0.8, 0, 94 | traces 3 | impacts (199.969 Y0 Z0) "
      "(201.031 Y1 Z1) (399.969 Y2 Z2) | surfaces \"debris/wood1.wav\", 0.9, 0.8, 0, 96 \"player/pl_step1.wav\", "
      "0.9, 0.8, 0, 96 | ricochets 3 | decals 3 | puffs 65,65,65 75,42,15 75,42,15 | sparks (399.969 Y2 Z2), "
      "(4 0 0), 4, 5, 0, -75, 75";
  std::vector<std::string> lines;
  double time = 10.0;
  for (size_t i = 0; i < frames.size(); ++i) {
    driver.Frame(frames[i], 0.25f);
    MoveCommand command = driver.LastCommand();
    pm->command = command;
    playerMove(pm.get(), 0);
    world.time += 0.25;
    PredictedState moved = before;
    std::memcpy(moved.player.origin, pm->origin, sizeof pm->origin);
    std::memcpy(moved.client.origin, pm->origin, sizeof pm->origin);
    moved.client.flags = pm->flags;

    engine.viewModelEntity->curState.effects = 0;
    engine.tempEntities.Clear();
    PredictedState predicted = moved, in = before;
    const size_t mark = engine.log.Mark();
    postRunCmd(&in, &predicted, &command, 1, time, static_cast<uint32_t>(i));
    std::string line = engine.log.Count("playbackEvent", mark) ? EventLine(mark) : "-";
    lines.push_back(line);
    before = predicted;
    before.player.oldButtons = command.buttons;
    time += 0.25;
  }
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "-");
  EXPECT_EQ(lines[1], "-") << "the rifle is not ready yet";
  EXPECT_EQ(lines[3], "-");

  // The bullet's y and z at each impact follow the event's spread floats; the rest must match exactly.
  const std::vector<std::string> events = engine.log.Args("playbackEvent");
  ASSERT_EQ(events.size(), 1u);
  float f1 = 0, f2 = 0;
  ASSERT_EQ(std::sscanf(events[0].c_str(), "1, %*d, 0, (0 0 36), (0 0 0), %f, %f", &f1, &f2), 2) << events[0];
  std::string expected = shot;
  const float source[3] = {0, 0, 53};
  const float xs[3] = {200 - CBoxWorld::kSurfaceGap, 201 + CBoxWorld::kSurfaceGap, 400 - CBoxWorld::kSurfaceGap};
  for (int k = 0; k < 3; ++k) {
    // Along the direction (1, -f1, f2) from the gun; the exit hole lies on the way back to it.
    const float t = xs[k] - source[0];
    const std::string y = Fmt(source[1] - f1 * t), z = Fmt(source[2] + f2 * t);
    for (size_t at; (at = expected.find(std::string("Y").append(std::to_string(k)))) != std::string::npos;)
      expected.replace(at, 2, y);
    for (size_t at; (at = expected.find(std::string("Z").append(std::to_string(k)))) != std::string::npos;)
      expected.replace(at, 2, z);
  }
  EXPECT_EQ(lines[2], expected);

  // The same shot of player 2, ducking at (0 64 36), as the server plays it back: no view model, the
  // fixed shell scales 20 forward, -12 up and 4 right from the ducking height 12, the gun at 12 too.
  EventArgs server{};
  server.entityIndex = 2;
  server.origin[1] = 64;
  server.origin[2] = 36;
  server.ducking = 1;
  engine.viewModelEntity->curState.effects = 0;
  engine.tempEntities.Clear();
  const size_t mark = engine.log.Mark();
  ASSERT_TRUE(engine.PlayEvent("events/ak47.sc", server));
  const std::string remote =
      "shell (20 60 36), (25 50 75), (0 0 0), 2.5, " + std::to_string(shell) +
      ", 1 | fire 2, (0 64 36), 1, \"weapons/ak47-1.wav\", 1, 0.8, 0, 94 | traces 3 | impacts (199.969 64 48) "
      "(201.031 64 48) (399.969 64 48) | surfaces \"debris/wood1.wav\", 0.9, 0.8, 0, 96 \"player/pl_step1.wav\", "
      "0.9, 0.8, 0, 96 | ricochets 3 | decals 3 | puffs 65,65,65 75,42,15 75,42,15 | sparks (399.969 64 48), "
      "(4 0 0), 4, 5, 0, -75, 75";
  EXPECT_EQ(EventLine(mark), remote);
}

}  // namespace
