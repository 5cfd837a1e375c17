// The quota pass and the roster's policies on the test engine with the fake game library behind the game tables.
#include <gtest/gtest.h>

#include <string>

#include "behaviour/quota.h"
#include "tests/bot_world_fixture.h"

namespace bot::test {
namespace {

// Checks how many bots the quota asks for and how the roster reaches that number. The count test
// calls DesiredBotCount on hand-filled inputs, without an engine. The fixture tests run the roster
// on the test engine, where a pass moves the clock, refreshes the client table and then lets
// Maintain act, so waiting is measured in engine time. The restart and balance tests call their
// roster method directly instead.
TEST(QuotaCount, DesiredBotsByModeAndRoom) {
  struct Case {
    const char* mode;
    int quota, match, humans, on_team, slots;
    bool autovacate;
    int keep;
    // Worked rows: fill 10 with 3 humans gives 10 - 3 = 7 and stops at 0 for a quota of 2; match 2
    // with 3 humans gives 2 * 3 = 6, and a match value of 3 replaces the factor, giving 9.
    int desired;
  } cases[] = {
      {"normal", 5, 0, 0, 0, 32, false, 0, 5},   {"fill", 10, 0, 3, 3, 32, false, 0, 7},
      {"fill", 2, 0, 3, 3, 32, false, 0, 0},     {"match", 2, 0, 3, 3, 32, false, 0, 6},
      {"match", 2, 3, 3, 3, 32, false, 0, 9},    {"Fill", 10, 0, 3, 3, 32, false, 0, 10},  // other case: normal mode
      {"normal", 10, 0, 2, 2, 10, true, 1, 7},   // autovacate keeps a slot free
      {"normal", 10, 0, 2, 2, 10, false, 0, 8},  // without it the humans on a team take their room
      {"normal", 40, 0, 0, 0, 32, false, 0, 32},
  };
  for (const Case& c : cases) {
    QuotaInputs in;
    in.quota = c.quota;
    in.mode = c.mode;
    in.match = c.match;
    in.humans = c.humans;
    in.humans_on_team = c.on_team;
    in.max_clients = c.slots;
    in.autovacate = c.autovacate;
    in.keep_slots = c.keep;
    EXPECT_EQ(DesiredBotCount(in), c.desired) << c.mode << " " << c.quota << " " << c.humans;
  }
  // A quota of 5 still yields no bot while the inputs hold no human and joining waits for one.
  QuotaInputs waiting;
  waiting.quota = 5;
  waiting.join_after_player = true;
  EXPECT_EQ(DesiredBotCount(waiting), 0);
}

class Quota : public BotWorldTest {
 protected:
  // The order matters: Maintain compares deadlines with the clock and counts clients from the
  // table, so both must be current before it runs.
  void Pass(int times = 1, float step = 0.02f) {
    for (int i = 0; i < times; ++i) {
      Advance(step);
      ClientTable::instance().Refresh();
      roster().Maintain();
    }
  }
};

TEST_F(Quota, NoGraphSetsTheQuotaToZeroWithOneMessage) {
  graph().Reset();
  cv("quota").set(5.0f);
  size_t mark = engine_->log.Mark();
  // Three passes and one exact line of output show that the message is not repeated once the quota
  // is zero.
  Pass(3);
  EXPECT_EQ(cv("quota").int_value(), 0);
  EXPECT_EQ(roster().count(), 0u);
  std::string console = engine_->log.ConsoleText(mark);
  EXPECT_EQ(console, "There is no graph found. Cannot create bot.\n");
}

TEST_F(Quota, OneBotPerQuotaStepAndAManualAddRaisesTheQuota) {
  cv("quota").set(2.0f);
  // Eight spawn points per team keep the spawn limit out of the way, so the spacing comes from the
  // quota step alone.
  game().spawn_counts[0] = game().spawn_counts[1] = 8;
  roster().creationDeadline.clear();
  roster().quotaDeadline.clear();
  float first = -1.0f, second = -1.0f;
  for (int i = 0; i < 100 && roster().count() < 2; ++i) {
    Pass();
    if (roster().count() == 1 && first < 0.0f) first = engine_->globals()->time;
    if (roster().count() == 2) second = engine_->globals()->time;
  }
  ASSERT_EQ(roster().count(), 2u);
  // 0.4 s is twenty passes of 0.02 s; the tolerance leaves room for one pass of rounding either
  // way.
  EXPECT_NEAR(second - first, 0.4f, 0.03f);
  Pass(50);
  EXPECT_EQ(roster().count(), 2u);
  roster().AddBotFromArguments("", "", "", "", "");
  Pass(10);
  EXPECT_EQ(roster().count(), 3u);
  EXPECT_EQ(cv("quota").int_value(), 3);
  Pass(50);
  EXPECT_EQ(roster().count(), 3u);  // the quota pass does not take it away again
}

TEST_F(Quota, SpawnPointsLimitTheBots) {
  cv("quota").set(10.0f);
  game().spawn_counts[0] = 2;
  game().spawn_counts[1] = 1;
  roster().creationDeadline.clear();
  roster().quotaDeadline.clear();
  // 200 passes are 4 s, about ten quota steps, so the stop at 2 + 1 = 3 bots is the spawn limit
  // and not lack of time.
  Pass(200);
  EXPECT_EQ(roster().count(), 3u);
  config().customVariables.find(tstd::StringRef("DisableSpawnControl"))->assign("yes");
  Pass(200);
  EXPECT_GT(roster().count(), 3u);
}

TEST_F(Quota, TheFirstHumanRestartsTheRoundOnce) {
  engine_->cvars.Define("sv_restartround", "0");
  cv("first_human_restart").set(1.0f);
  ASSERT_EQ(roster().CreateBot("Rob", 2, 0, -1, 0, true), kCreated);
  Edict* first = engine_->ConnectHuman("First", "10.0.0.5");
  SetTeam(first, 0);
  roster().CheckFirstHumanRestart();
  EXPECT_STREQ(engine_->cvars.Find("sv_restartround")->text, "1");
  // Back to 0, so that a second restart request would show as a fresh 1.
  engine_->table()->get<EngineSlot::EngineSetVariableText>()(engine_->cvars.Find("sv_restartround"), "0");
  Edict* second = engine_->ConnectHuman("Second", "10.0.0.6");
  SetTeam(first, 0);
  SetTeam(second, 1);
  roster().CheckFirstHumanRestart();
  EXPECT_STREQ(engine_->cvars.Find("sv_restartround")->text, "0");
}

TEST_F(Quota, BalanceKeepsAKillRatioOf07WhenTheSidesAreEven) {
  cv("difficulty_auto").set(1.0f);
  ASSERT_EQ(roster().CreateBot("Even", 2, 0, -1, 0, false), kCreated);
  ASSERT_EQ(roster().CreateBot("Weak", 2, 0, -1, 0, false), kCreated);
  ASSERT_EQ(roster().CreateBot("Strong", 2, 0, -1, 0, false), kCreated);
  Bot* even = roster().FindBotByIndex(1);
  Bot* weak = roster().FindBotByIndex(2);
  Bot* strong = roster().FindBotByIndex(3);
  ASSERT_TRUE(even != nullptr && weak != nullptr && strong != nullptr);
  // The ratio 0.7 keeps difficulty 2, 0.5 raises it to 3 and 5.0 lowers it to 1: one step per
  // call, however far off the ratio is.
  even->killRatio = 0.7f;
  weak->killRatio = 0.5f;
  strong->killRatio = 5.0f;
  ClientTable::instance().Refresh();
  roster().difficultyBalanceDeadline.clear();
  roster().BalanceDifficulty();
  EXPECT_EQ(even->difficulty, 2);
  EXPECT_EQ(weak->difficulty, 3);
  EXPECT_EQ(strong->difficulty, 1);
}

}  // namespace
}  // namespace bot::test
