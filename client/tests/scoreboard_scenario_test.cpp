// A scripted level through the loaded library: two teams of six and a spectator, messages, and the board on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/library_fixture.h"
#include "tests/testengine/drawn_text.h"

namespace {

using Runs = std::vector<DrawnRun>;

// Plays a short level through the loaded library and compares every piece of text on the
// scoreboard with a layout worked out by hand. The fixture sets up the engine, starts the library
// and sends teams and scores; Frame then redraws once and turns the logged calls into text runs
// with position and colour. The expected board is built from the same run type and sorted the same
// way, so the comparison does not depend on drawing order. One score change and a released key
// then show that the board follows the state.
DrawnRun R(int x, int y, const std::string& text, int r, int g, int b) {
  DrawnRun run;
  run.x = x;
  run.y = y;
  run.text = text;
  run.r = r;
  run.g = g;
  run.b = b;
  return run;
}

struct LevelPlayer {
  int number;
  const char* name;
  const char* team;
  int frags, deaths;
};

// Ping of every player: five times its number; player 1 is a bot.
const LevelPlayer kPlayers[] = {
    {1, "Ash", "TERRORIST", 3, 2},  {2, "Bea", "CT", 4, 0},  {3, "Cole", "TERRORIST", 5, 1}, {4, "Dov", "CT", 1, 1},
    {5, "Eve", "TERRORIST", 5, 3},  {6, "Fay", "CT", 4, 0},  {7, "Gus", "TERRORIST", 0, 4},  {8, "Hal", "CT", 6, 3},
    {9, "Ida", "TERRORIST", 5, 1},  {10, "Jon", "CT", 0, 0}, {11, "Kit", "TERRORIST", 2, 2}, {12, "Lea", "CT", 1, 0},
    {13, "Max", "SPECTATOR", 0, 0},
};

class ScriptedLevel : public CLibraryTest {
 protected:
  void SetUp() override {
    CLibraryTest::SetUp();
    engine.screen.width = 1000;
    engine.screen.height = 800;
    // Player 4, Dov, is the user; the highlighted row in the test is his.
    engine.localPlayerIndex = 4;
    AddHudSprites();
    // The translations, titles and players are in place before the library starts, so whatever it
    // reads while starting is already there. The text opens with a UTF-8 byte order mark, which
    // the parser has to pass over.
    engine.files.Add("resource/dunmark_english.txt",
                     "\xEF\xBB\xBF\"lang\" { \"Language\" \"English\" \"Tokens\" {\n"
                     "\"PlayerPing\" \"Ping\" \"PlayerDeath\" \"Deaths\" \"PlayerScore\" \"Score\"\n"
                     "\"Dunmark_ACCOUNT\" \"Money\" \"Dunmark_HEALTH\" \"HP\"\n"
                     "\"Dunmark_ScoreBoard_Players\" \"%s1 - %s2 players\"\n"
                     "\"Dunmark_ScoreBoard_Player\" \"%s1 - %s2 player\"\n"
                     "\"Dunmark_ScoreBoard_Ter\" \"Terrorists\" \"Dunmark_ScoreBoard_CT\" \"Counter-Terrorists\"\n"
                     "\"Spectators\" \"Spectators\" \"Dunmark_Bomb_Planted\" \"The bomb has been planted!\"\n"
                     "} }");
    engine.hud.AddTitle("Bomb_Planted", "#Dunmark_Bomb_Planted");
    engine.hud.AddTitle("Game_teammate_attack", "%s1 attacked a teammate");
    // Marks Ash as a bot, so his row shows BOT in place of the ping of 5 he is given below.
    engine.hud.SetPlayerValue(1, "*bot", "1");
    for (const LevelPlayer& p : kPlayers) {
      engine.SetPlayer(p.number, p.name);
      engine.players[p.number].info.ping = static_cast<int16_t>(p.number * 5);
    }
    ASSERT_TRUE(lib.Start(engine));
    capture.LearnDigits(engine);

    Send("InitHUD", CMessageBuilder());
    Send("ServerName", CMessageBuilder().String("Dunmark Test"));
    Send("GameMode", CMessageBuilder().Byte(1));
    for (const LevelPlayer& p : kPlayers) {
      Send("TeamInfo", CMessageBuilder().Byte(p.number).String(p.team));
      Send("ScoreInfo", CMessageBuilder().Byte(p.number).Short(p.frags).Short(p.deaths).Short(0));
    }
    // Team scores are sent on their own and are not sums: the terrorists' frags add up to 20, yet
    // their header shows 7.
    Send("TeamScore", CMessageBuilder().String("TERRORIST").Short(7));
    Send("TeamScore", CMessageBuilder().String("CT").Short(9));
  }
  void Send(const std::string& name, const CMessageBuilder& message) {
    EXPECT_EQ(engine.messages.Send(name, message), 1) << name;
  }
  struct FrameResult {
    Runs runs;                         // sorted top to bottom, left to right
    std::vector<std::string> console;  // consolePrint texts
    std::vector<std::string> fills;    // fillRectBlend calls
  };
  FrameResult Frame(float time) {
    // Taken before the redraw, so a result holds only this frame's calls and nothing from earlier
    // messages or frames.
    size_t mark = engine.log.Mark();
    lib.table.hudRedraw(time, 0);
    FrameResult f{capture.Runs(engine, mark), engine.log.Args("consolePrint", mark),
                  engine.log.Args("fillRectBlend", mark)};
    // Top to bottom, then left to right. The sort is stable, so runs at the same point keep the
    // order in which they were drawn.
    std::stable_sort(f.runs.begin(), f.runs.end(),
                     [](const DrawnRun& a, const DrawnRun& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return f;
  }

  CDrawnText capture;
};

constexpr int kT[3] = {255, 63, 63};
constexpr int kCt[3] = {153, 204, 255};
constexpr int kSpec[3] = {255, 178, 0};
constexpr int kGrey[3] = {204, 204, 204};
constexpr int kOrange[3] = {255, 140, 0};

// One player row: name at 150; score right edge 760, deaths 818, ping 860 (characters 8 wide).
void PlayerRow(Runs& out, int y, const char* name, int frags, int deaths, const std::string& ping, const int* c,
               bool scores = true) {
  out.push_back(R(150, y, name, c[0], c[1], c[2]));
  // Numbers are right-aligned, so x depends on their length: one digit of frags starts at 760 - 8
  // = 752, and "BOT" at 860 - 24 = 836. Spectators show a ping but no scores.
  if (scores) {
    std::string f = std::to_string(frags), d = std::to_string(deaths);
    out.push_back(R(760 - 8 * static_cast<int>(f.size()), y, f, c[0], c[1], c[2]));
    out.push_back(R(818 - 8 * static_cast<int>(d.size()), y, d, c[0], c[1], c[2]));
  }
  out.push_back(R(860 - 8 * static_cast<int>(ping.size()), y, ping, c[0], c[1], c[2]));
}

void TeamHeader(Runs& out, int y, const std::string& header, const std::string& frags, const std::string& ping,
                const int* c) {
  out.push_back(R(140, y, header, c[0], c[1], c[2]));
  // An empty score is left out altogether, as for the spectators, who have no team score.
  if (!frags.empty()) out.push_back(R(760 - 8 * static_cast<int>(frags.size()), y, frags, c[0], c[1], c[2]));
  out.push_back(R(860 - 8 * static_cast<int>(ping.size()), y, ping, c[0], c[1], c[2]));
}

// The board worked out by hand: box 125..875 x 100..700, rows 16 high, the account and health columns
// collapsed (no health or account known yet), terrorists first, then counter-terrorists, then spectators.
Runs ExpectedBoard(bool gusLeads) {
  Runs out;
  out.push_back(R(140, 102, "Dunmark Test", kOrange[0], kOrange[1], kOrange[2]));
  out.push_back(R(720, 102, "Score", kOrange[0], kOrange[1], kOrange[2]));
  out.push_back(R(770, 102, "Deaths", kOrange[0], kOrange[1], kOrange[2]));
  out.push_back(R(828, 102, "Ping", kOrange[0], kOrange[1], kOrange[2]));
  // The header's ping is the average of the team: (5 + 15 + 25 + 35 + 45 + 55) / 6 = 30, so the
  // bot's 5 counts although his row hides it. The counter-terrorists average 210 / 6 = 35.
  TeamHeader(out, 119, "Terrorists - 6 players", "7", "30", kT);
  struct Row {
    const char* name;
    int frags, deaths;
    const char* ping;
  };
  // More frags come first, then fewer deaths, then the lower player number: Cole and Ida are both
  // 5 and 1, so player 3 stands above player 9, and Eve with 3 deaths follows.
  std::vector<Row> t = {{"Cole", 5, 1, "15"}, {"Ida", 5, 1, "45"}, {"Eve", 5, 3, "25"},
                        {"Ash", 3, 2, "BOT"}, {"Kit", 2, 2, "55"}, {"Gus", 0, 4, "35"}};
  // Gus must be the last entry for pop_back to remove the right row. He returns at the top with 9
  // frags, and the team's score and ping stay as they were.
  if (gusLeads) {
    t.pop_back();
    t.insert(t.begin(), Row{"Gus", 9, 4, "35"});
  }
  int y[6] = {138, 154, 170, 186, 202, 218};
  for (int i = 0; i < 6; ++i) PlayerRow(out, y[i], t[i].name, t[i].frags, t[i].deaths, t[i].ping, kT);
  TeamHeader(out, 240, "Counter-Terrorists - 6 players", "9", "35", kCt);
  // Bea and Fay tie at 4 and 0 and stand by number; Lea is above Dov because she has no deaths.
  const Row ct[] = {{"Hal", 6, 3, "40"}, {"Bea", 4, 0, "10"}, {"Fay", 4, 0, "30"},
                    {"Lea", 1, 0, "60"}, {"Dov", 1, 1, "20"}, {"Jon", 0, 0, "50"}};
  int cy[6] = {260, 276, 292, 308, 324, 340};
  for (int i = 0; i < 6; ++i) PlayerRow(out, cy[i], ct[i].name, ct[i].frags, ct[i].deaths, ct[i].ping, kCt);
  TeamHeader(out, 368, "Spectators", "", "65", kSpec);
  PlayerRow(out, 388, "Max", 0, 0, "65", kGrey, false);
  std::stable_sort(out.begin(), out.end(),
                   [](const DrawnRun& a, const DrawnRun& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  return out;
}

TEST_F(ScriptedLevel, MessagesAndAHeldScoreKeyShowASortedGroupedBoard) {
  size_t mark = engine.log.Mark();
  // The first byte picks the destination: 4 draws in the centre, while 2, sent further down, goes
  // to the console with a line break added.
  Send("TextMsg", CMessageBuilder().Byte(4).String("#Bomb_Planted"));
  EXPECT_EQ(engine.log.Args("drawConsoleString", mark),
            std::vector<std::string>{"396, 266, \"The bomb has been planted!\""})
      << "((1000 - 26 x 8) / 2, 800 / 3)";
  EXPECT_EQ(engine.log.Args("centerPrint", mark), std::vector<std::string>{"\"The bomb has been planted!\""});

  FrameResult quiet = Frame(10.0f);
  EXPECT_TRUE(quiet.runs.empty()) << "no key held: no board";
  EXPECT_TRUE(quiet.fills.empty());

  mark = engine.log.Mark();
  Send("TextMsg", CMessageBuilder().Byte(2).String("#Game_teammate_attack").String("Kit"));
  EXPECT_EQ(engine.log.Args("consolePrint", mark), std::vector<std::string>{"\"Kit attacked a teammate\n\""});
  // The box of the position variables, not fitted to the rows: 125, 875, 100, 700.
  engine.cvars.Set("orza_auto_scale", "0");
  // 0.125 x 1000 = 125 on each side leaves a width of 750; 100 at top and bottom leaves a height
  // of 600.
  engine.cvars.Set("orza_scoreboard_x", "0.125");
  engine.cvars.Set("orza_scoreboard_y", "100");
  ASSERT_TRUE(engine.commands.Run("+showscores"));
  FrameResult board = Frame(10.1f);
  EXPECT_TRUE(board.console.empty());
  EXPECT_EQ(board.runs, ExpectedBoard(false));
  ASSERT_FALSE(board.fills.empty());
  // The background has to be the first fill, or it would cover the lines and the highlight drawn
  // after it.
  EXPECT_EQ(board.fills.front(), "125, 100, 750, 600, 0, 0, 0, 180");
  // The first four are lines one pixel high, below the titles and below each group's header in
  // that group's colour. The last is the highlight behind Dov's row at 324, as tall as a row.
  for (const char* fill : {"125, 118, 750, 1, 255, 140, 0, 255", "125, 135, 750, 1, 255, 63, 63, 255",
                           "125, 256, 750, 1, 153, 204, 255, 255", "125, 384, 750, 1, 255, 178, 0, 255",
                           "125, 324, 750, 16, 225, 225, 225, 50"})
    EXPECT_NE(std::find(board.fills.begin(), board.fills.end(), fill), board.fills.end()) << fill;

  // Sent while the key is still held, so the new order has to appear in the next frame without
  // reopening the board.
  Send("ScoreInfo", CMessageBuilder().Byte(7).Short(9).Short(4).Short(0));
  FrameResult changed = Frame(10.2f);
  EXPECT_EQ(changed.runs, ExpectedBoard(true)) << "Gus moves to the top of his team";

  ASSERT_TRUE(engine.commands.Run("-showscores"));
  FrameResult gone = Frame(10.3f);
  EXPECT_TRUE(gone.runs.empty());
  // Checked last, so it covers the calls made during the set-up and all the frames above.
  EXPECT_EQ(engine.log.Violations(), 0);
}

}  // namespace
