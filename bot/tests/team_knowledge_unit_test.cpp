// Team knowledge: sightings, message pacing, economics, the top fragger, objective calls and the watch over humans.
#include <gtest/gtest.h>

#include <vector>

#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "server/hooks.h"
#include "support/random.h"
#include "tests/bot_world_fixture.h"

namespace bot::test {
namespace {

std::vector<RosterEvent> g_events;
int32_t g_answer = 0;
int32_t Record(const RosterEvent* e) {
  g_events.push_back(*e);
  return g_answer;
}

class Teams : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    g_events.clear();
    g_answer = 0;
    for (TeamState& t : roster().teams) t = TeamState();
    hooked_ = relay_;
    WriteEntityHooks(hooked_);
  }
  // A client's console command through the plug-in's client-command hook.
  void Command(Edict* client, const char* line) { E().RunClientCommand(client, line, &hooked_); }
  EntityApiFunctions hooked_{};
  // A living human on a team, at a point.
  Edict* Human(const char* name, int team, float x = 0.0f) {
    Edict* e = E().ConnectHuman(name, "10.0.0.7");
    e->v.health = 100.0f;
    e->v.origin[0] = x;
    SetTeam(e, team);
    return e;
  }
  void Kill(Edict* e) {
    e->v.health = 0.0f;
    e->v.deadflag = 2;
    ClientTable::instance().Refresh();
  }
  TeamState& T(int team) { return roster().teams[team]; }
};

// ---- sightings ----

