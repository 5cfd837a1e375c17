// The ammunition element's drawings: the custom crosshair, the selection menu, the pickup history and the brass.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/prediction_outputs.h"
#include "core/spectator_state.h"
#include "hud/hud.h"
#include "tests/hud_weapons_fixture.h"
#include "tests/testengine/drawn_text.h"

namespace {

// The AK47 in hand (id 28: custom distance 4, growth 4, spread flags 3) on a known engine build.
class CustomCrosshair : public CHudWeaponsTest {
 protected:
  // The prediction, spectator, bridge and weapon state is global, so everything the crosshair
  // reads is set here and the spread starts from zero. The player flags of 512 stand for being on
  // the ground; the growth test clears them to put the player in the air.
  void SetUp() override {
    CHudWeaponsTest::SetUp();
    AnnounceThree();
    Hold(1u << 28);
    g_client.fov = 90;
    engine.messages.Send("CurWeapon", CMessageBuilder().Byte(1).Char(28).Char(30));
    PredictionOutputs = PredictionOutputsRecord{};
    PredictionOutputs.playerFlags = 512;
    SpectatorState.mode = 0;
    reg.shotCounter = 0;
    reg.customSpread = 0.0f;
    reg.customLastShots = 0;
    reg.customLastTime = 0.0f;
    g_bridge.buildNumber = 4500;
    g_client.hudScale = 1.0f;
    g_hud.m_whiteTexture = 77;
    engine.cvars.Set("xhair_enable", "1");
  }
  // Draws one frame and returns only the triangle calls made after the mark. A draw also updates
  // the stored spread, so calling this twice isn't neutral when shots or time have changed.
  std::vector<std::string> Draw() {
    const size_t mark = engine.log.Mark();
    g_hud.m_ammo.DrawDynamicCrosshair();
    return TriangleDrawing(engine.log, mark);
  }
  // The four bars around (x0, y0) of one thickness, in drawing order: top, bottom, left, right.
  static std::vector<std::string> Bars(int x0, int y0, int thick, int gap, int len, bool top = true) {
    // (x0, y0) is the top left corner of the centre square, so the bottom and right bars start one
    // thickness further out than the top and left ones. With thickness 1, gap 4 and length 4
    // around (320, 240) the top bar is 232 to 236 and the bottom bar 245 to 249.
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
  // The second draw checks state calls that the drawing list above doesn't contain. Brightness,
  // culling and the texture unit are each set once per draw, not once per bar.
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
  // The pad of 2.9 ends as an outline 2 wide: the fraction is dropped and the screen scale of 2
  // isn't applied, unlike the thickness, the gap and the length.
  engine.cvars.Set("xhair_pad", "2.9");
  engine.cvars.Set("xhair_additive", "1");
  // The fourth number is the alpha, 51 / 255 = 0.2. The outlines keep it while their colour is
  // black.
  engine.cvars.Set("xhair_color", "255 0 0 51");
  g_client.hudScale = 2.0f;
  std::vector<std::string> rects = {RectText(637, 477, 643, 483)};
  for (const std::string& bar : Bars(637, 477, 6, 11, 10, /*top=*/false)) rects.push_back(bar);
  std::vector<std::string> expected = {"texture 0 77", "mode 5"};
  for (const std::string& r : rects) {
    expected.push_back("color 1 0 0 0.2");
    expected.push_back(r);
  }
  // Only the coloured rectangles are additive. Adding black would change nothing on the screen, so
  // the mode goes back to 4 before the outlines, which follow as a second pass over all boxes.
  expected.push_back("mode 4");
  // The top and bottom strips reach over the corners and the side strips run only between them.
  // The strips never overlap, which matters with a translucent outline because a doubled corner
  // would look darker.
  auto ring = [](int l, int t, int r, int b, int w) {
    return std::vector<std::string>{RectText(l - w, t - w, r + w, t), RectText(l - w, b, r + w, b + w),
                                    RectText(l - w, t, l, b), RectText(r, t, r + w, b)};
  };
  // The boxes come in the order they were filled: dot, bottom, left, right. The bottom bar starts
  // at 477 + 11 + 6 = 494, the left one ends at 637 - 11 = 626 and the right one starts at 637 +
  // 11 + 6 = 654.
  const int boxes[][4] = {{637, 477, 643, 483}, {637, 494, 643, 504}, {616, 477, 626, 483}, {654, 477, 664, 483}};
  for (const auto& b : boxes) {
    expected.push_back("color 0 0 0 0.2");
    for (const std::string& r : ring(b[0], b[1], b[2], b[3], 2)) expected.push_back(r);
  }
  EXPECT_EQ(Draw(), expected);
}

// Numbers that can't be read keep the defaults 0 255 0 255, and those read are clamped to 0 to
// 255. So "-5" sets red to 0 and looks just like the default green.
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
    // Entries 0 and 1 are the texture and the mode, so entry 2 is the first bar's colour.
    EXPECT_EQ(drawing[2], c.color) << c.text;
  }
}

