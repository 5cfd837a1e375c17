// The debug panel of a watched bot: its lines, the three columns the host receives, the colour and the refresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "behaviour/bot.h"
#include "behaviour/debug_panel.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "graph/graph.h"
#include "tests/behaviour/scripted_game_fixture.h"
#include "tests/testengine/editor_player.h"

namespace bot::test {
namespace {

// Fills the debug panel from a bot with known state and checks both its stored lines and the HUD
// messages a watching player receives. The panel has eight sections of six lines; Section copies
// one of them after Fill, while Sent decodes the messages recorded since a given mark, so a test
// takes the mark before the call it checks. The text goes out as three columns to the graph's
// editor, which SetUp makes the connected watcher. SetUp also clears aim, senses, sounds and keys,
// so that leftovers from joining don't show in the lines.
class DebugPanelTest : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    b_ = ReadyBot("Odd", 1);
    ASSERT_NE(b_, nullptr);
    host_ = std::make_unique<EditorPlayer>(E(), E().ConnectHuman("Watcher", "10.0.0.2"));
    ClientTable::instance().Refresh();
    graph().editor = host_->entity();
    b_->aimFlags = 0;
    b_->senseFlags = 0;
    for (HeardSound& s : b_->heardSounds) s = HeardSound{};
    b_->enemy = b_->lastEnemy = b_->heardEntity = nullptr;
    b_->entity->v.button = 0;
  }
  void TearDown() override {
    // The editor and the cvars live outside the fixture, so they are put back before the base
    // class takes the game down.
    graph().editor = nullptr;
    cv("debug_overlay_color").Revert();
    cv("debug").Revert();
    ScriptedGameTest::TearDown();
  }
  std::vector<std::string> Section(int s) const {
    std::vector<std::string> out;
    for (const String& line : DebugPanel::instance().lines[s]) out.emplace_back(line.c_str());
    return out;
  }
  std::vector<HudTextEntity> Sent(size_t from) { return HudTexts(E().messages.Messages(), from); }
  Bot* b_ = nullptr;
  std::unique_ptr<EditorPlayer> host_;
};

TEST_F(DebugPanelTest, TheLinesOfABotWithNothingOnItsMind) {
  EntityVars& v = b_->entity->v;
  v.health = 87.0f;
  // The fractions show the rounding: armor 12.4 reads 12 and the destination's -20.6 reads -21,
  // the nearest whole number, while angles keep one decimal.
  v.armorvalue = 12.4f;
  v.v_angle[0] = 5.0f;
  v.v_angle[1] = 90.25f;
  b_->viewAngles = tstd::Vec3D(-3.0f, 45.0f, 0.0f);
  b_->forwardSpeed = 250.0f;
  b_->sideSpeed = -125.0f;
  b_->msecValue = 25.0f;
  b_->starvedFrames = 2;
  b_->chatSenderIndex = -1;
  b_->chatText = "hi there";
  b_->personality = kPersonalityCareful;
  b_->money = 1650;
  b_->currentNode = 4;
  b_->goalNode = 9;
  b_->previousGoal = -1;
  b_->destination = tstd::Vec3D(100.4f, -20.6f, 36.0f);
  b_->terrainCheck = true;
  b_->unstuckMoveTimer.clear();
  b_->currentWeapon = 28;  // the ak47
  Lay(*b_, {{kTaskNormal, 0.0f, false}, {kTaskCamp, 50.0f, false}});
  DebugPanel::instance().Fill(*b_);
  using V = std::vector<std::string>;
  EXPECT_EQ(Section(0)[0], "No enemy");
  EXPECT_EQ(Section(0)[1], "");  // no distance without an enemy
  EXPECT_EQ(Section(0)[3], "Aim: NONE");
  EXPECT_EQ(Section(1), (V{"Heard: none", "States: NONE", "", "", "", ""}));
  EXPECT_EQ(Section(2), (V{"Stuck: no", "Terrain check: yes", "Health: 87 Armor: 12", "", "", ""}));
  EXPECT_EQ(Section(3), (V{"Move: 250 Strafe: -125", "Keys: -", "Msec: 25 Starved: 2", "", "", ""}));
  EXPECT_EQ(Section(4), (V{"v_angle (5.0, 90.2)", "ideal (-3.0, 45.0)", "Weapon: ak47", "", "", ""}));
  EXPECT_EQ(Section(5), (V{"Say idx: -1", "Buffer: hi there", "", "", "", ""}));
  EXPECT_EQ(Section(6), (V{"Personality: Careful", "Task: Camp", "Money: 1650", "", "", ""}));
  EXPECT_EQ(Section(7), (V{"Node: 4 Goal: 9", "Prev goal: -1", "Dest: 100 -21 36", "", "", ""}));
  // Grenades and equipment by their buy aliases, as the weapon table has no entry for them.
  const std::pair<int32_t, const char*> held[] = {{4, "hegren"}, {9, "sgren"}, {25, "flash"}, {16, "usp"}, {0, "none"}};
  for (auto [id, alias] : held) {
    b_->currentWeapon = id;
    DebugPanel::instance().Fill(*b_);
    EXPECT_EQ(Section(4)[2], std::string("Weapon: ") + alias) << id;
  }
}

