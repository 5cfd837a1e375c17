// The bots' fake latencies and the ping-table messages, read back by the test engine's decoder.
#include <gtest/gtest.h>

#include <vector>

#include "behaviour/fake_ping.h"
#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "server/hooks.h"
#include "server/server.h"
#include "tests/bot_world_fixture.h"

namespace bot::test {
namespace {

// Checks the fake latencies from two sides: tests either store a latency in each bot by hand and
// run Build and Send, or let Update work it out from the bot's base, its difficulty and the
// humans' pings. What goes out is recorded by the test engine and decoded again into slot, latency
// and loss. Later tests go through the server's frames and the entity hooks, so they also cover
// when a table is sent and to whom. The recorded messages pile up within a test, so counts are
// compared with an earlier count.
class FakePings : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    game().flags.assign(static_cast<uint32_t>(GameFlag::FakePing));
    cv("show_latency").set(2.0f);
    cv("ping_base_min").set(20.0f);
    // With the minimum equal to the maximum, the random base is exactly 20, which the expected
    // ranges below rely on.
    cv("ping_base_max").set(20.0f);
    cv("ping_count_real_players").set(1.0f);
  }

  // Humans in the first slots, so the bots that follow get the client indices the test wants.
  std::vector<Edict*> Humans(int count) {
    std::vector<Edict*> out;
    for (int i = 0; i < count; ++i) out.push_back(E().ConnectHuman(("Human" + std::to_string(i)).c_str(), "10.0.0.9"));
    ClientTable::instance().Refresh();
    return out;
  }
  std::vector<Message> Pings() const { return engine_ptr_->messages.OfType(kSvcPings); }
  // A message that does not decode fails the test but still returns what was read, so callers
  // assert the size before they index the entries.
  static std::vector<PingEntry> Decode(const Message& m, size_t* bytes = nullptr) {
    std::vector<PingEntry> entries;
    EXPECT_TRUE(DecodePings(m, entries, bytes));
    return entries;
  }
};

TEST_F(FakePings, OneBotIs26BitsInFourBytesLeastSignificantFirst) {
  Humans(2);
  Bot* b = AddBot("Solo");
  ASSERT_NE(b, nullptr);
  // Client indices start at 0, so two humans push the bot to 2, while edict 1 below is the first
  // human.
  ASSERT_EQ(b->index, 2);
  b->latency.store(100);
  FakePingState& p = FakePingState::instance();
  p.Build();
  // 1 | slot 2 << 1 | latency 100 << 6 | loss 0 << 18 | end bit 0 << 25.
  ASSERT_EQ(p.length(), 4u);
  // The word is 1 + 4 + 6400 = 6405, or 0x1905, so the bytes come out as 05 19 00 00.
  const uint32_t word = 1u | 2u << 1 | 100u << 6;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p.bytes()[i], (word >> (8 * i)) & 0xFFu) << i;
  p.Send(E().edicts.At(1));
  std::vector<Message> sent = Pings();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].destination, kMsgOneUnreliable);
  EXPECT_EQ(sent[0].target, E().edicts.At(1));
  ASSERT_EQ(sent[0].fields.size(), 1u);  // one whole long
  EXPECT_EQ(sent[0].fields[0].kind, MessageField::Long);
  std::vector<PingEntry> entries = Decode(sent[0]);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].slot, 2);
  EXPECT_EQ(entries[0].latency, 100);
  EXPECT_EQ(entries[0].loss, 0);
}

