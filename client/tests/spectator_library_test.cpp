// A watch-only client through the built library: the director steers modes and camera and shows a title, the
// overview shows its picture and names, the inset view, the touch menu and the scenario icon, frame by frame.
#include <algorithm>
#include <string>
#include <vector>

#include "core/engine/movement_records.h"
#include "tests/library_fixture.h"
#include "tests/testengine/drawn_text.h"

namespace {

std::string Q(const std::string& text) { return "\"" + text + "\""; }

class SpectatorLibrary : public CLibraryTest {
 protected:
  void SetUp() override {
    CLibraryTest::SetUp();
    AddHudSprites();
    engine.cvars.Set("host_ver", "4600");
    engine.cvars.Set("vid_width", "640");
    engine.cvars.Register("gl_clear", "0", 0);
    engine.spectatorOnly = 1;
    engine.localPlayerIndex = 1;
    engine.levelName = "maps/de_watch.bsp";
    engine.files.Add(
        "overviews/de_watch.txt",
        "global\n{\n zoom 2\n origin 0 0 0\n}\nlayer\n{\n image \"overviews/de_watch.bmp\"\n height 0\n}\n");
    engine.mapImages["overviews/de_watch.bmp"] = engine.sprites.Add("overviews/de_watch.bmp", 256, 256, 48);
    engine.SetMapEntities("{ \"classname\" \"info_player_start\" \"origin\" \"64 128 32\" \"angle\" \"180\" }");
    for (int i : {2, 3}) {
      EntityRecord* e = engine.Entity(i);
      e->player = 1;
      e->curState.solid = 3;
      e->origin[0] = i == 2 ? -100.0f : 400.0f;
    }
    engine.SetPlayer(2, "Ann");
    engine.SetPlayer(3, "Bo");
    // Player 2 at the screen's left quarter, player 3 at its right quarter; the side points 5 pixels over.
    engine.project = [](const float* world, float* screen) {
      screen[0] = world[0] > 150.0f ? 0.5f : -0.5f;
      if (static_cast<int>(world[1]) == 32) screen[0] += 1.0f / 64.0f;
      screen[1] = 0.0f;
      return 0;
    };
  }

  // One frame as the engine runs it: client data, entities, both view passes with their triangles, the HUD.
  struct Frame {
    size_t mark;
    int viewport[4];
    bool inset;
  };
  Frame RunFrame(float t) {
    Frame f{engine.log.Mark(), {}, false};
    engine.time = t;
    ClientDataRecord data{};
    data.weaponBits = static_cast<int32_t>(1u << 31);
    lib.table.hudUpdateClientData(&data, t);
    for (int i : {2, 3}) lib.table.hudAddEntity(1, engine.Entity(i), "models/player.mdl");
    ViewParams p{};
    p.time = t;
    p.frameTime = 0.02f;
    p.maxClients = engine.maxClients;
    p.maxEntities = CTestEngine::kEntities;
    p.movementVars = &settings;
    lib.table.vCalcRefdef(&p);
    lib.table.hudDrawNormalTriangles();
    if (p.nextView) {
      f.inset = true;
      lib.table.vCalcRefdef(&p);
      std::copy(p.viewport, p.viewport + 4, f.viewport);
      lib.table.hudDrawNormalTriangles();
    }
    lib.table.hudRedraw(t, 0);
    return f;
  }
  void Director(const CMessageBuilder& message) {
    std::vector<uint8_t> bytes = message.Bytes();
    lib.table.hudDirectorMessage(static_cast<int>(bytes.size()), bytes.data());
  }
  int Count(const std::vector<std::string>& all, const std::string& what) {
    return static_cast<int>(std::count(all.begin(), all.end(), what));
  }
  // Draws of the scenario icon: 1.5 digits above the bottom, the shorter icon centred on the digits.
  int ScenarioDraws(size_t mark) {
    int n = 0;
    for (const std::string& draw : engine.log.Args("drawSpriteAdditive", mark)) {
      const std::string tail = ", 446, 0 20 0 20";
      n += draw.size() > tail.size() && draw.compare(draw.size() - tail.size(), tail.size(), tail) == 0;
    }
    return n;
  }

