// The night vision tint and light, the sniper scope, and what the crosshair takes from the night vision.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "core/bridge.h"
#include "hud/hud.h"
#include "hud/spectator_state.h"
#include "prediction/prediction_outputs.h"
#include "tests/hud_weapons_fixture.h"

namespace {

// Checks two full-screen overlays by what they ask of the engine: the night vision's tint and
// dynamic light, and the sniper scope's textured quads. The night vision is driven by NVGToggle
// and the adjust commands; its draw flag, alpha and light are read from the global HUD. The scope
// depends on the engine's build number, which the start-up reads from host_ver, so that variable
// must be set before StartHud. Each check covers the log from a mark onwards.
class NightVision : public CHudWeaponsTest {
 protected:
  void Toggle(int on) { EXPECT_EQ(engine.messages.Send("NVGToggle", CMessageBuilder().Byte(on)), 1); }
  CHudNVG& nvg = g_hud.m_nvg;
};

// The alpha moves in steps of 20 between 30 and 220, starting from 110. "nvgadjustdown" and
// "-nvgadjust" lower it, "nvgadjustup" and "+nvgadjust" raise it.
TEST_F(NightVision, TheToggleAndTheAlphaSteps) {
  EXPECT_EQ(nvg.m_iFlags, 0);
  EXPECT_EQ(nvg.m_alpha, 110);
  // Every nonzero byte means on, not just 1.
  Toggle(3);
  EXPECT_EQ(nvg.m_iFlags, kHudDraw);
  const int downs[] = {90, 70, 50, 30, 30};
  for (int expected : downs) {
    engine.commands.Run("nvgadjustdown");
    EXPECT_EQ(nvg.m_alpha, expected);
  }
  engine.commands.Run("-nvgadjust");
  EXPECT_EQ(nvg.m_alpha, 30);
  // Nine steps up, alternating both names of the command: 30 + 9 x 20 = 210.
  for (int i = 0; i < 9; ++i) engine.commands.Run(i % 2 ? "+nvgadjust" : "nvgadjustup");
  EXPECT_EQ(nvg.m_alpha, 210);
  // The next step would be 230, which is cut to 220, and the one after it changes nothing.
  engine.commands.Run("nvgadjustup");
  engine.commands.Run("nvgadjustup");
  EXPECT_EQ(nvg.m_alpha, 220) << "capped";
  engine.messages.Send("NVGToggle", CMessageBuilder());  // a missing byte reads 255: on
  EXPECT_EQ(nvg.m_iFlags, kHudDraw);
  Toggle(0);
  EXPECT_EQ(nvg.m_iFlags, 0);
}

// In the plain mode one light is allocated, kept in m_light and moved on later frames. Its end
// lies 9999 seconds ahead, so nothing but the toggle, Reset or the engine takes it away.
TEST_F(NightVision, TheTintAndOnePersistentLightThatTheToggleEnds) {
  Toggle(1);
  g_hud.m_origin[0] = 1, g_hud.m_origin[1] = 2, g_hud.m_origin[2] = 3;
  // The scripted random results become the radius of the first and the second frame.
  engine.randomLongs = {760, 790};
  size_t mark = engine.log.Mark();
  EXPECT_EQ(nvg.Draw(5.0f), 1);
  EXPECT_EQ(engine.log.Args("fillRectBlend", mark), std::vector<std::string>{"0, 0, 640, 480, 50, 225, 50, 110"});
  EXPECT_EQ(engine.log.Args("effectsApi.allocDlight", mark), std::vector<std::string>{"0"});
  DynamicLight& light = engine.lights[0];
  // Draw time 5 plus 9999.
  EXPECT_EQ(light.die, 10004.0f);
  EXPECT_EQ((std::vector<int>{light.color[0], light.color[1], light.color[2]}), (std::vector<int>{50, 255, 50}));
  EXPECT_EQ((std::vector<float>{light.origin[0], light.origin[1], light.origin[2]}), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(light.radius, 760.0f);
  g_hud.m_origin[0] = 9;
  mark = engine.log.Mark();
  nvg.Draw(6.0f);
  EXPECT_EQ(engine.log.Count("effectsApi.allocDlight", mark), 0) << "the same light follows the player";
  EXPECT_EQ(light.origin[0], 9.0f);
  EXPECT_EQ(light.radius, 790.0f);
  EXPECT_EQ(engine.log.Args("randomLong", mark), std::vector<std::string>{"750, 800"});
  Toggle(0);
  EXPECT_EQ(light.die, 0.0f) << "switched off, the light ends at once";
  // The pointer is dropped with the light, so the next frame that draws allocates a new one.
  EXPECT_EQ(nvg.m_light, nullptr);

  // A light the engine let die is replaced.
  Toggle(1);
  nvg.Draw(7.0f);
  ASSERT_NE(nvg.m_light, nullptr);
  // The end now lies before the next draw at 8.0, so the kept pointer no longer stands for a
  // living light.
  nvg.m_light->die = 7.5f;
  mark = engine.log.Mark();
  nvg.Draw(8.0f);
  EXPECT_EQ(engine.log.Count("effectsApi.allocDlight", mark), 1);
  nvg.Reset();
  EXPECT_EQ(nvg.m_iFlags, 0);
  // The third allocation: one at 5.0, one at 7.0 and the replacement at 8.0. Reset has to end it
  // as the toggle does.
  EXPECT_EQ(engine.lights[2].die, 0.0f);
}

// In the fancy mode a light lives 0.1 s past its frame, so 5.0 gives 5.1 and 5.5 gives 5.6. It
// runs out by itself, and no pointer is kept.
TEST_F(NightVision, TheFancyLightIsNewEveryFrameAndSpectatorsGetNothing) {
  engine.cvars.Set("cl_fancy_nvg", "1");
  Toggle(1);
  size_t mark = engine.log.Mark();
  nvg.Draw(5.0f);
  nvg.Draw(5.5f);
  EXPECT_EQ(engine.log.Count("effectsApi.allocDlight", mark), 2);
  EXPECT_EQ(engine.lights[0].die, 5.1f);
  EXPECT_EQ(engine.lights[1].die, 5.6f);
  EXPECT_EQ(engine.lights[1].color[1], 255);
  EXPECT_EQ(nvg.m_light, nullptr);
  engine.spectatorOnly = 1;
  mark = engine.log.Mark();
  nvg.Draw(6.0f);
  EXPECT_EQ(engine.log.Count("fillRectBlend", mark), 0);
  EXPECT_EQ(engine.log.Count("effectsApi.allocDlight", mark), 0);
}

// The usual crosshair colour, 50 250 50, nearly matches the tint of 50 225 50. With night vision
// on, red and green change places and translucency is switched off.
TEST_F(NightVision, TheCrosshairTurnsRedAndSolid) {
  AnnounceThree();
  // Bit 28 of the held weapons matches the id 28 that CurWeapon makes current below.
  Hold(1u << 28);
  g_hud.m_fov = 90;
  engine.messages.Send("CurWeapon", CMessageBuilder().Byte(1).Char(28).Char(30));
  PredictionOutputs = PredictionOutputsRecord{};
  SpectatorState.mode = 0;
  CrosshairValues v{};
  Toggle(1);
  ASSERT_TRUE(g_hud.m_ammo.DynamicCrosshairValues(&v));
  EXPECT_EQ((std::vector<int>{v.r, v.g, v.b, v.translucent}), (std::vector<int>{250, 50, 50, 0}));
  Toggle(0);
  ASSERT_TRUE(g_hud.m_ammo.DynamicCrosshairValues(&v));
  EXPECT_EQ((std::vector<int>{v.r, v.g, v.b, v.translucent}), (std::vector<int>{50, 250, 50, 1}));
}

}  // namespace

namespace {

// A known engine build on a 1920 x 1080 video mode.
class SniperScope : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    // On a known build the video start stops without a number_0 sprite, so the scope would never
    // load its arcs.
    engine.files.Add("sprites/hud.txt", "1\nnumber_0 640 640hud7 0 0 20 24\n");
    engine.cvars.Set("host_ver", "4500");
    engine.cvars.SetFloat("vid_width", 1920.0f);
    engine.cvars.SetFloat("vid_height", 1080.0f);
  }
  // The bridge lives as long as the process; a build number left here would turn on
  // build-dependent parts in later tests.
  void TearDown() override { g_bridge.buildNumber = 0; }
  // Walks the HUD's linked list. With a null argument it tells whether a node without an element
  // got in.
  static bool Listed(const CHudBase* element) {
    for (HudElementNode* node = g_hud.m_elementList; node; node = node->next)
      if (node->element == element) return true;
    return false;
  }
  CHudSniperScope& scope = g_hud.m_sniperScope;
};

