// The numbered HUD menu: ShowMenu parts, hiding, the time-out, keys, radio and game menus by id, the touch
// files, BuyClose, AllowSpec and the three commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bridge.h"
#include "hud/hud.h"
#include "hud/player_records.h"
#include "hud/spectator_state.h"
#include "prediction/prediction_outputs.h"
#include "tests/testengine/drawn_text.h"
#include "tests/unit_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// Drives the HUD menu with engine messages and console commands, then checks its state fields and
// the calls it left in the engine's log. The HUD, bridge, player records, spectator state and
// prediction outputs are globals that outlive a test, so the fixture resets what the menu reads. A
// test first calls Start, which runs the HUD's start-up against the scripted engine. It then takes
// a log mark, acts, and looks only at the entries after that mark. Loops over cases call SetUp and
// Start again for each row.
class HudMenuTest : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    engine.screen.width = 1024;
    engine.screen.height = 768;
    engine.localPlayerIndex = 3;
    engine.levelName = "maps/de_dust.bsp";
  }
  // Both records are globals, so a team or a state bit set here would otherwise leak into tests of
  // other fixtures.
  void TearDown() override {
    SpectatorState = {};
    PredictionOutputs = PredictionOutputsRecord{};
  }
  // The HUD with or without the engine's game menu; the local player 3 on a team.
  void Start(bool gameMenu, int team = 1) {
    g_bridge.gameMenu = nullptr;  // the bridge keeps it for the process; each case starts without one
    // The offer has to come before StartHud, because the start-up is where the bridge picks up the
    // engine's game menu.
    if (gameMenu) engine.OfferGameMenu();
    StartHud();
    SpectatorState = {};
    PredictionOutputs = PredictionOutputsRecord{};
    g_hudPlayers[3] = HudPlayerRecord{};
    g_hudPlayers[3].teamNumber = static_cast<int16_t>(team);
    // The arrival time for every message sent after Start: a display time of 5 therefore ends at
    // 15.
    g_hud.m_time = 10.0f;
  }
  // Writes the fields in the order the handler reads them: a 16-bit key mask, a signed display
  // time, a flag that is nonzero while more parts follow, and the text. Key n is bit n - 1 of the
  // mask, so key 10 is bit 9.
  CMessageBuilder ShowMenu(int mask, int time, int more, const std::string& text) {
    return CMessageBuilder().Short(mask).Char(time).Byte(more).String(text);
  }
  CHudMenu& Menu() { return g_hud.m_menu; }
  // Only the draw flag, which is separate from m_menuShown: a touch layout counts as a shown menu
  // while no text is drawn.
  bool TextUp() { return (Menu().m_iFlags & kHudDraw) != 0; }
  // The log keeps string arguments in quotes, which is why the expected commands carry escaped
  // ones.
  Strings Commands(size_t mark) { return engine.log.Args("clientCommand", mark); }
  Strings Drawn(size_t mark) { return CDrawnText::Texts(capture.Runs(engine, mark)); }
  CDrawnText capture;
};

// Parts collect in menuRawText, and menuDisplayText is rebuilt only when a part arrives with a
// zero "more" flag. The player keeps seeing the old menu until the new one is complete.
TEST_F(HudMenuTest, PartsJoinAndOnlyTheLastOneReplacesTheDisplayedText) {
  Start(false);
  engine.messages.Send("ShowMenu", ShowMenu(0x3FF, 0, 0, "Old menu"));
  ASSERT_STREQ(Menu().menuDisplayText, "Old menu");

  engine.messages.Send("ShowMenu", ShowMenu(0x3FF, 0, 1, "1. Alpha\n"));
  EXPECT_TRUE(TextUp());
  EXPECT_EQ(Menu().m_menuShown, 1);
  EXPECT_STREQ(Menu().menuDisplayText, "Old menu") << "the first part alone keeps the previous text";
  size_t mark = engine.log.Mark();
  Menu().Draw(10.0f);
  EXPECT_EQ(Drawn(mark), Strings{"Old menu"});

  engine.messages.Send("ShowMenu", ShowMenu(0x3FF, 0, 0, "2. Beta"));
  EXPECT_STREQ(Menu().menuRawText, "1. Alpha\n2. Beta");
  EXPECT_STREQ(Menu().menuDisplayText, "1. Alpha\n2. Beta");
  EXPECT_EQ(Menu().m_awaitingMore, 0);
  mark = engine.log.Mark();
  Menu().Draw(10.0f);
  EXPECT_EQ(Drawn(mark), (Strings{"1. Alpha", "2. Beta"}));

  // A new menu after a finished one starts afresh; a short message counts as a part with more to follow.
  engine.messages.Send("ShowMenu", CMessageBuilder().Short(3));
  // The message ended after the mask, so the "more" byte reads as 255, which is nonzero and leaves
  // the menu waiting.
  EXPECT_EQ(Menu().m_awaitingMore, 255);
  // The previous menu was complete, so this part cleared its text before adding its own, which is
  // empty here.
  EXPECT_STREQ(Menu().menuRawText, "");
  engine.messages.Send("ShowMenu", CMessageBuilder().Byte(1));
  EXPECT_EQ(Menu().m_keyMask, -1) << "a mask that is cut off makes every key valid";
}

