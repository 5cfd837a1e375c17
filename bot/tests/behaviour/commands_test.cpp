// A bot's client commands as the game reads them back, and the small services: darkness, breakables, round start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviour/bot.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "graph/graph.h"
#include "support/counting_allocator_test.h"
#include "tests/behaviour/scripted_game_fixture.h"

namespace bot::test {
namespace {

// Checks what the scripted game receives when a bot issues commands, and the bot's light,
// breakable and round-start logic. The first fixture makes one ready bot, whose commands the fake
// game records as argument count, arguments and argument text; Read hands the records over and
// empties the list, so an assertion sees just what came since the previous Read. The second
// fixture fixes light, sky, task and timers, then reads the outcome of CheckDarkness from the
// bot's impulse or the recorded commands. Its Ready has to run before a case sets its own values,
// because it overwrites them.
class Commands : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    b_ = ReadyBot("Typist");
    ASSERT_NE(b_, nullptr);
    fake_->command_count = 0;
  }
  // The commands the game read since the last call.
  std::vector<std::string> Read() {
    // The copy is taken before the count is zeroed, because the count marks how many records are
    // valid.
    std::vector<std::string> out = GameCommands();
    fake_->command_count = 0;
    return out;
  }
  Bot* b_ = nullptr;
};

// The cases pin the line format: semicolons separate commands, quotes group words and are dropped,
// outer whitespace goes, and inner runs of spaces survive in the argument text. That text holds
// the whole command, except for say and say_team, where the command word is left out.
TEST_F(Commands, TheGameReadsEachCommandOfALineThroughTheArgumentQueries) {
  std::string many = "w";
  // Adds 80 one-digit words to "w", which makes 81 words in 1 + 80 x 2 = 161 characters.
  for (int i = 1; i < 81; ++i) many.append(" ").append(std::to_string(i % 10));
  struct Case {
    std::string line;
    std::vector<std::string> read;  // "argc|argv0|...|args"
  } cases[] = {
      {"buy;menuselect 3", {"1|buy|buy", "2|menuselect|3|menuselect 3"}},
      {"say \"hello there\"", {"2|say|hello there|hello there"}},
      {"name \"Big Bob\"", {"2|name|Big Bob|name Big Bob"}},
      {"menuselect     3", {"2|menuselect|3|menuselect     3"}},
      {" \tweapon_knife \r\n", {"1|weapon_knife|weapon_knife"}},
      {"say_team  two  words ", {"3|say_team|two|words|two  words"}},
      {"say", {"1|say|"}},
      {"\"radio2\";;  ;menuselect 1\";", {"1|radio2|radio2", "2|menuselect|1|menuselect 1"}},
      {";;;;", {}},
      {"", {}},
      {" \" ; \" ", {}},
  };
  for (const Case& c : cases) {
    b_->IssueCommand(c.line.c_str());
    EXPECT_EQ(Read(), c.read) << c.line;
    // The argument state must be empty again after the call, or later argument queries would still
    // see the bot's command.
    EXPECT_EQ(game().argument_count, 0) << c.line;
    EXPECT_EQ(game().arguments_text.length, 0u) << c.line;
  }
  // A line of 81 words keeps the first 80 as views; the argument text keeps them all.
  b_->IssueCommand(many.c_str());
  std::vector<std::string> read = Read();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].substr(0, 5), "80|w|");
  EXPECT_EQ(fake_->last_args_length, static_cast<int>(many.size()));
}

TEST_F(Commands, TextIsCutAt2047AndFormattedCommandsTakeOneNumber) {
  // "say " and 3000 letters make 3004 characters; the cut leaves 2047, and without the four of
  // "say " the argument text has 2043.
  std::string longest = "say " + std::string(3000, 'a');
  b_->IssueCommand(longest.c_str());
  EXPECT_EQ(game().command_length, 2047);
  EXPECT_EQ(fake_->last_args_length, 2043);
  EXPECT_EQ(Read().size(), 1u);
  // A percent sign is text, never a format.
  b_->IssueCommand("say 100%s%n");
  EXPECT_EQ(Read(), std::vector<std::string>{"2|say|100%s%n|100%s%n"});
  // The placeholder may stand in a later command of the line: 3 ends up in menuselect and buy is
  // sent unchanged.
  b_->IssueCommandInt("buy;menuselect %d", 3);
  EXPECT_EQ(Read(), (std::vector<std::string>{"1|buy|buy", "2|menuselect|3|menuselect 3"}));
  b_->IssueCommandInt("menuselect %d", -12);
  EXPECT_EQ(Read(), std::vector<std::string>{"2|menuselect|-12|menuselect -12"});
  // The placeholder lies behind 2100 letters, past the cut, so the number is lost and the line
  // still ends at 2047.
  std::string wide = std::string(2100, 'x') + "%d";
  b_->IssueCommandInt(wide.c_str(), 7);
  EXPECT_EQ(game().command_length, 2047);
  EXPECT_EQ(Read().size(), 1u);
}

