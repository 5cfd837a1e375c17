// Kill-feed and radar extensions through the test engine: name undoing, row boxes, blip colours and flashes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/player_records.h"
#include "core/spectator_state.h"
#include "extensions/killfeed_ext.h"
#include "extensions/radar_sound_ext.h"
#include "hud/hud.h"
#include "hud/hud_elements.h"
#include "tests/unit_fixture.h"

namespace {

// Drives the kill-feed and radar extensions against a fake engine and compares returned values and
// logged fill calls with numbers worked out by hand. The kill-feed fixture names its players
// before it starts the HUD, registers the variables and draws one frame, so the name snapshot
// already holds the plain names when a test changes them. Tests then alter engine names, console
// variables or the global player and spectator tables and call the extension functions directly.
// The radar tests use the bare unit fixture, so they start the HUD and register their variables
// themselves.
class Killfeed : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    engine.localPlayerIndex = 1;
    engine.SetPlayer(1, "Me");
    engine.SetPlayer(3, "Alice");
    engine.SetPlayer(4, "Zed");
    engine.SetPlayer(5, "A + B");
    StartHud();
    Killfeed_RegisterCvars();
    Frame();
  }
  // Moves the clock on by 0.1 before drawing, so successive frames never carry the same time.
  // Drawing is also what refreshes the name snapshot.
  void Frame() { HUD_Redraw(time += 0.1f, 0); }
  float time = 1.0f;
};

// The order of renames and frames is what is tested: a name changed after the last frame is
// compared with the older snapshot, while one present during a frame may become part of it.
TEST_F(Killfeed, TemporaryAssistNamesAreUndone) {
  engine.SetPlayer(3, "Alice + Bob");
  engine.SetPlayer(4, "world + Zed");
  engine.SetPlayer(6, "Carl + Dan");  // first seen with the suffix, before any frame
  EXPECT_EQ(Killfeed_ResolveKiller(3), 3);
  EXPECT_STREQ(Killfeed_ResolveKillerName(3, "Alice + Bob"), "Alice");
  EXPECT_EQ(Killfeed_ResolveKiller(4), 0) << "a world kill";
  EXPECT_EQ(Killfeed_ResolveKiller(5), 5);
  EXPECT_STREQ(Killfeed_ResolveKillerName(5, "A + B"), "A + B") << "a permanent name keeps its \" + \"";
  EXPECT_STREQ(Killfeed_ResolveKillerName(6, "Carl + Dan"), "Carl");
  // Valid indexes run from 1 to 64. Values just outside and far outside come back unchanged, and
  // the given text keeps its suffix.
  for (int bad : {0, -1, 65, 300}) {
    EXPECT_EQ(Killfeed_ResolveKiller(bad), bad);
    EXPECT_STREQ(Killfeed_ResolveKillerName(bad, "x + y"), "x + y");
  }
  EXPECT_EQ(Killfeed_ResolveKillerName(3, nullptr), nullptr);

  Frame();  // the snapshot does not take a name with the suffix over an earlier one
  EXPECT_STREQ(Killfeed_ResolveKillerName(3, "Alice + Bob"), "Alice");
  EXPECT_STREQ(Killfeed_ResolveKillerName(6, "Carl + Dan"), "Carl + Dan") << "the snapshot took it: it is his name";
  // An empty name during a frame clears the stored "Alice". Without that step the next player in
  // slot 3 would be shown under the old name.
  engine.SetPlayer(3, "");
  Frame();
  engine.SetPlayer(3, "Eve + Bob");
  EXPECT_STREQ(Killfeed_ResolveKillerName(3, "Eve + Bob"), "Eve") << "a player who left is forgotten";

  // A substitute name in streamer mode wins over the undoing.
  engine.cvars.Set("orza_streamer_mode", "1");
  Frame();
  // The stored name differs from the engine's again, so undoing would give "Zed"; the substitute
  // passed in has to survive instead.
  engine.SetPlayer(4, "Zed + Bob");
  EXPECT_STREQ(Killfeed_ResolveKillerName(4, "Player 4"), "Player 4");
  // Slot 7 has not been through a frame, so the name is cut at the " + ". The "?" passed in does
  // not come back, which shows that the text is taken from the engine's name: 40 letters,
  // shortened to 31.
  engine.SetPlayer(7, std::string(40, 'n') + " + x");
  engine.cvars.Set("orza_streamer_mode", "0");
  EXPECT_EQ(std::string(Killfeed_ResolveKillerName(7, "?")), std::string(31, 'n')) << "cut to 31 bytes";
}