// Expansion happens on the way from the raw to the displayed text: "#Menu_Title" is replaced by
// its title and "+attack" by the bound key in brackets. Both buffers hold 511 characters and a
// terminator.
TEST_F(HudMenuTest, TextsStayInsideTheirBuffersAndKeysAndBindingsAreExpanded) {
  Start(false);
  engine.hud.AddTitle("Menu_Title", "Choose:");
  engine.keyBindings["attack"] = "MOUSE1";
  engine.messages.Send("ShowMenu", ShowMenu(1, 0, 0, "#Menu_Title\n1. Fire +attack"));
  EXPECT_STREQ(Menu().menuDisplayText, "Choose:\n1. Fire [MOUSE1]");

  // Two parts of 400 make 800 characters: the raw text takes the first 400 and 111 of the second,
  // and the rest is dropped.
  std::string part(400, 'x');
  engine.messages.Send("ShowMenu", ShowMenu(1, 0, 1, part));
  engine.messages.Send("ShowMenu", ShowMenu(1, 0, 0, part));
  EXPECT_EQ(std::string(Menu().menuRawText), std::string(511, 'x'));
  EXPECT_EQ(std::string(Menu().menuDisplayText), std::string(511, 'x'));
  // Drawing a full buffer with no line break in it must also work; there is no result to compare.
  Menu().Draw(10.0f);
}

TEST_F(HudMenuTest, AKeyMaskOfZeroHidesAtOnce) {
  Start(false);
  engine.messages.Send("ShowMenu", ShowMenu(0x1F, 0, 0, "1. A"));
  ASSERT_TRUE(TextUp());
  size_t mark = engine.log.Mark();
  engine.messages.Send("ShowMenu", ShowMenu(0, 0, 0, "ignored"));
  EXPECT_FALSE(TextUp());
  EXPECT_EQ(Menu().m_menuShown, 0);
  EXPECT_STREQ(Menu().menuRawText, "1. A") << "the text of a hiding message is not read";
  EXPECT_EQ(engine.log.Args("mobileApi.removeButtons", mark), Strings{"\"_menu_*\""});
  EXPECT_EQ(engine.log.Args("mobileApi.setClientOnly", mark), Strings{"0"});
}

// A positive time closes the menu at arrival plus time, with the end included: 10 + 5 is still up
// at 14.99 and gone at 15.0. Zero and negative values mean no limit, so the byte has to be read as
// signed; -128 taken as 128 would close the menu before time 1000.
TEST_F(HudMenuTest, TheMenuTimesOutOnlyForAPositiveDisplayTime) {
  struct Case {
    int time;         // signed display-time byte
    bool closesAt15;  // arrival at 10
  };
  for (const Case c : {Case{5, true}, Case{0, false}, Case{-1, false}, Case{-128, false}}) {
    SCOPED_TRACE(c.time);
    SetUp();
    Start(false);
    engine.messages.Send("ShowMenu", ShowMenu(1, c.time, 0, "1. A"));
    // The HUD's clock and the argument of Draw move together, so the result does not depend on
    // which of them is compared.
    g_hud.m_time = 14.99f;
    Menu().Draw(14.99f);
    EXPECT_TRUE(TextUp());
    g_hud.m_time = 15.0f;
    size_t mark = engine.log.Mark();
    Menu().Draw(15.0f);
    EXPECT_EQ(TextUp(), !c.closesAt15);
    EXPECT_EQ(Drawn(mark).empty(), c.closesAt15) << "nothing is drawn on the closing frame";
    g_hud.m_time = 1000.0f;
    Menu().Draw(1000.0f);
    EXPECT_EQ(TextUp(), !c.closesAt15);
  }
}

