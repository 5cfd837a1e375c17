// The kill feed: console lines, rows, their lifetime, the kill sound and the shared text helper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/spectator_state.h"
#include "hud/hud.h"
#include "hud/hud_text.h"
#include "tests/unit_fixture.h"

namespace {
// Kills are sent as DeathMsg messages to a HUD started on the test engine, and the outcome is read
// in two places: the shared deathNoticeRows, and the engine's log of console, sound and drawing
// calls. SetUp registers the icons and names, starts the HUD, then empties the rows and puts the
// clock at 0, because the rows and the spectator state are globals that pass from one test to the
// next. A test that looks at the log takes a mark before the action and reads only what came after
// it.
class DeathNoticeTest : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    engine.files.Add("sprites/hud.txt",
                     "6\n"
                     "d_skull 640 640hud1 0 0 32 16\n"
                     "d_headshot 640 640hud1 32 0 24 16\n"
                     "d_ak47 640 640hud1 0 16 48 16\n"
                     "d_world 640 640hud1 0 32 32 16\n"
                     "d_teammate 640 640hud1 0 48 32 16\n"
                     "d_grenade 640 640hud1 0 64 32 16\n");
    engine.cvars.Set("con_charset", "");
    engine.cvars.Set("cl_charset", "");
    engine.SetPlayer(1, "Al");
    engine.SetPlayer(2, "Bob");
    engine.SetPlayer(3, "Cy");
    StartHud();
    g_hud.m_deathNotice.OnInitHUD();  // the rows outlive a test engine
    SpectatorState = {};
    g_client.time = 0.0f;
  }
  void TearDown() override { SpectatorState = {}; }
  void Kill(int killer, int victim, int headshot, const std::string& weapon) {
    engine.messages.Send("DeathMsg", CMessageBuilder().Byte(killer).Byte(victim).Byte(headshot).String(weapon));
  }
  // A sprite of 0 marks a free row, so the walk stops at the first one. The -1 of a weapon without
  // an icon still counts as a used row.
  std::vector<std::string> VictimNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < 4 && deathNoticeRows[i].sprite != 0; ++i) names.push_back(deathNoticeRows[i].victimName);
    return names;
  }
};

// Only the last line printed by each kill is compared, in the quotes the log puts around text.
// Killer 0 and a killer equal to the victim share the suicide wording, except that killer 0 with
// "world" gives "died".
TEST_F(DeathNoticeTest, ConsoleLinesByKind) {
  struct Case {
    int killer, victim, headshot;
    const char* weapon;
    const char* line;
  } cases[] = {
      {0, 2, 0, "world", "Bob died\n"},
      {0, 2, 0, "trigger_hurt", "Bob killed self with trigger_hurt\n"},
      {2, 2, 0, "grenade", "Bob killed self with grenade\n"},
      {1, 2, 0, "teammate", "Al killed his teammate Bob\n"},
      {1, 2, 0, "ak47", "Al killed Bob with ak47\n"},
      {1, 2, 1, "ak47", "*** Al killed Bob with a headshot from ak47 ***\n"},
      {1, 255, 0, "func_breakable", "Al killed a func_breakable\n"},
      {70, 2, 0, "ak47", " killed Bob with ak47\n"},  // no player 70: no name
      {1, 99, 0, "ak47", "Al killed  with ak47\n"},   // no player 99: no name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    size_t mark = engine.log.Mark();
    Kill(c.killer, c.victim, c.headshot, c.weapon);
    std::vector<std::string> lines = engine.log.Args("consolePrint", mark);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::string("\"") + c.line + "\"");
  }
}

TEST_F(DeathNoticeTest, AFifthKillPushesOutTheOldest) {
  engine.SetPlayer(4, "Di");
  engine.SetPlayer(5, "Ed");
  // Player 3 makes five kills, its own death among them, which takes a row like the rest. Victim
  // 1, "Al", is the oldest and drops out; row 4 stays free behind the four in use.
  for (int victim = 1; victim <= 5; ++victim) Kill(3, victim, 0, "ak47");
  EXPECT_EQ(VictimNames(), (std::vector<std::string>{"Bob", "Cy", "Di", "Ed"}));
  EXPECT_EQ(deathNoticeRows[4].sprite, 0);
}

TEST_F(DeathNoticeTest, ANonPlayerVictimKeepsAtMost63BytesOfTheText) {
  Kill(1, 255, 0, std::string(2000, 'x'));
  EXPECT_EQ(std::string(deathNoticeRows[0].victimName), std::string(63, 'x'));
  EXPECT_EQ(deathNoticeRows[0].nonPlayerVictim, 1);
  EXPECT_EQ(deathNoticeRows[0].sprite, -1);  // no "d_" sprite for it: drawn as the skull
}