TEST_F(DebugPanelTest, EnemiesFlagsKeysAndHeardSounds) {
  Bot* other = ReadyBot("Foe", 0);
  ASSERT_NE(other, nullptr);
  b_->entity->v.origin[0] = 0;
  b_->entity->v.origin[1] = 0;
  other->entity->v.origin[0] = 300;
  other->entity->v.origin[1] = 400;
  other->entity->v.origin[2] = b_->entity->v.origin[2];
  // With a last enemy alone the title changes but the distance stays blank; the current enemy set
  // below takes precedence over it.
  b_->lastEnemy = other->entity;
  DebugPanel::instance().Fill(*b_);
  EXPECT_EQ(Section(0)[0], "Last enemy: Foe");
  EXPECT_EQ(Section(0)[1], "");
  b_->enemy = other->entity;
  b_->aimFlags = kAimNav | kAimEnemy | kAimFlash;
  b_->senseFlags = kSenseSee | kSenseHear;
  b_->heardEntity = other->entity;
  b_->entity->v.button = 0x8 | 0x2 | 0x1 | 0x2000;
  // Six fresh sounds and one too old; newest first, four at most.
  const float now = tstd::engine_time();
  const uint32_t kinds[] = {0x400, 0x200 | 0x400, 0x800, 0x1, 0x4000, 0x2000, 0x80};
  const float ages[] = {1.0f, 2.0f, 6.0f, 3.0f, 4.0f, 4.5f, 0.5f};
  for (int i = 0; i < 7; ++i) {
    HeardSound& s = b_->heardSounds[i];
    s.entity = other->entity;
    s.kinds = static_cast<int32_t>(kinds[i]);
    s.time = now - ages[i];
    // Record i lies 100 x (i + 1) units away, so the distance on a panel line tells which record
    // it came from: 700 is record 6.
    s.origin = tstd::Vec3D(0, 100.0f * static_cast<float>(i + 1), b_->entity->v.origin[2]);
  }
  b_->heardSoundHead = 7;  // the next record to write; 6 is the newest
  // The four sound lines are records 6, 5, 4 and 3, aged 0.5, 4.5, 4.0 and 3.0 s, so the order is
  // that of writing, not of age. Records 0 and 1 are fresh too but find no room.
  DebugPanel::instance().Fill(*b_);
  EXPECT_EQ(Section(0)[0], "Enemy: Foe");
  EXPECT_EQ(Section(0)[1], "Dist: 500");
  EXPECT_EQ(Section(0)[3], "Aim: NAV|ENEMY|FLASH");
  using V = std::vector<std::string>;
  EXPECT_EQ(Section(1), (V{"Heard: Foe", "States: SEE|HEAR", "Defuse @ 700 (0.5s)", "Misc @ 600 (4.5s)",
                           "None @ 500 (4.0s)", "HitFall @ 400 (3.0s)"}));
  EXPECT_EQ(Section(3)[1], "Keys: Fwd Jump Fire Reload");
}

TEST_F(DebugPanelTest, TheOverlayColour) {
  // Components are clamped to 0..255, a run of spaces counts as one separator and a fourth number
  // is ignored. Fewer than three numbers give white, while a complete 0 0 0 stays black.
  struct Case {
    const char* text;
    int rgb[3];
  } cases[] = {{"300 -5 128", {255, 0, 128}},
               {"10 20", {255, 255, 255}},
               {"", {255, 255, 255}},
               {"1  2 3 4", {1, 2, 3}},
               {"0 0 0", {0, 0, 0}}};
  for (const Case& c : cases) {
    uint8_t rgb[3];
    DebugPanel::OverlayColor(tstd::StringRef(c.text), rgb);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 3), std::vector<int>(c.rgb, c.rgb + 3)) << c.text;
  }
}