TEST_F(HudMenuTest, ALevelChangeHidesATextMenuThatNeverTimesOut) {
  Start(false);
  // A time of -1 rules out the time-out, so only InitHUD can have hidden the menu.
  engine.messages.Send("ShowMenu", ShowMenu(1, -1, 0, "1. A"));
  ASSERT_TRUE(TextUp());
  engine.messages.Send("InitHUD");
  EXPECT_EQ(Menu().m_menuShown, 0);
  EXPECT_FALSE(TextUp()) << "a menu of the last level is not drawn on the next one";
  size_t mark = engine.log.Mark();
  // A redraw of the whole HUD, so the flag check that decides which elements draw takes part.
  // Other elements may draw text of their own, hence the search for the menu's line instead of an
  // empty result.
  HUD_Redraw(11.0f, 0);
  for (const std::string& text : Drawn(mark)) EXPECT_EQ(text.find("1. A"), std::string::npos) << text;
}

TEST_F(HudMenuTest, ANewEngineDropsTheOldEnginesGameMenu) {
  Start(true);
  ASSERT_NE(g_bridge.gameMenu, nullptr);
  engine.Reset();  // another engine, without a game menu
  // StartHud directly and not Start, which clears the pointer itself and would hide a start-up
  // that keeps the old one.
  StartHud();
  EXPECT_EQ(g_bridge.gameMenu, nullptr);
}

TEST_F(HudMenuTest, KeysSendMenuselectOnlyForOfferedKeys) {
  Start(false);
  // Bits 9 and 0 offer keys 10 and 1 only.
  engine.messages.Send("ShowMenu", ShowMenu(1 << 9 | 1 << 0, 0, 0, "1. A\n0. Exit"));
  size_t mark = engine.log.Mark();
  // Key 3 is in range but its bit is clear; 0 and -2 have no bit at all and must be refused before
  // they are used as a shift count.
  Menu().ChooseItem(3);
  Menu().ChooseItem(0);
  Menu().ChooseItem(-2);
  EXPECT_EQ(Commands(mark), Strings{});
  EXPECT_TRUE(TextUp()) << "a key the menu does not offer leaves it up";
  Menu().ChooseItem(10);
  EXPECT_EQ(Commands(mark), Strings{"\"menuselect 10\n\""});
  EXPECT_FALSE(TextUp());
  EXPECT_EQ(Menu().m_menuShown, 0);

  // The slot commands hand their keys over while a menu is shown.
  engine.messages.Send("ShowMenu", ShowMenu(-1, 0, 0, "1. A"));
  mark = engine.log.Mark();
  engine.commands.Run("slot3");
  // The first press answered and hid the menu, so the second one must not send another menuselect.
  engine.commands.Run("slot3");
  EXPECT_EQ(Commands(mark), Strings{"\"menuselect 3\n\""});
}

