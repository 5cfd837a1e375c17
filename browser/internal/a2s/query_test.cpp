// The information and player exchanges against the tests' own game server.
#include "internal/a2s/a2s.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fake_server.h"
#include "internal/a2s/info_reader.h"
#include "internal/a2s/pool.h"

namespace {

using namespace std::chrono_literals;
using a2s::Bytes;
using a2s::Clock;
using a2s::fake::ChallengeReply;
using a2s::fake::FakeServer;
using a2s::fake::InfoBody;
using Reply = FakeServer::Reply;

const Bytes kInfoReq(a2s::kInfoRequest.begin(), a2s::kInfoRequest.end());
const Bytes kPlayersReq(a2s::kPlayersRequest.begin(), a2s::kPlayersRequest.end());
// The four 0xFF bytes are a good header, but the type byte 0x6D is one the exchanges do not take,
// so this datagram stands for a readable reply of no use and leads to ErrUnsupportedType.
const Bytes kUnsupported = {0xFF, 0xFF, 0xFF, 0xFF, 0x6D, 1, 2, 3};

// The challenge goes on low byte first: 0xA1B2C3D4 is appended as D4 C3 B2 A1. The request is
// copied, so the shared constant stays as it is.
Bytes withChallenge(const Bytes& request, uint32_t c) {
  Bytes out = request;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(c >> (8 * i)));
  return out;
}

struct Timed {
  a2s::Info info;
  i18n::Error err;
  Clock::duration took;
};

// The clock is read around the whole call, so took covers every request and wait of the exchange,
// while info.Ping covers its last round trip only.
Timed timedInfo(int port, Clock::duration timeout, const utils::Stop& stop = nullptr) {
  const auto t0 = Clock::now();
  auto [info, err] = a2s::queryInfo("127.0.0.1", port, timeout, stop);
  return {std::move(info), std::move(err), Clock::now() - t0};
}

std::string msg(const i18n::Error& e) { return e ? i18n::Message(e) : "no error"; }

class Exchange : public ::testing::Test {
 protected:
  // Every way out gives the receive buffer back.
  void TearDown() override {
    // TearDown runs after the test body, when its servers and threads are gone, so a buffer still
    // out here was kept by an exchange. The counts belong to the pool and not to one test: a
    // buffer lost once also fails the tests that run later in the same process.
    const a2s::RecvBufStats s = a2s::recvBufStats();
    EXPECT_EQ(s.free, s.made);
  }
};

using InfoExchange = Exchange;
using PlayerExchange = Exchange;

TEST_F(InfoExchange, PlainReply) {
  InfoBody body;
  body.visibility = 1;
  FakeServer server([&](const Bytes&, int) { return Reply().Send(body.Reply()); });
  Timed r = timedInfo(server.Port(), 2s);
  ASSERT_FALSE(r.err) << msg(r.err);
  EXPECT_EQ(r.info.Name, "Test Server");
  EXPECT_EQ(r.info.MapName, "de_dust2");
  EXPECT_EQ(r.info.Game, "Dunmark");
  EXPECT_EQ(r.info.Players, 5);
  EXPECT_EQ(r.info.MaxPlayers, 20);
  EXPECT_TRUE(r.info.HasPassword);
  EXPECT_GE(r.info.Ping, 0);
  EXPECT_LT(r.info.Ping, 1000);
  // Without a challenge one request is enough; a second one here would be a needless resend.
  EXPECT_EQ(server.Requests(), std::vector<Bytes>{kInfoReq});
}

TEST_F(InfoExchange, ChallengeIsAnsweredWithTheFirstRequest) {
  // The handler's i counts the server's requests from 0. Requests 0 and 1 are met with different
  // challenges and request 2 with the info, so the exchange has to answer twice.
  FakeServer server([&](const Bytes& req, int i) {
    if (i == 0) return Reply().Send(ChallengeReply(0xA1B2C3D4));
    if (i == 1) return Reply().Send(ChallengeReply(0x01020304));
    return Reply().Send(InfoBody{}.Reply());
  });
  Timed r = timedInfo(server.Port(), 2s);
  ASSERT_FALSE(r.err) << msg(r.err);
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[1], withChallenge(kInfoReq, 0xA1B2C3D4));
  // The second answer is again the first request plus four bytes. Had it been built on the
  // previous answer, it would carry both challenges and be four bytes too long.
  EXPECT_EQ(reqs[2], withChallenge(kInfoReq, 0x01020304));
}

