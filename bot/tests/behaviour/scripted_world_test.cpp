// The scripted box world: map text, textures, water, entity boxes and the mover behind run-player-command.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/testengine/map_fixture.h"
#include "tests/unit_fixture.h"

namespace bot::test {
namespace {

class ScriptedWorld : public BindingUnitTest {
 protected:
  void SetUp() override {
    MakeEngine();
    player_ = engine_->CreateFakeClient("Mover");
    engine_->mover.enabled = true;
  }
  // A floor from z -16 to 0 with the map's other lines.
  void Lay(const std::string& extra) {
    std::string error;
    MapFixture map = MapFixture::Parse("box -2048 -2048 -16 2048 2048 0 tex=floor\n" + extra, &error);
    ASSERT_EQ(error, "");
    map.Apply(*engine_);
  }
  void Stand(float x, float y, float z) {
    float o[3] = {x, y, z + 36.0f};
    std::memcpy(player_->v.origin, o, sizeof o);
    player_->v.maxspeed = 250.0f;
    player_->v.flags |= kFlagOnGround;
  }
  // Commands of 30 ms walking along +x, as a bot sends them.
  void Walk(int commands, float forward, uint16_t buttons = 0, float yaw = 0.0f) {
    float angles[3] = {0, yaw, 0};
    for (int i = 0; i < commands; ++i)
      engine_->table()->get<EngineSlot::RunPlayerMove>()(player_, angles, forward, 0.0f, 0.0f, buttons, 0, 30);
  }
  float Feet() const { return player_->v.origin[2] - 36.0f; }