TEST_F(Teams, AFifthSightingReplacesTheOldestAndAKnownOneIsRefreshedInPlace) {
  BotRoster& r = roster();
  std::vector<Edict*> enemies;
  for (int i = 0; i < 5; ++i) enemies.push_back(Human(("Enemy" + std::to_string(i)).c_str(), 1));
  for (int i = 0; i < 4; ++i) {
    r.RecordTeamSighting(0, enemies[i], tstd::Vec3D(static_cast<float>(i), 0, 0), i);
    Advance(1.0f);
  }
  // Enemy 1 seen again: its own record, time renewed; enemy 0's record is now the oldest.
  r.RecordTeamSighting(0, enemies[1], tstd::Vec3D(50, 0, 0), 9);
  EXPECT_EQ(T(0).sightings[1].entity, enemies[1]);
  EXPECT_FLOAT_EQ(T(0).sightings[1].position[0], 50.0f);
  EXPECT_EQ(T(0).sightings[1].value, 9);
  EXPECT_FLOAT_EQ(T(0).sightings[1].time, 104.0f);
  Advance(1.0f);
  r.RecordTeamSighting(0, enemies[4], tstd::Vec3D(7, 7, 7), 2);
  EXPECT_EQ(T(0).sightings[0].entity, enemies[4]);
  EXPECT_FLOAT_EQ(T(0).sightings[0].time, 105.0f);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(T(0).sightings[i].entity, enemies[i]);
  // Nothing for the world, a free entity or another team.
  Edict* gone = Make("func_wall");
  E().edicts.Free(gone);
  TeamState before = T(0);
  r.RecordTeamSighting(0, game().world, tstd::Vec3D(), 0);
  r.RecordTeamSighting(0, gone, tstd::Vec3D(), 0);
  r.RecordTeamSighting(2, enemies[0], tstd::Vec3D(), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(T(0).sightings[i].entity, before.sightings[i].entity);
}

TEST_F(Teams, TheNearestSightingWinsByDistanceOverValue) {
  BotRoster& r = roster();
  Edict* near_valued = Human("A", 1, 0);
  Edict* nearer = Human("B", 1, 0);
  Edict* tie = Human("C", 1, 0);
  Edict* monster = Make("monster_zombie");
  monster->v.flags = 0x20;
  // Value 1 at distance 20 scores 400 / 2 = 200; value 0 at distance 10 scores 100.
  r.RecordTeamSighting(1, near_valued, tstd::Vec3D(20, 0, 0), 1);
  r.RecordTeamSighting(1, nearer, tstd::Vec3D(0, 10, 0), 0);
  Edict* who = nullptr;
  tstd::Vec3D where;
  int32_t value = -5;
  ASSERT_TRUE(r.FindNearestTeamSighting(1, tstd::Vec3D(), 10.0f, &who, &where, &value));
  EXPECT_EQ(who, nearer);
  EXPECT_FLOAT_EQ(where.y, 10.0f);
  EXPECT_EQ(value, 0);
  // An equal score later in the table does not replace the earlier record.
  r.RecordTeamSighting(1, tie, tstd::Vec3D(0, -10, 0), 0);
  ASSERT_TRUE(r.FindNearestTeamSighting(1, tstd::Vec3D(), 10.0f, &who, &where));
  EXPECT_EQ(who, nearer);
  // Too old, or no longer a valid player: skipped; a monster counts.
  Advance(5.0f);
  r.RecordTeamSighting(1, monster, tstd::Vec3D(900, 0, 0), 0);
  ASSERT_TRUE(r.FindNearestTeamSighting(1, tstd::Vec3D(), 2.0f, &who, &where));
  EXPECT_EQ(who, monster);
  E().edicts.Free(monster);
  EXPECT_FALSE(r.FindNearestTeamSighting(1, tstd::Vec3D(), 2.0f, &who, &where));
  EXPECT_FALSE(r.FindNearestTeamSighting(3, tstd::Vec3D(), 100.0f, &who, &where));
}

// ---- message pacing ----

TEST_F(Teams, MessagesArePacedByCategoryAndByTheMinimumInterval) {
  BotRoster& r = roster();
  struct Step {
    float advance;
    float min_interval;
    int32_t category, mode;
    bool allowed;
    const char* what;
  };
  const Step steps[] = {
      {0, 1, 0, 0, true, "first"},
      {0.5f, 0, 1, 0, true, "another category, no minimum"},
      {0.5f, 2, 2, 0, false, "within the minimum interval"},
      {0, 0, 0, 0, false, "category 0 within its 2 s"},
      {0, 99, 0, 2, true, "mode 2 always"},
      {1.5f, 0, 0, 0, false, "category 0 was renewed by mode 2"},
      {0.6f, 0, 0, 0, true, "2 s after the renewal"},
      {0, 0, 9, 0, true, "category 9 counts as 4"},
      {4.9f, 0, 4, 0, false, "category 4 within its 5 s"},
      {0.2f, 0, 4, 0, true, "category 4 after 5 s"},
      {0, 0, -3, 0, true, "a negative category counts as 0"},
      {0.5f, 0, 0, 0, false, "category 0, just renewed through -3"},
  };
  for (const Step& s : steps) {
    Advance(s.advance);
    EXPECT_EQ(r.AllowTeamMessage(0, s.min_interval, s.category, s.mode), s.allowed) << s.what;
  }
  EXPECT_FALSE(r.AllowTeamMessage(2, 0, 0, 2));
}

TEST_F(Teams, ARecentMessageIsOfItsKindAndWithinItsAge) {
  BotRoster& r = roster();
  EXPECT_FALSE(r.IsRecentTeamMessage(0, -1, 100.0f));  // the initial kind -1 never counts
  T(0).lastMessageKind = 7;
  T(0).lastMessageTime = 99.0f;
  EXPECT_TRUE(r.IsRecentTeamMessage(0, 7, 1.5f));
  EXPECT_FALSE(r.IsRecentTeamMessage(0, 7, 1.0f));
  EXPECT_FALSE(r.IsRecentTeamMessage(0, 8, 10.0f));
  EXPECT_FALSE(r.IsRecentTeamMessage(5, 7, 10.0f));
}

// ---- economics and the top fragger ----

TEST_F(Teams, APoorTeamSavesOnlyWhenFourFifthsArePoor) {
  BotRoster& r = roster();
  std::vector<Bot*> bots;
  for (int i = 0; i < 5; ++i) bots.push_back(AddBot(("Saver" + std::to_string(i)).c_str(), 0));
  for (Bot* b : bots) b->team = 0;
  struct Case {
    int poor;
    bool flag;
  };
  for (Case c : {Case{4, false}, Case{3, true}, Case{5, false}, Case{0, true}}) {
    for (int i = 0; i < 5; ++i) bots[i]->money = i < c.poor ? 1900 : 1901;  // the first limit is 1900
    r.UpdateTeamEconomics(0, false);
    EXPECT_EQ(T(0).economicsFlag, c.flag) << c.poor << " poor";
  }
  // Forced, switched off, or the last round's winner: true.
  for (int i = 0; i < 5; ++i) bots[i]->money = 0;
  r.UpdateTeamEconomics(0, true);
  EXPECT_TRUE(T(0).economicsFlag);
  r.UpdateTeamEconomics(0, false);
  EXPECT_FALSE(T(0).economicsFlag);
  r.lastWinnerTeam = 0;
  r.UpdateTeamEconomics(0, false);
  EXPECT_TRUE(T(0).economicsFlag);
  r.lastWinnerTeam = -1;
  cv("economics_rounds").set(0.0f);
  r.UpdateTeamEconomics(0, false);
  EXPECT_TRUE(T(0).economicsFlag);
  cv("economics_rounds").set(1.0f);
  // A team of one bot always may buy.
  Bot* lone = AddBot("Lone", 1);
  lone->team = 1;
  lone->money = 0;
  r.UpdateTeamEconomics(1, false);
  EXPECT_TRUE(T(1).economicsFlag);
}

TEST_F(Teams, TheTopFraggerIsTheFirstAliveBotWithTheMostFrags) {
  Bot* a = AddBot("A", 0);
  Bot* b = AddBot("B", 0);
  Bot* c = AddBot("C", 0);
  Bot* other = AddBot("Other", 1);
  a->entity->v.frags = 3;
  b->entity->v.frags = 5;
  c->entity->v.frags = 5;
  other->entity->v.frags = 50;
  EXPECT_EQ(roster().FindTopFragger(0), b);
  b->alive = false;
  EXPECT_EQ(roster().FindTopFragger(0), c);
  EXPECT_EQ(roster().FindTopFragger(1), other);
  EXPECT_EQ(roster().FindTopFragger(2), nullptr);
}

// ---- objective calls ----

TEST_F(Teams, ObjectiveCallsFollowTheMapKind) {
  Bot* vip = AddBot("Vip", 1);
  Bot* ct = AddBot("Ct", 1);
  Bot* carrier = AddBot("Carrier", 0);
  Bot* t = AddBot("T", 0);
  vip->isVip = true;
  carrier->hasBomb = true;
  t->entity->v.frags = 9;
  ct->entity->v.frags = 9;
  // Each has a teammate to hear the call; the think counts them, which this test does not run.
  for (Bot* b : {vip, ct, carrier, t}) b->aliveTeammates = 1;
  BotRoster& r = roster();
  struct Case {
    const char* what;
    uint32_t map;
    int team;
    int radio_mode;
    Bot* caller;
    Bot* quiet;  // a bot of the team that must not be the caller
    int message;
    int chance;  // in a hundred
    bool flagged;
  };
  const Case cases[] = {
      {"assassination, counter-terrorists: the VIP", MapVip, 1, 1, vip, ct, 5, 50, true},
      {"assassination, terrorists: the top fragger", MapVip, 0, 1, t, carrier, 5, 45, true},
      {"bomb, terrorists: the carrier", MapBomb, 0, 1, carrier, t, 5, 75, true},
      {"bomb, terrorists, chatter voice", MapBomb, 0, 2, carrier, t, 38, 75, true},
      {"bomb, counter-terrorists: the top fragger", MapBomb, 1, 1, ct, vip, 5, 30, true},
      {"other map, terrorists", 0, 0, 1, t, carrier, 5, 30, true},
      {"other map, counter-terrorists", 0, 1, 1, ct, vip, 5, 40, true},
      {"knife map, counter-terrorists", MapKnife, 1, 1, ct, vip, 5, 30, true},
  };
  tstd::RandomInstance().seed(26);
  constexpr int kTrials = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game().map_flags = c.map;
    cv("radio_mode").set(static_cast<float>(c.radio_mode));
    int said = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
      for (Bot* b : {vip, ct, carrier, t}) {
        b->isLeader = false;
        b->preferCrouch = true;
        b->messageQueue.clear();
        b->queuedRadio = -1;
      }
      r.MakeObjectiveCall(c.team, true);
      EXPECT_FALSE(T(c.team).objectiveCallMade);
      r.MakeObjectiveCall(c.team);
      EXPECT_EQ(T(c.team).objectiveCallMade, c.flagged);
      ASSERT_TRUE(c.caller->isLeader);
      ASSERT_FALSE(c.quiet->isLeader);
      ASSERT_TRUE(c.quiet->messageQueue.empty());
      if (!c.caller->messageQueue.empty()) {
        ++said;
        ASSERT_EQ(c.caller->messageQueue.length(), 1u);
        EXPECT_EQ(c.caller->messageQueue[0], 200);
        EXPECT_EQ(c.caller->queuedRadio, c.message);
      }
    }
    // Within 5 percent of the chance over a thousand calls.
    EXPECT_NEAR(said, c.chance * kTrials / 100, kTrials / 20);
    // Made once a round: a second call changes nothing.
    c.caller->isLeader = false;
    r.MakeObjectiveCall(c.team);
    EXPECT_FALSE(c.caller->isLeader);
  }
  // A call that says something makes the VIP and the carrier stand up; the top fragger keeps crouching.
  game().map_flags = MapVip;
  for (int trial = 0; trial < 50 && vip->messageQueue.empty(); ++trial) {
    vip->preferCrouch = true;
    r.MakeObjectiveCall(1, true);
    r.MakeObjectiveCall(1);
  }
  ASSERT_FALSE(vip->messageQueue.empty());
  EXPECT_FALSE(vip->preferCrouch);
}

