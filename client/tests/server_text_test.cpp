// Hidden plug-in and map texts with their log labels, the synthesised status text, the server checker and the
// connected notice, through the test engine and its extension service.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/spectator_state.h"
#include "extensions/ext_lookup.h"
#include "extensions/server_text_ext.h"
#include "hud/hud.h"
#include "tests/ext_fixture.h"

namespace {

// Calls the client's text filters, status bar layer and per-frame checks directly and compares
// their answers with the prints and variable writes logged since a mark. The extension functions
// are offered before the client starts, and a lookup is remembered, so a case that withdraws one
// has to call ExtLookup_Forget before the change counts. StatusSynthesis builds on this fixture
// with three living players and one hidden plug-in text, which the status layer needs before it
// writes anything. Times are set by hand, as most waits here are measured from a remembered
// moment.
class ServerText : public CExtTest {
 protected:
  void SetUp() override {
    CExtTest::SetUp();
    SpectatorState = SpectatorStateRecord{};
    engine.ext.Offer({"ORZA_PrintHidden", "ORZA_MapText_HideKey"});
    Start(true);
  }
  // One string for each call of the engine's printer since the mark, in the form that Line builds.
  std::vector<std::string> Hidden(size_t mark) const { return engine.log.Args("ORZA_PrintHidden", mark); }
  // Label and text in quotes, then the byte length, such as "AMXX CENTER", "Welcome", 7.
  static std::string Line(const std::string& label, const std::string& text) {
    return "\"" + label + "\", \"" + text + "\", " + std::to_string(text.size());
  }
};

// The first variable decides alone whether a text is hidden. A hidden text is logged when showtext
// is 1 or the debug level is at least 5; a shown one needs the debug level, and 4 is too low. An
// empty text is hidden without a log line.
TEST_F(ServerText, CentrePrintsHideAndLogByTheVariablesAndTheDebugLevel) {
  struct Case {
    const char* hide;
    const char* showText;
    const char* debug;
    // Set for a text that is one of the game's own keys. Such a text is neither hidden nor logged,
    // even with both variables on and debug at 9.
    bool key;
    const char* text;
    bool hidden;
    const char* label;  // null: nothing logged
  } cases[] = {
      {"0", "0", "0", false, "Welcome", false, nullptr},
      {"1", "0", "0", false, "Welcome", true, nullptr},
      {"1", "1", "0", false, "Welcome", true, "AMXX CENTER"},
      {"1", "0", "5", false, "Welcome", true, "AMXX CENTER"},
      {"1", "1", "0", false, "", true, nullptr},
      {"1", "1", "9", true, "#Round_Draw", false, nullptr},
      {"0", "1", "5", false, "Welcome", false, "AMXX CENTER (shown)"},
      {"0", "0", "4", false, "Welcome", false, nullptr},
  };
  // "Welcome" is logged by the third row and again by the fourth: centre texts have no check for
  // repeats, unlike the status texts below.
  for (const Case& c : cases) {
    engine.cvars.Set("orza_hide_amxx_centermsg", c.hide);
    engine.cvars.Set("orza_hide_amxx_centermsg_showtext", c.showText);
    engine.cvars.Set("orza_debug", c.debug);
    size_t mark = engine.log.Mark();
    EXPECT_EQ(AmxxFilter_CenterMessage(c.key, c.text), c.hidden) << c.hide << c.showText << c.debug << c.text;
    std::vector<std::string> expected;
    if (c.label) expected.push_back(Line(c.label, c.text));
    EXPECT_EQ(Hidden(mark), expected) << c.hide << c.showText << c.debug << c.text;
  }
}

TEST_F(ServerText, WithoutTheEnginesPrinterTheHiddenTextGoesToTheConsoleBehindTheTag) {
  engine.ext.Withdraw({"ORZA_PrintHidden"});
  // The client may remember the printer it found before, and would then go on calling it after the
  // withdrawal.
  ExtLookup_Forget();
  engine.cvars.Set("orza_hide_amxx_centermsg", "1");
  engine.cvars.Set("orza_hide_amxx_centermsg_showtext", "1");
  size_t mark = engine.log.Mark();
  EXPECT_TRUE(AmxxFilter_CenterMessage(false, "Vote now"));
  // The fallback line carries the same label and text, but no length.
  EXPECT_EQ(engine.log.Args("conPrintf", mark),
            std::vector<std::string>{"\"^3[^5orza^3]^7 ^5AMXX CENTER ^8| ^7Vote now^7\n\""});
}

// Four of the game's own formats pass although hiding is on, the empty text among them. They must
// not note a time either, because that time starts the window in which the client writes the
// status bar itself.
TEST_F(ServerText, TheGamesStatusFormatsAreNeverHiddenAndPluginTextsLogOnlyWhenChanged) {
  engine.cvars.Set("orza_hide_amxx_statusmsg", "1");
  engine.cvars.Set("orza_hide_amxx_statusmsg_showtext", "1");
  for (const char* game : {"1 %c1: %p2", "1 %c1: %p2\n2  %h: %i3%%", "3 %i3%%", ""})
    EXPECT_FALSE(AmxxFilter_StatusText(game)) << game;
  EXPECT_EQ(AmxxFilter_LastHiddenTime(), -1.0f) << "the game's own texts note no time";

  engine.time = 4.0f;
  size_t mark = engine.log.Mark();
  // The repeated text is hidden twice and logged once. "1st place" begins with a digit, as the
  // game's formats do, and is still taken for a plug-in text.
  EXPECT_TRUE(AmxxFilter_StatusText("Rank 3 of 20"));
  EXPECT_TRUE(AmxxFilter_StatusText("Rank 3 of 20"));
  EXPECT_TRUE(AmxxFilter_StatusText("1st place"));
  EXPECT_EQ(Hidden(mark),
            (std::vector<std::string>{Line("AMXX STATUS", "Rank 3 of 20"), Line("AMXX STATUS", "1st place")}));
  EXPECT_EQ(AmxxFilter_LastHiddenTime(), 4.0f);

  // A new text, so its silence comes from the variable and not from the check for repeats.
  engine.cvars.Set("orza_hide_amxx_statusmsg_showtext", "0");
  mark = engine.log.Mark();
  EXPECT_TRUE(AmxxFilter_StatusText("Rank 2 of 20")) << "hidden silently";
  EXPECT_TRUE(Hidden(mark).empty());

  // This text was hidden silently just before and is logged now, so a text counts as logged only
  // when it really was. The second call is then a repeat.
  engine.cvars.Set("orza_hide_amxx_statusmsg", "0");
  engine.cvars.Set("orza_debug", "5");
  mark = engine.log.Mark();
  EXPECT_FALSE(AmxxFilter_StatusText("Rank 2 of 20"));
  EXPECT_FALSE(AmxxFilter_StatusText("Rank 2 of 20"));
  EXPECT_EQ(Hidden(mark), std::vector<std::string>{Line("AMXX STATUS (shown)", "Rank 2 of 20")});
}

// The local player 1 (team 1, alive) looks along +x from (100, 0, 0) with a view height of 17.
class StatusSynthesis : public ServerText {
 protected:
  // The clock has to stand at 10 before the filter is called, because the hidden text notes that
  // time: the 30 second window of the cases below runs from 10 to 40.
  void SetUp() override {
    ServerText::SetUp();
    engine.localPlayerIndex = 1;
    engine.Entity(1)->origin[0] = 100.0f;
    g_hud.m_health.m_iHealth = 100;
    SetPlayer(1, 1, 100);
    SetPlayer(3, 1, 80);
    SetPlayer(4, 2, 60);
    engine.cvars.Set("orza_hide_amxx_statusmsg", "1");
    engine.time = 10.0f;
    ASSERT_TRUE(AmxxFilter_StatusText("Rank 3 of 20"));
  }
  // Writes the HUD's records directly, without server messages; the same team number as the local
  // player makes a teammate.
  static void SetPlayer(int index, int team, int health) {
    g_hudPlayers[index].teamNumber = static_cast<int16_t>(team);
    g_hudPlayers[index].health = health;
    g_hudPlayers[index].dead = 0;
  }
  // Chooses what the engine's next trace reports as hit; 0 stands for nothing.
  void Aim(int entity) { engine.trace.hitEntity = entity; }
  CHudStatusBar& Bar() { return g_hud.m_statusBar; }
  std::vector<int> Values() { return std::vector<int>(Bar().m_statusValues, Bar().m_statusValues + 8); }
  // The redraw mark is cleared before the step, so a 1 afterwards means that this very step wrote
  // the bar.
  void Frame(float time) {
    engine.time = time;
    Bar().m_reparse = 0;
    StatusText_Frame(&Bar());
  }
};

// Two windows count here: less than 30 seconds since the last hidden text, and at least a second
// since the server last sent a value of its own.
TEST_F(StatusSynthesis, ATeammateWith80HealthGetsTheTwoLineTextOnlyInsideBothWindows) {
  Aim(3);
  size_t mark = engine.log.Mark();
  Frame(10.5f);
  // Value 1 is the relation (1 teammate, 2 opponent), value 2 the player and value 3 the health.
  // The format below picks them by these numbers: %c1, %p2 and %i3.
  EXPECT_EQ(Values(), (std::vector<int>{1, 1, 3, 80, 0, 0, 0, 0}));
  EXPECT_STREQ(Bar().m_statusText, "1 %c1: %p2\n2  %h: %i3%%");
  EXPECT_TRUE(Bar().m_iFlags & kHudDraw);
  EXPECT_EQ(Bar().m_reparse, 1);
  // The trace starts at the eye, 17 above the origin, and ends 2048 further along x: 100 + 2048 =
  // 2148.
  EXPECT_EQ(engine.log.Args("eventApi.playerTrace", mark), std::vector<std::string>{"(100 0 17), (2148 0 17), 0, -1"});
  EXPECT_EQ(engine.log.Args("eventApi.setSolidPlayers", mark), std::vector<std::string>{"0"});
  EXPECT_EQ(engine.log.Args("eventApi.setTraceHull", mark), std::vector<std::string>{"2"});
  EXPECT_EQ(engine.log.Args("eventApi.setUpPrediction", mark), std::vector<std::string>{"0, 1"});

  Frame(10.6f);
  EXPECT_EQ(Bar().m_reparse, 0) << "the same player: nothing is written again";

  AmxxFilter_NoteStatusValue(1, nullptr, "", 1);  // the server writes the bar itself again, at 10.6
  // The X shows whether the text is written: it must survive the step at 11.5, which is 0.9
  // seconds after the value, and be gone at 11.7.
  Bar().m_statusText[0] = 'X';
  Frame(11.5f);
  EXPECT_EQ(Bar().m_statusText[0], 'X') << "a StatusValue came less than a second ago";
  Frame(11.7f);
  EXPECT_STREQ(Bar().m_statusText, "1 %c1: %p2\n2  %h: %i3%%") << "the player is written again after the value";

  Aim(4);
  // 29.9 seconds after the hidden text the layer still works. The opponent's health of 60 is
  // stored among the values, but his text has no line for it.
  Frame(39.9f);
  EXPECT_EQ(Values(), (std::vector<int>{1, 2, 4, 60, 0, 0, 0, 0}));
  EXPECT_STREQ(Bar().m_statusText, "1 %c1: %p2") << "an opponent gets one line";
  Aim(3);
  // Exactly 30 seconds is already outside the window.
  Frame(40.0f);
  EXPECT_EQ(Bar().m_reparse, 0) << "30 seconds after the last hidden text the layer stops";
  Frame(9.0f);
  EXPECT_EQ(Bar().m_reparse, 0) << "a hidden text in the future does not count";
}

TEST_F(StatusSynthesis, NoTargetEmptiesTheLineAndOnlyLivingOtherPlayersInRangeAreTargets) {
  struct Case {
    int hit;
    const char* why;
  } none[] = {{0, "nothing hit"},
              {1, "the local player"},
              {33, "past the maximum player count of 32"},
              {-5, "a negative index"},
              {5, "a dead player"}};
  g_hudPlayers[5].dead = 1;
  Aim(3);
  Frame(11.0f);
  for (const Case& c : none) {
    // A player has to be aimed at first. From one case without a target to the next nothing would
    // change, the bar would not be written and the redraw mark would stay 0.
    Aim(3);
    Frame(11.0f);
    Aim(c.hit);
    Frame(11.1f);
    EXPECT_EQ(Values(), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0})) << c.why;
    EXPECT_STREQ(Bar().m_statusText, "") << c.why;
    EXPECT_EQ(Bar().m_reparse, 1) << c.why;
  }
  // The unknown health is stored as 0, not as -1, and the health line is left out of the text.
  g_hudPlayers[3].health = -1;  // not known
  Aim(3);
  Frame(11.2f);
  EXPECT_EQ(Values(), (std::vector<int>{1, 1, 3, 0, 0, 0, 0, 0}));
  EXPECT_STREQ(Bar().m_statusText, "1 %c1: %p2") << "a teammate of unknown health gets one line";

  // Player 4 is alive and was a good target before, so the 0 comes from the local player's own
  // state.
  Aim(4);
  g_hud.m_health.m_iHealth = 0;
  Frame(11.3f);
  EXPECT_EQ(Values()[2], 0) << "a dead local player aims at nobody";
  g_hud.m_health.m_iHealth = 100;
  SpectatorState.mode = 4;
  Aim(4);
  Frame(11.4f);
  EXPECT_EQ(Values()[2], 0) << "nor does a spectator";
  // Player 4 is in sight and the local player lives and plays, so nothing but the variable stops
  // the layer.
  engine.cvars.Set("orza_hide_amxx_statusmsg", "0");
  SpectatorState.mode = 0;
  Frame(11.5f);
  EXPECT_EQ(Bar().m_reparse, 0) << "with plug-in texts shown the bar is the server's";
}