// With _extended_menus on, the exact names #RadioA, #RadioB and #RadioC run a touch file in place
// of showing text. The menu still counts as shown, so m_menuShown is 1 while the draw flag is off.
TEST_F(HudMenuTest, RadioMenusBecomeTouchLayoutsWithExtendedMenus) {
  Start(false);
  size_t mark = engine.log.Mark();
  engine.messages.Send("ShowMenu", ShowMenu(0x3FF, 0, 0, "#RadioB"));
  EXPECT_EQ(Commands(mark), Strings{"\"exec touch/radiob.cfg\""});
  EXPECT_EQ(Menu().m_menuShown, 1);
  EXPECT_FALSE(TextUp()) << "no text is drawn";
  EXPECT_STREQ(Menu().menuRawText, "");

  mark = engine.log.Mark();
  engine.messages.Send("ShowMenu", ShowMenu(0x3FF, 0, 0, "#RadioD"));
  engine.messages.Send("ShowMenu", ShowMenu(0x3FF, 0, 0, "#radioA"));
  EXPECT_EQ(Commands(mark), Strings{}) << "only A, B and C, case kept";

  // Switched off, the same name is ordinary menu text. It has no title in this test, so it stays
  // as it was sent.
  engine.cvars.Set("_extended_menus", "0");
  engine.messages.Send("ShowMenu", ShowMenu(0x3FF, 0, 0, "#RadioB"));
  EXPECT_EQ(Commands(mark), Strings{});
  EXPECT_TRUE(TextUp());
  EXPECT_STREQ(Menu().menuRawText, "#RadioB");
}

// The first row is the screen's middle, less 12 for each unit of the halved line count, less 40.
// Here that is 384 - 12 - 40 = 332, and each further line is 24 lower.
TEST_F(HudMenuTest, ThreeLinesOn768RowsStartAtRow332) {
  Start(false);
  engine.messages.Send("ShowMenu", ShowMenu(7, 0, 0, "Title\n1. A\n2. B"));
  size_t mark = engine.log.Mark();
  Menu().Draw(10.0f);
  std::vector<DrawnRun> runs = capture.Runs(engine, mark);
  ASSERT_EQ(runs.size(), 3u);
  const int rows[] = {332, 356, 380};
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].x, 20);
    EXPECT_EQ(runs[i].y, rows[i]);
    // A channel is at most 255, so this sum is reached only by white.
    EXPECT_EQ(runs[i].r + runs[i].g + runs[i].b, 3 * 255);
  }
  // One line: n / 2 is 0, the row is the middle less 40.
  engine.messages.Send("ShowMenu", ShowMenu(7, 0, 0, "1. A\n"));
  mark = engine.log.Mark();
  Menu().Draw(10.0f);
  runs = capture.Runs(engine, mark);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].y, 344);
}

