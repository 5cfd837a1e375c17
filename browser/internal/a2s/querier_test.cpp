// The query client against the fake farm: repaired texts, retries, player
// lists and the port range.
#include "internal/a2s/querier.h"

#include <gtest/gtest.h>

#include <thread>

#include "fake_farm.h"
#include "internal/a2s/udp.h"

namespace {

using namespace std::chrono_literals;
using a2s::fake::Behaviour;
using a2s::fake::FakeFarm;
using Clock = std::chrono::steady_clock;
using Kind = Behaviour::Kind;

// The texts are damaged in ways the querier must repair: a name in Windows-1251, a map with a
// space and a line break around it, and a description with a stray 0xFF between valid UTF-8
// letters. The name is split into two literals because "\xB91" would be read as one hex escape.
Behaviour answering() {
  Behaviour b;
  b.info.name =
      "\xD1\xE5\xF0\xE2\xE5\xF0 \xB9"
      "1";  // Windows-1251
  b.info.map = " de_dust2\n";
  b.info.description = "Dunmark\xD0\x9F\xFF\xD0\x9F";
  b.players = {{"\xC8\xE3\xF0\xEE\xEA", 7, 61.5f}, {"bob", -2, 1.0f}};
  return b;
}

// The same texts under another way of replying, so results can be compared across kinds.
Behaviour of(Kind kind) {
  Behaviour b = answering();
  b.kind = kind;
  return b;
}

using Querier = a2s::ServerInfoQuerier;

TEST(QueryInfo, RepairsTheTexts) {
  FakeFarm farm(1, [](int) { return answering(); });
  auto [info, err] = Querier{}.QueryInfo("127.0.0.1", farm.Port(0));
  ASSERT_FALSE(err) << i18n::Message(err);
  EXPECT_EQ(info.Name, "Сервер №1");
  EXPECT_EQ(info.MapName, "de_dust2");
  EXPECT_EQ(info.Game, "DunmarkПП");
  EXPECT_EQ(info.Players, 5);
  EXPECT_EQ(info.MaxPlayers, 20);
}

TEST(QueryInfo, PortsOutsideTheRangeNeverReachASocket) {
  FakeFarm farm(1, [](int) { return answering(); });
  const int64_t port = farm.Port(0);
  // Each of these would land on the farm's port if cut to 16 or 32 bits.
  for (int64_t bad : {port + 65536, port + (int64_t(1) << 32), port - 65536, int64_t(0), int64_t(-1)}) {
    auto [info, err] = Querier{}.QueryInfo("127.0.0.1", bad);
    EXPECT_TRUE(i18n::Is(err, a2s::ErrInvalidPort())) << bad << ": " << i18n::Message(err);
    EXPECT_FALSE(Querier{}.QueryInfoWithRetries("127.0.0.1", bad, 3));
    EXPECT_TRUE(Querier{}.GetPlayers("127.0.0.1", bad).empty());
  }
  // Gives a datagram sent by mistake time to arrive before the count is read.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(farm.RequestCount(0), 0u);
}

// Four servers show which failures end the tries. A foreign appID and a reply of an unsupported
// type are permanent, so they cost one request each; silence is not, so all three tries are spent
// at 200 ms apiece. A challenge is no failure at all and is settled within a single try.
TEST(QueryInfoWithRetries, PermanentFailuresAreAskedOnce) {
  Behaviour other = answering();
  other.info.appID = 11;
  Behaviour unsupported = of(Kind::Scripted);
  unsupported.script = [](const a2s::fake::Bytes&, int) {
    return a2s::fake::Reply().Send({0xFF, 0xFF, 0xFF, 0xFF, 0x6D, 0});
  };
  FakeFarm farm(4, [&](int i) {
    return std::vector<Behaviour>{other, unsupported, of(Kind::Silent), of(Kind::Challenge)}[size_t(i)];
  });
  const Querier q{200ms};
  EXPECT_FALSE(q.QueryInfoWithRetries("127.0.0.1", farm.Port(0), 3));
  EXPECT_FALSE(q.QueryInfoWithRetries("127.0.0.1", farm.Port(1), 3));
  EXPECT_FALSE(q.QueryInfoWithRetries("127.0.0.1", farm.Port(2), 3));
  const auto challenged = q.QueryInfoWithRetries("127.0.0.1", farm.Port(3), 3);
  ASSERT_TRUE(challenged);
  EXPECT_EQ(challenged->Name, "Сервер №1");
  EXPECT_EQ(farm.RequestCount(0), 1u);
  EXPECT_EQ(farm.RequestCount(1), 1u);
  EXPECT_EQ(farm.RequestCount(2), 3u);  // time-outs use up the tries
  EXPECT_EQ(farm.RequestCount(3), 2u);  // request and answer to the challenge

  // With no tries allowed the loop body never runs, and the count stays at 2.
  EXPECT_FALSE(q.QueryInfoWithRetries("127.0.0.1", farm.Port(3), 0));
  EXPECT_EQ(farm.RequestCount(3), 2u);
}

TEST(QueryInfoWithRetries, AStopEndsTheTries) {
  FakeFarm farm(1, [](int) { return of(Kind::Silent); });
  utils::Stop stop = utils::NewStop();
  std::thread raiser([&] {
    farm.WaitRequests(0, 1);
    std::this_thread::sleep_for(50ms);
    stop->Raise();
  });
  const auto t0 = Clock::now();
  // One exchange may last 10 s, so returning within 5 s shows that the stop broke off the wait.
  // The single request shows that no second try followed.
  EXPECT_FALSE(Querier{10s}.QueryInfoWithRetries("127.0.0.1", farm.Port(0), 3, stop));
  raiser.join();
  EXPECT_LT(Clock::now() - t0, 5s);
  EXPECT_EQ(farm.RequestCount(0), 1u);
  EXPECT_FALSE(Querier{}.QueryInfoWithRetries("127.0.0.1", farm.Port(0), 3, stop));  // raised already
  EXPECT_EQ(farm.RequestCount(0), 1u);
}

// The server that answers directly and the one that sends a challenge first must give the same
// list. The negative score checks that scores are read as signed.
TEST(GetPlayers, RepairedNamesInTheOrderSent) {
  FakeFarm farm(2, [](int i) { return of(i == 0 ? Kind::Answer : Kind::Challenge); });
  for (int i = 0; i < 2; ++i) {
    const auto players = Querier{}.GetPlayers("127.0.0.1", farm.Port(i));
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].Name, "Игрок");
    EXPECT_EQ(players[0].Score, 7);
    EXPECT_FLOAT_EQ(players[0].Time, 61.5f);
    EXPECT_EQ(players[1].Name, "bob");
    EXPECT_EQ(players[1].Score, -2);
  }
}

TEST(GetPlayers, WaitsThreeSecondsWhateverTheTimeout) {
  Behaviour slow = answering();
  slow.delay = 2s;  // later than the querier's limit, within the players' one
  FakeFarm farm(2, [&](int i) { return i == 0 ? slow : of(Kind::Silent); });
  // At 100 ms the reply that comes after 2 s would be lost; it arrives because GetPlayers uses
  // kPlayersTimeout of 3 s instead.
  const Querier q{100ms};
  EXPECT_EQ(q.GetPlayers("127.0.0.1", farm.Port(0)).size(), 2u);
  const auto t0 = Clock::now();
  EXPECT_TRUE(q.GetPlayers("127.0.0.1", farm.Port(1)).empty());
  const auto took = Clock::now() - t0;
  // The silent server must hold the call for about 3 s, with a little slack for timers. The upper
  // bound of 6 s leaves no room for a second full wait.
  EXPECT_GE(took, 2800ms);
  EXPECT_LT(took, 6s);
}

}  // namespace