// Answer 0 leaves the text alone, 1 drops it, and 2 shows it but may log it at debug level 5. A
// dropped text is logged by its words, looked up among the titles, a shown one by its name. "Raw
// text" has no title and stands for itself; an empty name is not even dropped.
TEST_F(ServerText, MapTextsFollowTheEnginesAnswer) {
  engine.hud.AddTitle("Tip_Bomb", "Plant the bomb at A");
  struct Case {
    int answer;
    const char* debug;
    const char* showText;
    const char* name;
    bool dropped;
    std::string logged;  // empty: nothing logged
  } cases[] = {
      {0, "9", "1", "Tip_Bomb", false, ""},
      {1, "0", "0", "Tip_Bomb", true, ""},
      {1, "0", "1", "Tip_Bomb", true, Line("MAP HUD", "Plant the bomb at A")},
      {1, "5", "0", "Raw text", true, Line("MAP HUD", "Raw text")},
      {2, "4", "1", "Tip_Bomb", false, ""},
      {2, "5", "0", "Tip_Bomb", false, Line("MAP HUD (shown)", "Tip_Bomb")},
      {1, "9", "1", "", false, ""},
  };
  for (const Case& c : cases) {
    engine.ext.hideKey = c.answer;
    engine.cvars.Set("orza_debug", c.debug);
    engine.cvars.Set("orza_hide_maphud_showtext", c.showText);
    size_t mark = engine.log.Mark();
    EXPECT_EQ(MapHud_FilterText(c.name), c.dropped) << c.answer << c.debug << c.name;
    std::vector<std::string> expected;
    if (!c.logged.empty()) expected.push_back(c.logged);
    EXPECT_EQ(Hidden(mark), expected) << c.answer << c.debug << c.name;
  }
}