TEST_F(CustomCrosshair, ShotsGrowTheGapByTheScaleAndTimeShrinksIt) {
  engine.cvars.Set("xhair_gap_useweaponvalue", "1");
  engine.cvars.Set("xhair_dynamic_scale", "2");
  // Reads the gap back from the drawing. After the two state entries come pairs of colour and
  // rectangle, which puts the left bar at entry 7, and substr(5) skips the word before its
  // numbers. Each call draws a frame and so advances the spread, which makes the order of the
  // steps below significant.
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
  // The spread grows when the shot counter differs from the one stored at the last draw: 4 + 4 x 2
  // = 12.
  reg.shotCounter = 1;
  EXPECT_EQ(leftGap(), 12) << "a shot adds growth 4 x scale 2";
  engine.time = 1.1f;  // 12 - (12 x 0.013 + 0.1) x 0.1 x 100 = 9.44
  EXPECT_EQ(leftGap(), 9);
  engine.time = 0.5f;  // time going back shrinks nothing
  EXPECT_EQ(leftGap(), 9);
  // The clock stays at 0.5, so nothing shrinks between these shots. The first one drawn already
  // takes 9.44 to 17.44, which is cut to 15, and the later ones can't pass that limit.
  reg.shotCounter = 2;
  for (int shot = 3; shot < 6; ++shot) {
    reg.shotCounter = shot;
    leftGap();
  }
  EXPECT_EQ(leftGap(), 15) << "capped at 15";

  // In the air the distance doubles: (8 - 4) x 2 + 4 = 12 is the floor of the spread.
  reg.customSpread = 0.0f;
  // The spread was cleared just before. Otherwise the 15 left from the shots would hide the
  // smaller floor of 12.
  PredictionOutputs.playerFlags = 0;
  EXPECT_EQ(leftGap(), 12);
  // The speed must pass the threshold of 140, not only reach it.
  reg.customSpread = 0.0f;
  PredictionOutputs.playerFlags = 512;
  PredictionOutputs.playerSpeed = 140.0f;
  EXPECT_EQ(leftGap(), 4);
  PredictionOutputs.playerSpeed = 141.0f;  // 6: (6 - 4) x 2 + 4 = 8
  EXPECT_EQ(leftGap(), 8);
  // The speed is still 141 here, so only the switch explains the return to 4. The spread is
  // cleared again because it would otherwise stay at 8 with the clock standing still.
  engine.cvars.Set("xhair_dynamic_move", "0");
  reg.customSpread = 0.0f;
  EXPECT_EQ(leftGap(), 4) << "no movement rules";
}

// Texts that parse to infinite, huge or non-numeric values must be bounded before they become
// integer coordinates. The test checks the number of entries and not their places: 2 state
// entries, 4 bars of 2 entries, then 4 outline colours with 4 strips each make 30.
TEST_F(CustomCrosshair, HugeValuesStayBounded) {
  engine.cvars.Set("xhair_size", "1e30");
  engine.cvars.Set("xhair_gap", "-1e30");
  engine.cvars.Set("xhair_thick", "nan");
  engine.cvars.Set("xhair_pad", "3e38");
  const std::vector<std::string> d = Draw();
  EXPECT_EQ(d.size(), 2u + 8u + 4u + 16u);  // four bars and their outlines, none lost to an overflow
}