// For id 2 the second argument is a set of bits: 4 for a player with a team, 2 for team 2 on a map
// whose name starts with "as_" in either case, and 1 when spectating is allowed and the player has
// no team, is dead or has state bit 1. A dead player on a team thus gets 4 + 1 = 5. For the other
// ids it is 1 in expansion mode 1 and 0 in modes 0 and 2, and the third argument is the team.
TEST_F(HudMenuTest, TheEnginesGameMenuGetsTheSideClassAndBuyMenus) {
  struct Case {
    const char* what;
    int id;
    int allowSpec;  // AllowSpec byte
    int mirroredTeam;
    int recordTeam;
    int dead;
    int stateBits;
    const char* level;
    int expansion;
    const char* open;  // OpenMenu arguments
  };
  const Case cases[] = {
      {"no team yet", 2, 1, 0, 0, 0, 0, "maps/de_x.bsp", 0, "2, 1, 0"},
      {"playing terrorist", 2, 1, 1, 1, 0, 0, "maps/de_x.bsp", 0, "2, 4, 0"},
      {"dead terrorist", 2, 1, 1, 1, 1, 0, "maps/de_x.bsp", 0, "2, 5, 0"},
      {"state bit 1", 2, 1, 1, 1, 0, 2, "maps/de_x.bsp", 0, "2, 5, 0"},
      {"state bit 0 only", 2, 1, 1, 1, 0, 1, "maps/de_x.bsp", 0, "2, 4, 0"},
      {"spectating not allowed", 2, 0, 0, 0, 1, 2, "maps/de_x.bsp", 0, "2, 0, 0"},
      {"escort map, team 2", 2, 1, 2, 2, 0, 0, "maps/AS_oilrig.bsp", 0, "2, 6, 0"},
      {"escort map without folder", 2, 1, 2, 2, 0, 0, "as_tundra", 0, "2, 6, 0"},
      {"escort map, team 1", 2, 1, 1, 1, 0, 0, "maps/as_oilrig.bsp", 0, "2, 4, 0"},
      {"class menu", 26, 1, 1, 1, 0, 0, "maps/de_x.bsp", 1, "26, 1, 1"},
      {"class menu without team", 27, 1, 0, 0, 0, 0, "maps/de_x.bsp", 2, "27, 0, 0"},
      {"buy menu", 29, 1, 2, 2, 0, 0, "maps/de_x.bsp", 1, "29, 1, 2"},
      {"main buy menu", 28, 1, 1, 1, 0, 0, "maps/de_x.bsp", 0, "28, 0, 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    engine.levelName = c.level;
    Start(true, c.recordTeam);
    ASSERT_NE(g_bridge.gameMenu, nullptr);
    engine.messages.Send("AllowSpec", CMessageBuilder().Byte(c.allowSpec));
    // These have to follow Start, which clears the spectator state and the prediction outputs.
    SpectatorState.localTeam = c.mirroredTeam;
    g_hudPlayers[3].dead = static_cast<uint8_t>(c.dead);
    PredictionOutputs.stateBits = c.stateBits;
    g_hud.m_expansionMode = c.expansion;
    engine.gameMenu.open = true;
    size_t mark = engine.log.Mark();
    engine.messages.Send("KGUIMenu", CMessageBuilder().Byte(c.id).Short(0x3FF));
    EXPECT_EQ(engine.log.Count("GameMenuObject::Close", mark), 1) << "an open game menu closes first";
    EXPECT_EQ(engine.log.Args("GameMenuObject::OpenMenu", mark), Strings{c.open});
    EXPECT_EQ(Commands(mark), Strings{});
    EXPECT_EQ(Menu().m_keyMask, 0x3FF);
  }
}

// The touch files are used in two situations: the engine offers no game menu, or it does but
// cl_oldtouchmenus is 1. Both must give the same commands. In the buy files only team 1 gets the
// "_t" name; team 0 falls to "_ct", as the row for id 30 shows.
TEST_F(HudMenuTest, WithoutTheEnginesMenusIdsRunTheirTouchFiles) {
  struct Case {
    int id;
    int team;
    const char* command;  // null: the menu hides
  };
  const Case cases[] = {
      {2, 1, "exec touch/chooseteam.cfg"},
      {26, 1, "exec touch/chooseteam_tr.cfg"},
      {27, 2, "exec touch/chooseteam_ct.cfg"},
      {28, 2, "exec touch/buy.cfg"},
      {29, 2, "exec touch/buy_pistol_ct.cfg"},
      {29, 1, "exec touch/buy_pistol_t.cfg"},
      {30, 0, "exec touch/buy_shotgun_ct.cfg"},
      {31, 1, "exec touch/buy_rifle_t.cfg"},
      {32, 2, "exec touch/buy_submachinegun_ct.cfg"},
      {33, 1, "exec touch/buy_machinegun_t.cfg"},
      {34, 2, "exec touch/buy_item_ct.cfg"},
      {35, 1, "exec touch/radioa.cfg"},
      {38, 1, "exec touch/radioselector.cfg"},
      {39, 1, "exec touch/custom/dm_menu.cfg"},
      {40, 1, nullptr},
      {0, 1, nullptr},
      {1, 1, nullptr},
      {25, 1, nullptr},
      {-2, 1, nullptr},
  };
  for (bool oldMenus : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.id) + (oldMenus ? " cl_oldtouchmenus 1" : " no game menu"));
      SetUp();
      Start(oldMenus, c.team);
      if (oldMenus) engine.cvars.Set("cl_oldtouchmenus", "1");
      // Raised by hand so that the hiding rows have a flag to clear.
      g_hud.m_menu.m_iFlags |= kHudDraw;
      size_t mark = engine.log.Mark();
      // Called directly because KGUIMenu carries its id as an unsigned byte, which could not
      // deliver -2.
      g_hud.m_menu.ShowMenuById(c.id);
      EXPECT_EQ(engine.log.Count("GameMenuObject::OpenMenu", mark), 0);
      if (c.command) {
        EXPECT_EQ(Commands(mark), Strings{std::string("\"").append(c.command).append("\"")});
        EXPECT_EQ(Menu().m_menuShown, 1);
      } else {
        EXPECT_EQ(Commands(mark), Strings{});
        EXPECT_EQ(Menu().m_menuShown, 0);
        EXPECT_FALSE(TextUp());
        EXPECT_EQ(engine.log.Count("mobileApi.removeButtons", mark), 1);
      }
    }
  }
  // Id -1 does nothing; a KGUIMenu without payload is id 255 with every key, and hides.
  SetUp();
  Start(false);
  // Set so that a wrongly hidden menu would show up as 0.
  g_hud.m_menu.m_menuShown = 1;
  size_t mark = engine.log.Mark();
  g_hud.m_menu.ShowMenuById(-1);
  EXPECT_EQ(Menu().m_menuShown, 1);
  EXPECT_EQ(engine.log.Count("mobileApi.removeButtons", mark), 0);
  engine.messages.Send("KGUIMenu", CMessageBuilder());
  EXPECT_EQ(Menu().m_keyMask, -1);
  EXPECT_EQ(Menu().m_menuShown, 0);
  engine.messages.Send("KGUIMenu", CMessageBuilder().Byte(28).Byte(1));
  EXPECT_EQ(Menu().m_keyMask, -1) << "a mask needs both its bytes";
}