TEST_F(ServerText, WithoutTheHideKeyFunctionNothingIsDroppedAndItIsLookedUpOnce) {
  engine.ext.Withdraw({"ORZA_MapText_HideKey"});
  ExtLookup_Forget();
  EXPECT_FALSE(MapHud_FilterText("Tip_Bomb"));
  // Offered again but without ExtLookup_Forget: the failed search is remembered too, so the answer
  // of 1 is not asked for.
  engine.ext.Offer({"ORZA_MapText_HideKey"});
  engine.ext.hideKey = 1;
  EXPECT_FALSE(MapHud_FilterText("Tip_Bomb")) << "the first lookup decided";
}

TEST_F(ServerText, TheServerCheckerForcesTheTwoVariablesAndGivesTheirValuesBack) {
  engine.cvars.Set("cl_minmodels", "0");
  engine.cvars.Set("orza_minmodels_weapons", "0.5");
  engine.cvars.Set("orza_serverchecker", "1");
  ExtLookup_Forget();  // the checker variable is looked up once
  // The first frame with the checker on keeps the user's 0 and 0.5 and sets both variables to 1.
  MapHud_Frame();
  EXPECT_EQ(engine.cvars.Float("cl_minmodels"), 1.0f);
  EXPECT_EQ(engine.cvars.Float("orza_minmodels_weapons"), 1.0f);
  engine.cvars.Set("cl_minmodels", "0");  // the user turns it off: forced again, the first value kept
  MapHud_Frame();
  EXPECT_EQ(engine.cvars.Float("cl_minmodels"), 1.0f);
  size_t mark = engine.log.Mark();
  MapHud_Frame();
  EXPECT_EQ(engine.log.Count("setCvarFloat", mark), 0) << "a forced value is not set again";

  // Switching the checker off gives back 0 and 0.5 once; the frame after it leaves the variables
  // to the user.
  engine.cvars.Set("orza_serverchecker", "0");
  MapHud_Frame();
  EXPECT_EQ(engine.cvars.Float("cl_minmodels"), 0.0f);
  EXPECT_EQ(engine.cvars.Float("orza_minmodels_weapons"), 0.5f);
  mark = engine.log.Mark();
  MapHud_Frame();
  EXPECT_EQ(engine.log.Count("setCvarFloat", mark), 0) << "restored once";
}