// The custom crosshair needs both a known engine build and the switch. Each variant takes away one
// of them, and both must fall back to the line crosshair rather than draw nothing.
TEST_F(CustomCrosshair, TheLineCrosshairWithoutTheBuildOrTheSwitch) {
  g_client.vidWidth = 640;
  g_client.vidHeight = 480;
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
  // The held weapons are given as a mask with one bit per weapon id. The ammunition counts are set
  // by type: 6 for the USP, 10 and 11 for the Glock. The AK47 gets none, which makes it the
  // unusable weapon of the menu.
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
    // The logged arguments are frame, x, y and the source rectangle, separated by a comma and a
    // space. The second and third are cut out, so places can be compared without the rectangles.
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

// Follows one menu through its three kinds of output: places, filled bars and colours. Inactive
// columns are 20 wide plus a space of 5. The active one takes the icon's 80 plus 5, which moves
// the next column from 163 to 248. Inside it the rows step by 40 + 5, from 30 to 75.
TEST_F(SelectionMenu, TheActiveColumnShowsIconsAndBarsTheOthersBuckets) {
  g_hud.m_ammo.DrawSelectionMenu();
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive"), 0) << "nothing without a selection";
  // Slots are numbered from 1 and columns from 0, so slot2 opens column 1, where both pistols are.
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

// The marker means the menu is open with no weapon chosen. No column is then widened, so the
// numbers stand 25 apart from 138 to 238 and the five held weapons are plain buckets.
TEST_F(SelectionMenu, TheMarkerHasNoActiveColumnAndAnEmptiedColumnBecomesTheMarker) {
  reg.selectedWeapon = MenuOpenNothingChosen;
  size_t mark = engine.log.Mark();
  g_hud.m_ammo.DrawSelectionMenu();
  EXPECT_EQ(Places(mark), (std::vector<std::string>{"138 10", "163 10", "188 10", "213 10", "238 10"}));
  EXPECT_EQ(engine.log.Count("fillRect", mark), 5);  // every weapon as a bucket

  reg.selectedWeapon = &reg.weapons[17];
  // The selection points into the weapon records, which stay even when the weapon is no longer
  // held. The draw itself notices the empty column and swaps the pointer for the marker, so
  // drawing can change the selection. The next step shows that this doesn't happen for column 0.
  Hold((1u << 28) | (1u << 29));  // both pistols gone: column 1 is empty
  g_hud.m_ammo.DrawSelectionMenu();
  EXPECT_EQ(reg.selectedWeapon, MenuOpenNothingChosen);
  reg.selectedWeapon = &reg.weapons[28];
  Hold(1u << 29);  // column 0 is left alone
  g_hud.m_ammo.DrawSelectionMenu();
  EXPECT_EQ(reg.selectedWeapon, &reg.weapons[28]);
}

}  // namespace

namespace {

// The history over the 640 x 480 HUD: rows 40 high (the USP's chosen icon), digits 24 high, so row r lies at
// 480 - 80 - 45 r - 72 = 328 - 45 r and rows 0 to 5 fit below 380.
class History : public CHudWeaponsTest {
 protected:
  // Learning the digits lets the captured sprite draws be read back as numbers. The time of 10 is
  // the base for the expiry times, with pickups lasting until 15 by default.
  void SetUp() override {
    CHudWeaponsTest::SetUp();
    AnnounceThree();
    capture.LearnDigits(engine);
    g_client.time = 10.0f;
  }
  // The handler must report each pickup as handled, even one that adds no row or names an unknown
  // sprite.
  void Pickup(const char* message, const CMessageBuilder& m) { EXPECT_EQ(engine.messages.Send(message, m), 1); }
  CDrawnText capture;
};

// A row is placed by its index, and its colour is worked out again at each draw: red or orange by
// the weapon's present ammunition, then scaled by the time left. The scale is 80 per second,
// limited to 255, so fading starts at 255 / 80 = 3.1875 seconds before the end.
TEST_F(History, RowsStackUpwardsInTheirColoursAndFadeOverTheLastSeconds) {
  ASSERT_EQ(PickupHistory::historyRowHeight, 40);
  Pickup("AmmoPickup", CMessageBuilder().Byte(6).Byte(0));
  EXPECT_EQ(reg.history.nextRow, 0) << "an amount of 0 adds no row";
  Pickup("AmmoPickup", CMessageBuilder().Byte(6).Byte(30));
  Pickup("WeapPickup", CMessageBuilder().Byte(16));  // the USP without ammunition
  size_t mark = engine.log.Mark();
  EXPECT_EQ(reg.history.Draw(10.0f), 1);
  const std::vector<std::string> draws = engine.log.Args("drawSpriteAdditive", mark);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0], "0, 616, 328, 0 18 72 90");  // the ammunition icon of type 6 at W - 24
  EXPECT_EQ(draws[1], "0, 560, 283, 0 80 0 20");   // the weapon icon at W - its width, one row up
  const std::vector<DrawnRun> runs = capture.Runs(engine, mark);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "30");
  // The digits end half a digit width left of the icon: 616 - 10 = 606.
  EXPECT_EQ(runs[0].endX, 606);
  EXPECT_EQ(runs[0].y, 328);
  EXPECT_EQ((std::vector<int>{runs[0].r, runs[0].g, runs[0].b}), (std::vector<int>{255, 160, 0}));
  std::vector<std::string> colours = engine.log.Args("setSprite", mark);
  EXPECT_EQ(colours.back().substr(colours.back().find(", ")), ", 255, 16, 16") << "red without ammunition";

  struct Step {
    float time;
    const char* colour;  // of the weapon row, usable now
  };
  // Ammunition given after the pickup turns the row from red to orange, because the colour isn't
  // stored with the entry. With one second left the scale is 80, and 160 x 80 / 255 gives 50.
  reg.ammo[6] = 10;
  const Step steps[] = {{11.8125f, ", 255, 160, 0"},  // 3.1875 s left: still full
                        {11.9f, ", 248, 155, 0"},     // 3.1 s: 248 / 255
                        {14.0f, ", 80, 50, 0"}};
  for (const Step& step : steps) {
    mark = engine.log.Mark();
    reg.history.Draw(step.time);
    colours = engine.log.Args("setSprite", mark);
    ASSERT_EQ(colours.size(), 2u) << step.time;
    EXPECT_EQ(colours.back().substr(colours.back().find(", ")), step.colour) << step.time;
  }
  mark = engine.log.Mark();
  reg.history.Draw(15.0f);
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive", mark), 0) << "gone at its end";
  EXPECT_EQ(reg.history.nextRow, 0) << "the next pickup starts at the bottom again";
}