TEST_F(InfoExchange, ThirdChallengeIsNotAnswered) {
  // Challenges 100 and 101 are answered, which makes three requests with the first one. Challenge
  // 102 is not, and only the grace period for a late info reply remains.
  FakeServer server([&](const Bytes&, int i) { return Reply().Send(ChallengeReply(100 + i)); });
  Timed r = timedInfo(server.Port(), 5s);
  EXPECT_TRUE(i18n::Is(r.err, a2s::ErrShortPacket())) << msg(r.err);
  EXPECT_EQ(server.Requests().size(), 3u);
  // The lower bounds in these tests sit a little under the nominal wait, 250 ms for a grace of 300
  // ms, so that a slightly early wake-up does not fail them.
  EXPECT_GE(r.took, 250ms);
  EXPECT_LT(r.took, 3s);  // the 300 ms rule, not the 5 s limit
}

TEST_F(InfoExchange, InfoWithinTheGraceAfterAThirdChallengeStillCounts) {
  FakeServer server([&](const Bytes&, int i) {
    Reply r;
    r.Send(ChallengeReply(7));
    // Only the third request gets the info, after a challenge that is no longer answered. The 50
    // ms delay lies well within the 300 ms grace, so the reply must win over the error already
    // noted.
    if (i == 2) r.Send(InfoBody{}.Reply(), 50ms);
    return r;
  });
  Timed r = timedInfo(server.Port(), 5s);
  EXPECT_FALSE(r.err) << msg(r.err);
}

TEST_F(InfoExchange, EachAnsweredChallengeRenewsTheDeadline) {
  // 700 ms + 700 ms of server delay against a 1 s limit: only a renewed
  // deadline lets the reply in.
  FakeServer server([&](const Bytes&, int i) {
    if (i == 0) return Reply().Send(ChallengeReply(1), 700ms);
    return Reply().Send(InfoBody{}.Reply(), 700ms);
  });
  Timed r = timedInfo(server.Port(), 1s);
  EXPECT_FALSE(r.err) << msg(r.err);
  // This shows that the reply really came after the first deadline; without it the test could pass
  // on a server that was too quick.
  EXPECT_GE(r.took, 1s);
}

TEST_F(InfoExchange, PingCountsFromTheLastRequestSent) {
  FakeServer server([&](const Bytes&, int i) {
    // The delay falls before the challenge, so it belongs to the whole exchange but not to the
    // last round trip. A ping counted from the first request would be at least 300 and break the
    // limit of 200 below.
    if (i == 0) return Reply().Send(ChallengeReply(1), 300ms);
    return Reply().Send(InfoBody{}.Reply());
  });
  Timed r = timedInfo(server.Port(), 3s);
  ASSERT_FALSE(r.err) << msg(r.err);
  EXPECT_GE(r.took, 300ms);
  EXPECT_LT(r.info.Ping, 200);
}

TEST_F(InfoExchange, UnsupportedReplyEndsAfterTheGrace) {
  // An unusable datagram does not end the exchange at once. It starts the grace period, and when
  // nothing better comes the error it caused is reported, not a timeout.
  FakeServer server([&](const Bytes&, int) { return Reply().Send(kUnsupported); });
  Timed r = timedInfo(server.Port(), 5s);
  EXPECT_TRUE(i18n::Is(r.err, a2s::ErrUnsupportedType())) << msg(r.err);
  EXPECT_GE(r.took, 250ms);
  EXPECT_LT(r.took, 3s);
}

TEST_F(InfoExchange, UnusableDatagramEndsWithinTheGraceNotTheLimit) {
  struct Case {
    const char* what;
    Bytes first;
    // The error accessors return references, so the table can hold their addresses and the check
    // below can compare against the very error object.
    const i18n::Error* err;
  };
  InfoBody other;
  // Only the appID differs from a good reply, so ErrNotDK16 can come from nothing else.
  other.appID = 11;
  // The split part is refused as a bad header because the info exchange does not join split
  // replies; only the player exchange does. The short challenge has three of its four value bytes,
  // so it cannot be answered.
  const Case cases[] = {
      {"short datagram", {0xFF, 0xFF, 0xFF}, &a2s::ErrBadHeader()},
      {"split header", a2s::fake::SplitParts(InfoBody{}.Reply(), 1, 2, false)[0], &a2s::ErrBadHeader()},
      {"other game", other.Reply(), &a2s::ErrNotDK16()},
      {"cut body", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x49, 1, 'x'}, &a2s::ErrShortPacket()},
      {"short challenge", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x41, 1, 2, 3}, &a2s::ErrShortPacket()},
  };
  for (const Case& c : cases) {
    // The good reply comes far too late to count.
    FakeServer server([&](const Bytes&, int) { return Reply().Send(c.first).Send(InfoBody{}.Reply(), 1500ms); });
    Timed r = timedInfo(server.Port(), 10s);
    EXPECT_TRUE(i18n::Is(r.err, *c.err)) << c.what << ": " << msg(r.err);
    EXPECT_GE(r.took, 250ms) << c.what;
    // The bound lies below the good reply's 1500 ms as well as the 10 s limit, so passing it
    // proves that the grace ended the exchange.
    EXPECT_LT(r.took, 1400ms) << c.what;
  }
}

