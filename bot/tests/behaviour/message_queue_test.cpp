// The bot's message queue: the buy chain, radio menus and chatter under the team's interval, chat lines and votes.
#include <gtest/gtest.h>

#include <vector>

#include "support/counting_allocator_test.h"
#include "tests/behaviour/buying_fixture.h"

namespace bot::test {
namespace {

class MessageQueue : public BuyingTest {
 protected:
  void SetUp() override {
    BuyingTest::SetUp();
    LayMap(kBuyRoom);
  }
  void TearDown() override {
    for (auto& sounds : config().chatter) sounds.clear();
    cv("chat").revert();
    BuyingTest::TearDown();
  }
  static std::vector<int32_t> Queue(const Bot& b) {
    std::vector<int32_t> out;
    for (size_t i = 0; i < b.messageQueue.length(); ++i) out.push_back(b.messageQueue[i]);
    return out;
  }
  // Moves the engine clock on without running frames.
  void Later(double seconds) {
    clock_ += seconds;
    E().globals()->time = static_cast<float>(clock_);
  }
  // Team records as a quiet round leaves them.
  static void QuietTeams() {
    for (TeamState& t : roster().teams) {
      t.lastMessageTime = 0.0f;
      t.lastMessageKind = -1;
    }
  }
};

TEST_F(MessageQueue, TheBuyChainTakesOneStepPerPopAndSendsWhatIsNotDueToTheBack) {
  Bot* b = Join({{0, 0}})[0];
  b->messageQueue.clear();
  b->buyState = 0;
  b->buyingDone = b->fastBuy = false;
  b->buyTimer.clear();
  b->PushRadioMessage(100);
  b->ProcessMessageQueue();
  // The step ran and queued the placeholder and the next step behind it.
  EXPECT_EQ(b->buyState, 1);
  EXPECT_EQ(Queue(*b), (std::vector<int32_t>{1, 100}));
  EXPECT_GT(b->buyTimer.remaining(), 0.29f);
  EXPECT_LT(b->buyTimer.remaining(), 0.51f);
  b->ProcessMessageQueue();
  EXPECT_EQ(Queue(*b), (std::vector<int32_t>{100}));
  // Not due yet: the step goes behind the ids queued after it.
  b->PushRadioMessage(7);
  b->ProcessMessageQueue();
  EXPECT_EQ(Queue(*b), (std::vector<int32_t>{7, 100}));
  EXPECT_EQ(b->buyState, 1);
  b->ProcessMessageQueue();  // 7 is taken and ignored
  EXPECT_EQ(Queue(*b), (std::vector<int32_t>{100}));
  Later(0.51);
  b->ProcessMessageQueue();
  EXPECT_EQ(b->buyState, 2);
  // Out of the buy zone the chain ends and the bot may think.
  b->inBuyZone = false;
  b->ProcessMessageQueue();
  Later(0.51);
  b->ProcessMessageQueue();
  EXPECT_TRUE(b->buyingDone);
  EXPECT_TRUE(b->messageQueue.empty());
  EXPECT_EQ(b->buyState, 2);
}

TEST_F(MessageQueue, WhatEndsTheChainBeforeAnyStep) {
  struct Case {
    const char* name;
    void (*scene)(Bot&);
    int state;  // buyState afterwards
  };
  const Case cases[] = {
      {"buying off", [](Bot&) { cv("botbuy").set(0.0f); }, 7},
      {"the VIP", [](Bot& b) { b.isVip = true; }, 7},
      {"a zombie", [](Bot& b) { b.nonHumanRole = true; }, 0},
      {"knife only", [](Bot&) { cv("jasonmode").set(1.0f); }, 7},
      {"a knife arena", [](Bot&) { game().map_flags |= MapKnife; }, 7},
      {"deathmatch", [](Bot&) { game().flags.set(GameFlag::Deathmatch); }, 0},
  };
  Bot* b = Join({{0, 0}})[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b->messageQueue.clear();
    b->buyState = 0;
    b->buyingDone = b->isVip = b->nonHumanRole = false;
    b->inBuyZone = true;
    b->pathType = kPathSafe;
    b->buyTimer.clear();
    c.scene(*b);
    int sent = fake_->command_count;
    b->PushRadioMessage(100);
    b->ProcessMessageQueue();
    EXPECT_TRUE(b->buyingDone);
    EXPECT_EQ(b->buyState, c.state);
    EXPECT_TRUE(b->messageQueue.empty());
    // The knife-only bot takes its knife (the arena turns knife-only on for the next pop); nothing is bought.
    std::vector<std::string> lines = Sent(b, sent);
    if (std::string(c.name) == "knife only") {
      EXPECT_EQ(lines, (std::vector<std::string>{"1|weapon_knife"}));
    } else {
      EXPECT_TRUE(lines.empty());
    }
    EXPECT_EQ(b->pathType, std::string(c.name) == "the VIP" ? kPathFast : kPathSafe);
    cv("botbuy").revert();
    cv("jasonmode").set(0.0f);
    game().map_flags = 0;
    game().flags.assign(static_cast<uint32_t>(GameFlag::Modern));
  }
}

TEST_F(MessageQueue, AFreezeTimeOfAtMostOneSecondBuysWithoutDelay) {
  Bot* b = Join({{0, 0}})[0];
  cv("mp_freezetime").set(1.0f);
  b->messageQueue.clear();
  b->buyState = 0;
  b->fastBuy = b->buyingDone = false;
  b->buyTimer.clear();
  b->PushRadioMessage(100);
  b->ProcessMessageQueue();
  EXPECT_TRUE(b->fastBuy);
  EXPECT_FLOAT_EQ(b->buyTimer.time, static_cast<float>(clock_));
  b->ProcessMessageQueue();  // the placeholder
  Later(0.001);
  b->ProcessMessageQueue();  // due on the next frame
  EXPECT_EQ(b->buyState, 2);
  cv("mp_freezetime").set(3.0f);
}

TEST_F(MessageQueue, RadioCommandsGoThroughTheirMenuOrAsChatter) {
  struct Case {
    int32_t id;
    int mode;
    bool voice;  // the game shows voice icons and plays clips
    bool clips;  // the chatter table has sounds for the event
    bool force;
    std::vector<std::string> sent;
    int played;  // chatter clips played
  };
  const std::vector<Case> cases = {
      {12, 1, false, false, false, {"1|radio2", "2|menuselect|2"}, 0},
      {25, 1, false, false, false, {"1|radio3", "2|menuselect|5"}, 0},
      {1, 1, false, false, false, {"1|radio1", "2|menuselect|1"}, 0},
      {26, 1, false, false, false, {"1|radio3", "2|menuselect|6"}, 0},
      // Chatter only: the radio menus have no item for it, so nothing goes out.
      {86, 1, false, false, false, {}, 0},
      {86, 2, false, true, false, {}, 0},
      {74, 2, true, false, false, {}, 0},
      // Chatter when the game plays clips and the event has one; the radio menu only when asked for.
      {12, 2, true, true, false, {}, 1},
      {12, 2, true, true, true, {"1|radio2", "2|menuselect|2"}, 0},
      {86, 2, true, true, false, {}, 1},
      {12, 2, false, true, false, {"1|radio2", "2|menuselect|2"}, 0},
      {12, 2, true, false, false, {"1|radio2", "2|menuselect|2"}, 0},
      // 26 is never played as chatter, and the forced menu does not apply to it.
      {26, 2, true, true, true, {}, 0},
  };
  Bot* b = Join({{0, 0}})[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " mode " << c.mode << " voice " << c.voice << " clips "
                                    << c.clips << " force " << c.force);
    QuietTeams();
    cv("radio_mode").set(static_cast<float>(c.mode));
    game().flags.assign(static_cast<uint32_t>(GameFlag::Modern) |
                        (c.voice ? static_cast<uint32_t>(GameFlag::BotVoice) : 0u));
    for (auto& sounds : config().chatter) sounds.clear();
    if (c.clips) (void)config().chatter[c.id].push(ChatterSound{String("clip"), 3.0f, 1.0f});
    b->messageQueue.clear();
    b->queuedRadio = c.id;
    b->forceRadioMenu = c.force;
    b->chatterPlayedCount = 0;
    int sent = fake_->command_count;
    b->PushRadioMessage(200);
    b->ProcessMessageQueue();
    EXPECT_EQ(Sent(b, sent), c.sent);
    EXPECT_EQ(b->chatterPlayedCount, c.played);
    if (c.played > 0) {
      EXPECT_EQ(b->lastChatterPlayed, c.id);
    }
    EXPECT_FALSE(b->forceRadioMenu);
    EXPECT_EQ(b->queuedRadio, -1);
    EXPECT_TRUE(b->messageQueue.empty());
  }
  game().flags.assign(static_cast<uint32_t>(GameFlag::Modern));
}

TEST_F(MessageQueue, TheTeamIntervalHoldsCommandsAndARepeatIsNeitherSentNorRelayed) {
  std::vector<Bot*> bots = Join({{0, 0}, {0, 0}, {1, 0}});
  Bot* caller = bots[0];
  Bot* mate = bots[1];
  Bot* enemy = bots[2];
  cv("radio_mode").set(1.0f);
  for (Bot* b : bots) b->messageQueue.clear();
  QuietTeams();
  TeamState& team = roster().teams[0];
  // Another terrorist spoke just now: the command waits at least the shortest interval (1 s), at most 3 s.
  team.lastMessageTime = static_cast<float>(clock_);
  team.lastMessageKind = 13;
  caller->queuedRadio = 12;
  caller->PushRadioMessage(200);
  int sent = fake_->command_count;
  caller->ProcessMessageQueue();
  EXPECT_EQ(Queue(*caller), (std::vector<int32_t>{200}));
  EXPECT_TRUE(Sent(caller, sent).empty());
  Later(0.99);
  caller->ProcessMessageQueue();
  EXPECT_TRUE(Sent(caller, sent).empty());
  Later(2.02);
  caller->ProcessMessageQueue();
  EXPECT_EQ(Sent(caller, sent), (std::vector<std::string>{"1|radio2", "2|menuselect|2"}));
  EXPECT_TRUE(caller->messageQueue.empty());
  // The team heard it: the teammate has it to answer, the other team does not; the team's record moved on.
  EXPECT_EQ(mate->pendingRadio, 12);
  EXPECT_EQ(mate->radioSender, caller->entity);
  EXPECT_EQ(enemy->pendingRadio, 0);
  EXPECT_EQ(team.lastMessageKind, 12);
  EXPECT_FLOAT_EQ(team.lastMessageTime, static_cast<float>(clock_));

  // The teammate wants to say the same within half the interval (0.5 s is below any half): dropped.
  mate->pendingRadio = 0;
  Later(0.4);
  mate->queuedRadio = 12;
  mate->forceRadioMenu = true;
  mate->PushRadioMessage(200);
  sent = fake_->command_count;
  mate->ProcessMessageQueue();
  EXPECT_TRUE(Sent(mate, sent).empty());
  EXPECT_TRUE(mate->messageQueue.empty());
  EXPECT_EQ(mate->queuedRadio, -1);
  EXPECT_FALSE(mate->forceRadioMenu);
  EXPECT_EQ(caller->pendingRadio, 0);
  EXPECT_FLOAT_EQ(team.lastMessageTime, static_cast<float>(clock_ - 0.4));

  // Affirmative (21) and Negative (28) are never taken for repeats; they wait like anything else.
  for (int32_t id : {21, 28}) {
    team.lastMessageKind = id;
    team.lastMessageTime = static_cast<float>(clock_);
    mate->queuedRadio = id;
    mate->PushRadioMessage(200);
    sent = fake_->command_count;
    mate->ProcessMessageQueue();
    EXPECT_EQ(Queue(*mate), (std::vector<int32_t>{200})) << id;
    Later(3.01);
    mate->ProcessMessageQueue();
    EXPECT_EQ(Sent(mate, sent), (std::vector<std::string>{"1|radio3", "2|menuselect|" + std::to_string(id - 20)}));
  }
  // 26 goes out but is not kept as the team's last command.
  Later(3.01);
  mate->queuedRadio = 26;
  mate->PushRadioMessage(200);
  mate->ProcessMessageQueue();
  EXPECT_EQ(team.lastMessageKind, -1);
  EXPECT_EQ(caller->pendingRadio, 26);
}

TEST_F(MessageQueue, ACommandIsSentOnceHoweverOftenItsMessageIsQueued) {
  Bot* b = Join({{0, 0}})[0];
  cv("radio_mode").set(1.0f);
  QuietTeams();
  b->messageQueue.clear();
  b->queuedRadio = 3;
  b->PushRadioMessage(200);
  b->PushRadioMessage(200);
  int sent = fake_->command_count;
  b->ProcessMessageQueue();
  Later(3.01);
  b->ProcessMessageQueue();
  Later(3.01);
  b->ProcessMessageQueue();
  EXPECT_EQ(Sent(b, sent), (std::vector<std::string>{"1|radio1", "2|menuselect|3"}));
  EXPECT_TRUE(b->messageQueue.empty());
  // A zombie and a free-for-all game drop the message.
  for (int scene = 0; scene < 2; ++scene) {
    b->queuedRadio = 3;
    b->nonHumanRole = scene == 0;
    if (scene == 1) game().flags.set(GameFlag::FreeForAll);
    b->PushRadioMessage(200);
    Later(3.01);
    b->ProcessMessageQueue();
    EXPECT_TRUE(b->messageQueue.empty());
  }
  b->nonHumanRole = false;
  game().flags.assign(static_cast<uint32_t>(GameFlag::Modern));
  EXPECT_EQ(Sent(b, sent).size(), 2u);
}

TEST_F(MessageQueue, ABotWithoutATeamWaitsFromTimeZeroAndNeitherRecordsNorRelays) {
  std::vector<Bot*> bots = Join({{0, 0}, {0, 0}});
  Bot* b = bots[0];
  cv("radio_mode").set(1.0f);
  QuietTeams();
  roster().teams[0].lastMessageKind = 12;
  roster().teams[0].lastMessageTime = static_cast<float>(clock_);
  b->team = 3;
  b->messageQueue.clear();
  b->queuedRadio = 12;
  b->PushRadioMessage(200);
  int sent = fake_->command_count;
  b->ProcessMessageQueue();  // the clock is far past 0 + 3 s
  EXPECT_EQ(Sent(b, sent), (std::vector<std::string>{"1|radio2", "2|menuselect|2"}));
  EXPECT_EQ(bots[1]->pendingRadio, 0);
  EXPECT_EQ(roster().teams[0].lastMessageKind, 12);
  EXPECT_FLOAT_EQ(roster().teams[0].lastMessageTime, static_cast<float>(clock_));
  EXPECT_FLOAT_EQ(roster().teams[1].lastMessageTime, 0.0f);
}

TEST_F(MessageQueue, TheConsoleVoteIsCastOnceByEachBotWhenDead) {
  std::vector<Bot*> bots = Join({{0, 0}, {1, 0}});
  Bot* dead = bots[0];
  Bot* alive = bots[1];
  fake_->send_death(nullptr, dead->entity, "world");
  ASSERT_TRUE(TickUntil([&] { return !dead->alive; }, 1.0));
  int sent = fake_->command_count;
  const size_t mark = E().log.Mark();
  TypeAtConsole("tn vote 4");
  Ticks(20, 0.01);
  const std::vector<std::string> replies = E().log.Args("ServerPrint", mark);
  ASSERT_FALSE(replies.empty());
  EXPECT_NE(replies[0].find("All dead bots will vote for map #4."), std::string::npos) << replies[0];
  // The dead bot votes at once, and only once; the game counts it.
  EXPECT_EQ(Sent(dead, sent), (std::vector<std::string>{"2|votemap|4"}));
  EXPECT_EQ(fake_->votes, 1);
  // The living one keeps its vote until it dies.
  for (const std::string& line : Sent(alive, sent)) EXPECT_EQ(line.find("votemap"), std::string::npos) << line;
  sent = fake_->command_count;
  fake_->send_death(nullptr, alive->entity, "world");
  ASSERT_TRUE(TickUntil([&] { return !alive->alive; }, 1.0));
  Ticks(20, 0.01);
  EXPECT_EQ(Sent(alive, sent), (std::vector<std::string>{"2|votemap|4"}));
  EXPECT_EQ(Sent(dead, sent), (std::vector<std::string>{}));
  EXPECT_EQ(fake_->votes, 2);
}

int32_t g_hook_answer = 0;
int g_hook_calls = 0;
RosterEvent g_hook_event;
int32_t Hook(const RosterEvent* e) {
  ++g_hook_calls;
  g_hook_event = *e;
  return g_hook_answer;
}

TEST_F(MessageQueue, ChatLinesAskTheHookArmRepliesAmongTheirOwnAndAreSaidInTurn) {
  std::vector<Bot*> bots = Join({{0, 0}, {0, 0}, {1, 0}, {1, 0}});
  Bot* speaker = bots[0];
  for (Bot* b : bots) {
    b->messageQueue.clear();
    b->chatSenderIndex = -1;
    b->chatReplyTime = 0.0f;
    b->chatReplyDelay = 5.0f;
  }
  // The speaker and one other are dead: only the dead other may answer.
  fake_->send_death(nullptr, speaker->entity, "world");
  fake_->send_death(nullptr, bots[2]->entity, "world");
  speaker->alive = bots[2]->alive = false;
  cv("chat").set(1.0f);
  roster().chatEventCallback = &Hook;
  g_hook_answer = 0;
  g_hook_calls = 0;
  speaker->chatText.assign("gg all");
  EXPECT_TRUE(speaker->PushRadioMessage(10000));
  EXPECT_EQ(speaker->chatCount, 1);
  EXPECT_EQ(g_hook_calls, 1);
  EXPECT_EQ(g_hook_event.kind, 3);
  EXPECT_EQ(g_hook_event.subject, speaker->index + 1);
  EXPECT_STREQ(g_hook_event.text, "gg all");
  EXPECT_FALSE(g_hook_event.teamOnly);
  EXPECT_EQ(g_hook_event.fromBot, 1);
  EXPECT_EQ(bots[2]->chatSenderIndex, speaker->index);
  EXPECT_FLOAT_EQ(bots[2]->chatReplyTime, static_cast<float>(clock_) + 5.0f);
  EXPECT_EQ(bots[1]->chatSenderIndex, -1);
  EXPECT_EQ(bots[3]->chatSenderIndex, -1);

  // Refused lines are not queued and not counted.
  struct Refusal {
    const char* name;
    void (*scene)(Bot&);
  };
  const Refusal refusals[] = {
      {"the hook", [](Bot&) { g_hook_answer = 1; }},
      {"chat mode 1", [](Bot& b) { b.chatMode = 1; }},
      {"a zombie", [](Bot& b) { b.nonHumanRole = true; }},
      {"chat off", [](Bot&) { cv("chat").set(0.0f); }},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    r.scene(*speaker);
    EXPECT_FALSE(speaker->PushRadioMessage(10001));
    EXPECT_EQ(speaker->chatCount, 1);
    EXPECT_EQ(Queue(*speaker), (std::vector<int32_t>{10000}));
    g_hook_answer = 0;
    speaker->chatMode = 0;
    speaker->nonHumanRole = false;
    cv("chat").set(1.0f);
  }
  roster().chatEventCallback = nullptr;

  // The queued line is said as the bot's own, approved line; an empty queue then clears the count and says one
  // line of the plug-in chat interface.
  speaker->ProcessMessageQueue();
  EXPECT_EQ(speaker->saidCount, 1);
  EXPECT_STREQ(speaker->lastSaid.text.c_str(), "gg all");
  EXPECT_FALSE(speaker->lastSaid.teamOnly);
  EXPECT_EQ(speaker->lastSaid.source, 1);
  EXPECT_FALSE(speaker->lastSaid.force);
  EXPECT_TRUE(speaker->lastSaid.approved);
  speaker->apiChatQueue.push_back(ApiChatLine{String("from outside"), true, true});
  speaker->ProcessMessageQueue();
  EXPECT_EQ(speaker->chatCount, 0);
  EXPECT_EQ(speaker->saidCount, 2);
  EXPECT_STREQ(speaker->lastSaid.text.c_str(), "from outside");
  EXPECT_TRUE(speaker->lastSaid.teamOnly);
  EXPECT_EQ(speaker->lastSaid.source, 2);
  EXPECT_TRUE(speaker->lastSaid.force);
  EXPECT_FALSE(speaker->lastSaid.approved);
  EXPECT_TRUE(speaker->apiChatQueue.empty());
}

TEST_F(MessageQueue, APopAllocatesNothingOnceTheRingHasGrown) {
  Bot* b = Join({{0, 0}})[0];
  cv("radio_mode").set(1.0f);
  QuietTeams();
  roster().teams[0].lastMessageTime = static_cast<float>(clock_);
  b->messageQueue.clear();
  b->buyTimer.set(60.0f);
  b->queuedRadio = 12;
  for (int i = 0; i < 16; ++i) b->PushRadioMessage(i % 2 == 0 ? 100 : 1);
  b->PushRadioMessage(200);
  size_t capacity = b->messageQueue.capacity();
  {
    tstd::testing_support::CountingAllocator counting;
    // Waiting buy steps and a waiting radio command go round and round; placeholders drain.
    for (int i = 0; i < 200; ++i) b->ProcessMessageQueue();
    EXPECT_EQ(tstd::testing_support::CountingAllocator::allocations, 0u);
  }
  EXPECT_EQ(b->messageQueue.capacity(), capacity);
  EXPECT_EQ(b->messageQueue.length(), 9u);
}

}  // namespace
}  // namespace bot::test