// The variable is cut to whole seconds, so 2.9 counts as 2 and a pickup at 11 expires at 13. A
// draw also shortens older entries that would outlast the new setting, here from 15 to 13. An
// entry is cleared by a draw at its expiry time, not only after it.
TEST_F(History, ALowerHistoryTimeCutsTheRowsShown) {
  Pickup("AmmoPickup", CMessageBuilder().Byte(6).Byte(30));
  EXPECT_EQ(reg.history.entries[0].expire, 15.0f);
  engine.cvars.Set("hud_drawhistory_time", "2.9");
  g_client.time = 11.0f;
  Pickup("WeapPickup", CMessageBuilder().Byte(29));
  EXPECT_EQ(reg.history.entries[1].expire, 13.0f);
  reg.history.Draw(11.0f);
  EXPECT_EQ(reg.history.entries[0].expire, 13.0f) << "cut to two seconds after this draw";
  reg.history.Draw(13.0f);
  EXPECT_EQ(reg.history.entries[0].type, 0);
  EXPECT_EQ(reg.history.entries[1].type, 0);
}

// Two limits send the next pickup back to row 0: the height and the number of entries. Measured
// from the bottom, row 5 lies at 152 + 5 x 45 = 377 and row 6 at 422, above the limit of 380. Only
// the overwritten row changes; row 1 keeps its count of 2.
TEST_F(History, PickupsOverwriteFromRowZeroWhenTooHighOrFull) {
  for (int i = 0; i < 6; ++i) Pickup("AmmoPickup", CMessageBuilder().Byte(6).Byte(i + 1));
  EXPECT_EQ(reg.history.nextRow, 6);
  Pickup("AmmoPickup", CMessageBuilder().Byte(6).Byte(77));  // row 6 would climb above 380
  EXPECT_EQ(reg.history.entries[0].count, 77);
  EXPECT_EQ(reg.history.entries[1].count, 2);
  EXPECT_EQ(reg.history.nextRow, 1);

  // Low rows: all twelve fit, the thirteenth goes to row 0.
  reg.history.Clear();
  // At height 0 the rows are 5 apart, so row 11 lies at 152 + 55 = 207 and the height limit no
  // longer applies. That leaves the twelve entries as the only limit.
  PickupHistory::historyRowHeight = 0;
  for (int i = 0; i < 13; ++i) Pickup("AmmoPickup", CMessageBuilder().Byte(2).Byte(i + 1));
  EXPECT_EQ(reg.history.entries[11].count, 12);
  EXPECT_EQ(reg.history.entries[0].count, 13);
}