TEST_F(FakePings, LatenciesAreClampedIntoTheirFieldsAndTheTailGoesAsBytes) {
  std::vector<Bot*> bots;
  for (int i = 0; i < 3; ++i) bots.push_back(AddBot(("Bot" + std::to_string(i)).c_str()));
  // The latency field is 12 bits wide, so 5000 must stop at 4095 and -3 at 0, while 4095 is the
  // largest value that passes unchanged.
  bots[0]->latency.store(5000);
  bots[1]->latency.store(-3);
  bots[2]->latency.store(4095);
  FakePingState& p = FakePingState::instance();
  p.Build();
  // 3 x 25 bits + 1 = 76 bits: 10 bytes, two longs and two bytes.
  ASSERT_EQ(p.length(), 10u);
  p.Send(E().edicts.At(1));
  ASSERT_EQ(Pings().size(), 1u);
  const Message m = Pings()[0];
  ASSERT_EQ(m.fields.size(), 4u);
  EXPECT_EQ(m.fields[1].kind, MessageField::Long);
  EXPECT_EQ(m.fields[2].kind, MessageField::Byte);
  std::vector<PingEntry> entries = Decode(m);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].latency, 4095);
  EXPECT_EQ(entries[1].latency, 0);
  EXPECT_EQ(entries[2].latency, 4095);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(entries[i].slot, i);
}

TEST_F(FakePings, AnUpdateSpreadsAroundTheHumansAverageAndHalvesOrQuartersBySlotParity) {
  // Seven humans fill the indices 0 to 6, which gives the two bots one odd and one even index.
  std::vector<Edict*> humans = Humans(7);
  // 40 counts; 0 and 250 count as the base 20: (40 + 20 x 6) / 7 = 22, spread 4.
  E().pings[E().edicts.IndexOf(humans[0])] = 40;
  E().pings[E().edicts.IndexOf(humans[1])] = 250;
  Bot* odd = AddBot("Seven");
  Bot* even = AddBot("Eight");
  ASSERT_EQ(odd->index, 7);
  ASSERT_EQ(even->index, 8);
  struct Case {
    const char* what;
    int32_t base, difficulty;
    int32_t odd_lo, odd_hi, even_lo, even_hi;
  };
  // The odd slot gets a quarter and the even slot a half, rounded down: 33 to 44 becomes 8 to 11
  // and 16 to 22.
  const Case cases[] = {
      // base 10 + [5, 8] + [18, 26] = [33, 44]
      {"plain", 10, 2, 8, 11, 16, 22},
      // below 5: 10 + 5f in [10, 15)
      {"too low", -40, 0, 2, 3, 5, 7},
      // above 75: 30 + 10f in [30, 40)
      {"too high", 200, 4, 7, 9, 15, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The result is random, so each case is repeated. Base and difficulty are set again before
    // every update, so no round depends on what an earlier one left.
    for (int round = 0; round < 40; ++round) {
      for (Bot* b : {odd, even}) {
        b->pingBase = c.base;
        b->difficulty = c.difficulty;
      }
      FakePingState::instance().Update();
      EXPECT_TRUE(FakePingState::instance().dirty());
      int32_t o = odd->latency.load(), e = even->latency.load();
      EXPECT_GE(o, c.odd_lo);
      EXPECT_LE(o, c.odd_hi);
      EXPECT_GE(e, c.even_lo);
      EXPECT_LE(e, c.even_hi);
    }
  }
  // Without counting the humans the average is a random base (20): [10 + 5 + 16, 10 + 8 + 24] = [31, 42].
  cv("ping_count_real_players").set(0.0f);
  // Half of 31 to 42, rounded down, is 15 to 21 for the even slot.
  odd->pingBase = even->pingBase = 10;
  odd->difficulty = even->difficulty = 2;
  FakePingState::instance().Update();
  EXPECT_GE(even->latency.load(), 15);
  EXPECT_LE(even->latency.load(), 21);
}

TEST_F(FakePings, TheSlowFrameUpdatesAndTheScoreboardKeySendsOnlyWhenEnabled) {
  std::vector<Edict*> humans = Humans(2);
  Bot* b = AddBot("Pinger");
  b->latency.store(0);
  Game& g = game();
  struct Case {
    const char* what;
    float show;
    bool fake_ping;
    int holders;
    bool updated;
    int destination;  // -1: nothing sent
  };
  const Case cases[] = {
      {"text only", 1, true, 1, false, -1},
      {"engine without the message", 2, false, 1, false, -1},
      {"nobody holds the key", 2, true, 0, true, -1},
      {"one holder", 2, true, 1, true, kMsgOneUnreliable},
      {"two holders", 2, true, 2, true, kMsgBroadcast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cv("show_latency").set(c.show);
    g.flags.assign(c.fake_ping ? static_cast<uint32_t>(GameFlag::FakePing) : 0u);
    // The first humans, up to the case's number of holders, carry the button bit; the others are
    // cleared because the edicts are shared between cases.
    for (int i = 0; i < 2; ++i) humans[i]->v.button = i < c.holders ? 0x8000 : 0;
    b->latency.store(0);
    // Both timers are put in the past so the update and the slow frame are due at once. The
    // latency was zeroed just before, so any other value afterwards proves that an update ran.
    FakePingState::instance().timer.next = -1.0f;
    server().slow_frame.next = -1.0f;
    server().quarter_frame.next = E().globals()->time + 1000.0f;  // the peaceful-feature rule stays out of this
    size_t before = Pings().size();
    server().SlowFrame();
    EXPECT_EQ(b->latency.load() != 0, c.updated);
    // The slow frame has to come first: it refreshes the latency, and the table checked below is
    // sent by the time this call returns.
    server().AfterFrame();
    std::vector<Message> sent = Pings();
    if (c.destination < 0) {
      EXPECT_EQ(sent.size(), before);
      continue;
    }
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().destination, c.destination);
    // A single holder is addressed directly, while two holders share one broadcast that has no
    // target.
    EXPECT_EQ(sent.back().target, c.holders == 1 ? humans[0] : nullptr);
    std::vector<PingEntry> entries = Decode(sent.back());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].latency, b->latency.load());
  }
  // The update re-armed its timer with the interval.
  EXPECT_NEAR(FakePingState::instance().timer.next, E().globals()->time + cv("ping_updater_interval").value(), 1e-3f);
}