  MovementSettings settings{};
};

TEST_F(SpectatorLibrary, TheDirectorSteersAWatchOnlyClientOverTheOverview) {
  ASSERT_TRUE(lib.Start(engine));
  size_t mark = engine.log.Mark();
  engine.messages.Send("InitHUD");
  engine.messages.Send("ResetHUD");
  // The overview file and its picture once per map; the director on for a watch-only client.
  EXPECT_EQ(engine.log.Args("loadGameFile", mark), std::vector<std::string>{"\"overviews/de_watch.txt\", 5"});
  EXPECT_EQ(engine.log.Args("loadMapImage", mark), std::vector<std::string>{Q("overviews/de_watch.bmp")});
  EXPECT_EQ(engine.cvars.Float("spec_autodirector_internal"), 1.0f);
  EXPECT_EQ(engine.cvars.Float("spec_pip_internal"), 0.0f);
  EXPECT_EQ(engine.log.Count("serverCommand", mark), 0) << "a watch-only client changes modes itself";

  // The first frame tells the engine the director's state.
  Frame f = RunFrame(1.0f);
  EXPECT_EQ(engine.log.Args("clientCommand", f.mark), std::vector<std::string>{Q("spec_set_ad 1.000000")});

  // The director picks player 3 and the overview that follows him, and shows a title.
  mark = engine.log.Mark();
  Director(CMessageBuilder().Byte(2).Short(3).Short(0).Long(0));
  Director(CMessageBuilder().Byte(3).Byte(6));
  CMessageBuilder title;
  title.Byte(6).Byte(0).Long(0x00FFFFFF).Float(-1.0f).Float(0.3f).Float(0.0f).Float(0.0f).Float(5.0f).Float(0.0f);
  Director(title.String("Round 1"));
  Director(CMessageBuilder().Byte(12).String("echo hi"));
  std::vector<std::string> centre = engine.log.Args("centerPrint", mark);
  ASSERT_EQ(centre.size(), 1u);
  EXPECT_NE(centre[0].find("Spec_Mode6"), std::string::npos);
  EXPECT_EQ(engine.log.Args("filteredClientCommand", mark), std::vector<std::string>{Q("echo hi")});

  f = RunFrame(1.1f);
  std::vector<std::string> frames = engine.log.Args("triangleApi.useSpriteFrame", f.mark);
  for (int t = 0; t < 48; ++t)
    EXPECT_EQ(Count(frames, Q("overviews/de_watch.bmp") + ", " + std::to_string(t)), 1) << "tile " << t;
  // Icons expire only in frames that draw the overview: the chase frame's two are drawn once more.
  EXPECT_EQ(Count(frames, Q("sprites/iplayer.spr") + ", 0"), 4);
  EXPECT_EQ(Count(frames, Q("sprites/laserbeam.spr") + ", 0"), 4);
  EXPECT_EQ(engine.log.Args("setCvarString", f.mark), std::vector<std::string>{"\"gl_clear\", \"1\""});
  CDrawnText text;
  text.LearnDigits(engine);
  std::vector<std::string> texts = CDrawnText::Texts(text.Runs(engine, f.mark));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Round 1"), texts.end());
  std::vector<std::string> strings = engine.log.Args("drawConsoleString", f.mark);
  // Names under their icons: x 160 and 480 less three pixels a character, y one screen distance (5) down.
  EXPECT_EQ(Count(strings, "151, 245, \"Ann\""), 1);
  EXPECT_EQ(Count(strings, "474, 245, \"Bo\""), 1);
  EXPECT_FALSE(f.inset);

  // The director's camera; the inset with the chase view beside the overview.
  mark = engine.log.Mark();
  Director(CMessageBuilder().Byte(4).Short(8 * 10).Short(8 * 20).Short(8 * 30).Short(8 * 45).Short(8 * 90).Short(0));
  EXPECT_EQ(engine.log.Args("setViewAngles", mark), std::vector<std::string>{"(45 90 0)"});
  ASSERT_TRUE(engine.commands.Run("spec_pip t"));
  EXPECT_EQ(engine.cvars.Float("spec_pip_internal"), 1.0f);
  f = RunFrame(1.2f);
  EXPECT_TRUE(f.inset);
  frames = engine.log.Args("triangleApi.useSpriteFrame", f.mark);
  EXPECT_EQ(Count(frames, Q("sprites/iplayer.spr") + ", 0"), 2) << "both players, once";
  EXPECT_EQ(std::vector<int>(f.viewport, f.viewport + 4), (std::vector<int>{4, 4, 240, 180}));
  // The inset's chase view is no overview: gl_clear goes back in its pass, and is forced again in the next frame.
  EXPECT_EQ(engine.log.Args("setCvarFloat", f.mark), std::vector<std::string>{"\"gl_clear\", 0"});
  strings = engine.log.Args("drawConsoleString", f.mark);
  EXPECT_EQ(Count(strings, "151, 245, \"Ann\""), 1) << "outside the inset";

  // The touch menu opens with the duck button and closes from its own button's command.
  ASSERT_TRUE(engine.commands.Run("+duck"));
  ASSERT_TRUE(engine.commands.Run("-duck"));
  EXPECT_EQ(engine.touchButtons.size(), 4u);
  f = RunFrame(1.3f);
  texts = CDrawnText::Texts(text.Runs(engine, f.mark));
  for (const char* label : {"Options", "Spectate Options", "Map: de_watch", "Darorir-Terrorists:", "Bo (0)"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
  ASSERT_TRUE(engine.commands.Run("_spec_toggle_menu"));
  EXPECT_TRUE(engine.touchButtons.empty());

  // No scenario icon while watching; once the player plays (mode 0 from the server) it shows.
  engine.messages.Send("Scenario", CMessageBuilder().Byte(1).String("bucket1").Byte(150).Short(0).Short(0));
  f = RunFrame(1.4f);
  EXPECT_EQ(ScenarioDraws(f.mark), 0);
  engine.spectatorOnly = 0;
  EntityStateRecord state{}, out{};
  state.number = out.number = 1;
  lib.table.hudProcessPlayerState(&out, &state);
  f = RunFrame(1.5f);
  EXPECT_EQ(ScenarioDraws(f.mark), 1);
  EXPECT_EQ(engine.log.Count("triangleApi.useSpriteFrame", f.mark), 0) << "no overview while playing";
  EXPECT_EQ(engine.log.Violations(), 0);
}

}  // namespace