// The killer's team decides the row, the victim's is used when the killer is index 0, and two
// unusable indexes give 0. The settings pile up from here on, so the order of the checks matters.
TEST_F(Killfeed, RowTeamHeightAndTop) {
  g_hudPlayers[3].teamNumber = 1;
  g_hudPlayers[4].teamNumber = 2;
  EXPECT_EQ(Killfeed_RowTeam(3, 4), 1);
  EXPECT_EQ(Killfeed_RowTeam(4, 4), 2) << "suicide: the victim's";
  EXPECT_EQ(Killfeed_RowTeam(0, 3), 1);
  EXPECT_EQ(Killfeed_RowTeam(99, -1), 0);
  EXPECT_EQ(Killfeed_RowHeight(10), 24) << "20 + 4";
  EXPECT_EQ(Killfeed_RowHeight(30), 34);
  // Height is the largest of the content, the character height and 20, plus the span of 4: 27 + 4
  // = 31 here, and 30 + 4 = 34 above.
  engine.screen.charHeight = 27;
  EXPECT_EQ(Killfeed_RowHeight(10), 31);
  engine.cvars.Set("hud_textmode", "1");
  EXPECT_EQ(Killfeed_RowHeight(10), 24) << "13 in text mode";
  // The span is held between 0 and 100: -7 counts as 0 and leaves 20, while 500 counts as 100 and
  // gives 120.
  engine.cvars.Set("orza_killfeed_span", "-7");
  EXPECT_EQ(Killfeed_RowHeight(10), 20);
  engine.cvars.Set("orza_killfeed_span", "500");
  EXPECT_EQ(Killfeed_RowHeight(10), 120);
  EXPECT_EQ(Killfeed_ComputeTop(50), 50);
  engine.cvars.Set("orza_killfeed_span_down", "30");
  // The downward offset is added and the upward one subtracted, the latter capped at 4096, so the
  // top becomes -4016. A row top may therefore be negative.
  engine.cvars.Set("orza_killfeed_span_top", "5000");
  EXPECT_EQ(Killfeed_ComputeTop(50), 50 + 30 - 4096);
}