TEST_F(Teams, WithoutATopFraggerAnOrdinaryMapMakesNoCall) {
  game().map_flags = 0;
  Bot* dead = AddBot("Dead", 0);
  dead->alive = false;
  roster().MakeObjectiveCall(0);
  EXPECT_FALSE(T(0).objectiveCallMade);
  EXPECT_FALSE(dead->isLeader);
  // On an assassination map the terrorists' flag is set even without one.
  game().map_flags = MapVip;
  roster().MakeObjectiveCall(0);
  EXPECT_TRUE(T(0).objectiveCallMade);
  // The new round clears the flags again.
  roster().OnNewRound();
  EXPECT_FALSE(T(0).objectiveCallMade);
}

// ---- the watch over humans ----

TEST_F(Teams, ChatReachesTheBotsThatCanHearItWithTheCallbackAroundIt) {
  Bot* alive_t = AddBot("AliveT", 0);
  Bot* alive_ct = AddBot("AliveCt", 1);
  Bot* dead_t = AddBot("DeadT", 0);
  Kill(dead_t->entity);
  dead_t->alive = false;
  Edict* human = Human("Speaker", 0);
  int speaker = game().EntityIndex(human);
  roster().chatEventCallback = &Record;
  for (Bot* b : {alive_t, alive_ct, dead_t}) b->chatSenderIndex = -1;

  Command(human, "say hello there");
  EXPECT_EQ(alive_t->chatSenderIndex, speaker - 1);
  EXPECT_EQ(alive_ct->chatSenderIndex, speaker - 1);
  EXPECT_EQ(dead_t->chatSenderIndex, -1);  // the dead do not hear the living
  EXPECT_STREQ(alive_t->receivedText.c_str(), "hello there");
  EXPECT_FLOAT_EQ(alive_t->chatReplyTime, 100.0f + alive_t->chatReplyDelay);
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[0].kind, 3);
  EXPECT_EQ(g_events[1].kind, 4);
  EXPECT_EQ(g_events[0].subject, speaker);
  EXPECT_FALSE(g_events[0].teamOnly);
  EXPECT_EQ(g_events[0].fromBot, 0);

  // Team chat reaches only the speaker's team.
  for (Bot* b : {alive_t, alive_ct, dead_t}) b->chatSenderIndex = -1;
  g_events.clear();
  Command(human, "say_team rush b");
  EXPECT_EQ(alive_t->chatSenderIndex, speaker - 1);
  EXPECT_EQ(alive_ct->chatSenderIndex, -1);
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_TRUE(g_events[0].teamOnly);

  // A dead human's chat reaches only dead bots.
  Kill(human);
  for (Bot* b : {alive_t, alive_ct, dead_t}) b->chatSenderIndex = -1;
  Command(human, "say gg");
  EXPECT_EQ(alive_t->chatSenderIndex, -1);
  EXPECT_EQ(alive_ct->chatSenderIndex, -1);
  EXPECT_EQ(dead_t->chatSenderIndex, speaker - 1);
  EXPECT_STREQ(dead_t->receivedText.c_str(), "gg");

  // A callback that takes the line stops the relay; an empty line names the speaker but carries no text.
  g_events.clear();
  g_answer = 1;
  dead_t->chatSenderIndex = -1;
  Command(human, "say mine");
  EXPECT_EQ(dead_t->chatSenderIndex, -1);
  EXPECT_EQ(g_events.size(), 1u);
  Command(human, "say");
  EXPECT_EQ(dead_t->chatSenderIndex, speaker - 1);
  EXPECT_STREQ(dead_t->receivedText.c_str(), "gg");
  EXPECT_EQ(g_events.size(), 1u);
}