// The notice waits until level and server name have stayed the same for 1.5 seconds. Seen at 1.0,
// Alpha is not printed at 2.4 but at 2.5, and then not again at 9.0.
TEST_F(ServerText, TheConnectedNoticeComesOncePerLevelAfterTheNameSettled) {
  engine.cvars.Set("orza_debug", "1");
  auto notices = [&](size_t mark) { return engine.log.Args("conPrintf", mark); };
  const std::string alpha = "\"^3[^5orza^3]^7 ^5Connected ^8| ^2Alpha^7\n\"";
  size_t mark = engine.log.Mark();
  engine.levelName = "maps/de_dust2.bsp";
  std::strcpy(g_client.serverName, "Alpha");
  for (float t : {1.0f, 2.4f}) {
    engine.time = t;
    MapHud_Frame();
  }
  EXPECT_TRUE(notices(mark).empty()) << "1.4 seconds are not enough";
  engine.time = 2.5f;
  MapHud_Frame();
  engine.time = 9.0f;
  MapHud_Frame();
  EXPECT_EQ(notices(mark), std::vector<std::string>{alpha});

  mark = engine.log.Mark();
  std::strcpy(g_client.serverName, "Alpha | round 2");
  for (float t : {10.0f, 12.0f, 20.0f}) {
    engine.time = t;
    MapHud_Frame();
  }
  EXPECT_TRUE(notices(mark).empty()) << "the same level: printed already";

  // Beta is seen for one second only. Gamma appears at 22.5, so 23.9 is still too early and 24.0
  // prints it; the mark was taken before Beta, so a notice for Beta would show up too.
  engine.levelName = "maps/de_nuke.bsp";
  std::strcpy(g_client.serverName, "Beta");
  for (float t : {21.0f, 22.0f}) {
    engine.time = t;
    MapHud_Frame();
  }
  std::strcpy(g_client.serverName, "Gamma");  // still changing: the wait starts again
  for (float t : {22.5f, 23.9f, 24.0f}) {
    engine.time = t;
    MapHud_Frame();
  }
  EXPECT_EQ(notices(mark), std::vector<std::string>{"\"^3[^5orza^3]^7 ^5Connected ^8| ^2Gamma^7\n\""});

  engine.cvars.Set("orza_debug", "0");
  engine.levelName = "maps/cs_office.bsp";
  mark = engine.log.Mark();
  for (float t : {30.0f, 32.0f}) {
    engine.time = t;
    MapHud_Frame();
  }
  EXPECT_TRUE(notices(mark).empty()) << "without debug output or the checker nothing is printed";
}