TEST_F(InfoExchange, GoodReplyWithinTheGraceIsTaken) {
  FakeServer server([&](const Bytes&, int) {
    return Reply()
        .Send(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x41, 1, 2, 3})  // 8-byte challenge: read on
        .Send(kUnsupported, 20ms)
        .Send(InfoBody{}.Reply(), 100ms);
  });
  Timed r = timedInfo(server.Port(), 5s);
  EXPECT_FALSE(r.err) << msg(r.err);
  // One request means that the cut challenge was passed over and not answered with a made-up
  // value.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(InfoExchange, AtMostEightDatagramsAreRead) {
  FakeServer server([&](const Bytes&, int) {
    Reply r;
    // Eight useless datagrams use up the allowance, so the good ninth is never read. All are sent
    // without delay, so the count decides here and not the grace.
    for (int i = 0; i < 8; ++i) r.Send(kUnsupported);
    r.Send(InfoBody{}.Reply());
    return r;
  });
  Timed r = timedInfo(server.Port(), 5s);
  EXPECT_TRUE(i18n::Is(r.err, a2s::ErrUnsupportedType())) << msg(r.err);

  FakeServer seventh([&](const Bytes&, int) {
    Reply r;
    // The boundary from the other side: after seven useless datagrams the info is the eighth and
    // is still read.
    for (int i = 0; i < 7; ++i) r.Send(kUnsupported);
    r.Send(InfoBody{}.Reply());
    return r;
  });
  EXPECT_FALSE(timedInfo(seventh.Port(), 5s).err);
}

TEST_F(InfoExchange, SilentServerTimesOut) {
  // A null handler makes a server that takes requests and sends nothing by itself, so the tests
  // can wait for a request or send replies by hand.
  FakeServer server(nullptr);
  Timed r = timedInfo(server.Port(), 300ms);
  EXPECT_TRUE(i18n::Is(r.err, a2s::ErrTimeout())) << msg(r.err);
  EXPECT_GE(r.took, 250ms);
  EXPECT_LT(r.took, 3s);
}

TEST_F(InfoExchange, StopEndsAPendingReadAtOnce) {
  FakeServer server(nullptr);
  utils::Stop stop = utils::NewStop();
  std::thread raiser([&] {
    // Waiting for the request makes sure that the exchange has started, and the pause gives it
    // time to settle into its read. Raised earlier, the stop would test the same case as the
    // second call below.
    server.WaitRequests(1);
    std::this_thread::sleep_for(50ms);
    stop->Raise();
  });
  Timed r = timedInfo(server.Port(), 20s, stop);
  // The thread is joined before any check, since it uses the server and the stop, and destroying a
  // thread that is still joinable ends the program.
  raiser.join();
  EXPECT_TRUE(i18n::Is(r.err, a2s::ErrClosed())) << msg(r.err);
  EXPECT_LT(r.took, 5s);

  Timed again = timedInfo(server.Port(), 20s, stop);  // raised before the start
  EXPECT_TRUE(i18n::Is(again.err, a2s::ErrClosed())) << msg(again.err);
  EXPECT_LT(again.took, 5s);
}

TEST_F(InfoExchange, RepliesFromOtherSendersAreIgnored) {
  InfoBody fake;
  fake.name = "Impostor";
  FakeServer server(nullptr);
  std::thread spoofer([&] {
    server.WaitRequests(1);
    // The stranger's reply is well formed and comes first, so only its sender's address can rule
    // it out. If it were taken, the name below would be Impostor.
    server.SendFromStranger(fake.Reply());
    std::this_thread::sleep_for(50ms);
    server.SendToClient(InfoBody{}.Reply());
  });
  Timed r = timedInfo(server.Port(), 5s);
  spoofer.join();
  ASSERT_FALSE(r.err) << msg(r.err);
  EXPECT_EQ(r.info.Name, "Test Server");
}