  Edict* player_ = nullptr;
};

TEST_F(ScriptedWorld, TheMapTextNamesItsErrorsByLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"box 0 0 0 1 1", "line 1: a box needs six numbers"},
      {"# fine\nwater 0 0 0 1 1 x", "line 2: water needs six numbers"},
      {"point info_player_start 0 0", "line 1: point needs a class and its origin"},
      {"human Bob 3 0 0 0", "line 1: a human's team is 1 or 2"},
      {"box 0 0 0 1 1 1 shiny", "line 1: unknown box word shiny"},
      {"tree 1 2 3", "line 1: unknown word tree"},
  };
  for (const Case& c : cases) {
    std::string error;
    MapFixture::Parse(c.text, &error);
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST_F(ScriptedWorld, FacesWaterAndEntityBoxesAnswerTheEngineQueries) {
  Lay("box 100 -50 0 120 50 100 tex=wall -x=wall_front\n"
      "water 300 -100 -16 500 100 40\n"
      "brush func_breakable 200 -20 0 210 20 80 glass health=50 targetname=pane\n"
      "point info_player_start 0 0 36\n");
  EngineFunctions& t = *engine_->table();
  float a[3] = {0, 0, 50}, b[3] = {200, 0, 50};
  EXPECT_STREQ(t.get<EngineSlot::TraceTexture>()(nullptr, a, b), "wall_front");
  float down_a[3] = {0, 0, 10}, down_b[3] = {0, 0, -10};
  EXPECT_STREQ(t.get<EngineSlot::TraceTexture>()(nullptr, down_a, down_b), "floor");
  float wet[3] = {400, 0, 20}, dry[3] = {400, 0, 60};
  EXPECT_EQ(t.get<EngineSlot::PointContents>()(wet), kContentsWater);
  EXPECT_EQ(t.get<EngineSlot::PointContents>()(dry), kContentsEmpty);
  // The pane stops a plain line, a glass-ignoring one passes on to the world beyond.
  float c[3] = {150, 0, 50}, d[3] = {250, 0, 50};
  TraceResult tr;
  t.get<EngineSlot::TraceLine>()(c, d, 0, nullptr, &tr);
  Edict* pane = t.get<EngineSlot::FindEntityByString>()(nullptr, "targetname", "pane");
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(tr.hit, pane);
  EXPECT_FLOAT_EQ(tr.endpos[0], 200.0f);
  EXPECT_FLOAT_EQ(pane->v.health, 50.0f);
  t.get<EngineSlot::TraceLine>()(c, d, 0x100, nullptr, &tr);
  EXPECT_FLOAT_EQ(tr.fraction, 1.0f);
  // The model trace sees the pane alone; hull traces are the player's sizes.
  float far_a[3] = {0, 0, 50}, far_b[3] = {400, 0, 50};
  t.get<EngineSlot::TraceModel>()(far_a, far_b, 0, pane, &tr);
  EXPECT_FLOAT_EQ(tr.endpos[0], 200.0f);
  EXPECT_EQ(engine_->world.model_traces, 1);
  float h_a[3] = {0, 0, 50}, h_b[3] = {100, 0, 50};
  t.get<EngineSlot::TraceHull>()(h_a, h_b, 0, 1, nullptr, &tr);
  EXPECT_FLOAT_EQ(tr.endpos[0], 84.0f);
  // At a height of 120 the standing hull (36 below its centre) still meets the wall's top at 100; the crouching
  // one (18 below) passes over it.
  float high_a[3] = {0, 0, 120}, high_b[3] = {100, 0, 120};
  t.get<EngineSlot::TraceHull>()(high_a, high_b, 0, 1, nullptr, &tr);
  EXPECT_FLOAT_EQ(tr.endpos[0], 84.0f);
  t.get<EngineSlot::TraceHull>()(high_a, high_b, 0, 3, nullptr, &tr);
  EXPECT_FLOAT_EQ(tr.fraction, 1.0f);
  EXPECT_GE(engine_->world.traces, 5);
}

TEST_F(ScriptedWorld, WalkingTakesAboutASecondForTheLengthOfTheRoom) {
  Lay("");
  Stand(0, 0, 0);
  int commands = 0;
  while (player_->v.origin[0] < 256.0f && commands < 100) {
    Walk(1, 250.0f);
    ++commands;
  }
  // 256 units at 250 units a second, in commands of 30 ms.
  EXPECT_NEAR(commands * 0.03f, 1.03f, 0.031f);
  EXPECT_FLOAT_EQ(Feet(), 0.0f);
  EXPECT_NE(player_->v.flags & kFlagOnGround, 0);
  EXPECT_EQ(player_->v.movetype, kMoveWalk);
}

TEST_F(ScriptedWorld, StepsUpToTheStepSizeAndJumpsOntoAHigherBox) {
  struct Case {
    float height;
    uint16_t buttons;
    bool on_top;
  } cases[] = {{16, 0, true}, {24, 0, false}, {40, 0, false}, {40, 0x2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    engine_->world.Clear();
    Lay("box 100 -200 0 400 200 " + std::to_string(c.height) + "\n");
    Stand(0, 0, 0);
    player_->v.velocity[0] = player_->v.velocity[1] = player_->v.velocity[2] = 0.0f;
    player_->v.oldbuttons = 0;
    Walk(10, 250.0f);
    Walk(1, 250.0f, c.buttons);
    Walk(40, 250.0f);
    bool on_top = player_->v.origin[0] > 150.0f && std::fabs(Feet() - c.height) < 0.5f;
    EXPECT_EQ(on_top, c.on_top) << player_->v.origin[0] << " " << Feet();
  }
}

TEST_F(ScriptedWorld, DuckingLaddersAndWaterChangeTheWayThePlayerMoves) {
  Lay("ladder 100 -20 0 110 20 300\nwater 500 -200 -16 900 200 100\n");
  // Ducking: the crouching hull, a lower view, a third of the speed.
  Stand(-400, 0, 0);
  Walk(10, 250.0f, 0x4);
  EXPECT_NE(player_->v.flags & kFlagDucking, 0);
  EXPECT_FLOAT_EQ(player_->v.view_ofs[2], 12.0f);
  EXPECT_NEAR(player_->v.origin[0], -400.0f + 10 * 0.03f * 250.0f * 0.333f, 1.0f);
  Walk(1, 0.0f);
  EXPECT_EQ(player_->v.flags & kFlagDucking, 0);
  // A ladder: looking up climbs.
  Stand(80, 0, 0);
  float up[3] = {-60, 0, 0};
  float highest = 0.0f;
  bool climbed = false;
  for (int i = 0; i < 20; ++i) {
    engine_->table()->get<EngineSlot::RunPlayerMove>()(player_, up, 250.0f, 0.0f, 0.0f, 0, 0, 30);
    climbed = climbed || player_->v.movetype == kMoveFly;
    highest = std::fmax(highest, Feet());
  }
  EXPECT_TRUE(climbed);
  EXPECT_GT(highest, 60.0f);
  // Water: the level rises from the feet to the eyes.
  Stand(700, 0, 0);
  Walk(1, 0.0f);
  EXPECT_EQ(player_->v.waterlevel, 3);
  Stand(700, 0, 80);
  Walk(1, 0.0f);
  EXPECT_EQ(player_->v.waterlevel, 1);
}

TEST_F(ScriptedWorld, AVelocityThePlugInSetIsWhereTheMoveStarts) {
  Lay("");
  Stand(0, 0, 200);  // in the air
  player_->v.flags &= ~kFlagOnGround;
  player_->v.velocity[0] = 300.0f;
  Walk(1, 0.0f);
  EXPECT_NEAR(player_->v.origin[0], 9.0f, 0.01f);
  EXPECT_LT(player_->v.velocity[2], 0.0f);  // gravity pulls
  Walk(40, 0.0f);
  EXPECT_NE(player_->v.flags & kFlagOnGround, 0);
  EXPECT_FLOAT_EQ(Feet(), 0.0f);
}

}  // namespace
}  // namespace bot::test
