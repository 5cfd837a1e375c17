// The ammunition element's drawings: the custom crosshair, the selection menu, the pickup history and the brass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bridge.h"
#include "hud/hud.h"
#include "hud/spectator_state.h"
#include "prediction/prediction_outputs.h"
#include "tests/hud_weapons_fixture.h"

namespace {

// The AK47 in hand (id 28: custom distance 4, growth 4, spread flags 3) on a known engine build.
class CustomCrosshair : public CHudWeaponsTest {
 protected:
  void SetUp() override {
    CHudWeaponsTest::SetUp();
    AnnounceThree();
    Hold(1u << 28);
    g_hud.m_fov = 90;
    engine.messages.Send("CurWeapon", CMessageBuilder().Byte(1).Char(28).Char(30));
    PredictionOutputs = PredictionOutputsRecord{};
    PredictionOutputs.playerFlags = 512;
    SpectatorState.mode = 0;
    reg.shotCounter = 0;
    reg.customSpread = 0.0f;
    reg.customLastShots = 0;
    reg.customLastTime = 0.0f;
    g_bridge.buildNumber = 4500;
    g_hud.m_hudScale = 1.0f;
    g_hud.m_whiteTexture = 77;
    engine.cvars.Set("xhair_enable", "1");
  }
  std::vector<std::string> Draw() {
    const size_t mark = engine.log.Mark();
    g_hud.m_ammo.DrawDynamicCrosshair();
    return TriangleDrawing(engine.log, mark);
  }
  // The four bars around (x0, y0) of one thickness, in drawing order: top, bottom, left, right.
  static std::vector<std::string> Bars(int x0, int y0, int thick, int gap, int len, bool top = true) {
    std::vector<std::string> out;
    if (top) out.push_back(RectText(x0, y0 - gap - len, x0 + thick, y0 - gap));
    out.push_back(RectText(x0, y0 + gap + thick, x0 + thick, y0 + gap + thick + len));
    out.push_back(RectText(x0 - gap - len, y0, x0 - gap, y0 + thick));
    out.push_back(RectText(x0 + gap + thick, y0, x0 + gap + thick + len, y0 + thick));
    return out;
  }
};

TEST_F(CustomCrosshair, DefaultsDrawFourGreenBarsAroundTheCentre) {
  // 640 x 480 at scale 1: k = 1, centre (320, 240), gap 4 (the fixed base), length 4, thickness 1.
  std::vector<std::string> expected = {"texture 0 77", "mode 4"};
  for (const std::string& bar : Bars(320, 240, 1, 4, 4)) {
    expected.push_back("color 0 1 0 1");
    expected.push_back(bar);
  }
  EXPECT_EQ(Draw(), expected);
  const size_t mark = engine.log.Mark();
  Draw();
  EXPECT_EQ(engine.log.Args("triangleApi.setBrightness", mark), std::vector<std::string>{"1"});
  EXPECT_EQ(engine.log.Args("triangleApi.setCulling", mark), std::vector<std::string>{"1"});
  EXPECT_EQ(engine.log.Args("renderApi.selectTextureUnit", mark), std::vector<std::string>{"0"});
}

TEST_F(CustomCrosshair, DotNoTopBarOutlinesAndTheAdditivePassOnAScaledScreen) {
  // Scale 2 on the 640 x 480 HUD: 960 rows, k = 2, centre (640, 480); thickness rint(2 x 3) = 6 so x0 = 637,
  // y0 = 477; gap rint(2 x (4 + 1.5)) = 11, length 10, outline 2.
  engine.cvars.Set("xhair_thick", "3");
  engine.cvars.Set("xhair_size", "5");
  engine.cvars.Set("xhair_gap", "1.5");
  engine.cvars.Set("xhair_dot", "1");
  engine.cvars.Set("xhair_t", "1");
  engine.cvars.Set("xhair_pad", "2.9");
  engine.cvars.Set("xhair_additive", "1");
  engine.cvars.Set("xhair_color", "255 0 0 51");
  g_hud.m_hudScale = 2.0f;
  std::vector<std::string> rects = {RectText(637, 477, 643, 483)};
  for (const std::string& bar : Bars(637, 477, 6, 11, 10, /*top=*/false)) rects.push_back(bar);
  std::vector<std::string> expected = {"texture 0 77", "mode 5"};
  for (const std::string& r : rects) {
    expected.push_back("color 1 0 0 0.2");
    expected.push_back(r);
  }
  expected.push_back("mode 4");
  auto ring = [](int l, int t, int r, int b, int w) {
    return std::vector<std::string>{RectText(l - w, t - w, r + w, t), RectText(l - w, b, r + w, b + w),
                                    RectText(l - w, t, l, b), RectText(r, t, r + w, b)};
  };
  const int boxes[][4] = {{637, 477, 643, 483}, {637, 494, 643, 504}, {616, 477, 626, 483}, {654, 477, 664, 483}};
  for (const auto& b : boxes) {
    expected.push_back("color 0 0 0 0.2");
    for (const std::string& r : ring(b[0], b[1], b[2], b[3], 2)) expected.push_back(r);
  }
  EXPECT_EQ(Draw(), expected);
}

TEST_F(CustomCrosshair, ColourTextsAreReadInOrderAndClamped) {
  struct Case {
    const char* text;
    const char* color;
  };
  const Case cases[] = {{"10 20 30 40", "color 0.0392157 0.0784314 0.117647 0.156863"},
                        {"255 51", "color 1 0.2 0 1"},  // the numbers read replace the defaults in order
                        {"", "color 0 1 0 1"},
                        {"999 -4 0 300", "color 1 0 0 1"},
                        {"-5", "color 0 1 0 1"}};
  for (const Case& c : cases) {
    engine.cvars.Set("xhair_color", c.text);
    const std::vector<std::string> drawing = Draw();
    ASSERT_GE(drawing.size(), 3u) << c.text;
    EXPECT_EQ(drawing[2], c.color) << c.text;
  }
}

TEST_F(CustomCrosshair, ShotsGrowTheGapByTheScaleAndTimeShrinksIt) {
  engine.cvars.Set("xhair_gap_useweaponvalue", "1");
  engine.cvars.Set("xhair_dynamic_scale", "2");
  auto leftGap = [this] {
    const std::vector<std::string> d = Draw();
    // The left bar is the third rectangle: x2 = 320 - gap.
    std::istringstream in(d.at(7).substr(5));
    int l, t, r, b;
    in >> l >> t >> r >> b;
    return 320 - r;
  };
  engine.time = 1.0f;
  EXPECT_EQ(leftGap(), 4) << "standing: the weapon's distance";
  reg.shotCounter = 1;
  EXPECT_EQ(leftGap(), 12) << "a shot adds growth 4 x scale 2";
  engine.time = 1.1f;  // 12 - (12 x 0.013 + 0.1) x 0.1 x 100 = 9.44
  EXPECT_EQ(leftGap(), 9);
  engine.time = 0.5f;  // time going back shrinks nothing
  EXPECT_EQ(leftGap(), 9);
  reg.shotCounter = 2;
  for (int shot = 3; shot < 6; ++shot) {
    reg.shotCounter = shot;
    leftGap();
  }
  EXPECT_EQ(leftGap(), 15) << "capped at 15";

  // In the air the distance doubles: (8 - 4) x 2 + 4 = 12 is the floor of the spread.
  reg.customSpread = 0.0f;
  PredictionOutputs.playerFlags = 0;
  EXPECT_EQ(leftGap(), 12);
  // The speed must pass the threshold of 140, not only reach it.
  reg.customSpread = 0.0f;
  PredictionOutputs.playerFlags = 512;
  PredictionOutputs.playerSpeed = 140.0f;
  EXPECT_EQ(leftGap(), 4);
  PredictionOutputs.playerSpeed = 141.0f;  // 6: (6 - 4) x 2 + 4 = 8
  EXPECT_EQ(leftGap(), 8);
  engine.cvars.Set("xhair_dynamic_move", "0");
  reg.customSpread = 0.0f;
  EXPECT_EQ(leftGap(), 4) << "no movement rules";
}

TEST_F(CustomCrosshair, HugeValuesStayBounded) {
  engine.cvars.Set("xhair_size", "1e30");
  engine.cvars.Set("xhair_gap", "-1e30");
  engine.cvars.Set("xhair_thick", "nan");
  engine.cvars.Set("xhair_pad", "3e38");
  const std::vector<std::string> d = Draw();
  EXPECT_EQ(d.size(), 2u + 8u + 4u + 16u);  // four bars and their outlines, none lost to an overflow
}

TEST_F(CustomCrosshair, TheLineCrosshairWithoutTheBuildOrTheSwitch) {
  g_hud.m_vidWidth = 640;
  g_hud.m_vidHeight = 480;
  for (int variant = 0; variant < 2; ++variant) {
    g_bridge.buildNumber = variant == 0 ? 0 : 4500;
    engine.cvars.Set("xhair_enable", variant == 0 ? "1" : "0");
    const std::vector<std::string> d = Draw();
    ASSERT_FALSE(d.empty()) << variant;
    EXPECT_EQ(d.back(), "mode 0") << "the line crosshair ends in mode 0, variant " << variant;
  }
}

}  // namespace