TEST_F(InfoExchange, ManyAtOnceShareThePool) {
  FakeServer server([&](const Bytes&, int) { return Reply().Send(InfoBody{}.Reply()); });
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i)
        if (!a2s::queryInfo("127.0.0.1", server.Port(), 5s).second) ++ok;
    });
  for (auto& th : threads) th.join();
  // 16 threads with 5 queries each make 80 successes.
  EXPECT_EQ(ok.load(), 80);
  // A thread has one query at a time, so at most 16 buffers are needed at once. More would mean
  // that returned buffers are not used again.
  EXPECT_LE(a2s::recvBufStats().made, 16u);
}

// The negative score shows that scores are read as signed numbers, and the last player that zero
// values are kept.
const std::vector<a2s::fake::FakePlayer> kPlayers = {{"alice", 10, 120.5f}, {"bob", -1, 3.0f}, {"carol", 0, 0}};

void expectPlayers(const std::vector<a2s::rawPlayer>& got) {
  // A fatal check in a helper leaves the helper only, not the test. It still has to come first
  // here, because the loop indexes kPlayers by the size of got.
  ASSERT_EQ(got.size(), kPlayers.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].name, kPlayers[i].name);
    EXPECT_EQ(got[i].score, kPlayers[i].score);
    EXPECT_FLOAT_EQ(got[i].duration, kPlayers[i].seconds);
  }
}

TEST_F(PlayerExchange, WithAndWithoutChallenge) {
  FakeServer plain([&](const Bytes&, int) { return Reply().Send(a2s::fake::PlayersReply(kPlayers)); });
  auto [direct, err] = a2s::queryPlayers("127.0.0.1", plain.Port(), 3s);
  ASSERT_FALSE(err) << msg(err);
  expectPlayers(direct);
  EXPECT_EQ(plain.Requests(), std::vector<Bytes>{kPlayersReq});

  FakeServer challenged([&](const Bytes&, int i) {
    return Reply().Send(i == 0 ? ChallengeReply(0x55667788) : a2s::fake::PlayersReply(kPlayers));
  });
  auto [after, err2] = a2s::queryPlayers("127.0.0.1", challenged.Port(), 3s);
  ASSERT_FALSE(err2) << msg(err2);
  expectPlayers(after);
  const auto reqs = challenged.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  // The expected answer is written out in full, apart from the helper above: 0x55667788 must
  // appear as 88 77 66 55.
  EXPECT_EQ(reqs[1], (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x88, 0x77, 0x66, 0x55}));
}