TEST_F(SniperScope, ArcsBordersAndCrossOnAWideScreenAtFov40Only) {
  StartHud();
  ASSERT_TRUE(Listed(&scope));
  const int* t = scope.m_textures;
  size_t mark = 0;
  const std::vector<std::string> loads = engine.log.Args("renderApi.loadTexture");
  // The spectator interface loads its pictures after the scope's four arcs.
  auto arcs = std::find(loads.begin(), loads.end(), "\"sprites/scope_arc_nw.tga\", null, 0, 6145");
  ASSERT_GE(loads.end() - arcs, 4);
  EXPECT_EQ(std::vector<std::string>(arcs, arcs + 4),
            (std::vector<std::string>{
                "\"sprites/scope_arc_nw.tga\", null, 0, 6145", "\"sprites/scope_arc_ne.tga\", null, 0, 6145",
                "\"sprites/scope_arc.tga\", null, 0, 6145", "\"sprites/scope_arc_sw.tga\", null, 0, 6145"}));
  EXPECT_EQ(engine.log.Count("renderApi.errorBox"), 0);
  // The scope is a square as high as the video mode, centred: (1920 - 1080) / 2 = 420, and 420 +
  // 1080 = 1500. These are video pixels, not HUD units.
  EXPECT_EQ(scope.m_left, 420.0f);
  EXPECT_EQ(scope.m_right, 1500.0f);

  g_hud.m_fov = 41;
  mark = engine.log.Mark();
  EXPECT_EQ(scope.Draw(1.0f), 0);
  EXPECT_TRUE(TriangleDrawing(engine.log, mark).empty());
  g_hud.m_fov = 40;
  mark = engine.log.Mark();
  EXPECT_EQ(scope.Draw(1.0f), 0);
  auto texture = [](int id) { return "texture 0 " + std::to_string(id); };
  // Four arcs of 540 x 540 meet at the centre (960, 540). The white texture then fills both sides,
  // the left one reaching two pixels into the scope, and draws the cross as lines one pixel thick
  // at row 541 and column 959.
  EXPECT_EQ(TriangleDrawing(engine.log, mark),
            (std::vector<std::string>{
                "mode 1", "bytes 0 0 0 255", texture(t[0]), RectText(420, 0, 960, 540), texture(t[1]),
                RectText(960, 0, 1500, 540), texture(t[2]), RectText(960, 540, 1500, 1080), texture(t[3]),
                RectText(420, 540, 960, 1080), texture(g_hud.m_whiteTexture), RectText(0, 0, 422, 1080),
                RectText(1500, 0, 1920, 1080), RectText(420, 541, 1500, 542), RectText(959, 0, 960, 1080)}));
  EXPECT_EQ(engine.log.Args("triangleApi.setCulling", mark), std::vector<std::string>{"1"});
  EXPECT_EQ(engine.log.Args("renderApi.selectTextureUnit", mark), std::vector<std::string>{"0"});

  // Copied as text before the shutdown, since t points into the scope's own array.
  const std::vector<std::string> ids = {std::to_string(t[0]), std::to_string(t[1]), std::to_string(t[2]),
                                        std::to_string(t[3])};
  mark = engine.log.Mark();
  HUD_Shutdown();
  // The scope is the first element to shut down; the radar's and the voice HUD's textures follow.
  std::vector<std::string> freed = engine.log.Args("renderApi.freeTexture", mark);
  ASSERT_GE(freed.size(), ids.size());
  EXPECT_EQ(std::vector<std::string>(freed.begin(), freed.begin() + 4), ids);
}