// The name field is filled to its last byte, so reading on to a terminator would run past it; 63
// of the 64 characters are printed.
TEST_F(ServerText, LongLevelAndServerNamesAreReadWithinTheirFields) {
  engine.cvars.Set("orza_debug", "1");
  engine.levelName = std::string(300, 'L');
  std::memset(g_client.serverName, 'S', sizeof g_client.serverName);  // 64 bytes without a 0 byte
  size_t mark = engine.log.Mark();
  for (float t : {1.0f, 3.0f}) {
    engine.time = t;
    MapHud_Frame();
  }
  EXPECT_EQ(engine.log.Args("conPrintf", mark),
            std::vector<std::string>{"\"^3[^5orza^3]^7 ^5Connected ^8| ^2" + std::string(63, 'S') + "^7\n\""});
  engine.levelName = std::string(300, 'L') + "x";  // differs only past the kept 127 bytes: the same level
  // Two seconds after the print, longer than the wait, so the silence means that the level was
  // taken for the same one.
  engine.time = 5.0f;
  mark = engine.log.Mark();
  MapHud_Frame();
  EXPECT_TRUE(engine.log.Args("conPrintf", mark).empty());
}

TEST_F(ServerText, StatusSpansTakeTheirBoundsForHugeAndNotANumberValues) {
  struct Case {
    const char* right;
    const char* down;
    int x, y;
  } cases[] = {{"nan", "1e30", 10, 20 + 4096}, {"-1e30", "-5", 10, 20}, {"3.9", "4096", 13, 20 + 4096}};
  for (const Case& c : cases) {
    engine.cvars.Set("orza_statustext_span_right", c.right);
    engine.cvars.Set("orza_statustext_span_down", c.down);
    int x = 10, y = 20;
    StatusSpan_Apply(&x, &y, 0, 0, 0);
    EXPECT_EQ(x, c.x) << c.right;
    EXPECT_EQ(y, c.y) << c.down;
  }
}

}  // namespace
