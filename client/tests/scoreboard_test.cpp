// The scoreboard: its three messages, when it shows, the box and safe area, columns, sorted rows and team rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hud/hud_text.h"
#include "hud/spectator_state.h"
#include "tests/hud_text_fixture.h"

namespace {

using Runs = std::vector<DrawnRun>;

// Feeds the scoreboard server messages and console commands through the test engine, redraws a
// frame and compares the logged fill and text calls with exact pixels. Player puts one player into
// the engine and the HUD records, Frame redraws and returns the texts of that redraw, and Row
// picks one line of them. Some cases also read g_hud and g_hudPlayers directly, for state that
// draws nothing. Game mode, score key and spectator state are global, so the set-up puts them back
// to a known start. Fills of a later frame are told from earlier ones by a log mark taken before
// it.
class Scoreboard : public CHudTextTest {
 protected:
  // Box 125, 875, 100, 700 on 1000 x 800 (placed by the position variables, not fitted); rows of 16 (the
  // digits are 24 high); characters 8 wide.
  void SetUp() override {
    CHudTextTest::SetUp();
    // The record is global, and a mode and target left by an earlier case would put another player
    // in the local player's place.
    SpectatorState = SpectatorStateRecord{};
    engine.screen.width = 1000;
    engine.screen.height = 800;
    Start();
    engine.cvars.Set("orza_auto_scale", "0");
    // The left edge is 1000 x 0.125 = 125 and the right edge mirrors it at 875; with 100 for y the
    // top is 100 and the bottom 800 - 100 = 700.
    engine.cvars.Set("orza_scoreboard_x", "0.125");
    engine.cvars.Set("orza_scoreboard_y", "100");
    // The game mode outlives a HUD start; every case begins without team play.
    engine.messages.Send("GameMode", CMessageBuilder().Byte(0));
    // So does the score key: an earlier case may have left it held.
    engine.commands.Run("-showscores");
  }
  // GoogleTest runs this even when an ASSERT ended the case early, so a held key does not reach
  // the tests of another fixture.
  void TearDown() override { engine.commands.Run("-showscores"); }  // the key comes up
  // Name and ping go into the engine's player record, which the board reads while drawing; team
  // and scores arrive as server messages. The last Short of ScoreInfo is the third score, which
  // these cases leave at 0.
  void Player(int index, const std::string& name, const char* team, int frags, int deaths, int ping) {
    engine.SetPlayer(index, name);
    engine.players[index].info.ping = static_cast<int16_t>(ping);
    engine.messages.Send("TeamInfo", CMessageBuilder().Byte(index).String(team));
    engine.messages.Send("ScoreInfo", CMessageBuilder().Byte(index).Short(frags).Short(deaths).Short(0));
  }
  // The mark is taken before the redraw, so texts of earlier frames in the same case are left out
  // of the result.
  Runs Frame() {
    size_t mark = engine.log.Mark();
    HUD_Redraw(2.0f, 0);
    return Drawn(mark);
  }
  // Texts of the row at y, left to right.
  static std::vector<std::string> Row(const Runs& runs, int y) { return CDrawnText::Texts(CDrawnText::Line(runs, y)); }
};

// The messages arrive as players 3, 1, 2, 5, 4, 64, yet the slots follow player numbers: 1 opens
// the first, 2 the second, 4 the third and 64 the fourth. Players 3 and 5 join slots that exist
// already.
TEST_F(Scoreboard, MessagesFillRecordsAndTeamSlotsInOrderOfTheirFirstPlayer) {
  engine.messages.Send("TeamInfo", CMessageBuilder().Byte(3).String("CT"));
  engine.messages.Send("TeamInfo", CMessageBuilder().Byte(1).String("TERRORIST"));
  engine.messages.Send("TeamInfo", CMessageBuilder().Byte(2).String("ct"));
  engine.messages.Send("TeamInfo", CMessageBuilder().Byte(5).String("SPECTATOR"));
  engine.messages.Send("TeamInfo", CMessageBuilder().Byte(4).String("UNASSIGNED"));
  engine.messages.Send("TeamInfo", CMessageBuilder().Byte(64).String("AVeryLongTeamNameIndeed"));
  // A reference, so the checks further down see what the later messages change.
  const CHudScoreboard& board = g_hud.m_scoreboard;
  ASSERT_EQ(board.m_numTeams, 4);
  struct Slot {
    const char* name;
    int number, players;
  };
  // Names join without regard to case: "ct" of player 2 opens the slot and "CT" of player 3 raises
  // it to two players. UNASSIGNED is kept as SPECTATOR, so players 4 and 5 share a slot, which has
  // number 0 from player 4. The long name is cut to 15 characters. Slots are counted from 1, hence
  // i + 1 below.
  const Slot slots[] = {{"TERRORIST", 1, 1}, {"ct", 0, 2}, {"SPECTATOR", 0, 2}, {"AVeryLongTeamNa", 0, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(board.m_teams[i + 1].name, slots[i].name) << i;
    EXPECT_EQ(board.m_teams[i + 1].teamNumber, slots[i].number) << i;
    EXPECT_EQ(board.m_teams[i + 1].players, slots[i].players) << i;
  }
  // The slot takes the name and number of its lowest-numbered player.
  EXPECT_STREQ(g_hudPlayers[2].teamName, "ct");
  EXPECT_EQ(g_hudPlayers[2].teamNumber, 0) << "numbers are matched with case";
  // UNASSIGNED takes the spectators' name but not their number 3, which player 5 gets from the
  // name SPECTATOR itself.
  EXPECT_EQ(g_hudPlayers[4].teamNumber, 0);
  EXPECT_STREQ(g_hudPlayers[4].teamName, "SPECTATOR");
  EXPECT_EQ(g_hudPlayers[5].teamNumber, 3);

  // The two ids next to the valid range and the largest byte. The handlers still return 1, and the
  // scores of 9 must not land in any record; record 0 is looked at below.
  for (int bad : {0, 65, 255}) {
    EXPECT_EQ(engine.messages.Send("TeamInfo", CMessageBuilder().Byte(bad).String("CT")), 1);
    EXPECT_EQ(engine.messages.Send("ScoreInfo", CMessageBuilder().Byte(bad).Short(9).Short(9).Short(9)), 1);
  }
  EXPECT_EQ(g_hudPlayers[0].frags, 0);
  EXPECT_EQ(board.m_numTeams, 4) << "an id outside 1..64 still rebuilds the same list";

  // The scores are signed: -3 must come back as -3 and not as a large positive number.
  engine.messages.Send("ScoreInfo", CMessageBuilder().Byte(7).Short(-3).Short(4).Short(1));
  EXPECT_EQ(g_hudPlayers[7].frags, -3);
  EXPECT_EQ(g_hudPlayers[7].deaths, 4);
  EXPECT_EQ(g_hudPlayers[7].thirdScore, 1);
  engine.messages.Send("ScoreInfo", CMessageBuilder().Byte(8));
  EXPECT_EQ(g_hudPlayers[8].frags, -1) << "missing fields read as -1";

  // A score for a team without a slot is dropped. The next one finds slot 1 although its name is
  // in small letters, and sets the flag that lets the server's score replace the sum of the
  // players' frags.
  engine.messages.Send("TeamScore", CMessageBuilder().String("Blue").Short(50));
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(board.m_teams[i].scoresSet, 0);
  engine.messages.Send("TeamScore", CMessageBuilder().String("terrorist").Short(50));
  EXPECT_EQ(board.m_teams[1].frags, 50);
  EXPECT_EQ(board.m_teams[1].scoresSet, 1);
}

// Each condition is switched on and off again before the next, so an answer of true has one cause
// at a time.
TEST_F(Scoreboard, IsShownByKeyCommandIntermissionAndDeath) {
  CHudScoreboard& board = g_hud.m_scoreboard;
  EXPECT_FALSE(board.IsShown());
  engine.commands.Run("+showscores");
  EXPECT_TRUE(board.IsShown());
  engine.commands.Run("-showscores");
  EXPECT_FALSE(board.IsShown());
  // The first four arguments are the box as fractions of the screen, the last four its colour and
  // alpha. No key is held here, so the command alone shows the board.
  engine.commands.Run("showscoreboard2 0.1 0.9 0.1 0.9 0 0 0 128");
  EXPECT_TRUE(board.IsShown());
  engine.commands.Run("hidescoreboard2");
  EXPECT_FALSE(board.IsShown());

  // The intermission is set directly in the HUD, without the score key or the command.
  g_hud.m_intermission = 1;
  EXPECT_TRUE(board.IsShown());
  g_hud.m_motd.m_shown = 1;
  EXPECT_FALSE(board.IsShown()) << "the message of the day keeps it hidden in the intermission";
  g_hud.m_motd.m_shown = 0;
  g_hud.m_intermission = 0;

  // Death alone is not enough: the variable has to be 1 as well, and with a health of 1 the player
  // counts as living.
  g_hud.m_health.m_iHealth = 0;
  EXPECT_FALSE(board.IsShown());
  engine.cvars.Set("cl_show_scoreboard_on_death", "1");
  EXPECT_TRUE(board.IsShown());
  g_hud.m_health.m_iHealth = 1;
  EXPECT_FALSE(board.IsShown());
}

// Fill 0 is the background, and in the default box the next four are its border. The border lines
// are one pixel thick and shifted so that each corner belongs to one line: the top starts at 126
// and leaves (125, 100) to the left one, the right starts at 101 and leaves (874, 100) to the top.
TEST_F(Scoreboard, TheForcedBoxTheDefaultBoxAndTheSafeArea) {
  Player(1, "Ann", "CT", 1, 0, 10);
  engine.commands.Run("+showscores");
  Frame();
  std::vector<std::string> fills = engine.log.Args("fillRectBlend");
  // The range taken below reaches to the fifth fill, so a shorter list has to end the case here.
  ASSERT_GE(fills.size(), 5u);
  EXPECT_EQ(fills[0], "125, 100, 750, 600, 0, 0, 0, 180");
  EXPECT_EQ(std::vector<std::string>(fills.begin() + 1, fills.begin() + 5),
            (std::vector<std::string>{"126, 100, 749, 1, 255, 140, 0, 255", "125, 100, 1, 599, 255, 140, 0, 255",
                                      "874, 101, 1, 599, 255, 140, 0, 255", "125, 699, 749, 1, 255, 140, 0, 255"}));

  // The key is still held, and the forced box wins over the default one. It runs from 0.1 to 0.9
  // of the screen: 100 to 900 across and 80 to 720 down, thus 800 x 640.
  engine.commands.Run("showscoreboard2 0.1 0.9 0.1 0.9 0 0 0 128");
  size_t mark = engine.log.Mark();
  Frame();
  fills = engine.log.Args("fillRectBlend", mark);
  ASSERT_FALSE(fills.empty());
  EXPECT_EQ(fills[0], "100, 80, 800, 640, 0, 0, 0, 128");
  EXPECT_EQ(fills[1], "100, 98, 800, 1, 255, 140, 0, 255") << "no border: the next line is under the header";

  // The fractions now count within the usable area: left is 100 + 0.1 x 900 = 190, top 40 + 0.1 x
  // 360 = 76, and 0.8 of each side gives 720 x 288.
  engine.nativeObjects["WindowInsets"] = engine.hud.InsetsObject(0.1f, 0.05f, 0.0f, 0.7f);
  mark = engine.log.Mark();
  Frame();
  EXPECT_EQ(engine.log.Args("fillRectBlend", mark)[0], "190, 76, 720, 288, 0, 0, 0, 128")
      << "bottom limited to 0.5: usable 900 x 360 from (100, 40)";
  // The forced box has to go first, or it would be measured again instead of the default one.
  engine.commands.Run("hidescoreboard2");
  engine.commands.Run("+showscores");
  mark = engine.log.Mark();
  Frame();
  // The usable area ends at 40 + 360 = 400, so the bottom moves up from 700 to 400 and 300 of the
  // height remain; left and right lie inside it already.
  EXPECT_EQ(engine.log.Args("fillRectBlend", mark)[0], "125, 100, 750, 300, 0, 0, 0, 180")
      << "the default box kept inside the usable area";
  // The insets are still registered, but with the variable at 0 the box has its full height again.
  engine.cvars.Set("touch_safearea", "0");
  mark = engine.log.Mark();
  Frame();
  EXPECT_EQ(engine.log.Args("fillRectBlend", mark)[0], "125, 100, 750, 600, 0, 0, 0, 180");
  engine.cvars.Set("orza_scoreboard_x", "0.2");
  engine.cvars.Set("orza_scoreboard_y", "50");
  mark = engine.log.Mark();
  Frame();
  EXPECT_EQ(engine.log.Args("fillRectBlend", mark)[0], "200, 50, 600, 700, 0, 0, 0, 180")
      << "the placement variables: left 1000 x 0.2, top 50, bottom 800 - 50";
  // An x of 0 turns the placement off as a whole: y is still 50, yet the top comes out at 90.
  engine.cvars.Set("orza_scoreboard_x", "0");
  engine.cvars.Set("touch_safearea", "1");
  // 0.6 and 0.5 add up to 1.1 of the width, which would leave no usable area.
  engine.hud.InsetsObject(0.6f, 0.0f, 0.5f, -1.0f);
  mark = engine.log.Mark();
  Frame();
  EXPECT_EQ(engine.log.Args("fillRectBlend", mark)[0], "125, 90, 750, 620, 0, 0, 0, 180")
      << "left and right together reach the whole width: no insets; the default place at HUD scale 1";
}

// The missing arguments read as 0 and the box is forced all the same: xstart is 0.5, while xend
// and the background's alpha are 0.
TEST_F(Scoreboard, ShowScoreboard2WithTooFewArgumentsSaysHowAndGoesOn) {
  size_t mark = engine.log.Mark();
  engine.commands.Run("showscoreboard2 0.5");
  EXPECT_EQ(engine.log.Args("consolePrint", mark),
            std::vector<std::string>{"\"showscoreboard2 <xstart> <xend> <ystart> <yend> <r> <g> <b> <a>\""});
  EXPECT_TRUE(g_hud.m_scoreboard.m_forced);
  EXPECT_EQ(g_hud.m_scoreboard.m_forcedBox[0], 0.5f);
  EXPECT_EQ(g_hud.m_scoreboard.m_forcedBox[1], 0.0f);
  EXPECT_EQ(g_hud.m_scoreboard.m_background[3], 0);
}

// Four leads with 12 frags. One, Two and Three have 10 each: One comes last of them with 5 deaths,
// and the tie at 3 deaths goes to the lower number. A negative score sorts below the others.
TEST_F(Scoreboard, PlayersSortByFragsThenDeathsThenNumberAndBotsShowBot) {
  Player(1, "One", "", 10, 5, 40);
  Player(2, "Two", "", 10, 3, 0);
  Player(3, "Three", "", 10, 3, 3);
  Player(4, "Four", "", 12, 9, 2);
  Player(64, "Last", "", -1, 0, 90);
  // The key must be 1 and the ping low for BOT to appear: Two has ping 0 and shows it, Three has
  // the key at 0 and shows its ping, and Last shows 90 although the key is 1.
  engine.hud.SetPlayerValue(2, "*bot", "1");
  engine.hud.SetPlayerValue(3, "*bot", "0");
  engine.hud.SetPlayerValue(64, "*bot", "1");
  engine.commands.Run("+showscores");
  size_t mark = engine.log.Mark();
  Runs runs = Frame();
  // Header at 102; rows at int(100 + 16 x (1.2 + n)).
  EXPECT_EQ(Row(runs, 102), (std::vector<std::string>{"PLAYERS", "#PlayerScore", "#PlayerDeath", "#PlayerPing"}));
  // Scores were sent, but players with an empty team name get no score cells, so name and ping are
  // all that is left.
  EXPECT_EQ(Row(runs, 119), (std::vector<std::string>{"Four", "2"}));
  EXPECT_EQ(Row(runs, 135), (std::vector<std::string>{"Two", "BOT"}));
  EXPECT_EQ(Row(runs, 151), (std::vector<std::string>{"Three", "3"}));
  EXPECT_EQ(Row(runs, 167), (std::vector<std::string>{"One", "40"}));
  EXPECT_EQ(Row(runs, 183), (std::vector<std::string>{"Last", "90"})) << "player 64 of a full server is listed";
  ASSERT_FALSE(CDrawnText::Line(runs, 135).empty());
  // Ping cells end at 860, 15 inside the right edge of 875; three characters of 8 make the text
  // start at 836.
  EXPECT_EQ(CDrawnText::Line(runs, 135).back(), Run(860 - 24, 135, "BOT", 204, 204, 204));
  EXPECT_EQ(engine.log.Count("getPlayerInfo", mark), 128)
      << "one refresh of players 1 to 64 per frame, and the kill feed's name snapshot";
}

TEST_F(Scoreboard, TheLocalPlayerRowIsLitAndRowsStopAtTheBoxBottom) {
  // The board stores the local player when InitHUD arrives, so the engine's index has to be set
  // before the message.
  engine.localPlayerIndex = 2;
  engine.messages.Send("InitHUD");
  EXPECT_EQ(g_hud.m_scoreboard.m_localPlayer, 2);
  // Frags fall from 39 to 0 as the number rises, so P2 takes the second row, at 135, where the lit
  // strip is looked for.
  for (int i = 1; i <= 40; ++i) Player(i, std::string("P").append(std::to_string(i)), "", 40 - i, 0, 5);
  engine.commands.Run("+showscores");
  size_t mark = engine.log.Mark();
  Runs runs = Frame();
  std::vector<std::string> fills = engine.log.Args("fillRectBlend", mark);
  EXPECT_NE(std::find(fills.begin(), fills.end(), "125, 135, 750, 16, 225, 225, 225, 50"), fills.end());
  int rows = 0;
  // Names start at x 140, so each listed player counts once; the y test leaves out the header.
  for (const DrawnRun& run : runs) rows += run.x == 140 && run.y > 102;
  // The last row starts at int(100 + 16 x 37.2) = 695; the next (711) is past 700.
  EXPECT_EQ(rows, 37);

  // The spectator HUD's own InitHUD step leaves spectating first, so the board's step runs alone here.
  SpectatorState.mode = 4;
  // Player 9 is not the engine's local player, so the number can only come from the watched
  // target.
  SpectatorState.target = 9;
  g_hud.m_scoreboard.OnInitHUD();
  EXPECT_EQ(g_hud.m_scoreboard.m_localPlayer, 9) << "in-eye, the watched player stands for the local one";
  SpectatorState = SpectatorStateRecord{};
}

// A header adds up its team's frags and averages the ping: 5 + 7 = 12 and (10 + 30) / 2 = 20.
// Within a team the higher frags come first, so Cid stands above Alice. Without a translation file
// the keys themselves are drawn, with their # sign.
TEST_F(Scoreboard, TeamRowsGroupPlayersUnderHeadersWithoutTranslations) {
  engine.messages.Send("GameMode", CMessageBuilder().Byte(1));
  Player(1, "Alice", "TERRORIST", 5, 1, 10);
  Player(2, "Bob", "CT", 3, 2, 20);
  Player(3, "Cid", "TERRORIST", 7, 0, 30);
  Player(4, "Dan", "SPECTATOR", 0, 0, 40);
  g_hudPlayers[3].dead = 1;
  engine.commands.Run("+showscores");
  Runs runs = Frame();
  EXPECT_EQ(CDrawnText::Line(runs, 102).front().text, "TEAMS");
  // Numbers are right-aligned: 12 starts at 640 and a single 7 at 648, both ending at 656.
  EXPECT_EQ(CDrawnText::Line(runs, 119), (Runs{Run(140, 119, "#Dunmark_ScoreBoard_Ter    -   2 players", 255, 63, 63),
                                               Run(640, 119, "12", 255, 63, 63), Run(844, 119, "20", 255, 63, 63)}));
  EXPECT_EQ(CDrawnText::Line(runs, 138),
            (Runs{Run(150, 138, "Cid", 255, 63, 63), Run(446, 138, "#Dunmark_DEAD", 255, 63, 63),
                  Run(648, 138, "7", 255, 63, 63), Run(754, 138, "0", 255, 63, 63), Run(844, 138, "30", 255, 63, 63)}));
  EXPECT_EQ(Row(runs, 154), (std::vector<std::string>{"Alice", "5", "1", "10"}));
  EXPECT_EQ(CDrawnText::Line(runs, 176), (Runs{Run(140, 176, "#Dunmark_ScoreBoard_CT    -   1 player", 153, 204, 255),
                                               Run(648, 176, "3", 153, 204, 255), Run(844, 176, "20", 153, 204, 255)}));
  EXPECT_EQ(Row(runs, 196), (std::vector<std::string>{"Bob", "3", "2", "20"}));
  // The spectators' header has neither a player count nor a score, but it keeps the average ping.
  EXPECT_EQ(CDrawnText::Line(runs, 224),
            (Runs{Run(140, 224, "#Spectators", 255, 178, 0), Run(844, 224, "40", 255, 178, 0)}));
  EXPECT_EQ(CDrawnText::Line(runs, 244),
            (Runs{Run(150, 244, "Dan", 204, 204, 204), Run(844, 244, "40", 204, 204, 204)}))
      << "no scores for spectators";
  // The coloured line lies 16 below its header: 119 gives 135, 176 gives 192 and 224 gives 240.
  std::vector<std::string> fills = engine.log.Args("fillRectBlend");
  for (const char* line : {"125, 135, 750, 1, 255, 63, 63, 255", "125, 192, 750, 1, 153, 204, 255, 255",
                           "125, 240, 750, 1, 255, 178, 0, 255"})
    EXPECT_NE(std::find(fills.begin(), fills.end(), line), fills.end()) << line;
}

// By the players' own frags CT leads 9 to 1. The server's score of 20 then replaces the
// terrorists' sum of 1, both in the order and in the header.
TEST_F(Scoreboard, TeamOrderByFragsWhenTheWinnerGoesUpAndServerScoresWin) {
  engine.messages.Send("GameMode", CMessageBuilder().Byte(1));
  Player(1, "Alice", "TERRORIST", 1, 0, 10);
  Player(2, "Bob", "CT", 9, 0, 20);
  engine.cvars.Set("orza_scoreboard_winup", "1");
  engine.commands.Run("+showscores");
  Runs runs = Frame();
  EXPECT_EQ(CDrawnText::Line(runs, 119).front().text, "#Dunmark_ScoreBoard_CT    -   1 player");
  engine.messages.Send("TeamScore", CMessageBuilder().String("TERRORIST").Short(20));
  runs = Frame();
  EXPECT_EQ(Row(runs, 119), (std::vector<std::string>{"#Dunmark_ScoreBoard_Ter    -   1 player", "20", "10"}));
  // A score of 0 would put the terrorists behind CT's 9 if frags still counted, so their first
  // place shows the fixed order.
  engine.cvars.Set("orza_scoreboard_winup", "0");
  engine.messages.Send("TeamScore", CMessageBuilder().String("TERRORIST").Short(0));
  runs = Frame();
  EXPECT_EQ(CDrawnText::Line(runs, 119).front().text, "#Dunmark_ScoreBoard_Ter    -   1 player")
      << "with the fixed order the terrorists lead";
}

TEST_F(Scoreboard, TranslatedTitlesHeadersAndShownColumns) {
  engine.files.Add("resource/dunmark_english.txt",
                   "lang { Language English Tokens {\n"
                   "PlayerPing Ping PlayerDeath Deaths PlayerScore Score\n"
                   "Dunmark_ACCOUNT Money Dunmark_HEALTH HP Dunmark_BOMB Bomb\n"
                   "Dunmark_ScoreBoard_Players \"%s1 (%s2)\" Dunmark_ScoreBoard_Ter Red\n"
                   "} }");
  // The HUD was started before the file existed; starting it again makes the new words known. The
  // game mode and the players follow after that.
  HUD_Init();
  HUD_VidInit();
  engine.messages.Send("GameMode", CMessageBuilder().Byte(1));
  Player(1, "Alice", "TERRORIST", 5, 1, 10);
  Player(2, "Eve", "TERRORIST", 2, 1, 30);
  // These three fields fill the HP, money and status cells. Eve has no health or money set here,
  // and her row leaves both out.
  g_hudPlayers[1].health = 87;
  g_hudPlayers[1].account = 1650;
  g_hudPlayers[2].radar.hasBomb = true;
  engine.commands.Run("+showscores");
  Runs runs = Frame();
  // Ping 860 (left 828), deaths 818 (770), score 760 (720), money 710 (654), HP 644 (596), status 586.
  EXPECT_EQ(CDrawnText::Line(runs, 102),
            (Runs{Run(140, 102, "TEAMS", 255, 140, 0), Run(628, 102, "HP", 255, 140, 0),
                  Run(670, 102, "Money", 255, 140, 0), Run(720, 102, "Score", 255, 140, 0),
                  Run(770, 102, "Deaths", 255, 140, 0), Run(828, 102, "Ping", 255, 140, 0)}));
  EXPECT_EQ(CDrawnText::Line(runs, 119).front(), Run(140, 119, "Red (2)", 255, 63, 63));
  EXPECT_EQ(Row(runs, 138), (std::vector<std::string>{"Alice", "87", "$1650", "5", "1", "10"}));
  EXPECT_EQ(Row(runs, 154), (std::vector<std::string>{"Eve", "Bomb", "2", "1", "30"}));
  // Money alone disappears; the HP cell next to it stays.
  engine.cvars.Set("scoreboard_showmoney", "0");
  runs = Frame();
  EXPECT_EQ(Row(runs, 138), (std::vector<std::string>{"Alice", "87", "5", "1", "10"}));
}

}  // namespace
