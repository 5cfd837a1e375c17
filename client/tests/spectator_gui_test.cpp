// The scenario icon and the spectator's touch interface linked in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/spectator_state.h"
#include "hud/hud.h"
#include "tests/testengine/drawn_text.h"
#include "tests/unit_fixture.h"

namespace {

// Drives the scenario icon and the spectator's touch menu and bars with server messages, console
// commands and direct Draw calls, and compares the logged sprites, fills, texts and touch buttons.
// One fixture serves three groups of tests under alias names; it starts the HUD with a small
// sprite list and clears the global spectator record before and after each case. The menu cases
// read the engine's list of buttons after each command. Many cases set the HUD's fields directly,
// so the numbers they expect can be worked out from the values in the case.
std::string Q(const std::string& text) { return "\"" + text + "\""; }

// The sprite list and the build number are given to the engine before StartHud. The digit of 20 x
// 24 sets the distances for the icon, and the two icons differ in height (32 and 24) so that their
// centring can be told apart.
class TouchHudTest : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    engine.files.Add("sprites/hud.txt",
                     "3\n"
                     "number_0 640 640hud7 0 0 20 24\n"
                     "scen_vip 640 640hud9 0 0 32 32\n"
                     "scen_bomb 640 640hud9 32 0 32 24\n");
    engine.cvars.Set("host_ver", "4500");
    StartHud();
    SpectatorState = SpectatorStateRecord{};
  }
  void TearDown() override { SpectatorState = SpectatorStateRecord{}; }
  // An unknown command fails here, so a mistyped name cannot pass for a command without effect.
  void Run(const std::string& line) { ASSERT_TRUE(engine.commands.Run(line)) << line; }
  std::vector<std::string> Buttons() const { return engine.touchButtons; }

  // Both refer to parts of the global HUD, so they stay valid across its start.
  CHudScenario& scenario = g_hud.m_scenario;
  CHudSpectatorGui& gui = g_hud.m_spectatorGui;
};

using ScenarioIcon = TouchHudTest;

// The fade goes by draws, not by time: each Draw takes 20 off until 100 is reached, whether 0.1 or
// 0.3 seconds have passed.
TEST_F(ScenarioIcon, FlashesAtTheServersRateAndFadesBackToAHundred) {
  // Bit 31 stands for the suit, without which the icon is not drawn. The shift is done unsigned
  // because it reaches the sign bit of an int.
  g_hud.m_weaponBits = static_cast<int>(1u << 31);
  g_hud.m_timer.m_endX = 400;
  // The first flash counts from this time: the 50 of the message is half a second, so it is due at
  // 10.5.
  g_client.time = 10.0f;
  // Alpha 200, a flash every second, the first half a second from now.
  engine.messages.Send("Scenario", CMessageBuilder().Byte(1).String("scen_vip").Byte(200).Short(100).Short(50));
  EXPECT_EQ(scenario.m_iFlags, kHudDraw);
  struct Step {
    float time;
    int alpha;
  };
  // Before 10.5 the alpha rests at 100. The draw at 10.6 starts from 200 and shows 180, then come
  // 160, 140, 120 and 100, where it stays until the next flash, which is due by 11.7.
  const Step steps[] = {{10.4f, 100}, {10.6f, 180}, {10.7f, 160}, {11.0f, 140}, {11.1f, 120},
                        {11.2f, 100}, {11.3f, 100}, {11.7f, 180}, {11.8f, 160}};
  for (const Step& s : steps) {
    size_t mark = engine.log.Mark();
    scenario.Draw(s.time);
    // Integer arithmetic, as in the expected call: for alpha 180 green is 160 x 180 / 255 = 112.
    const int r = 255 * s.alpha / 255, g = 160 * s.alpha / 255;
    EXPECT_EQ(engine.log.Args("setSprite", mark).back(), "2, " + std::to_string(r) + ", " + std::to_string(g) + ", 0")
        << s.time;
    // 1.5 digits after the timer's end; 1.5 digits above the bottom, the taller icon centred on the digits.
    EXPECT_EQ(engine.log.Args("drawSpriteAdditive", mark).back(), "0, 430, 440, 0 32 0 32") << s.time;
  }
  // A shorter icon sits lower; no rate, no flashing.
  engine.messages.Send("Scenario", CMessageBuilder().Byte(1).String("scen_bomb").Byte(255).Short(0).Short(0));
  size_t mark = engine.log.Mark();
  scenario.Draw(20.0f);
  EXPECT_EQ(engine.log.Args("drawSpriteAdditive", mark).back(), "0, 430, 444, 32 64 0 24");

  // Hidden by active 0, the timer's hide bit, spectating, a watch-only client, no suit, or a level start.
  struct Hide {
    const char* what;
    void (*set)(CTestEngine&);
    void (*unset)(CTestEngine&);
  };
  const Hide hides[] = {
      {"hide bit", [](CTestEngine&) { g_client.hiddenParts = 8; }, [](CTestEngine&) { g_client.hiddenParts = 0; }},
      {"spectating", [](CTestEngine&) { SpectatorState.mode = 4; }, [](CTestEngine&) { SpectatorState.mode = 0; }},
      {"watch-only", [](CTestEngine& e) { e.spectatorOnly = 1; }, [](CTestEngine& e) { e.spectatorOnly = 0; }},
      {"no suit", [](CTestEngine&) { g_hud.m_weaponBits = 0; },
       [](CTestEngine&) { g_hud.m_weaponBits = static_cast<int>(1u << 31); }},
  };
  // Each condition is undone before the next one is set, so a missing icon has a single cause.
  for (const Hide& h : hides) {
    h.set(engine);
    mark = engine.log.Mark();
    scenario.Draw(21.0f);
    EXPECT_EQ(engine.log.Count("drawSpriteAdditive", mark), 0) << h.what;
    h.unset(engine);
  }
  engine.messages.Send("ResetHUD");
  mark = engine.log.Mark();
  scenario.Draw(22.0f);
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive", mark), 0) << "no icon after a level start";
  engine.messages.Send("Scenario", CMessageBuilder().Byte(0).String("scen_vip"));
  EXPECT_EQ(scenario.m_iFlags, 0);
  // A missing number reads as -1: as a byte the alpha becomes 255, and as hundredths of a second
  // the rate becomes -0.01. The missing name gives no sprite.
  engine.messages.Send("Scenario", CMessageBuilder().Byte(1));  // every further field missing
  EXPECT_EQ(scenario.m_handle, 0);
  EXPECT_EQ(scenario.m_initialAlpha, 255);
  EXPECT_FLOAT_EQ(scenario.m_flashRate, -0.01f);
}