TEST_F(PlayerExchange, OnlyOneChallengeIsAnswered) {
  // Unlike the info exchange, which answers two challenges, this one answers the first only. The
  // second counts as a reply of the wrong type, so two requests are seen.
  FakeServer server([&](const Bytes&, int i) { return Reply().Send(ChallengeReply(i)); });
  auto [players, err] = a2s::queryPlayers("127.0.0.1", server.Port(), 3s);
  EXPECT_TRUE(i18n::Is(err, a2s::ErrUnsupportedType())) << msg(err);
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(PlayerExchange, SplitReplyOutOfOrderWithStrays) {
  const Bytes reply = a2s::fake::PlayersReply(kPlayers);
  for (bool indexFirst : {false, true}) {
    FakeServer server([&](const Bytes&, int) {
      auto parts = a2s::fake::SplitParts(reply, 0x1234, 3, indexFirst);
      // The last part comes first, and an unsupported datagram and a two-byte one stand between
      // the parts. Neither may end the exchange or spoil the parts collected, with either value of
      // indexFirst.
      return Reply().Send(parts[2]).Send(kUnsupported).Send(parts[0]).Send(Bytes{0xFE, 0xFF}).Send(parts[1]);
    });
    auto [players, err] = a2s::queryPlayers("127.0.0.1", server.Port(), 3s);
    ASSERT_FALSE(err) << msg(err);
    expectPlayers(players);
  }
}

TEST_F(PlayerExchange, PartOfAnotherReplyIsIgnoredUntilTheDeadline) {
  const Bytes reply = a2s::fake::PlayersReply(kPlayers);
  FakeServer server([&](const Bytes&, int) {
    auto parts = a2s::fake::SplitParts(reply, 1, 2, false);
    auto other = a2s::fake::SplitParts(reply, 2, 2, false);
    // Part 0 of reply 1 and part 1 of reply 2 would fill both places if only the index were
    // compared. The ids differ, so the second is ignored and the first reply stays incomplete
    // until the 400 ms deadline.
    return Reply().Send(parts[0]).Send(other[1]);
  });
  const auto t0 = Clock::now();
  auto [players, err] = a2s::queryPlayers("127.0.0.1", server.Port(), 400ms);
  EXPECT_TRUE(i18n::Is(err, a2s::ErrTimeout())) << msg(err);
  EXPECT_GE(Clock::now() - t0, 350ms);
}

TEST_F(PlayerExchange, BadReplies) {
  struct Case {
    const char* what;
    // Entry i answers request i, and later requests get silence, so a case that went on asking
    // would end in ErrTimeout and not in its own error.
    std::vector<Bytes> replies;  // per request
    const i18n::Error* err;
  };
  // The header is judged before the length: two bytes cannot hold it and give ErrBadHeader, while
  // four 0xFF bytes are a good header with nothing behind it and give ErrShortPacket.
  const Case cases[] = {
      {"short reply", {{0xFF, 0xFF, 0xFF, 0xFF}}, &a2s::ErrShortPacket()},
      {"bad header", {{0xFF, 0xFF, 0xFF, 0x00, 0x44, 0}}, &a2s::ErrBadHeader()},
      {"short challenge", {{0xFF, 0xFF, 0xFF, 0xFF, 0x41, 1, 2, 3}}, &a2s::ErrShortPacket()},
      {"short reply after challenge", {ChallengeReply(1), {0xFF, 0xFF}}, &a2s::ErrBadHeader()},
      {"info instead of players", {InfoBody{}.Reply()}, &a2s::ErrUnsupportedType()},
      {"split reply with bad halves", {{0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x11, 1}}, &a2s::ErrBadHeader()},
  };
  for (const Case& c : cases) {
    FakeServer server([&](const Bytes&, int i) {
      return static_cast<size_t>(i) < c.replies.size() ? Reply().Send(c.replies[static_cast<size_t>(i)]) : Reply();
    });
    auto [players, err] = a2s::queryPlayers("127.0.0.1", server.Port(), 1s);
    EXPECT_TRUE(i18n::Is(err, *c.err)) << c.what << ": " << msg(err);
    // A failed exchange hands out no partial list.
    EXPECT_TRUE(players.empty()) << c.what;
  }
}

TEST_F(PlayerExchange, SilentServerTimesOut) {
  FakeServer server(nullptr);
  auto [players, err] = a2s::queryPlayers("127.0.0.1", server.Port(), 300ms);
  EXPECT_TRUE(i18n::Is(err, a2s::ErrTimeout())) << msg(err);
}

// The ping is the whole milliseconds from the request that got the answer
// to the answer's receipt: cut, never rounded, so 1.9 ms is 1.
TEST(InfoReader, PingCountsWholeMillisecondsFromTheAnsweredRequest) {
  struct Case {
    std::chrono::microseconds after;
    int64_t ping;
  };
  const Bytes reply = InfoBody{}.Reply();
  // The reader is given every time as an argument, so the cases need no socket and no waiting;
  // this one reading only serves as their origin.
  const Clock::time_point sent = Clock::now();
  for (const Case& c :
       {Case{0us, 0}, Case{999us, 0}, Case{1000us, 1}, Case{1900us, 1}, Case{2999us, 2}, Case{150700us, 150}}) {
    // Each case needs a reader of its own, as one that is Done has finished its exchange.
    a2s::InfoReader r(kInfoReq, 1s, sent + 5s, sent);
    ASSERT_EQ(r.OnDatagram(reply, sent + c.after), a2s::InfoReader::Next::Done) << c.after.count();
    EXPECT_EQ(r.TakeInfo().Ping, c.ping) << c.after.count() << " us";
  }

  // After a challenge the ping counts from the answer that was sent for it.
  a2s::InfoReader r(kInfoReq, 1s, sent + 5s, sent);
  ASSERT_EQ(r.OnDatagram(ChallengeReply(7), sent + 40ms), a2s::InfoReader::Next::Answer);
  ASSERT_EQ(r.AnswerSent(sent + 41ms), a2s::InfoReader::Next::Read);
  ASSERT_EQ(r.OnDatagram(reply, sent + 41ms + 1900us), a2s::InfoReader::Next::Done);
  // The three possible starts give different results: 1.9 ms from the answer sent gives 1, 2.9 ms
  // from the challenge's receipt would give 2, and 42.9 ms from the first request 42.
  EXPECT_EQ(r.TakeInfo().Ping, 1);
}

}  // namespace