TEST_F(Commands, ChatTextIsOneArgumentThatNoSemicolonSplits) {
  // A player named "x;kill" in a chat line must not make the bot run "kill".
  b_->IssueSayCommand("x;kill", false);
  EXPECT_EQ(Read(), std::vector<std::string>{"2|say|x;kill|x;kill"});
  b_->IssueSayCommand("Ok a;votemap 3, i will help you!", true);
  EXPECT_EQ(Read(),
            std::vector<std::string>{"2|say_team|Ok a;votemap 3, i will help you!|Ok a;votemap 3, i will help you!"});
  EXPECT_EQ(fake_->client_kill_calls, 0);
  EXPECT_EQ(game().argument_count, 0);
  // The same text through the plain path is split, as the line format says.
  b_->IssueCommand("say x;kill");
  EXPECT_EQ(Read(), (std::vector<std::string>{"2|say|x|x", "1|kill|kill"}));
  // An empty chat line sends nothing; a long one is cut to fit the buffer.
  b_->IssueSayCommand("", false);
  EXPECT_TRUE(Read().empty());
  std::string longest(3000, 'b');
  b_->IssueSayCommand(longest.c_str(), false);
  EXPECT_EQ(Read().size(), 1u);
  EXPECT_EQ(fake_->last_args_length, 2047 - 4);
}

TEST_F(Commands, NightVisionIsACommandTheGameAnswers) {
  // The fake's per-player arrays are indexed one above the bot's index.
  int slot = b_->index + 1;
  fake_->has_night_vision[slot] = 1;
  fake_->night_vision_on[slot] = 0;
  b_->IssueCommand("nightvision");
  EXPECT_EQ(fake_->night_vision_on[slot], 1);
  EXPECT_TRUE(b_->nightVisionOn);  // the game's NVGToggle reached the bot
  b_->IssueCommand("nightvision");
  EXPECT_FALSE(b_->nightVisionOn);
  fake_->has_night_vision[slot] = 0;
  // The battery level comes to the bot's record as a game message, without a command from the bot.
  fake_->send_flash_battery(b_->entity, 42);
  EXPECT_EQ(b_->flashlightBattery, 42);
}

TEST_F(Commands, CommandsViewStepsAndProbesAllocateNothing) {
  LayMap("box -500 -500 -16 500 500 0 tex=floor\nbox 100 -50 0 120 50 100 tex=wall\n");
  b_->entity->v.origin[2] = 36.0f;
  b_->entity->v.flags |= kFlagOnGround;
  b_->lookAt = b_->eyes() + tstd::Vec3D(0, 300, 0);
  b_->IssueCommand("buy;menuselect 3");  // the game's own first-use work is not ours
  Read();
  size_t allocations = 0;
  {
    tstd::testing_support::CountingAllocator counting;
    for (int i = 0; i < 50; ++i) {
      b_->IssueCommand("buy;menuselect 3;say \"gl hf\"");
      b_->IssueCommandInt("menuselect %d", i);
      b_->IssueSayCommand("x;kill", false);
      Advance(0.03f);
      b_->UpdateViewAngles();
      b_->TraceMovementObstacle(tstd::Vec3D(1, 0, 0));
      b_->IsDeadlyDrop(tstd::Vec3D(300, 0, 36));
      b_->IsBlockedLeft(40);
    }
    // The total is copied out while the counter is still alive and checked after the block, which
    // keeps the assertion's own work out of the count.
    allocations = tstd::testing_support::CountingAllocator::allocations;
  }
  EXPECT_EQ(allocations, 0u);
}

// ---- darkness ----

class Darkness : public ScriptedGameTest {
 protected:
  // The flashlight is allowed and the sky starts at 60, which the cases below treat as bright. The
  // bot stands at node 1, so that node's light is what the check reads.
  void SetUp() override {
    ScriptedGameTest::SetUp();
    b_ = ReadyBot("Dark");
    ASSERT_NE(b_, nullptr);
    for (const char* name : {"sv_skycolor_r", "sv_skycolor_g", "sv_skycolor_b"}) E().cvars.Define(name, "60");
    E().cvars.Define("mp_flashlight", "1");
    graph().nodes[1].light = 50.0f;
    b_->SetCurrentNode(1);
    Ready();
  }
  // Leaves light and sky as the deciding inputs: round 10 s old, check due, no enemy heard, full
  // battery, both lights off, normal task. Impulse and command records are wiped so that a toggle
  // seen afterwards comes from the next check.
  void Ready() {
    b_->roundStartTime.stamp = E().globals()->time - 10.0f;
    b_->darknessCheckTimer.clear();
    b_->enemyHeardTime.clear();
    b_->entity->v.impulse = 0;
    b_->entity->v.effects = 0;
    b_->flashlightBattery = 100;
    b_->hasNightVision = b_->nightVisionOn = false;
    Lay(*b_, {{kTaskNormal, 35, true}});
    fake_->command_count = 0;
  }
  void Sky(const char* value) {
    for (const char* name : {"sv_skycolor_r", "sv_skycolor_g", "sv_skycolor_b"})
      E().cvars.SetText(E().cvars.Find(name), value);
  }
  // Impulse 100 flips the flashlight, so true means a switch in either direction; which one
  // follows from whether the case began lit.
  bool Toggled() const { return b_->entity->v.impulse == 100; }
  int NightVisionCommands() const {
    int n = 0;
    for (int i = 0; i < fake_->command_count; ++i) n += std::string(fake_->commands[i]) == "1|nightvision|nightvision";
    return n;
  }
  Bot* b_ = nullptr;
};