TEST_F(Teams, RadioAnswersBecomeOrdersForTheSpeakersTeam) {
  Bot* mate = AddBot("Mate", 0);
  Bot* busy = AddBot("Busy", 0);
  Bot* enemy = AddBot("Enemy", 1);
  busy->pendingRadio = 99;
  Edict* human = Human("Leader", 0);
  ClientEntry& entry = *ClientTable::instance().find(human);
  struct Case {
    const char* menu;
    const char* answer;
    int32_t order;  // what the free teammate gets; 0 nothing
    bool message_time;
  };
  const Case cases[] = {
      {"radio3", "menuselect 1", 0, true},   // 21: not relayed, the team still heard a radio message
      {"radio2", "menuselect 1", 11, true},  // relayed
      {"radio1", "menuselect 6", 6, true},  {"radio3", "menuselect 6", 0, true},  // 26
      {"radio3", "menuselect 8", 0, true},                                        // 28
      {"radio1", "menuselect 0", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.menu) + " " + c.answer);
    mate->pendingRadio = 0;
    mate->radioSender = nullptr;
    T(0).lastMessageTime = 0.0f;
    Command(human, c.menu);
    EXPECT_EQ(entry.radio_menu, c.menu[5] - '0');
    Command(human, c.answer);
    EXPECT_EQ(mate->pendingRadio, c.order);
    EXPECT_EQ(mate->radioSender, c.order != 0 ? human : nullptr);
    EXPECT_EQ(busy->pendingRadio, 99);
    EXPECT_EQ(enemy->pendingRadio, 0);
    EXPECT_FLOAT_EQ(T(0).lastMessageTime, c.message_time ? 100.0f : 0.0f);
    EXPECT_EQ(entry.radio_menu, 0);
  }
  // Without an open radio menu, or dead, a menu answer is no radio order.
  Command(human, "menuselect 2");
  EXPECT_EQ(mate->pendingRadio, 0);
  Command(human, "radio2");
  Kill(human);
  Command(human, "menuselect 2");
  EXPECT_EQ(mate->pendingRadio, 0);
  EXPECT_EQ(entry.radio_menu, 2);
}