TEST_F(Killfeed, RowBoxesAsBlendedFills) {
  // x 500, y 40, killer "Kim" (3 x 8 pixels): f = 29, the row starts 32 further left at 468;
  // the box: left 468 - 29 - 3, top 39, width 640 - 500 + 29 + 6, height 20 + 2.
  const std::string box = "436, 39, 175, 22, ";
  // Expected edges in drawing order: top, bottom, left, right. They lie inside the box, whose far
  // edges are 39 + 22 = 61 and 436 + 175 = 611, so a width of 8 puts the bottom strip at 53 and
  // the right one at 603. Edges are opaque whatever the background alpha.
  auto borders = [](const std::string& rgb, int w) {
    std::string a = std::to_string(w);
    return std::vector<std::string>{"436, 39, 175, " + a + ", " + rgb + ", 255",
                                    "436, " + std::to_string(61 - w) + ", 175, " + a + ", " + rgb + ", 255",
                                    "436, 39, " + a + ", 22, " + rgb + ", 255",
                                    std::to_string(611 - w) + ", 39, " + a + ", 22, " + rgb + ", 255"};
  };
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::string red = "230, 45, 45", blue = "60, 130, 255";
  struct Case {
    std::vector<std::pair<const char*, const char*>> cvars;
    bool own;
    int team;
    std::vector<std::string> fills;
  };
  // The local player is on team 1, so an own row comes out red although team 2 is passed; other
  // rows take the passed team. Own rows use alpha 60 and others 40, and the own-row style wins
  // when both settings are on. Colour parts are clamped and missing ones become 255, so "300 -5"
  // reads as 255, 0, 255. Background 0 drops the fill but keeps the edges, 2 makes it opaque, and
  // a border of 20 is cut to 8.
  const std::vector<Case> cases = {
      {{}, true, 2, {}},
      {{{"orza_killfeed_highlight_me", "1"}}, false, 2, {}},
      {{{"orza_killfeed_highlight_me", "1"}}, true, 2, with({box + red + ", 60"}, borders(red, 1))},
      {{{"orza_streamer_mode", "1"}}, true, 2, with({box + red + ", 60"}, borders(red, 1))},
      {{{"orza_killfeed_highlight_all", "1"}}, false, 2, with({box + blue + ", 40"}, borders(blue, 1))},
      {{{"orza_killfeed_highlight_all", "1"}}, false, 3, with({box + "220, 180, 40, 40"}, borders("220, 180, 40", 1))},
      {{{"orza_killfeed_highlight_all", "1"}, {"orza_killfeed_highlight_me", "1"}},
       true,
       2,
       with({box + red + ", 60"}, borders(red, 1))},
      {{{"orza_killfeed_highlight_me", "1"}, {"orza_killfeed_highlight_color_t", "300 -5"}},
       true,
       2,
       with({box + "255, 0, 255, 60"}, borders("255, 0, 255", 1))},
      {{{"orza_killfeed_highlight_me", "1"}, {"orza_killfeed_highlight_color_t", "red"}},
       true,
       2,
       with({box + "255, 255, 255, 60"}, borders("255, 255, 255", 1))},
      {{{"orza_killfeed_highlight_me", "1"}, {"orza_killfeed_highlight_bg", "0"}}, true, 2, borders(red, 1)},
      {{{"orza_killfeed_highlight_me", "1"}, {"orza_killfeed_highlight_bg", "2"}},
       true,
       2,
       with({box + red + ", 255"}, borders(red, 1))},
      {{{"orza_killfeed_highlight_me", "1"}, {"orza_killfeed_highlight_alpha", "999"}},
       true,
       2,
       with({box + red + ", 255"}, borders(red, 1))},
      {{{"orza_killfeed_highlight_me", "1"}, {"orza_killfeed_highlight_border", "0"}}, true, 2, {box + red + ", 60"}},
      {{{"orza_killfeed_highlight_me", "1"}, {"orza_killfeed_highlight_border", "20"}},
       true,
       2,
       with({box + red + ", 60"}, borders(red, 8))},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // A reset between cases keeps one case's variables from reaching the next, which is why the
    // HUD, the variables and the local player are set up again each time.
    engine.Reset();
    engine.localPlayerIndex = 1;
    StartHud();
    Killfeed_RegisterCvars();
    g_hud.m_scoreboard.m_localPlayer = 1;
    g_hudPlayers[1].teamNumber = 1;
    for (const auto& [name, value] : cases[i].cvars) engine.cvars.Set(name, value);
    // Marking the log after the setup limits the comparison to the fills of the one call below.
    size_t mark = engine.log.Mark();
    // The row start of 468 is the same for every case, including those that draw nothing, so
    // highlighting does not move the row.
    EXPECT_EQ(Killfeed_DrawHighlight(500, 40, "Kim", cases[i].own, 20, cases[i].team), 468) << "case " << i;
    EXPECT_EQ(engine.log.Args("fillRectBlend", mark), cases[i].fills) << "case " << i;
  }
}