// Switching on and off have separate limits, which keeps the light from flickering near one of
// them. Under the bright sky an unlit bot switches on at 9 but not at 12, and a lit one switches
// off at 16 but not at 14. Under the dark sky the pairs are 39 and 41, then 46 and 44.
TEST_F(Darkness, TheFlashlightFollowsNodeLightSkyTaskBatteryAndSounds) {
  struct Case {
    const char* what;
    const char* sky;
    float light;
    bool lit;
    // Runs after the reset to change one more thing about the bot; null leaves it as Ready made
    // it.
    void (*spoil)(Bot&);
    bool toggled;
  } cases[] = {
      {"dark node, bright sky", "60", 9, false, nullptr, true},
      {"dim node, bright sky", "60", 12, false, nullptr, false},
      {"dim node, dark sky", "40", 39, false, nullptr, true},
      {"lit node, dark sky", "40", 41, false, nullptr, false},
      {"sky of 50 counts as dark", "50", 39, false, nullptr, true},
      {"camping keeps it off", "60", 0, false,
       [](Bot& b) {
         Lay(b, {{kTaskCamp, 50, true}});
       },
       false},
      {"attacking keeps it off", "60", 0, false,
       [](Bot& b) {
         Lay(b, {{kTaskAttack, 50, true}});
       },
       false},
      {"a battery of 30 is too low", "60", 0, false, [](Bot& b) { b.flashlightBattery = 30; }, false},
      {"a battery of 31 is enough", "60", 0, false, [](Bot& b) { b.flashlightBattery = 31; }, true},
      {"an enemy heard 2 s ago", "60", 0, false, [](Bot& b) { b.enemyHeardTime.stamp = tstd::engine_time() - 2.0f; },
       false},
      {"an enemy heard 4 s ago", "60", 0, false, [](Bot& b) { b.enemyHeardTime.stamp = tstd::engine_time() - 4.0f; },
       true},
      {"lit, bright node under a bright sky", "60", 16, true, nullptr, true},
      {"lit, dim node under a bright sky", "60", 14, true, nullptr, false},
      {"lit, bright node under a dark sky", "40", 46, true, nullptr, true},
      {"lit, dim node under a dark sky", "40", 44, true, nullptr, false},
      {"lit while camping", "60", 0, true,
       [](Bot& b) {
         // The task that keeps an unlit flashlight off also puts a lit one out, even at light 0.
         Lay(b, {{kTaskCamp, 50, true}});
       },
       true},
      {"lit with an empty battery", "60", 0, true, [](Bot& b) { b.flashlightBattery = 0; }, true},
      {"lit with an enemy heard", "60", 0, true, [](Bot& b) { b.enemyHeardTime.stamp = tstd::engine_time() - 1.0f; },
       true},
  };
  for (const Case& c : cases) {
    Ready();
    Sky(c.sky);
    graph().nodes[1].light = c.light;
    if (c.lit) b_->entity->v.effects = 8;
    if (c.spoil != nullptr) c.spoil(*b_);
    b_->CheckDarkness();
    EXPECT_EQ(Toggled(), c.toggled) << c.what;
    EXPECT_EQ(NightVisionCommands(), 0) << c.what;
  }
  // Without the server's flashlight nothing happens, but the check still waits for its next time.
  Ready();
  Sky("60");
  graph().nodes[1].light = 0;
  E().cvars.SetText(E().cvars.Find("mp_flashlight"), "0");
  b_->CheckDarkness();
  EXPECT_FALSE(Toggled());
  EXPECT_FALSE(b_->darknessCheckTimer.passed());
}