// An unknown item is reported on the console and takes a row of type 0, which draws as a gap, so
// later pickups still land above it. The known one is placed by its width with a margin of 10: 640
// - 128 - 10 = 502.
TEST_F(History, ItemsByHudSpriteNameAndUnknownNamesUseTheirRow) {
  Pickup("ItemPickup", CMessageBuilder().String("radar"));
  size_t mark = engine.log.Mark();
  Pickup("ItemPickup", CMessageBuilder().String("item_nothing"));
  EXPECT_EQ(engine.log.Args("conPrintf", mark),
            std::vector<std::string>{"\"GetSpriteIndex: item_nothing sprite not found\n\""});
  EXPECT_EQ(reg.history.nextRow, 2);
  EXPECT_EQ(reg.history.entries[1].type, 0);
  mark = engine.log.Mark();
  reg.history.Draw(10.0f);
  EXPECT_EQ(engine.log.Args("drawSpriteAdditive", mark), std::vector<std::string>{"0, 502, 328, 0 128 0 128"});
  // Weapon ids outside the records draw nothing.
  Pickup("WeapPickup", CMessageBuilder().Byte(200));
  mark = engine.log.Mark();
  reg.history.Draw(10.0f);
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive", mark), 1);
}

}  // namespace

namespace {

// Digits 20 wide and 24 high; the icon "bucket1" is 20 x 20.
class SecondaryAmmo : public CHudWeaponsTest {
 protected:
  // With a frame time of 1, one call of Draw stands for one second of fading.
  void SetUp() override {
    CHudWeaponsTest::SetUp();
    capture.LearnDigits(engine);
    g_client.frameTime = 1.0;
  }
  void Value(int index, int value) {
    EXPECT_EQ(engine.messages.Send("SecAmmoVal", CMessageBuilder().Byte(index).Byte(value)), 1);
  }
  CHudAmmoSecondary& element = g_hud.m_ammoSecondary;
  CDrawnText capture;
};

// The values are laid out from the icon to the left, with the highest index first. From 600, a
// half digit of 10 and three digits of 20 put 150 at 530, and its bar is at 520. From there 12
// starts at 520 - 10 - 40 = 470 and 5 at 460 - 10 - 20 = 430.
TEST_F(SecondaryAmmo, ValuesAreDrawnRightToLeftWithBarsBesideTheIcon) {
  EXPECT_EQ(engine.messages.Send("SecAmmoIcon", CMessageBuilder().String("bucket1")), 1);
  Value(1, 5);
  Value(2, 12);
  Value(3, 150);
  EXPECT_EQ(element.m_iFlags & kHudDraw, kHudDraw);
  const size_t mark = engine.log.Mark();
  EXPECT_EQ(element.Draw(1.0f), 1);
  // y = 480 - 96 + 20; the icon at 640 - 20 - 20; each value a half digit and its digits further left.
  EXPECT_EQ(engine.log.Args("drawSpriteAdditive", mark).front(), "0, 600, 404, 0 20 0 20");
  std::vector<std::string> texts;
  std::vector<int> xs;
  for (const DrawnRun& run : capture.Runs(engine, mark)) {
    texts.push_back(run.text);
    xs.push_back(run.x);
    EXPECT_EQ((std::vector<int>{run.r, run.g, run.b}), (std::vector<int>{200, 125, 0})) << "fade 200";
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"150", "12", "5"}));
  EXPECT_EQ(xs, (std::vector<int>{530, 470, 430}));
  EXPECT_EQ(engine.log.Args("fillRect", mark),
            (std::vector<std::string>{"520, 404, 2, 24, 200, 125, 0, 200", "460, 404, 2, 24, 200, 125, 0, 200",
                                      "420, 404, 2, 24, 200, 125, 0, 200"}));
}