// Three teams are in play, so the colour tells which was used: 1 is passed in, 3 is the local
// player's and 2 the watched player's. Blue shows that team 2 was taken.
TEST_F(Killfeed, OwnRowWhileSpectatingTakesTheWatchedPlayersTeam) {
  engine.cvars.Set("orza_killfeed_highlight_me", "1");
  engine.cvars.Set("orza_killfeed_highlight_border", "0");
  g_hud.m_scoreboard.m_localPlayer = 1;
  g_hudPlayers[1].teamNumber = 3;
  g_hudPlayers[6].teamNumber = 2;
  SpectatorState.mode = 4;
  SpectatorState.target = 6;
  size_t mark = engine.log.Mark();
  EXPECT_EQ(Killfeed_DrawHighlight(600, 10, nullptr, true, 30, 1), 568);
  // No killer text: f = 0; left 565, top 9, width 640 - 600 + 6, height 30 + 2.
  EXPECT_EQ(engine.log.Args("fillRectBlend", mark), std::vector<std::string>{"565, 9, 46, 32, 60, 130, 255, 60"});
  // An index beyond the player range cannot be looked up, so the colour falls back to the local
  // player's own team 3, still not to the passed team 1.
  SpectatorState.target = 70;
  mark = engine.log.Mark();
  Killfeed_DrawHighlight(600, 10, nullptr, true, 30, 1);
  EXPECT_EQ(engine.log.Args("fillRectBlend", mark), std::vector<std::string>{"565, 9, 46, 32, 220, 180, 40, 60"});
  SpectatorState = {};
}

using Radar = CUnitTest;

TEST_F(Radar, ColourTriples) {
  struct Case {
    const char* text;
    bool ok;
    int r, g, b;
  };
  // Three leading integers are enough: extra blanks and the trailing "x" are accepted, and parts
  // are clamped to 0..255. Too few numbers, plain words, empty text and null are refused.
  const Case cases[] = {{"1 2 3", true, 1, 2, 3},   {"300 -5 7", true, 255, 0, 7}, {"1 2", false, 0, 0, 0},
                        {"a b c", false, 0, 0, 0},  {"", false, 0, 0, 0},          {nullptr, false, 0, 0, 0},
                        {" 9  8 7x", true, 9, 8, 7}};
  for (const Case& c : cases) {
    int r = 0, g = 0, b = 0;
    EXPECT_EQ(ParseColorTriple(c.text, &r, &g, &b), c.ok) << (c.text ? c.text : "null");
    if (c.ok) {
      EXPECT_EQ(r, c.r);
      EXPECT_EQ(g, c.g);
      EXPECT_EQ(b, c.b);
    }
  }
  StartHud();
  RadarExt_RegisterCvars();
  int r = 0, g = 0, b = 0;
  engine.cvars.Set("orza_radar_color_bomb", "10 20 300");
  RadarExt_BombColor(&r, &g, &b);
  EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({10, 20, 255}));
  EXPECT_TRUE(RadarExt_BlipColor(true, true, &r, &g, &b)) << "the bomb wins over the VIP";
  EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({10, 20, 255}));
  // A bad setting is handled in two ways: the bomb colour itself falls back to red, while the blip
  // query below returns false and leaves the caller's value alone.
  engine.cvars.Set("orza_radar_color_bomb", "1 2");
  RadarExt_BombColor(&r, &g, &b);
  EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({255, 0, 0}));
  r = g = b = 7;
  EXPECT_FALSE(RadarExt_BlipColor(true, false, &r, &g, &b));
  EXPECT_EQ(r, 7) << "the radar's own colour stays";
}

// Callers may pass preset colours, since a false result must leave them as they were; the starting
// value of 1 makes an unwanted write visible.
TEST_F(Radar, AVipIsWhiteOutsideAssassinationMaps) {
  StartHud();
  RadarExt_RegisterCvars();
  struct Case {
    const char* level;
    bool white;
  };
  // The "as_" prefix is looked for at the start of the bare map name, after any "maps/" and
  // without regard to case. So "gas_station" and "cs_as_x", which merely contain it, still get
  // white.
  const Case cases[] = {{"de_dust", true},     {"maps/de_dust.bsp", true},
                        {"as_oilrig", false},  {"maps/as_tundra.bsp", false},
                        {"MAPS/AS_X", false},  {"", true},
                        {"gas_station", true}, {"maps/cs_as_x", true}};
  for (const Case& c : cases) {
    engine.levelName = c.level;
    int r = 1, g = 1, b = 1;
    EXPECT_EQ(RadarExt_BlipColor(false, true, &r, &g, &b), c.white) << c.level;
    EXPECT_EQ(r, c.white ? 255 : 1) << c.level;
  }
  engine.levelName = "de_dust";
  int r = 1, g = 1, b = 1;
  EXPECT_FALSE(RadarExt_BlipColor(false, false, &r, &g, &b));
  engine.cvars.Set("orza_radar_restore", "0");
  EXPECT_FALSE(RadarExt_BlipColor(false, true, &r, &g, &b));
}