TEST_F(Teams, OnlyTheThreeRadioMenusAndTheirKeysMakeAnOrder) {
  Bot* mate = AddBot("Mate", 0);
  Edict* human = Human("Leader", 0);
  ClientEntry& entry = *ClientTable::instance().find(human);
  struct Case {
    const char* menu;
    int32_t open;  // the radio menu noted
    const char* answer;
    int32_t order;
  };
  const Case cases[] = {
      {"radio214748365", 0, "menuselect 9", 0},  // would overflow the order's number
      {"radio4", 0, "menuselect 1", 0},
      {"radio-2", 0, "menuselect 1", 0},
      {"radio", 0, "menuselect 1", 0},
      {"radio3", 3, "menuselect 2147483647", 0},
      {"radio3", 3, "menuselect -2147483648", 0},
      {"radio2", 2, "menuselect 11", 0},
      {"radio2", 2, "menuselect 9", 19},
      {"radio1", 1, "menuselect 10", 10},  // the key 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.menu) + " " + c.answer);
    mate->pendingRadio = 0;
    Command(human, c.menu);
    EXPECT_EQ(entry.radio_menu, c.open);
    Command(human, c.answer);
    EXPECT_EQ(mate->pendingRadio, c.order);
    EXPECT_EQ(entry.radio_menu, 0);
  }
}

TEST_F(Teams, TheClientCommandHookWatchesHumansOnlyAndNeverABotsOwnCommand) {
  Bot* mate = AddBot("Mate", 0);
  Edict* human = Human("Talker", 0);
  mate->chatSenderIndex = -1;
  int before = fake_->client_command_calls;
  Command(human, "say through the hook");
  EXPECT_STREQ(mate->receivedText.c_str(), "through the hook");
  EXPECT_EQ(fake_->client_command_calls, before + 1);  // the game still saw it
  // While a bot's own command runs, nothing is watched.
  mate->chatSenderIndex = -1;
  game().argument_count = 1;
  roster().HandleHumanCommand("say", "", human);
  game().argument_count = 0;
  EXPECT_EQ(mate->chatSenderIndex, -1);
  // A bot's chat through the hook is no human's.
  Bot* other = AddBot("Other", 0);
  Command(other->entity, "say from a bot");
  EXPECT_EQ(mate->chatSenderIndex, -1);
}

}  // namespace
}  // namespace bot::test