// A received value sets the fade to 200. Five draws of one second bring it down to 100 and three
// more leave it there, so the number stays visible while the sum of the values isn't zero.
TEST_F(SecondaryAmmo, TheFadeSettlesAtTheFloorAndAZeroSumStopsTheDrawing) {
  Value(0, 3);
  EXPECT_EQ(element.m_fade, 200.0f);
  for (int second = 0; second < 5; ++second) element.Draw(1.0f);
  EXPECT_EQ(element.m_fade, 100.0f);
  for (int second = 0; second < 3; ++second) element.Draw(1.0f);
  const size_t mark = engine.log.Mark();
  element.Draw(1.0f);
  // Without an icon: x = 640 - 40, y = 480 - 96 + 24; the floor keeps alpha 100.
  const std::vector<DrawnRun> runs = capture.Runs(engine, mark);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].x, 600 - 10 - 20);
  EXPECT_EQ(runs[0].y, 408);
  EXPECT_EQ(runs[0].g, 160 * 100 / 255);
  EXPECT_EQ(engine.log.Count("fillRect", mark), 0) << "index 0 has no bar";

  Value(0, 0);
  EXPECT_EQ(element.m_iFlags & kHudDraw, 0);
  // An index outside the values must not be stored or switch the drawing on, and the message
  // without any bytes after it is accepted without changing a value.
  Value(7, 9);  // ignored
  EXPECT_EQ(element.m_iFlags & kHudDraw, 0);
  EXPECT_EQ(engine.messages.Send("SecAmmoVal", CMessageBuilder()), 1);
  EXPECT_EQ(element.m_values[0], 0);
  Value(2, 1);
  EXPECT_EQ(element.m_iFlags & kHudDraw, kHudDraw);
  element.Reset();
  EXPECT_EQ(element.m_fade, 0.0f);
  EXPECT_EQ(element.m_values[2], 1) << "values survive a reset";
}

// A failed icon lookup leaves -1 as the index, and the draw goes on with an empty rectangle. The
// missing width and height show in its place: 640 - 0 - 20 = 620 and 480 - 96 + 0 = 384.
TEST_F(SecondaryAmmo, AnUnknownIconDrawsEmptyAndHiddenPartsDrawNothing) {
  size_t mark = engine.log.Mark();
  engine.messages.Send("SecAmmoIcon", CMessageBuilder().String("no_such_icon"));
  EXPECT_EQ(element.m_icon, -1);
  EXPECT_EQ(engine.log.Count("conPrintf", mark), 1);
  Value(1, 4);
  mark = engine.log.Mark();
  element.Draw(1.0f);
  EXPECT_EQ(engine.log.Args("drawSpriteAdditive", mark).front(), "0, 620, 384, 0 0 0 0");
  // Hidden drawing still returns 1, so the return value doesn't tell whether anything was shown.
  g_client.hiddenParts = 4;
  mark = engine.log.Mark();
  EXPECT_EQ(element.Draw(1.0f), 1);
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive", mark), 0);
}

}  // namespace