using TouchMenu = TouchHudTest;

// The lists follow the order in which the buttons are added, since the tests compare the engine's
// button list as a whole.
const std::vector<std::string> kBar = {"_spec_menu_options", "_spec_menu_find_next_player_reverse",
                                       "_spec_menu_find_next_player", "_spec_menu_spectate_options"};
const std::vector<std::string> kOptions = {"_spec_opt_close", "_spec_opt_help", "_spec_opt_settings",
                                           "_spec_opt_pip",   "_spec_opt_ad",   "_spec_opt_showscores"};
const std::vector<std::string> kSettings = {"_spec_opt_chat_msgs", "_spec_opt_set_status", "_spec_opt_draw_cones",
                                            "_spec_opt_draw_names"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The button list grows in the order of opening: the bar first, then the options, then the
// settings. Closing a column takes out its own buttons and those of a column that hangs on it.
TEST_F(TouchMenu, ColumnsAddAndRemoveTheirButtons) {
  SpectatorState.mode = 2;
  Run("_spec_toggle_menu_options");
  EXPECT_TRUE(Buttons().empty()) << "a column needs the menu bar";
  size_t mark = engine.log.Mark();
  Run("_spec_toggle_menu");
  EXPECT_EQ(engine.log.Args("mobileApi.setClientOnly", mark), std::vector<std::string>{"1"});
  EXPECT_EQ(Buttons(), kBar);
  std::vector<std::string> added = engine.log.Args("mobileApi.addClientButton", mark);
  ASSERT_EQ(added.size(), 4u);
  // The four fractions are left, top, right and bottom; on a width of 640 the button reaches from
  // 20 to 180.
  EXPECT_EQ(added[0],
            "\"_spec_menu_options\", \"*white\", \"_spec_toggle_menu_options\", 0.03125, 0.85, 0.28125, 0.95, "
            "00000000, 0, 1, 0");

  Run("_spec_toggle_menu_options");
  Run("_spec_toggle_menu_options_settings");
  EXPECT_EQ(Buttons(), Join({kBar, kOptions, kSettings}));
  mark = engine.log.Mark();
  Run("_spec_toggle_menu_options_settings");
  EXPECT_EQ(Buttons(), Join({kBar, kOptions})) << "closing the settings leaves the six options";
  EXPECT_EQ(engine.log.Count("mobileApi.removeButtons", mark), 4);
  // The settings are opened again so that closing the options has something below it to close.
  Run("_spec_toggle_menu_options_settings");
  Run("_spec_toggle_menu_options");
  EXPECT_EQ(Buttons(), kBar) << "closing the options closes the settings too";
  EXPECT_EQ(gui.m_menu, kSpecMenuBar);

  Run("_spec_toggle_menu_spectate_options");
  EXPECT_EQ(Buttons().size(), 10u);
  // The bar holds places 0 to 3, so place 4 is the first button of the new column.
  EXPECT_EQ(Buttons()[4], "_spec_spec_6");
  Run("_spec_toggle_menu_spectate_options");
  EXPECT_EQ(Buttons(), kBar);

  // Leaving spectator mode with the menu open closes it and every "_spec_" button goes.
  Run("_spec_toggle_menu_options");
  Run("_spec_toggle_menu_spectate_options");
  // Changing the mode alone removes nothing; the next Draw notices it and closes the menu with
  // both columns open.
  SpectatorState.mode = 0;
  mark = engine.log.Mark();
  gui.Draw(1.0f);
  EXPECT_TRUE(Buttons().empty());
  EXPECT_EQ(engine.log.Args("mobileApi.setClientOnly", mark), std::vector<std::string>{"0"});
  EXPECT_EQ(gui.m_menu, 0);
  mark = engine.log.Mark();
  gui.Draw(1.1f);
  EXPECT_EQ(engine.log.Count("mobileApi.setClientOnly", mark), 0) << "closed once";

  // The duck button opens it while spectating; a level start closes it.
  SpectatorState.mode = 2;
  g_hud.m_spectator.OnButtonsPressed(4);
  EXPECT_EQ(Buttons(), kBar);
  engine.messages.Send("ResetHUD");
  EXPECT_TRUE(Buttons().empty());
}

// The command still exists without the mobile interface, but it has no effect.
TEST_F(TouchMenu, NothingWithoutTheMobileInterfaceOrAKnownBuild) {
  g_bridge.mobileFlag = 0;
  Run("_spec_toggle_menu");
  EXPECT_EQ(engine.log.Count("mobileApi.setClientOnly"), 0);
  // Put back before the second half, so that the missing build number is the one cause of the
  // warning.
  g_bridge.mobileFlag = kMobileInterfaceVersion;

  g_bridge.buildNumber = 0;
  size_t mark = engine.log.Mark();
  EXPECT_EQ(gui.VidInit(), 0);
  EXPECT_EQ(engine.log.Args("consolePrint", mark),
            std::vector<std::string>{
                Q("Warning: CHudSpectatorGui is disabled! Dude, are you running me on old Emberline?\n")});
  EXPECT_EQ(gui.m_iFlags, 0);
}

using TouchBars = TouchHudTest;

// The bar begins where the inset ends, at 4 + 240 = 244, and keeps 640 - 244 = 396 of the width.
// With a width variable other than the screen's 640, or with the inset off, it spans the whole
// screen. The bottom bar is the same in each case.
TEST_F(TouchBars, TheTopBarMakesRoomForAnUnscaledInset) {
  SpectatorState.mode = 2;
  struct Case {
    const char* vidWidth;
    const char* pip;
    const char* top;
  };
  // The inset 4 wide from x 4 of 640: its right edge at 244.
  const Case cases[] = {{"640", "1", "244, 0, 396, 96, 0, 0, 0, 153"},
                        {"1280", "1", "0, 0, 640, 96, 0, 0, 0, 153"},
                        {"640", "0", "0, 0, 640, 96, 0, 0, 0, 153"}};
  for (const Case& c : cases) {
    engine.cvars.Set("vid_width", c.vidWidth);
    HUD_VidInit();
    engine.cvars.Set("spec_pip_internal", c.pip);
    size_t mark = engine.log.Mark();
    gui.Draw(1.0f);
    std::vector<std::string> fills = engine.log.Args("fillRectBlend", mark);
    ASSERT_GE(fills.size(), 2u);
    EXPECT_EQ(fills[0], c.top) << c.vidWidth << " " << c.pip;
    EXPECT_EQ(fills[1], "0, 384, 640, 96, 0, 0, 0, 153");
  }
}

TEST_F(TouchBars, TheMapNameTheScoresTheTimeAndTheWatchedPlayer) {
  struct Case {
    const char* level;
    const char* text;
  };
  // The folder and the extension are cut off, and a name without them stays as it is. "maps/.bsp"
  // and an empty level leave nothing behind the label.
  const Case cases[] = {{"maps/de_dust.bsp", "Map: de_dust"},
                        {"de_x", "Map: de_x"},
                        {"maps/a.bsp", "Map: a"},
                        {"maps/.bsp", "Map: "},
                        {"", "Map: "}};
  SpectatorState.mode = 3;
  for (const Case& c : cases) {
    engine.levelName = c.level;
    engine.messages.Send("InitHUD");
    // InitHUD leaves spectator mode, so the mode is set again before the drawing.
    SpectatorState.mode = 3;
    gui.Draw(1.0f);
    EXPECT_STREQ(gui.m_mapText, c.text) << c.level;
  }

  // Team slots as the scoreboard keeps them, and the round timer's clock.
  g_hud.m_scoreboard.m_numTeams = 2;
  // The slots stand in the opposite order to the team numbers, so the scores must be found by
  // number: m_scores[0] is team 1 with 3, m_scores[1] team 2 with 7.
  g_hud.m_scoreboard.m_teams[1].teamNumber = 2;
  g_hud.m_scoreboard.m_teams[1].frags = 7;
  g_hud.m_scoreboard.m_teams[2].teamNumber = 1;
  g_hud.m_scoreboard.m_teams[2].frags = 3;
  // 10.5 of the 125 seconds have passed; the 114.5 left are shown as 1:54, without the half
  // second.
  g_hud.m_timer.m_roundLength = 125;
  g_hud.m_timer.m_start = 10.0f;
  g_client.time = 20.5f;
  engine.SetPlayer(64, "Last");
  // The reported health wins over the record's 100, hence "Last (55)".
  g_hudPlayers[64].reportedHealth = 55;
  g_hudPlayers[64].health = 100;
  g_hudPlayers[64].teamNumber = 2;
  SpectatorState.target = 64;
  CDrawnText text;
  size_t mark = engine.log.Mark();
  gui.Draw(1.0f);
  EXPECT_EQ(gui.m_scores[0], 3);
  EXPECT_EQ(gui.m_scores[1], 7);
  EXPECT_STREQ(gui.m_timeText, "1:54");
  EXPECT_STREQ(gui.m_playerText, "Last (55)") << "the highest player number is built too";
  std::vector<DrawnRun> runs = text.Runs(engine, mark);
  std::vector<std::string> texts = CDrawnText::Texts(runs);
  for (const char* expected : {"Darorir-Terrorists:", "Terrorists:", "7", "3", "1:54", "Last (55)"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
  for (const DrawnRun& run : runs) {
    if (run.text == "Last (55)") {
      // Nine characters of 8 are 72 wide, so centring on 320 starts them 36 to the left; 432 is
      // the middle of the bottom bar from 384 to 480.
      EXPECT_EQ(run.x, 320 - 36);
      EXPECT_EQ(run.y, 432 - 6);
      EXPECT_EQ(run.r, 153);
      EXPECT_EQ(run.b, 255);
    }
    // The longer label ends 50 left of the status line at 500.
    if (run.text == "Darorir-Terrorists:") {
      EXPECT_EQ(run.x + 19 * 8, 450);
    }
    if (run.text == "7") {
      // The score is right-aligned and ends 10 left of the status line at 500.
      EXPECT_EQ(run.endX, 490);
    }
  }
  engine.cvars.Set("spec_drawstatus_internal", "0");
  mark = engine.log.Mark();
  gui.Draw(1.0f);
  texts = CDrawnText::Texts(text.Runs(engine, mark));
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "1:54"), texts.end());
  // A health reported above 255 is the record's own.
  g_hudPlayers[64].health = 300;
  gui.Draw(1.0f);
  EXPECT_STREQ(gui.m_playerText, "Last (300)");
  // One past the highest player number: the text is emptied, so the last player's name does not
  // stay on the bar.
  SpectatorState.target = 65;
  gui.Draw(1.0f);
  EXPECT_STREQ(gui.m_playerText, "");
}

}  // namespace