// Stands in for the engine's texture loader: 0 is its failure result, and any other name gets a
// valid handle.
int RefuseOneArc(const char* name, const uint8_t*, size_t, int) {
  return std::string(name) == "sprites/scope_arc.tga" ? 0 : 5;
}

TEST_F(SniperScope, AMissingArcShowsTheErrorBox) {
  // The start-up fills the bridge, so the loader can be swapped only after it, and it must be
  // swapped before the video start loads the arcs.
  StartHud(/*vidInit=*/false);
  g_bridge.render.loadTexture = RefuseOneArc;
  const size_t mark = engine.log.Mark();
  HUD_VidInit();
  EXPECT_EQ(
      engine.log.Args("renderApi.errorBox", mark),
      std::vector<std::string>{"\"^3Error^7: Cannot load Sniper Scope arcs. Check sprites/scope_arc*.tga files\n\""});
}

TEST_F(SniperScope, AnEngineWithoutABuildAfterOneWithItLeavesTheScopeOff) {
  StartHud();
  ASSERT_TRUE(Listed(&scope));
  engine.cvars.Set("host_ver", "");
  StartHud();  // the start-up reads the build of the engine it is handed, none here
  EXPECT_EQ(g_bridge.buildNumber, 0);
  EXPECT_FALSE(Listed(&scope));
}

// The element is not added to the list without a build number. Its VidInit is therefore called
// directly, and it must refuse by itself and leave the draw flag off.
TEST_F(SniperScope, WithoutTheEngineBuildItStaysOffTheListAndItsVidInitSaysSo) {
  engine.cvars.Set("host_ver", "");
  StartHud();
  EXPECT_FALSE(Listed(&scope));
  EXPECT_FALSE(Listed(nullptr));
  const size_t mark = engine.log.Mark();
  EXPECT_EQ(scope.VidInit(), 0);
  EXPECT_EQ(engine.log.Args("consolePrint", mark),
            std::vector<std::string>{"\"^3No Fornax Found Warning^7: CHudSniperScope is disabled!\n\""});
  EXPECT_EQ(scope.m_iFlags, 0);
}

}  // namespace