TEST_F(DebugPanelTest, TheHostGetsThreeColumnsEveryHalfSecondWhileTheBotHasTasks) {
  cv("debug_overlay_color").SetText("300 -5 128");
  b_->tasks.clear();
  b_->debugTextTimer.clear();
  size_t mark = E().messages.Messages().size();
  b_->ShowDebugText();
  EXPECT_TRUE(Sent(mark).empty());  // no tasks, no panel
  Lay(*b_, {{kTaskNormal, 0.0f, false}});
  // The call without tasks left the timer alone, so this one sends at once although no time has
  // passed.
  b_->ShowDebugText();
  std::vector<HudTextEntity> texts = Sent(mark);
  ASSERT_EQ(texts.size(), 3u);
  // Positions in the engine's text message are fixed point with 8192 for the full screen, and
  // -8192, or -1, means centred; y 2048 is a quarter of the height. Hold counts 256 to the second.
  const int xs[] = {122, -8192, 8069};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(texts[i].channel, static_cast<int>(i + 1));
    EXPECT_EQ(texts[i].x, xs[i]);
    EXPECT_EQ(texts[i].y, 2048);
    EXPECT_EQ(texts[i].hold, 256);
    EXPECT_EQ(std::vector<int>(texts[i].color1, texts[i].color1 + 4), (std::vector<int>{255, 0, 128, 1}));
    EXPECT_EQ(std::vector<int>(texts[i].color2, texts[i].color2 + 4), (std::vector<int>{255, 0, 128, 1}));
  }
  EXPECT_EQ(texts[1].text.rfind("Debug panel\nspectating Odd\n\n[COGNITION]\nPersonality: ", 0), 0u) << texts[1].text;
  EXPECT_NE(texts[1].text.find("\n\n\n\n[NAVIGATION]\nNode: "), std::string::npos);
  EXPECT_EQ(texts[0].text.rfind("\n[EYES]\nNo enemy\n\nFOV: ", 0), 0u) << texts[0].text;
  EXPECT_NE(texts[0].text.find("\n[EARS]\nHeard: none\nStates: NONE\n\n\n\n\n\n[BODY]\nStuck: "), std::string::npos);
  EXPECT_EQ(texts[2].text.rfind("\n[LEGS]\nMove: ", 0), 0u);
  // Each column: its sections' headers, then six lines each.
  size_t feeds = 0;
  for (char c : texts[0].text) feeds += c == '\n' ? 1 : 0;
  // A section has one line feed before its header, one after it and six for its lines, blank ones
  // included. That makes 8, and the left column has three sections.
  EXPECT_EQ(feeds, 3u * 8u);
  EXPECT_EQ(host_->entity(), E().messages.Messages()[mark].target);
  // Within half a second nothing; then the next refresh.
  mark = E().messages.Messages().size();
  E().globals()->time += 0.3f;
  b_->ShowDebugText();
  EXPECT_TRUE(Sent(mark).empty());
  // 0.3 + 0.25 = 0.55 s since the last send, just past the half second.
  E().globals()->time += 0.25f;
  mark = E().messages.Messages().size();
  b_->ShowDebugText();
  EXPECT_EQ(Sent(mark).size(), 3u);
}

TEST_F(DebugPanelTest, AtLevelTwoTheNearestLivingBotWithin128UnitsIsShown) {
  Bot* far = ReadyBot("Far", 1);
  ASSERT_NE(far, nullptr);
  cv("debug").SetFloat(2.0f);
  host_->At(0, 0, 36);
  // Collects the distinct titles shown over 100 frames of 0.01 s, long enough for a half-second
  // refresh to fall due. Both bots are put back in place before each frame, since a tick may move
  // them.
  auto titles = [&](float oddX, float farX) {
    std::vector<std::string> out;
    for (int i = 0; i < 100; ++i) {
      b_->entity->v.origin[0] = oddX;
      far->entity->v.origin[0] = farX;
      for (Bot* b : {b_, far}) {
        b->entity->v.origin[1] = 0;
        b->entity->v.origin[2] = 36;
      }
      size_t mark = E().messages.Messages().size();
      Tick(0.01);
      // "Debug panel" and its line feed fill indexes 0 to 11, so searching from 12 finds the end
      // of the second line and the bot's name stays in the title.
      for (const HudTextEntity& h : Sent(mark))
        if (h.channel == 2) out.push_back(h.text.substr(0, h.text.find('\n', 12)));
    }
    // Sorting brings equal titles together so that unique can drop the repeats; a single entry
    // left means no other bot was shown in that second.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  };
  EXPECT_EQ(titles(50, 100), std::vector<std::string>{"Debug panel\nspectating Odd"});
  EXPECT_EQ(titles(120, 60), std::vector<std::string>{"Debug panel\nspectating Far"});
  EXPECT_TRUE(titles(130, 140).empty());  // beyond 128 units: nobody
  // A human nearer to the host, or a dead bot, hides no living bot.
  Edict* human = E().ConnectHuman("Bystander", "10.0.0.3");
  human->v.health = 100.0f;
  human->v.origin[0] = 20.0f;
  human->v.origin[2] = 36.0f;
  EXPECT_EQ(titles(50, 100), std::vector<std::string>{"Debug panel\nspectating Odd"});
  // Far is dead and, at 30 units, closer than Odd at 60, so distance alone would pick the wrong
  // bot.
  far->entity->v.health = 0.0f;
  far->entity->v.deadflag = 2;
  EXPECT_EQ(titles(60, 30), std::vector<std::string>{"Debug panel\nspectating Odd"});
  cv("debug").SetFloat(1.0f);
  EXPECT_TRUE(titles(50, 100).empty());  // level 1 shows only a spectated bot
  cv("debug").Revert();
}

}  // namespace
}  // namespace bot::test
