// Scoreboard placement by HUD scale and position variables, rows and text scale fitted to the screen, the needed
// width with latched columns, the TrueType offset and the team order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "extensions/scoreboard_ext.h"
#include "fresh_process.h"
#include "hud/hud.h"
#include "tests/ext_fixture.h"

namespace {

// Sets a screen size, HUD scale, variables and team sizes, asks for a placement, and compares the
// position with the row height, text scale and needed width that come with it. Placement has to
// run first, because the row height, text scale and bottom edge read afterwards belong to the last
// placement. Latched columns persist in the same way until they are reset. The last test leaves
// geometry aside and checks which team slot is listed next.
class ScoreboardPlace : public CExtTest {
 protected:
  void SetUp() override {
    CExtTest::SetUp();
    Start(true);
    for (int i = 1; i <= kMaxHudPlayers; ++i) g_hudPlayers[i] = HudPlayerRecord{};
    ASSERT_EQ(g_hud.m_numberHeight, 0) << "no number sprite: rows of 16";
  }
  void Screen(int width, int height) {
    g_hud.m_screenInfo.width = width;
    g_hud.m_screenInfo.height = height;
  }
  // `terrorists` players in team 1 from index 1 on, then `cts` in team 2.
  void Teams(int terrorists, int cts) {
    // Indices run on from one team to the next, so Teams(2, 2) fills players 1 to 4 and the needed
    // rows depend only on the two counts.
    int index = 1;
    for (int i = 0; i < terrorists + cts; ++i, ++index) {
      char name[8];
      std::snprintf(name, sizeof name, "P%02d", index);
      engine.SetPlayer(index, name);
      bool t = i < terrorists;
      std::strcpy(g_hudPlayers[index].teamName, t ? "TERRORIST" : "CT");
      g_hudPlayers[index].teamNumber = static_cast<int16_t>(t ? 1 : 2);
    }
  }
  void GlyphScale(float scale) {
    engine.ext.textScale = scale;
    engine.ext.Offer({"ORZA_Glyphs_TextScale", "ORZA_Glyphs_SetElement"});
  }
  struct Placed {
    int left, top;
  };
  Placed Place() {
    // Starting from -1, a coordinate that the placement did not write shows up as a failed
    // comparison.
    Placed p{-1, -1};
    ScoreboardExt_Place(&p.left, &p.top);
    return p;
  }
};

TEST_F(ScoreboardPlace, WithoutAutoScaleTheDefaultPlaceFollowsTheHudScale) {
  Screen(640, 480);
  engine.cvars.Set("orza_auto_scale", "0");
  struct Case {
    float scale;
    // The default place moves in steps, not smoothly: each pair of scales shares one place, and
    // the values on both sides pin the changes between 1.0 and 1.5, 2.0 and 2.5, and 3.0 and 3.5.
    int left, top;
  } cases[] = {{0.5f, 80, 90}, {1.0f, 80, 90}, {1.5f, 73, 40}, {2.0f, 73, 40},
               {2.5f, 64, 0},  {3.0f, 64, 0},  {3.5f, 48, 0},  {8.0f, 48, 0}};
  for (const Case& c : cases) {
    g_hud.m_hudScale = c.scale;
    Placed p = Place();
    EXPECT_EQ(p.left, c.left) << c.scale;
    EXPECT_EQ(p.top, c.top) << c.scale;
    EXPECT_EQ(ScoreboardExt_BottomY(p.top), 480 - c.top) << "nothing computed: the screen's height less the top";
    EXPECT_EQ(ScoreboardExt_RowHeight(), 16.0f);
    EXPECT_EQ(ScoreboardExt_TextScale(), 0.0f);
  }
}

// A board that does not fit gets rows of (480 - 4) / e, where e counts 2.1 rows plus each team's
// players and 2 more. The text scale is then (row - 2) x base / (base row - 1), taken down to a
// step of 0.05 and held at 0.5 or more. A result of 0 means that no override is in force.
TEST_F(ScoreboardPlace, RowsAndTextScaleShrinkUntilTheBoardFitsInStepsOfAFiftiethNeverBelowAHalf) {
  Screen(640, 480);
  g_hud.m_hudScale = 1.0f;
  struct Case {
    int terrorists, cts;
    float glyphs;
    int top;
    float row, scale;
    int bottom;  // -1: none computed
  } cases[] = {
      // e = 2.1 + 18 + 18; 476 / e rows; (row - 2) / 15 = 0.6996 steps down to 0.65.
      {16, 16, 1.0f, 2, 476.0f / 38.1f, 0.65f, -1},
      // e = 68.1: (6.99 - 2) / 15 = 0.33 is below the floor.
      {31, 31, 1.0f, 2, 476.0f / 68.1f, 0.5f, -1},
      // e = 10.1 fits at 16: centred, g = trunc(10.7 x 16 + 0.5) = 171.
      {2, 2, 1.0f, 154, 16.0f, 0.0f, 154 + 171},
      // TrueType glyphs at 1.5: rows of 24 kept as overrides; g = trunc(10.7 x 24 + 0.5) = 257.
      {2, 2, 1.5f, 111, 24.0f, 1.5f, 111 + 257},
      // e = 26.1 at 24 does not fit: row 476 / 26.1, scale (18.24 - 2) x 1.5 / 23 = 1.059 steps to 1.05.
      {10, 10, 1.5f, 2, 476.0f / 26.1f, 1.05f, -1},
  };
  for (const Case& c : cases) {
    // Runs the set-up again so that players and glyph scale from the case before do not carry
    // over. Screen size and HUD scale therefore have to be set again too.
    SetUp();
    Screen(640, 480);
    g_hud.m_hudScale = 1.0f;
    Teams(c.terrorists, c.cts);
    if (c.glyphs != 1.0f) GlyphScale(c.glyphs);
    Placed p = Place();
    EXPECT_EQ(p.top, c.top) << c.terrorists << " " << c.glyphs;
    EXPECT_NEAR(ScoreboardExt_RowHeight(), c.row, 1e-3) << c.terrorists << " " << c.glyphs;
    EXPECT_NEAR(ScoreboardExt_TextScale(), c.scale, 1e-5) << c.terrorists << " " << c.glyphs;
    // Only a centred board has a computed bottom. For the third case the top is (480 - 171) / 2 =
    // 154, with the half dropped, and the bottom 154 + 171 = 325.
    EXPECT_EQ(ScoreboardExt_BottomY(p.top), c.bottom < 0 ? 480 - p.top : c.bottom) << c.terrorists;
  }
}

TEST_F(ScoreboardPlace, ThirtyTwoPlayersOn480LinesAreCentredByTheirNeededWidth) {
  Screen(640, 480);
  g_hud.m_hudScale = 1.0f;
  Teams(16, 16);
  // At 0.65 every 8-pixel character is 5 wide: 235 for the three number columns, 255 for the names, 105 for the
  // defuse kit: 595 > 640 - 2 x 80, so left = (640 - 595) / 2.
  Placed p = Place();
  // The character width is 8 x 0.65 = 5.2, cut to 5. The 49-character name column thus takes 49 x
  // 5 + 10 = 255, and the 19 characters of the kit column 19 x 5 + 10 = 105.
  EXPECT_EQ(ScoreboardExt_NeededWidth(), 595);
  EXPECT_EQ(p.left, 22);
  EXPECT_EQ(p.top, 2);
}

TEST_F(ScoreboardPlace, ThePositionVariablesPlaceTheBoardAndSwitchCentringOffButRowsStillShrink) {
  engine.cvars.Set("orza_scoreboard_x", "0.2");
  engine.cvars.Set("orza_scoreboard_y", "100");
  Screen(1600, 900);
  Teams(2, 2);
  Placed p = Place();
  // A value such as 0.2 is a fraction of the screen, 0.2 x 1600 = 320, while 100 is taken as
  // pixels.
  EXPECT_EQ(p.left, 320);
  EXPECT_EQ(p.top, 100);
  EXPECT_EQ(ScoreboardExt_BottomY(p.top), 800) << "not centred: nothing computed";
  EXPECT_EQ(ScoreboardExt_RowHeight(), 16.0f);

  SetUp();
  engine.cvars.Set("orza_scoreboard_x", "0.2");
  engine.cvars.Set("orza_scoreboard_y", "100");
  Screen(1600, 480);
  Teams(16, 16);
  p = Place();
  EXPECT_EQ(p.left, 320);
  // Only the top gives way when the rows do not fit; the left edge chosen by the variable stays at
  // 320.
  EXPECT_EQ(p.top, 2) << "100 + 16 x 38.1 passes 478";
  EXPECT_NEAR(ScoreboardExt_RowHeight(), 476.0f / 38.1f, 1e-3);
  EXPECT_NEAR(ScoreboardExt_TextScale(), 0.65f, 1e-5);

  SetUp();
  engine.cvars.Set("orza_scoreboard_x", "0.2");
  engine.cvars.Set("orza_scoreboard_y", "50");
  Screen(640, 480);
  Teams(1, 1);
  p = Place();
  EXPECT_EQ(p.left, 2) << "640 - 2 x 128 is narrower than the 904 the columns need: max(2, (640 - 904) / 2)";
  EXPECT_EQ(p.top, 50);
}

TEST_F(ScoreboardPlace, HugeAndNotANumberPositionsTakeTheirBounds) {
  Screen(640, 480);
  engine.cvars.Set("orza_auto_scale", "0");
  struct Case {
    const char* x;
    const char* y;
    // A number that is out of range is held to the screen's width for x and to 0..4096 for y. NaN
    // differs by axis: in y it becomes 0, but in x it brings back the whole default place, so the
    // 50 given for y is not used either.
    int left, top;
  } cases[] = {{"1e30", "nan", 640, 0}, {"0.5", "1e30", 320, 4096}, {"0.5", "-1e30", 320, 0}, {"nan", "50", 80, 90}};
  g_hud.m_hudScale = 1.0f;
  for (const Case& c : cases) {
    engine.cvars.Set("orza_scoreboard_x", c.x);
    engine.cvars.Set("orza_scoreboard_y", c.y);
    Placed p = Place();
    EXPECT_EQ(p.left, c.left) << c.x << " " << c.y;
    EXPECT_EQ(p.top, c.top) << c.x << " " << c.y;
  }
}

// The needed width is measured at the text scale of the board's last placement: none in a fresh process.
class ScoreboardPlaceFreshProcess : public FreshProcess<ScoreboardPlace> {};

TEST_F(ScoreboardPlaceFreshProcess, MoneyAndHealthColumnsAreNeededOnceAndStayUntilReset) {
  InFreshProcess([&] {
    Screen(640, 480);
    CHudScoreboard& board = g_hud.m_scoreboard;
    engine.SetPlayer(3, "Ann");
    board.m_playerInfo[3].name = "Ann";
    g_hudPlayers[3].account = 0;
    g_hudPlayers[3].health = 100;
    g_hudPlayers[3].dead = 1;
    // 8-pixel characters, texts as their keys: 88 + 96 + 96 + 60 for the numbers, 392 + 10 for the names, 152 + 10.
    EXPECT_EQ(ScoreboardExt_NeededWidth(), 904) << "no money, and the only health is a dead player's";
    int right = 500, left = 450;
    const char* title = "Money";
    // A column nobody needs is collapsed: both of its edges move to the fallback position, 420,
    // and its title is cleared so nothing is drawn. A needed column keeps the values passed in.
    ScoreboardExt_ColumnFlags(0, &right, &left, &title, 420);
    EXPECT_EQ(right, 420);
    EXPECT_EQ(left, 420);
    EXPECT_EQ(title, nullptr);

    g_hudPlayers[3].account = 800;
    EXPECT_EQ(ScoreboardExt_NeededWidth(), 904 + 128 + 10);
    g_hudPlayers[3].account = 0;
    // The width must not shrink when the money goes back to 0, or the board would jump while it is
    // open; only the reset below releases the column.
    EXPECT_EQ(ScoreboardExt_NeededWidth(), 904 + 138) << "latched";
    right = 500, left = 450, title = "Money";
    ScoreboardExt_ColumnFlags(0, &right, &left, &title, 420);
    EXPECT_EQ(right, 500);
    EXPECT_STREQ(title, "Money");

    g_hudPlayers[3].dead = 0;
    EXPECT_EQ(ScoreboardExt_NeededWidth(), 904 + 138 + 120 + 10) << "a living player's health";
    ScoreboardExt_ResetColumnFlags();
    g_hudPlayers[3].health = 0;
    EXPECT_EQ(ScoreboardExt_NeededWidth(), 904);

    engine.SetPlayer(4, std::string(60, 'W'));
    // 60 characters x 8 = 480 exceed the 392 the name column has by default, so 480 + 10 replaces
    // the 402.
    EXPECT_EQ(ScoreboardExt_NeededWidth(), 904 - 402 + 480 + 10) << "the widest name raises the name column";
  });
}

TEST_F(ScoreboardPlace, TheTrueTypeOffsetCentresTextInARowWithHalvesAwayFromZero) {
  Screen(640, 480);
  engine.cvars.Set("orza_auto_scale", "0");
  Place();
  EXPECT_EQ(ScoreboardExt_FontLineHeight(), 0) << "no TrueType fonts";
  engine.cvars.Set("orza_ttf_fonts", "1");
  // The offset is (16 - height) / 2: 13 gives 1.5 and so 2, 19 gives -1.5 and so -2. Truncation
  // would give 1 and -1 instead.
  struct Case {
    int charHeight, offset;
  } cases[] = {{12, 2}, {13, 2}, {15, 1}, {16, 0}, {19, -2}, {20, -2}};
  for (const Case& c : cases) {
    g_hud.m_screenInfo.charHeight = c.charHeight;
    EXPECT_EQ(ScoreboardExt_FontLineHeight(), c.offset) << c.charHeight;
  }
}

TEST_F(ScoreboardPlace, WithWinUpZeroTeamOneIsListedFirstThenTeamTwoWhateverTheScores) {
  CHudScoreboard& board = g_hud.m_scoreboard;
  auto team = [&](int slot, const char* name, int number, int players) {
    TeamScoreInfo& t = board.m_teams[slot];
    t = TeamScoreInfo{};
    std::strcpy(t.name, name);
    t.teamNumber = number;
    t.players = static_cast<int16_t>(players);
  };
  team(1, "CT", 2, 5);
  team(2, "SPECTATOR", 1, 2);
  // The spectator slot also carries team number 1 and comes before the terrorists, so it must be
  // told apart by name. Slot 4 has number 1 too, but no players, and is passed over once slot 3 is
  // drawn.
  team(3, "TERRORIST", 1, 5);
  team(4, "EMPTY", 1, 0);
  int slot = 1;  // the scoreboard's choice: the winner
  ScoreboardExt_PickTeam(&slot, 4);
  EXPECT_EQ(slot, 3);
  board.m_teams[3].drawn = 1;
  slot = 2;
  ScoreboardExt_FixedTeamOrder(&slot, 4);
  EXPECT_EQ(slot, 1) << "then team 2; spectators are never picked";
  board.m_teams[1].drawn = 1;
  slot = 2;
  ScoreboardExt_PickTeam(&slot, 4);
  EXPECT_EQ(slot, 2) << "nothing left: the choice stays";

  board.m_teams[1].drawn = board.m_teams[3].drawn = 0;
  // With the variable on, the slot passed in comes back unchanged, although slot 3 is again free
  // to be picked.
  engine.cvars.Set("orza_scoreboard_winup", "1");
  slot = 1;
  ScoreboardExt_PickTeam(&slot, 4);
  EXPECT_EQ(slot, 1) << "the scoreboard's own order";
  slot = 1;
  ScoreboardExt_PickTeam(&slot, 2);
  EXPECT_EQ(slot, 1) << "slots past the count are not looked at";
}

}  // namespace