namespace {

// The selection menu beside the radar (right edge 128): buckets 20 x 20, the USP's chosen icon 80 x 40.
class SelectionMenu : public CHudWeaponsTest {
 protected:
  void SetUp() override {
    CHudWeaponsTest::SetUp();
    AnnounceThree();
    // A second pistol with two ammunition types and no sprites, and a weapon in the last cell of column 3.
    ASSERT_EQ(engine.messages.Send("WeaponList", WeaponList("weapon_glock18", 10, 120, 11, 60, 1, 1, 17)), 1);
    ASSERT_EQ(engine.messages.Send("WeaponList", WeaponList("weapon_p90", -1, 255, -1, 255, 3, 22, 30)), 1);
    Hold((1u << 16) | (1u << 17) | (1u << 28) | (1u << 29) | (1u << 30));
    reg.ammo[6] = 50;
    reg.ammo[10] = 60;
    reg.ammo[11] = 30;
  }
  // "x y" of every additive sprite draw from the mark.
  std::vector<std::string> Places(size_t mark) const {
    std::vector<std::string> out;
    for (const std::string& a : engine.log.Args("drawSpriteAdditive", mark)) {
      const size_t first = a.find(", ") + 2;
      const size_t second = a.find(", ", first);
      const size_t third = a.find(", ", second + 2);
      out.push_back(a.substr(first, second - first) + " " + a.substr(second + 2, third - second - 2));
    }
    return out;
  }
};

TEST_F(SelectionMenu, TheActiveColumnShowsIconsAndBarsTheOthersBuckets) {
  g_hud.m_ammo.DrawSelectionMenu();
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive"), 0) << "nothing without a selection";
  engine.commands.Run("slot2");  // the USP
  ASSERT_EQ(reg.selectedWeapon, &reg.weapons[16]);
  const size_t mark = engine.log.Mark();
  g_hud.m_ammo.DrawSelectionMenu();
  // Buckets from 128 + 10; the active column is as wide as the USP's chosen icon.
  EXPECT_EQ(Places(mark),
            (std::vector<std::string>{"138 10", "163 10", "248 10", "273 10", "298 10", "163 30", "163 30", "163 75"}));
  EXPECT_EQ(engine.log.Args("fillRect", mark),
            (std::vector<std::string>{"138, 30, 20, 20, 255, 16, 16, 96",  // the AK47 without ammunition
                                      "173, 30, 10, 4, 0, 160, 0, 255",    // the USP: 50 of 100
                                      "183, 30, 10, 4, 255, 160, 0, 128",
                                      "173, 75, 10, 4, 0, 160, 0, 255",  // the Glock: 60 of 120, 30 of 60
                                      "183, 75, 10, 4, 255, 160, 0, 128", "198, 75, 10, 4, 0, 160, 0, 255",
                                      "208, 75, 10, 4, 255, 160, 0, 128",
                                      "248, 30, 20, 20, 255, 160, 0, 128",     // the knife
                                      "273, 30, 20, 20, 255, 160, 0, 128"}));  // position 22 takes part
  // The chosen icon, its frame and the other icon in the usable colour x 192 / 255.
  const std::vector<std::string> sprites = engine.log.Args("setSprite", mark);
  ASSERT_EQ(sprites.size(), 8u);
  for (size_t i = 5; i < 8; ++i) EXPECT_EQ(sprites[i].substr(sprites[i].find(", ")), ", 192, 120, 0") << i;
  const std::vector<std::string> draws = engine.log.Args("drawSpriteAdditive", mark);
  EXPECT_NE(draws[5].find(", 0 80 20 60"), std::string::npos) << draws[5];  // the USP's weapon_s rectangle
  EXPECT_NE(draws[6].find(", 0 170 0 45"), std::string::npos) << draws[6];  // the selection frame

  // Unusable weapons of the active column are dark red.
  reg.ammo[10] = reg.ammo[11] = 0;
  const size_t red = engine.log.Mark();
  g_hud.m_ammo.DrawSelectionMenu();
  const std::vector<std::string> again = engine.log.Args("setSprite", red);
  EXPECT_EQ(again.back().substr(again.back().find(", ")), ", 128, 8, 8");
}

TEST_F(SelectionMenu, TheMarkerHasNoActiveColumnAndAnEmptiedColumnBecomesTheMarker) {
  reg.selectedWeapon = MenuOpenNothingChosen;
  size_t mark = engine.log.Mark();
  g_hud.m_ammo.DrawSelectionMenu();
  EXPECT_EQ(Places(mark), (std::vector<std::string>{"138 10", "163 10", "188 10", "213 10", "238 10"}));
  EXPECT_EQ(engine.log.Count("fillRect", mark), 5);  // every weapon as a bucket

  reg.selectedWeapon = &reg.weapons[17];
  Hold((1u << 28) | (1u << 29));  // both pistols gone: column 1 is empty
  g_hud.m_ammo.DrawSelectionMenu();
  EXPECT_EQ(reg.selectedWeapon, MenuOpenNothingChosen);
  reg.selectedWeapon = &reg.weapons[28];
  Hold(1u << 29);  // column 0 is left alone
  g_hud.m_ammo.DrawSelectionMenu();
  EXPECT_EQ(reg.selectedWeapon, &reg.weapons[28]);
}

}  // namespace
