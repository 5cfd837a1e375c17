// Whole lists through the scan engine, against the fake farm: written
// results, the in-flight bound, stops, retries, names, and descriptors that
// run out.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "fake_dns.h"
#include "fake_farm.h"
#include "internal/a2s/addr.h"
#include "internal/a2s/limits.h"
#include "internal/a2s/querier.h"
#include "internal/a2s/resolver.h"

namespace {

using namespace std::chrono_literals;
using a2s::fake::Behaviour;
using a2s::fake::FakeFarm;
using Clock = std::chrono::steady_clock;
using Kind = Behaviour::Kind;
using Records = std::vector<std::shared_ptr<model::GameServer>>;

Behaviour named(int i, std::chrono::microseconds delay = 0us) {
  Behaviour b;
  b.info.name = "Server " + std::to_string(i);
  b.info.map = "map" + std::to_string(i);
  b.info.players = static_cast<uint8_t>(i % 7);
  b.info.maxPlayers = 16;
  b.info.visibility = i % 2;
  b.delay = delay;
  return b;
}

Records recordsFor(FakeFarm& farm) {
  Records out;
  for (int i = 0; i < farm.Size(); ++i)
    out.push_back(std::make_shared<model::GameServer>(a2s::NewServerFromAddr(farm.Address(i))));
  return out;
}

using Querier = a2s::ServerInfoQuerier;

TEST(UpdateServersIncremental, WritesEveryAnswerIntoItsRecord) {
  FakeFarm farm(40, [](int i) { return named(i, 20ms); });
  Records records = recordsFor(farm);
  records.push_back(nullptr);  // tolerated, left alone
  std::shared_mutex lock;
  const a2s::ScanStats st = Querier{}.UpdateServersIncremental(records, 8, 3, lock);
  EXPECT_EQ(st.started, 41u);
  EXPECT_EQ(st.answered, 40u);
  EXPECT_EQ(st.peakInFlight, 8u);
  EXPECT_LE(st.peakSockets, 8u);
  EXPECT_LE(farm.PeakPending(), 8u);
  for (int i = 0; i < 40; ++i) {
    const model::GameServer& s = *records[size_t(i)];
    EXPECT_TRUE(s.Queried && s.Alive) << i;
    EXPECT_EQ(s.Name, "Server " + std::to_string(i));
    EXPECT_EQ(s.MapName, "map" + std::to_string(i));
    EXPECT_EQ(s.GameName, "Dunmark");
    EXPECT_EQ(s.Players, i % 7);
    EXPECT_EQ(s.MaxPlayers, 16);
    EXPECT_EQ(s.HasPassword, i % 2 == 1);
    EXPECT_GE(s.Ping, 15);
    EXPECT_LT(s.Ping, 1000);
    EXPECT_EQ(farm.RequestCount(i), 1u);
  }
  EXPECT_TRUE(Querier{}.UpdateServersIncremental({}, 8, 3, lock).started == 0);
}

TEST(UpdateServersIncremental, ASilentServerKeepsItsLastAnswer) {
  FakeFarm farm(2, [](int i) {
    Behaviour b = named(i);
    if (i == 1) b.kind = Kind::Silent;
    return b;
  });
  Records records = recordsFor(farm);
  std::shared_mutex lock;
  Querier{}.UpdateServersIncremental(records, 2, 3, lock);
  ASSERT_TRUE(records[1]->Alive == false && records[1]->Queried);
  // An earlier answer left its texts; the server is silent now.
  records[1]->Name = "Old name";
  records[1]->MapName = "old_map";
  records[1]->Players = 3;
  records[1]->Alive = true;
  Querier{200ms}.UpdateServersIncremental(records, 2, 2, lock);
  EXPECT_TRUE(records[1]->Queried);
  EXPECT_FALSE(records[1]->Alive);
  EXPECT_EQ(records[1]->Name, "Old name");
  EXPECT_EQ(records[1]->MapName, "old_map");
  EXPECT_EQ(records[1]->Players, 3);
  EXPECT_EQ(farm.RequestCount(1), 3u + 2u);
  EXPECT_TRUE(records[0]->Alive);
}

TEST(UpdateServersIncremental, PermanentFailuresAndZeroTries) {
  FakeFarm farm(2, [](int i) {
    Behaviour b = named(i);
    b.info.appID = 11;  // another game
    return b;
  });
  Records records = recordsFor(farm);
  std::shared_mutex lock;
  Querier{}.UpdateServersIncremental(std::span(records).first(1), 1, 3, lock);
  EXPECT_EQ(farm.RequestCount(0), 1u);
  EXPECT_TRUE(records[0]->Queried);
  EXPECT_FALSE(records[0]->Alive);

  Querier{}.UpdateServersIncremental(std::span(records).last(1), 1, 0, lock);
  EXPECT_EQ(farm.RequestCount(1), 0u);
  EXPECT_TRUE(records[1]->Queried);
  EXPECT_FALSE(records[1]->Alive);
}

TEST(UpdateServersIncremental, PortsOutsideTheRangeAreNotAliveAndSendNothing) {
  FakeFarm farm(1, [](int i) { return named(i); });
  Records records;
  for (int64_t port : {int64_t(farm.Port(0)) + 65536, int64_t(farm.Port(0)) + (int64_t(1) << 32), int64_t(0)}) {
    auto s = std::make_shared<model::GameServer>();
    s->IP = "127.0.0.1";
    s->Port = port;
    records.push_back(s);
  }
  std::shared_mutex lock;
  const a2s::ScanStats st = Querier{}.UpdateServersIncremental(records, 3, 3, lock);
  EXPECT_EQ(st.peakSockets, 0u);
  for (const auto& s : records) EXPECT_TRUE(s->Queried && !s->Alive) << s->Port;
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(farm.RequestCount(0), 0u);
}

TEST(UpdateServersIncremental, AStopStartsNothingMoreAndLeavesRecordsAlone) {
  FakeFarm farm(20, [](int i) {
    Behaviour b = named(i);
    b.kind = Kind::Silent;
    return b;
  });
  Records records = recordsFor(farm);
  std::shared_mutex lock;
  utils::Stop stop = utils::NewStop();
  std::thread raiser([&] {
    farm.WaitRequests(0, 1);
    farm.WaitRequests(1, 1);
    std::this_thread::sleep_for(50ms);
    stop->Raise();
  });
  const auto t0 = Clock::now();
  const a2s::ScanStats st = Querier{10s}.UpdateServersIncremental(records, 2, 3, lock, stop);
  raiser.join();
  EXPECT_LT(Clock::now() - t0, 3s);
  EXPECT_EQ(st.started, 2u);
  EXPECT_EQ(farm.TotalRequests(), 2u);
  for (const auto& s : records) EXPECT_FALSE(s->Queried);

  // Raised before the call: nothing is sent at all.
  EXPECT_EQ(Querier{}.UpdateServersIncremental(records, 2, 3, lock, stop).started, 0u);
  EXPECT_EQ(farm.TotalRequests(), 2u);
}

TEST(UpdateServersIncremental, WritesOnlyUnderTheLock) {
  FakeFarm farm(10, [](int i) { return named(i); });
  Records records = recordsFor(farm);
  std::shared_mutex lock;
  std::unique_lock held(lock);
  std::thread scan([&] { Querier{}.UpdateServersIncremental(records, 10, 3, lock); });
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(farm.WaitRequests(i, 1));
  std::this_thread::sleep_for(200ms);  // the answers are in; the writes wait
  for (const auto& s : records) EXPECT_FALSE(s->Queried);
  held.unlock();
  scan.join();
  for (const auto& s : records) EXPECT_TRUE(s->Alive);
}

TEST(UpdateServersIncremental, NamesResolveWithoutHoldingUpTheOthers) {
  FakeFarm farm(3, [](int i) { return named(i); });
  a2s::fake::FakeDNS dns;
  a2s::fake::FakeDNS::Record slow = a2s::fake::FakeDNS::Record::Addrs({"127.0.0.1"});
  slow.delay = 400ms;
  dns.Set("slow.test", slow);
  dns.Set("farm.test", a2s::fake::FakeDNS::Record::Addrs({"127.0.0.1"}));
  a2s::SetResolver(dns.NewResolver());

  Records records = {
      std::make_shared<model::GameServer>(a2s::NewServerFromAddr("slow.test:" + std::to_string(farm.Port(0)))),
      std::make_shared<model::GameServer>(a2s::NewServerFromAddr("FARM.test:" + std::to_string(farm.Port(1)))),
      std::make_shared<model::GameServer>(a2s::NewServerFromAddr(farm.Address(2))),
      std::make_shared<model::GameServer>(a2s::NewServerFromAddr("nowhere.test:" + std::to_string(farm.Port(2)))),
  };
  std::shared_mutex lock;
  Querier{}.UpdateServersIncremental(records, 4, 1, lock);
  EXPECT_TRUE(records[0]->Alive);
  EXPECT_TRUE(records[1]->Alive);
  EXPECT_TRUE(records[2]->Alive);
  EXPECT_TRUE(records[3]->Queried && !records[3]->Alive);
  EXPECT_EQ(records[0]->Name, "Server 0");
  // The literal's exchange ran while the slow name was still resolving.
  EXPECT_LT(records[2]->Ping, 300);
}

TEST(UpdateServersIncremental, ALateReplyNeverCountsForTheNextServer) {
  // One slot: the first server answers after its time limit, while the
  // slot's socket already waits for the second one.
  FakeFarm farm(2, [](int i) { return named(i, i == 0 ? 600ms : 300ms); });
  Records records = recordsFor(farm);
  std::shared_mutex lock;
  Querier{400ms}.UpdateServersIncremental(records, 1, 1, lock);
  EXPECT_FALSE(records[0]->Alive);
  EXPECT_TRUE(records[1]->Alive);
  EXPECT_EQ(records[1]->Name, "Server 1");
  EXPECT_TRUE(records[0]->Name.empty());
}

TEST(UpdateServersIncremental, AClosedPortFailsAloneAndTheSlotGoesOn) {
  FakeFarm farm(1, [](int i) { return named(i); });
  const a2s::fake::ClosedPorts closed(1);
  const int closedPort = closed.Port(0);
  Records records = {
      std::make_shared<model::GameServer>(a2s::NewServerFromAddr("127.0.0.1:" + std::to_string(closedPort))),
      std::make_shared<model::GameServer>(a2s::NewServerFromAddr(farm.Address(0))),
  };
  std::shared_mutex lock;
  const auto t0 = Clock::now();
  Querier{5s}.UpdateServersIncremental(records, 1, 1, lock);
  EXPECT_LT(Clock::now() - t0, 2s);  // refused at once, not timed out
  EXPECT_TRUE(records[0]->Queried && !records[0]->Alive);
  EXPECT_TRUE(records[1]->Alive);
}

// Challenge answers go out on the shared sockets too, and servers that ask
// for one sit beside servers that answer at once.
TEST(UpdateServersIncremental, ChallengesAndPlainAnswersInOneScan) {
  FakeFarm farm(20, [](int i) {
    Behaviour b = named(i, 10ms);
    if (i % 2) b.kind = Kind::Challenge;
    return b;
  });
  Records records = recordsFor(farm);
  std::shared_mutex lock;
  const a2s::ScanStats st = Querier{}.UpdateServersIncremental(records, 20, 1, lock);
  EXPECT_EQ(st.answered, 20u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(records[size_t(i)]->Name, "Server " + std::to_string(i));
    EXPECT_EQ(farm.RequestCount(i), i % 2 ? 2u : 1u) << "a challenge costs one more request";
  }
}

// A closed port is reported at once on either family, to that server alone.
TEST(UpdateServersIncremental, ClosedPortsOfBothFamiliesFailAtOnce) {
  FakeFarm farm(2, [](int i) { return named(i); });
  const a2s::fake::ClosedPorts closed(1);
  const std::string port = std::to_string(closed.Port(0));
  Records records = {
      std::make_shared<model::GameServer>(a2s::NewServerFromAddr(farm.Address(0))),
      std::make_shared<model::GameServer>(a2s::NewServerFromAddr("127.0.0.1:" + port)),
      std::make_shared<model::GameServer>(a2s::NewServerFromAddr("[::1]:" + port)),
      std::make_shared<model::GameServer>(a2s::NewServerFromAddr(farm.Address(1))),
  };
  std::shared_mutex lock;
  const auto t0 = Clock::now();
  const a2s::ScanStats st = Querier{5s}.UpdateServersIncremental(records, 4, 2, lock);
  EXPECT_LT(Clock::now() - t0, 2s) << "refused at once, not timed out";
  EXPECT_EQ(st.answered, 2u);
  EXPECT_TRUE(records[0]->Alive);
  EXPECT_TRUE(records[1]->Queried && !records[1]->Alive);
  EXPECT_TRUE(records[2]->Queried && !records[2]->Alive);
  EXPECT_TRUE(records[3]->Alive);
}

TEST(UpdateServersIncremental, RunningOutOfDescriptorsNeverMarksServersDead) {
  FakeFarm farm(40, [](int i) { return named(i, 30ms); });
  Records records = recordsFor(farm);
  std::shared_mutex lock;
  Querier{}.UpdateServersIncremental(records, 40, 1, lock);  // warm, so nothing new is needed when tight
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Once the scan has taken the last room it waits for a socket; a while
  // later the room comes back. (The thread starts while there is room.)
  std::atomic<bool> armed{false};
  std::thread release([&] {
    while (!armed.load()) std::this_thread::sleep_for(1ms);
    for (auto end = Clock::now() + 10s; Clock::now() < end; std::this_thread::sleep_for(1ms)) {
      const int probe = ::dup(0);
      if (probe < 0) break;
      ::close(probe);
    }
    std::this_thread::sleep_for(100ms);
    ::setrlimit(RLIMIT_NOFILE, &saved);
  });
  // Room for the loop's own descriptor and not one socket: every free number
  // below the limit is taken but one.
  rlimit tight = saved;
  tight.rlim_cur = a2s::fake::OpenDescriptors() + 1;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<int> taken;
  for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
  if (!taken.empty()) {
    ::close(taken.back());
    taken.pop_back();
  }
  armed = true;
  const a2s::ScanStats st = Querier{3s}.UpdateServersIncremental(records, 40, 1, lock);
  release.join();
  ::setrlimit(RLIMIT_NOFILE, &saved);
  for (int fd : taken) ::close(fd);
  EXPECT_GT(st.descriptorWaits, 0u);
  EXPECT_LT(st.peakSockets, 40u);
  EXPECT_EQ(st.answered, 40u);
  for (const auto& s : records) EXPECT_TRUE(s->Alive) << s->Address();
}

// Not even the loop's own descriptor can be had: the scan cannot start,
// and every server is still marked queried and not answering rather than
// left on its placeholder.
TEST(UpdateServersIncremental, AScanThatCannotStartMarksEveryServer) {
  FakeFarm farm(3, [](int i) { return named(i); });
  Records records = recordsFor(farm);
  std::shared_mutex lock;
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = a2s::fake::OpenDescriptors() + 8;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<int> taken;
  for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
  const a2s::ScanStats st = Querier{200ms}.UpdateServersIncremental(records, 3, 3, lock);
  for (int fd : taken) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(st.started, 0u);
  for (const auto& s : records) EXPECT_TRUE(s->Queried && !s->Alive) << s->Address();
  EXPECT_EQ(farm.TotalRequests(), 0u);
}

// Many servers in flight share a few sockets, and no two exchanges with the
// same peer share one: each copy of a listed server gets its own answer.
TEST(UpdateServersIncremental, ManyInFlightShareAFewSocketsAndRepeatedServersEachAnswer) {
  FakeFarm farm(300, [](int i) { return named(i, 20ms); });
  Records records = recordsFor(farm);
  for (int copy = 0; copy < 3; ++copy)
    records.push_back(std::make_shared<model::GameServer>(a2s::NewServerFromAddr(farm.Address(7))));
  std::shared_mutex lock;
  const a2s::ScanStats st = Querier{}.UpdateServersIncremental(records, 300, 1, lock);
  EXPECT_EQ(st.answered, records.size());
  EXPECT_EQ(st.peakInFlight, 300u);
  EXPECT_LE(st.peakSockets, 300u / 64 + 1 + 3);
  for (const auto& s : records) EXPECT_TRUE(s->Alive) << s->Address();
  EXPECT_EQ(records.back()->Name, "Server 7");
}

// A scan with more than a few hundred in flight runs its exchanges on a few
// loops at once. Each loop has its own sockets, yet the scan as a whole
// keeps every bound of one loop: all in flight at once, a socket per 64 (and
// one more per loop), one result at a time, each target exactly once, and a
// closed port failing at once whichever loop asked it.
class BigScan : public ::testing::Test {
 protected:
  static constexpr int kServers = 600;
  void SetUp() override { a2s::RaiseOpenFileLimit(); }
};

TEST_F(BigScan, KeepsTheBoundsOfOneLoopAndHandsOutOneResultAtATime) {
  FakeFarm farm(kServers, [](int i) { return named(i, 300ms); });
  const a2s::fake::ClosedPorts closed(kServers / 50);
  std::vector<a2s::ScanTarget> targets;
  for (int i = 0; i < kServers; ++i)
    targets.push_back({"127.0.0.1", i % 50 == 49 ? closed.Port(i / 50) : farm.Port(i)});
  std::atomic<bool> inside{false};
  std::atomic<int> overlaps{0};
  std::mutex mu;
  std::vector<int> seen(kServers, 0);
  std::set<std::thread::id> threads;
  size_t answered = 0;
  const auto t0 = Clock::now();
  const a2s::ScanStats st = a2s::ScanInfo(targets, kServers, 3, 5s, nullptr, [&](size_t i, std::optional<a2s::Info> a) {
    if (inside.exchange(true)) ++overlaps;
    std::this_thread::sleep_for(10us);  // a handler that takes a moment shows any overlap
    {
      std::lock_guard lock(mu);
      ++seen.at(i);
      threads.insert(std::this_thread::get_id());
      if (a) {
        ++answered;
        EXPECT_EQ(a->Name, "Server " + std::to_string(i));
      }
    }
    inside = false;
  });
  EXPECT_LT(Clock::now() - t0, 3s) << "closed ports are refused at once, not timed out";
  EXPECT_EQ(overlaps.load(), 0);
  for (int i = 0; i < kServers; ++i) EXPECT_EQ(seen[size_t(i)], 1) << i;
  EXPECT_EQ(answered, size_t(kServers - kServers / 50));
  EXPECT_EQ(st.answered, answered);
  EXPECT_EQ(st.started, size_t(kServers));
  // Every slot is taken at once; a closed port may end before the last ones start.
  EXPECT_LE(st.peakInFlight, size_t(kServers));
  EXPECT_GE(st.peakInFlight, size_t(kServers - kServers / 50));
  EXPECT_LE(st.peakSockets, size_t(kServers) / 64 + 1 + 4);
  EXPECT_LE(farm.PeakPending(), size_t(kServers));
  if (std::thread::hardware_concurrency() >= 2) {
    EXPECT_GT(threads.size(), 1u) << "split over loops";
  }
}

TEST_F(BigScan, AStopEndsEveryLoopAndWritesNothingMore) {
  FakeFarm farm(kServers, [](int i) {
    Behaviour b = named(i);
    b.kind = Kind::Silent;
    return b;
  });
  Records records = recordsFor(farm);
  std::shared_mutex lock;
  utils::Stop stop = utils::NewStop();
  std::thread raiser([&] {
    for (int i = 0; i < kServers; ++i) farm.WaitRequests(i, 1);
    stop->Raise();
  });
  const auto t0 = Clock::now();
  const a2s::ScanStats st = Querier{10s}.UpdateServersIncremental(records, kServers, 3, lock, stop);
  raiser.join();
  EXPECT_LT(Clock::now() - t0, 5s) << "a stop does not wait out the time limit";
  EXPECT_EQ(st.started, size_t(kServers));
  EXPECT_EQ(st.answered, 0u);
  EXPECT_EQ(farm.TotalRequests(), size_t(kServers)) << "no try after the stop";
  for (const auto& s : records) EXPECT_FALSE(s->Queried) << s->Address();
}

// Servers listed by host name whose names resolve slowly: each exchange in
// flight has a lookup of its own, and its try's time limit counts from when
// that lookup began, so every server answers as long as its name resolves
// within the limit. Both kinds of resolver: one answering a call at a time
// (a thread per lookup) and the name server through c-ares (one channel for
// all lookups of a loop, so the descriptors stay few).
class SlowNames : public ::testing::Test {
 protected:
  void SetUp() override { a2s::RaiseOpenFileLimit(); }
  void TearDown() override { a2s::SetResolver(nullptr); }
  struct Case {
    int names;
    std::chrono::milliseconds delay;
    int concurrency;
    int tries;
  };
  static constexpr Case kCases[] = {{48, 1000ms, 50, 1}, {100, 1000ms, 50, 3}, {600, 200ms, 1000, 3}};
  static std::string name(int i) { return "s" + std::to_string(i) + ".slow.test"; }
  static Records namedRecords(const FakeFarm& farm) {
    Records out;
    for (int i = 0; i < farm.Size(); ++i)
      out.push_back(
          std::make_shared<model::GameServer>(a2s::NewServerFromAddr(name(i) + ":" + std::to_string(farm.Port(i)))));
    return out;
  }
  // Scans the records under the browser's time limit; the alive count and
  // the most descriptors held above the count before the scan.
  static std::pair<int, long> scan(Records& records, const Case& c) {
    std::shared_mutex lock;
    const long base = static_cast<long>(a2s::fake::OpenDescriptors());
    std::atomic<bool> sampling{true};
    std::atomic<long> peak{base};
    std::thread sampler([&] {
      while (sampling.load()) {
        const long n = static_cast<long>(a2s::fake::OpenDescriptors());
        if (n > peak.load()) peak.store(n);
        std::this_thread::sleep_for(5ms);
      }
    });
    Querier{1500ms}.UpdateServersIncremental(records, c.concurrency, c.tries, lock);
    sampling = false;
    sampler.join();
    int alive = 0;
    for (const auto& s : records) alive += s->Alive;
    return {alive, peak.load() - base};
  }
};

TEST_F(SlowNames, EveryServerAnswersThroughAResolverOfOneCallAtATime) {
  for (const Case& c : kCases) {
    FakeFarm farm(c.names, [](int i) { return named(i); });
    auto table = std::make_shared<a2s::fake::TableResolver>();
    for (int i = 0; i < c.names; ++i) table->Set(name(i), {{"127.0.0.1"}});
    table->SetDelay(c.delay);
    a2s::SetResolver(table);
    Records records = namedRecords(farm);
    const int alive = scan(records, c).first;
    std::printf("%d names at %lld ms, concurrency %d, %d tries: %d alive\n", c.names,
                static_cast<long long>(c.delay.count()), c.concurrency, c.tries, alive);
    EXPECT_EQ(alive, c.names) << c.names << " names at " << c.delay.count() << " ms";
    EXPECT_EQ(table->Calls(), c.names) << "one lookup per server, none spent";
    EXPECT_GT(table->PeakParallel(), 16) << "lookups wait for no shared few threads";
  }
}

TEST_F(SlowNames, EveryServerAnswersThroughTheNameServerWithFewDescriptors) {
  for (const Case& c : kCases) {
    FakeFarm farm(c.names, [](int i) { return named(i); });
    a2s::fake::FakeDNS dns;
    a2s::fake::FakeDNS::Record r = a2s::fake::FakeDNS::Record::Addrs({"127.0.0.1"});
    r.delay = c.delay;
    for (int i = 0; i < c.names; ++i) dns.Set(name(i), r);
    a2s::SetResolver(dns.NewResolver());
    Records records = namedRecords(farm);
    const auto [alive, descriptors] = scan(records, c);
    std::printf("%d names at %lld ms, concurrency %d, %d tries: %d alive, %ld descriptors above the base\n", c.names,
                static_cast<long long>(c.delay.count()), c.concurrency, c.tries, alive, descriptors);
    EXPECT_EQ(alive, c.names) << c.names << " names at " << c.delay.count() << " ms";
    // The lanes (one per 64 in flight and loop) and a channel's sockets per loop.
    EXPECT_LE(descriptors, std::min(c.names, c.concurrency) / 64 + 24) << "not a socket per lookup";
  }
}

// A name slower than the time limit spends each try on its lookup alone,
// and the server is marked not answering, whichever resolver.
TEST_F(SlowNames, ANameSlowerThanTheLimitFailsEachTry) {
  FakeFarm farm(1, [](int i) { return named(i); });
  a2s::fake::FakeDNS dns;
  a2s::fake::FakeDNS::Record late = a2s::fake::FakeDNS::Record::Addrs({"127.0.0.1"});
  late.delay = 1500ms;
  dns.Set(name(0), late);
  auto table = std::make_shared<a2s::fake::TableResolver>();
  table->SetDelay(1500ms);
  table->Set(name(0), {{"127.0.0.1"}});
  for (auto resolver : std::vector<std::shared_ptr<a2s::Resolver>>{dns.NewResolver(), table}) {
    a2s::SetResolver(resolver);
    Records records = namedRecords(farm);
    std::shared_mutex lock;
    const auto t0 = Clock::now();
    Querier{300ms}.UpdateServersIncremental(records, 1, 2, lock);
    EXPECT_LT(Clock::now() - t0, 1400ms) << "each try ends at its limit";
    EXPECT_TRUE(records[0]->Queried && !records[0]->Alive);
    EXPECT_EQ(farm.RequestCount(0), 0u) << "no try got as far as the server";
  }
  EXPECT_EQ(table->Calls(name(0)), 2);
  EXPECT_EQ(dns.Queries(name(0)), 4) << "A and AAAA for each of the two tries";
}

// Lookups that never end give way to a stop at once, whichever resolver.
TEST_F(SlowNames, AStopEndsTheLookupsInFlight) {
  FakeFarm farm(40, [](int i) { return named(i); });
  a2s::fake::FakeDNS dns;
  a2s::fake::FakeDNS::Record silent;
  silent.silent = true;
  for (int i = 0; i < 40; ++i) dns.Set(name(i), silent);
  auto table = std::make_shared<a2s::fake::TableResolver>();
  table->SetDelay(60000ms);
  for (auto resolver : std::vector<std::shared_ptr<a2s::Resolver>>{dns.NewResolver(), table}) {
    a2s::SetResolver(resolver);
    Records records = namedRecords(farm);
    std::shared_mutex lock;
    utils::Stop stop = utils::NewStop();
    std::thread raiser([&] {
      std::this_thread::sleep_for(300ms);
      stop->Raise();
    });
    const auto t0 = Clock::now();
    const a2s::ScanStats st = Querier{30s}.UpdateServersIncremental(records, 40, 3, lock, stop);
    raiser.join();
    EXPECT_LT(Clock::now() - t0, 3s) << "a stop does not wait for the lookups";
    EXPECT_EQ(st.answered, 0u);
    for (const auto& s : records) EXPECT_FALSE(s->Queried);
  }
}

TEST(ScanInfo, AFailingResultHandlerIsLoggedAndTheScanGoesOn) {
  FakeFarm farm(5, [](int i) { return named(i); });
  std::vector<a2s::ScanTarget> targets;
  for (int i = 0; i < 5; ++i) targets.push_back({"127.0.0.1", farm.Port(i)});
  std::vector<int> seen;
  ::testing::internal::CaptureStderr();
  const a2s::ScanStats st = a2s::ScanInfo(targets, 2, 1, 1s, nullptr, [&](size_t i, std::optional<a2s::Info> a) {
    seen.push_back(static_cast<int>(i));
    if (i == 1) throw std::runtime_error("handler broke");
    EXPECT_TRUE(a);
  });
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(st.started, 5u);
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_NE(log.find("handler broke"), std::string::npos) << log;
}

}  // namespace