TEST_F(Radar, RadioFlashesAndTheAlphaCurve) {
  StartHud();
  EXPECT_FALSE(RadarExt_IsRadioSound("radio/go.wav")) << "the radar's variables at their defaults: radio only";
  RadarExt_RegisterCvars();
  struct Case {
    const char* sound;
    bool flashes;
  };
  // One optional "%" may precede "!MRAD_", and case matters. The plain wave path is refused while
  // the restore setting is on and accepted once it is off.
  const Case cases[] = {{"%!MRAD_GO", true},     {"!MRAD_FALLBACK", true}, {"%%!MRAD_GO", false},
                        {"radio/go.wav", false}, {"!mrad_go", false},      {"", false},
                        {nullptr, false}};
  for (const Case& c : cases) EXPECT_EQ(RadarExt_IsRadioSound(c.sound), c.flashes) << (c.sound ? c.sound : "null");
  engine.cvars.Set("orza_radar_restore", "0");
  EXPECT_TRUE(RadarExt_IsRadioSound("radio/go.wav"));
  // Turning flashes off overrides the sound check, even for a proper radio sentence.
  engine.cvars.Set("orza_radar_flash", "0");
  EXPECT_FALSE(RadarExt_IsRadioSound("%!MRAD_GO"));
  engine.cvars.Set("orza_radar_flash", "1");
  engine.cvars.Set("orza_radar_restore", "1");

  RadarPlayerInfo blip{};
  EXPECT_EQ(RadarExt_FlashAlpha(5.0f, &blip), 255) << "not flashing";
  struct Step {
    float now;
    int alpha;
  };
  // Alpha runs linearly between 255 and 77, one half-period of 0.5 each way: 10.25 is halfway, 255
  // - 178 / 2 = 166. At 20.5, 21 half-periods have passed, an odd number, so the value is at the
  // low end.
  const Step steps[] = {{10.0f, 255}, {10.25f, 166}, {10.5f, 77}, {11.0f, 255}, {20.5f, 77}};
  // Zero and negative intervals must give the same curve as 0.5, which also avoids dividing by
  // zero.
  for (float interval : {0.5f, 0.0f, -3.0f}) {
    blip = {false, false, 22, 10.0f, interval, 0};
    for (const Step& step : steps) EXPECT_EQ(RadarExt_FlashAlpha(step.now, &blip), step.alpha) << step.now;
    // The count is not used up by drawing; the phase comes from the elapsed time, so the jump from
    // 11.0 to 20.5 needs no calls in between.
    EXPECT_EQ(blip.flashCount, 22);
    EXPECT_EQ(RadarExt_FlashAlpha(21.0f, &blip), 255) << "22 half-periods later";
    EXPECT_EQ(blip.flashCount, 0);
    EXPECT_EQ(blip.flashPhase, 1);
  }
  blip = {false, false, 22, 10.0f, 0.5f, 0};
  EXPECT_EQ(RadarExt_FlashAlpha(9.9f, &blip), 255) << "a clock that went back ends the flash";
  EXPECT_EQ(blip.flashCount, 0);
  EXPECT_EQ(blip.flashPhase, 1);
  blip = {false, false, 22, 10.0f, 0.5f, 0};
  // With the restore setting off, -1 takes the place of an alpha, even for a blip in mid-flash.
  engine.cvars.Set("orza_radar_restore", "0");
  EXPECT_EQ(RadarExt_FlashAlpha(10.5f, &blip), -1);
}

}  // namespace