// Under the bright sky night vision already goes on at 14, where the flashlight still waits at 12,
// and stays on at 19, where a flashlight would have gone out at 16. Under the dark sky the tested
// values give the same answers for both.
TEST_F(Darkness, NightVisionGoesOnAndOffWithItsOwnThresholds) {
  struct Case {
    const char* sky;
    float light;
    bool on;
    int commands;
  } cases[] = {
      {"60", 14, false, 1}, {"60", 16, false, 0}, {"40", 39, false, 1}, {"40", 41, false, 0},
      {"60", 21, true, 1},  {"60", 19, true, 0},  {"40", 46, true, 1},  {"40", 44, true, 0},
  };
  for (const Case& c : cases) {
    Ready();
    Sky(c.sky);
    graph().nodes[1].light = c.light;
    b_->hasNightVision = true;
    b_->nightVisionOn = c.on;
    E().cvars.SetText(E().cvars.Find("mp_flashlight"), "0");  // night vision does not need it
    b_->CheckDarkness();
    EXPECT_EQ(NightVisionCommands(), c.commands) << c.sky << " " << c.light << " " << c.on;
    EXPECT_FALSE(Toggled());
  }
  // A lit flashlight goes off first.
  Ready();
  b_->hasNightVision = true;
  // mp_flashlight is still 0 from the loop above, so putting a lit flashlight out does not depend
  // on it. The dark node would call for night vision, but this check sends no command for it.
  b_->entity->v.effects = 8;
  graph().nodes[1].light = 0;
  b_->CheckDarkness();
  EXPECT_TRUE(Toggled());
  EXPECT_EQ(NightVisionCommands(), 0);
}

TEST_F(Darkness, NothingEarlyInTheRoundOrBeforeTheNextCheck) {
  graph().nodes[1].light = 0;
  Ready();
  // Four seconds into the round is too early. The check returns without arming its timer, so it is
  // still due once the round is old enough.
  b_->roundStartTime.stamp = E().globals()->time - 4.0f;
  b_->CheckDarkness();
  EXPECT_FALSE(Toggled());
  EXPECT_TRUE(b_->darknessCheckTimer.passed());
  // Unmeasured light, or no node, waits too.
  Ready();
  graph().nodes[1].light = 9999999.0f;
  b_->CheckDarkness();
  EXPECT_FALSE(Toggled());
  graph().nodes[1].light = 0;
  // The check falls due again 2 to 4 s later.
  for (int i = 0; i < 20; ++i) {
    Ready();
    b_->CheckDarkness();
    ASSERT_TRUE(Toggled());
    float wait = b_->darknessCheckTimer.time - E().globals()->time;
    EXPECT_GE(wait, 2.0f);
    EXPECT_LT(wait, 4.0f);
    // The clock stands still here, so the second call comes before the timer is due and must leave
    // the cleared impulse at 0.
    b_->entity->v.impulse = 0;
    b_->CheckDarkness();
    EXPECT_FALSE(Toggled());
  }
}

TEST_F(Darkness, SmallServicesOfTheRecord) {
  // Breakables are forgotten wherever they stand in the list, the others keep their order.
  Edict* a = MakeBreakable();
  Edict* c = MakeBreakable();
  // The two neighbouring entries of a show that removing one does not skip the next: a, c, a, a, c
  // must shrink to c, c.
  for (Edict* e : {a, c, a, a, c}) b_->breakableList.push(e);
  b_->ForgetBreakable(a);
  ASSERT_EQ(b_->breakableList.length(), 2u);
  EXPECT_EQ(b_->breakableList[0], c);
  b_->ForgetBreakable(nullptr);
  EXPECT_EQ(b_->breakableList.length(), 2u);
  // The round has really started 5 s after the bot's new round, once it may move.
  b_->roundStartTime.stamp = E().globals()->time - 5.5f;
  b_->entity->v.maxspeed = 250.0f;
  EXPECT_TRUE(b_->IsPastRoundStart());
  // A maxspeed of 1 stands for a bot that may not move yet, so 5.5 s alone is not enough.
  b_->entity->v.maxspeed = 1.0f;
  EXPECT_FALSE(b_->IsPastRoundStart());
  b_->entity->v.maxspeed = 250.0f;
  b_->roundStartTime.stamp = E().globals()->time - 4.5f;
  EXPECT_FALSE(b_->IsPastRoundStart());
  // A living teammate: used, alive, on the team, not the excluded one.
  ClientTable::instance().Refresh();
  ClientEntry* self = ClientTable::instance().find(b_->entity);
  ASSERT_NE(self, nullptr);
  self->team = 0;
  EXPECT_TRUE(self->IsLivingTeammate(0, nullptr));
  EXPECT_FALSE(self->IsLivingTeammate(0, b_->entity));
  EXPECT_FALSE(self->IsLivingTeammate(1, nullptr));
  self->flags &= ~kClientAlive;
  EXPECT_FALSE(self->IsLivingTeammate(0, nullptr));
}

}  // namespace
}  // namespace bot::test