TEST_F(HudMenuTest, BuyCloseClosesTheTouchAndGameMenusButLeavesTheTextMenu) {
  Start(true);
  engine.messages.Send("ShowMenu", ShowMenu(1, 0, 0, "1. A"));
  size_t mark = engine.log.Mark();
  engine.messages.Send("BuyClose");
  // The whole log is compared, which fixes the order and also proves that no client command is
  // sent.
  EXPECT_EQ(engine.log.Entries(mark),
            (Strings{"mobileApi.removeButtons", "mobileApi.setClientOnly", "GameMenuObject::Close"}));
  EXPECT_TRUE(TextUp());
  EXPECT_EQ(Menu().m_menuShown, 1);
}

// client_buy_open replaces the text menu and its time limit: the 5 seconds of the earlier menu
// would end at 15, and m_closeTime becomes -1 instead. "Buy" has no leading "#", so the title of
// that name is not looked up.
TEST_F(HudMenuTest, TheBuyAndMenuCommands) {
  Start(false);
  engine.hud.AddTitle("Buy", "Buy menu");
  engine.messages.Send("ShowMenu", ShowMenu(1, 5, 0, "1. A"));
  engine.commands.Run("client_buy_open");
  EXPECT_EQ(Menu().m_closeTime, -1.0f);
  EXPECT_STREQ(Menu().menuDisplayText, "Buy");
  EXPECT_TRUE(TextUp());
  engine.commands.Run("client_buy_close");
  EXPECT_FALSE(TextUp());
  EXPECT_EQ(Menu().m_menuShown, 0);

  size_t mark = engine.log.Mark();
  engine.commands.Run("showkguimenu");
  EXPECT_EQ(engine.log.Args("consolePrint", mark), Strings{"\"usage: showkguimenu <menuType>\n\""});
  engine.commands.Run("showkguimenu 36");
  // The mark was taken before the call without an argument, so this also shows that the usage
  // branch runs no touch file.
  EXPECT_EQ(Commands(mark), Strings{"\"exec touch/radiob.cfg\""});
}

// Reset drops only the collected text and the wait for more parts. OnInitHUD also forgets the
// shown menu and its keys, as a new level needs.
TEST_F(HudMenuTest, NewMapAndResetClearDifferentState) {
  Start(false);
  engine.messages.Send("ShowMenu", ShowMenu(5, 0, 1, "1. A"));
  Menu().Reset();
  EXPECT_STREQ(Menu().menuRawText, "");
  EXPECT_EQ(Menu().m_awaitingMore, 0);
  EXPECT_EQ(Menu().m_menuShown, 1);
  EXPECT_EQ(Menu().m_keyMask, 5);
  // Fills the raw text again, so that OnInitHUD has something to clear.
  engine.messages.Send("ShowMenu", ShowMenu(5, 0, 1, "1. A"));
  Menu().OnInitHUD();
  EXPECT_EQ(Menu().m_menuShown, 0);
  EXPECT_EQ(Menu().m_keyMask, 0);
  EXPECT_STREQ(Menu().menuRawText, "");
}

}  // namespace