TEST_F(FakePings, AJoiningHumanGetsTheStreamAndALeavingBotsSlotIsReset) {
  Bot* first = AddBot("First");
  Bot* second = AddBot("Second");
  first->latency.store(12);
  second->latency.store(34);
  EntityApiFunctions hooked = relay_;
  WriteEntityHooks(hooked);
  Edict* human = E().CreateFakeClient("Late");
  // The engine's fake client is turned into a human by overwriting its flags. The second one
  // further down keeps its own flags and so counts as a bot.
  human->v.flags = kFlagClient;
  hooked.get<EntitySlot::ClientPutInServer>()(human);
  std::vector<Message> sent = Pings();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, human);
  std::vector<PingEntry> entries = Decode(sent[0]);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].slot, 1);
  EXPECT_EQ(entries[1].latency, 34);
  // A bot joining does not get one.
  Edict* fake = E().CreateFakeClient("Fake");
  hooked.get<EntitySlot::ClientPutInServer>()(fake);
  EXPECT_EQ(Pings().size(), 1u);

  // The late human has to be in the client table before the bot leaves, since the reset message is
  // expected to reach that human.
  ClientTable::instance().Refresh();
  second->Release(true);
  sent = Pings();
  ASSERT_EQ(sent.size(), 2u);  // one human, one message
  EXPECT_EQ(sent[1].target, human);
  EXPECT_EQ(sent[1].destination, kMsgOneUnreliable);
  // The reset table holds only the freed slot with latency 0; the remaining bot is not repeated in
  // it.
  entries = Decode(sent[1]);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].slot, 1);
  EXPECT_EQ(entries[0].latency, 0);
  EXPECT_TRUE(FakePingState::instance().dirty());
  // With the text-only setting a leaving bot sends nothing.
  cv("show_latency").set(1.0f);
  first->Release(true);
  EXPECT_EQ(Pings().size(), 2u);
}

}  // namespace
}  // namespace bot::test