namespace {

class Brass : public CHudWeaponsTest {
 protected:
  // Origin (10, 20, 30), velocity (100, 0, -10), rotation byte 64 (90 degrees), model 7, sound 1, life 25.
  static CMessageBuilder Message(int rotation, int player) {
    // Coordinates and velocities travel as eighths in shorts: 80 is 10 units and -80 is -10. The
    // three shorts 1, 2 and 3 between origin and velocity don't appear in the expected results. A
    // rotation byte of 64 is 64 x 360 / 256 = 90 degrees.
    CMessageBuilder m;
    m.Byte(0).Short(80).Short(160).Short(240).Short(1).Short(2).Short(3).Short(800).Short(0).Short(-80);
    m.Char(rotation).Short(7).Byte(1).Byte(25).Byte(player);
    return m;
  }
  // The tempModel arguments as numbers: origin, velocity, angles, life, model, sound.
  std::vector<float> Shell(size_t mark) const {
    // One message must create one model. When the call is missing the result is empty, so the
    // tests check for 12 numbers before they index it.
    const std::vector<std::string> calls = engine.log.Args("effectsApi.tempModel", mark);
    EXPECT_EQ(calls.size(), 1u);
    std::vector<float> out;
    if (calls.empty()) return out;
    std::string text = calls[0];
    for (char& c : text)
      if (c == '(' || c == ')' || c == ',') c = ' ';
    std::istringstream in(text);
    float v;
    while (in >> v) out.push_back(v);
    return out;
  }
};

// The casing goes to the right only when cl_righthand is 1 and the message's player is the one
// whose view is shown: the local player normally, the target in spectator mode 4. All other cases
// use the left side and keep the velocity as sent.
TEST_F(Brass, TheCasingFollowsTheHandOfTheLocalOrWatchedPlayer) {
  const float r = 3.14159265f / 2.0f;
  struct Case {
    const char* what;
    int mode, target, local, player, rotation;
    const char* rightHand;
    bool right;  // thrown to the right
  };
  const Case cases[] = {{"local, right-handed", 0, 0, 3, 3, 64, "1", true},
                        {"local, left-handed", 0, 0, 3, 3, 64, "0", false},
                        {"another player", 0, 0, 3, 4, 64, "1", false},
                        {"negative rotation", 0, 0, 3, 3, -64, "1", true},
                        {"watched in the eye", 4, 5, 3, 5, 64, "1", true},
                        {"the local one while watching another", 4, 5, 3, 3, 64, "1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpectatorState.mode = c.mode;
    SpectatorState.target = c.target;
    engine.localPlayerIndex = c.local;
    engine.cvars.Set("cl_righthand", c.rightHand);
    const size_t mark = engine.log.Mark();
    EXPECT_EQ(engine.messages.Send("Brass", Message(c.rotation, c.player)), 1);
    const std::vector<float> v = Shell(mark);
    ASSERT_EQ(v.size(), 12u);
    const float side = c.right ? 1.0f : -1.0f;
    // The offset is 9 times the angle in radians, about 14.14, added to x and taken from y on the
    // right side. Its size uses the absolute angle, so a negative rotation throws to the same
    // side, while the model's own angle keeps the sign.
    EXPECT_NEAR(v[0], 10.0f + side * 9.0f * r, 1e-3);
    EXPECT_NEAR(v[1], 20.0f - side * 9.0f * r, 1e-3);
    EXPECT_NEAR(v[2], 30.0f, 1e-4);
    EXPECT_NEAR(v[3], c.right ? 100.0f - 120.0f * r : 100.0f, 1e-2);
    EXPECT_NEAR(v[4], c.right ? 120.0f * r : 0.0f, 1e-2);
    EXPECT_NEAR(v[5], -10.0f, 1e-4);
    EXPECT_NEAR(v[8], c.rotation > 0 ? r : -r, 1e-4);
    EXPECT_EQ((std::vector<float>{v[6], v[7], v[9], v[10], v[11]}), (std::vector<float>{0, 0, 25, 7, 1}));
  }
  // The spectator state is global, so it is cleared before another test relies on the local view.
  SpectatorState = {};
}

// Values missing from the message read as -1, or 255 where an unsigned byte is expected.
// Coordinates become -1 / 8 = -0.125 and the rotation -1.40625 degrees, about 0.0245 radians, so
// the side offset is about 0.22. The left hand is set so that no throwing speed is added to the
// velocity.
TEST_F(Brass, AShortMessageTakesTheMissingValues) {
  engine.cvars.Set("cl_righthand", "0");
  const size_t mark = engine.log.Mark();
  EXPECT_EQ(engine.messages.Send("Brass", CMessageBuilder().Byte(0)), 1);
  const std::vector<float> v = Shell(mark);
  ASSERT_EQ(v.size(), 12u);
  const float r = 360.0f / 256.0f * 3.14159265f / 180.0f;  // rotation byte -1
  EXPECT_NEAR(v[0], -0.125f - 9.0f * r, 1e-4);
  EXPECT_NEAR(v[1], -0.125f + 9.0f * r, 1e-4);
  EXPECT_NEAR(v[3], -0.125f, 1e-6);
  EXPECT_NEAR(v[8], -r, 1e-6);
  EXPECT_EQ((std::vector<float>{v[9], v[10], v[11]}), (std::vector<float>{255, -1, 255}));
}

}  // namespace