// With 20 s the first draw at 1 s cuts the end to 1 + 6 = 7, between 6.9 and 7.1. With 2 s the end
// stays 0 + 2 = 2, counted from the kill: from the first draw it would be 3 and the row would
// still be there at 2.1.
TEST_F(DeathNoticeTest, ARowLivesAtMostSixSecondsAfterItsFirstDraw) {
  struct Case {
    const char* time;
    float lastSeen, gone;
  } cases[] = {{"20", 6.9f, 7.1f}, {"2", 1.9f, 2.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    g_hud.m_deathNotice.OnInitHUD();
    engine.cvars.Set("hud_deathnotice_time", c.time);
    g_client.time = 0.0f;
    Kill(1, 2, 0, "ak47");
    g_hud.m_deathNotice.Draw(1.0f);  // first draw at 1 s
    g_hud.m_deathNotice.Draw(c.lastSeen);
    EXPECT_EQ(VictimNames().size(), 1u);
    g_hud.m_deathNotice.Draw(c.gone);
    EXPECT_TRUE(VictimNames().empty());
    // Dropping the last row also clears the draw flag.
    EXPECT_EQ(g_hud.m_deathNotice.m_iFlags & kHudDraw, 0);
  }
}

TEST_F(DeathNoticeTest, KillSoundForTheLocalOrWatchedKillerOnly) {
  // This value comes out again as the last argument of the sound call, and 0 means no call at all,
  // even for a kill by the local player.
  engine.cvars.Set("cl_killsound", "0.5");
  engine.localPlayerIndex = 1;
  SpectatorState.target = 3;
  struct Case {
    int killer, victim;
    int sounds;
  } cases[] = {
      {1, 2, 1},    // the local player's kill
      {3, 2, 1},    // the watched player's kill
      {2, 3, 0},    // someone else's
      {1, 1, 0},    // a suicide never
      {3, 255, 0},  // nor a thing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.killer << " " << c.victim);
    size_t mark = engine.log.Mark();
    Kill(c.killer, c.victim, 0, "ak47");
    std::vector<std::string> played = engine.log.Args("playSoundByName", mark);
    ASSERT_EQ(static_cast<int>(played.size()), c.sounds);
    if (c.sounds) {
      EXPECT_EQ(played[0], "\"buttons/bell1.wav\", 0.5");
    }
  }
  engine.cvars.Set("cl_killsound", "0");
  size_t mark = engine.log.Mark();
  Kill(1, 2, 0, "ak47");
  EXPECT_EQ(engine.log.Count("playSoundByName", mark), 0);
}

TEST_F(DeathNoticeTest, TeamKillIconIsGreenAndHeadshotFollowsTheWeapon) {
  Kill(1, 2, 0, "teammate");
  Kill(1, 3, 1, "ak47");
  size_t mark = engine.log.Mark();
  g_hud.m_deathNotice.Draw(0.5f);
  std::vector<std::string> colors;
  // Cuts off the sprite in front and keeps the colour. The first row sets one green icon, the
  // second sets its weapon and headshot icons in the same orange.
  for (const std::string& a : engine.log.Args("setSprite", mark)) colors.push_back(a.substr(a.find(", ") + 2));
  EXPECT_EQ(colors, (std::vector<std::string>{"10, 240, 10", "255, 80, 0", "255, 80, 0"}));
  std::vector<std::string> texts;
  for (const std::string& a : engine.log.Args("drawConsoleString", mark)) texts.push_back(a.substr(a.rfind(", ") + 2));
  EXPECT_EQ(texts, (std::vector<std::string>{"\"Al\"", "\"Bob\"", "\"Al\"", "\"Cy\""}));
}

TEST_F(DeathNoticeTest, DrawTextAtInBothTextModes) {
  int width = 0;
  for (char ch : std::string("hello")) width += engine.screen.charWidths[static_cast<unsigned char>(ch)];
  size_t mark = engine.log.Mark();
  EXPECT_EQ(HudDrawTextAt(10, 20, "hello"), 10 + width);
  EXPECT_EQ(engine.log.Args("drawConsoleString", mark), (std::vector<std::string>{"10, 20, \"hello\""}));

  engine.cvars.Set("hud_textmode", "1");
  // Red and blue go to 0 while green keeps its resting 1, so each character must come out as 0,
  // 255, 0. The call also puts all three back to 1, so a colour lasts for one text.
  pendingTextColor[0] = 0.0f;
  pendingTextColor[2] = 0.0f;
  mark = engine.log.Mark();
  HudDrawTextAt(10, 20, "hi");
  EXPECT_EQ(engine.log.Count("drawConsoleString", mark), 0);
  EXPECT_GT(engine.log.Count("drawCharacter", mark), 0);
  for (const std::string& a : engine.log.Args("drawCharacter", mark)) EXPECT_TRUE(a.ends_with(", 0, 255, 0")) << a;
  EXPECT_EQ(pendingTextColor[0], 1.0f);
  EXPECT_EQ(pendingTextColor[1], 1.0f);
  EXPECT_EQ(pendingTextColor[2], 1.0f);
  engine.cvars.Set("hud_textmode", "0");
}
}  // namespace
