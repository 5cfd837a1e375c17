// Name resolution through c-ares against the tests' own name server, and the
// name cache with its two lifetimes.
#include "internal/a2s/dns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fake_dns.h"
#include "internal/a2s/resolver.h"
#include "internal/a2s/udp.h"

namespace {

using namespace std::chrono_literals;
using a2s::fake::FakeDNS;
using a2s::fake::TableResolver;
using Clock = std::chrono::steady_clock;
using Ips = std::vector<std::string>;

std::string msg(const i18n::Error& e) { return e ? i18n::Message(e) : "no error"; }

// Each test gets a fresh fixture and so its own name server. The resolver set here is process-wide
// and stays current after the test, so any other test that resolves names has to install its own
// first.
class Lookup : public ::testing::Test {
 protected:
  void SetUp() override {
    a2s::ClearDNSCache();
    a2s::SetResolver(dns.NewResolver());
  }
  FakeDNS dns;
};

TEST_F(Lookup, PrefersIPv4InTheAnswersOrder) {
  dns.Set("both.test", FakeDNS::Record::Addrs({"192.0.2.2", "192.0.2.1"}, {"2001:db8::1"}));
  dns.Set("six.test", FakeDNS::Record::Addrs({}, {"2001:db8::2", "2001:db8::1"}));
  dns.Set("mapped.test", FakeDNS::Record::Addrs({}, {"2001:db8::3", "::ffff:192.0.2.9"}));
  EXPECT_EQ(a2s::lookup("both.test").first, (Ips{"192.0.2.2", "192.0.2.1"}));
  EXPECT_EQ(a2s::lookup("SIX.test").first, (Ips{"2001:db8::2", "2001:db8::1"}));
  EXPECT_EQ(a2s::lookup("mapped.test").first, (Ips{"192.0.2.9"}));
  // Literals are their own answer; the server is never asked.
  EXPECT_EQ(a2s::lookup("192.0.2.77").first, (Ips{"192.0.2.77"}));
  EXPECT_EQ(a2s::lookup("::1").first, (Ips{"::1"}));
}

TEST_F(Lookup, FailuresComeBackAsTheResolverReportsThem) {
  auto [ips, err] = a2s::lookup("nowhere.test");
  EXPECT_TRUE(ips.empty());
  ASSERT_TRUE(err);
  EXPECT_NE(msg(err).find("nowhere.test"), std::string::npos) << msg(err);

  // A resolver that succeeds without any address.
  auto table = std::make_shared<TableResolver>();
  // No addresses and no failure: the resolver reports success, and lookupAnswer turns the empty
  // list into an error that names the host.
  table->Set("empty.test", {});
  a2s::SetResolver(table);
  auto [none, nerr] = a2s::lookup("empty.test");
  ASSERT_TRUE(nerr);
  EXPECT_EQ(msg(nerr), "no addresses found for empty.test");
  EXPECT_NE(dynamic_cast<const a2s::noAddressesFoundHostError*>(nerr.get()), nullptr);
}

// The session ends the lookup at its 200 ms deadline, while the server replies only after 800 ms.
TEST_F(Lookup, GivesUpAtItsDeadlineAndDropsTheLateAnswer) {
  FakeDNS::Record late = FakeDNS::Record::Addrs({"192.0.2.5"});
  late.delay = 800ms;
  dns.Set("slow.test", late);
  const auto t0 = Clock::now();
  auto [ips, err] = a2s::lookupUntil("slow.test", t0 + 200ms, nullptr);
  const auto took = Clock::now() - t0;
  EXPECT_TRUE(i18n::Is(err, a2s::ErrTimeout())) << msg(err);
  EXPECT_TRUE(ips.empty());
  EXPECT_GE(took, 180ms);
  // The bound lies below the 800 ms delay, so the late answer cannot be what ended the call.
  EXPECT_LT(took, 700ms);
  // Given the time, the same name resolves.
  EXPECT_EQ(a2s::lookupUntil("slow.test", Clock::now() + 5s, nullptr).first, (Ips{"192.0.2.5"}));
}

// The session's poll also watches the stop signal, so raising it ends the wait long before the
// 20-second deadline.
TEST_F(Lookup, StopEndsAPendingResolution) {
  FakeDNS::Record silent;
  silent.silent = true;
  dns.Set("silent.test", silent);
  utils::Stop stop = utils::NewStop();
  std::thread raiser([&] {
    std::this_thread::sleep_for(100ms);
    stop->Raise();
  });
  const auto t0 = Clock::now();
  auto [ips, err] = a2s::lookupUntil("silent.test", t0 + 20s, stop);
  // Join before any check that could return early: destroying a thread that is still joinable
  // terminates the process.
  raiser.join();
  EXPECT_TRUE(i18n::Is(err, a2s::ErrClosed())) << msg(err);
  EXPECT_LT(Clock::now() - t0, 3s);
}

// The limit comes from lookup itself, which passes a deadline of now plus kLookupLimit. With one
// attempt of 20 seconds, c-ares could not have timed out by then.
TEST_F(Lookup, HasAFiveSecondLimit) {
  FakeDNS::Record silent;
  silent.silent = true;
  dns.Set("silent.test", silent);
  a2s::AresOptions o;
  o.servers = "127.0.0.1:" + std::to_string(dns.Port());
  o.hostsFile = false;
  o.search = false;
  o.attemptTimeout = 20s;  // the resolver itself would wait far longer
  o.attempts = 1;
  a2s::SetResolver(a2s::NewAresResolver(o));
  const auto t0 = Clock::now();
  auto [ips, err] = a2s::lookup("silent.test");
  const auto took = Clock::now() - t0;
  EXPECT_TRUE(i18n::Is(err, a2s::ErrTimeout())) << msg(err);
  EXPECT_GE(took, 4500ms);
  EXPECT_LT(took, 8s);
}

// The cache's clock, moved by the tests.
struct FakeClock {
  // The clock only ages cache records. LookupIPs takes its deadline from the real steady clock, so
  // advancing this one never times out a lookup.
  FakeClock() {
    a2s::SetDNSClock([this] { return Clock::time_point(std::chrono::nanoseconds(now.load())); });
  }
  // The installed lambda points at this object, so it must be replaced before the object is gone.
  ~FakeClock() { a2s::SetDNSClock(nullptr); }
  void Advance(Clock::duration d) { now += std::chrono::duration_cast<std::chrono::nanoseconds>(d).count(); }
  std::atomic<int64_t> now{std::chrono::nanoseconds(1h).count()};
};

// The fake clock is a member and thus in place before SetUp and before any record is stored, so
// every record's age is measured on one clock.
class Cache : public ::testing::Test {
 protected:
  void SetUp() override {
    a2s::ClearDNSCache();
    table->Set("gamehost", {{"192.0.2.1"}});
    table->Set("broken", {{}, true});
    a2s::SetResolver(table);
  }
  std::shared_ptr<TableResolver> table = std::make_shared<TableResolver>();
  FakeClock clock;
};

// A record counts while its age is strictly below ten minutes. A hit does not renew it: the reads
// at 10min - 1ns leave the stored time alone, and one nanosecond later the record is erased.
TEST_F(Cache, AnswersCountForTenMinutes) {
  EXPECT_EQ(a2s::LookupIPs("GameHost").first, (Ips{"192.0.2.1"}));
  EXPECT_EQ(table->Calls("GameHost"), 1);  // asked as written, stored lower-cased
  clock.Advance(10min - 1ns);
  EXPECT_EQ(a2s::LookupIPs("gamehost").first, (Ips{"192.0.2.1"}));
  EXPECT_EQ(a2s::CachedIPs("GAMEHOST"), (Ips{"192.0.2.1"}));
  EXPECT_EQ(table->Calls(), 1);
  clock.Advance(1ns);  // exactly ten minutes old: expired
  EXPECT_FALSE(a2s::cachedLookup("gamehost"));
  EXPECT_TRUE(a2s::CachedIPs("gamehost").empty());
  EXPECT_EQ(a2s::LookupIPs("gamehost").first, (Ips{"192.0.2.1"}));
  EXPECT_EQ(table->Calls(), 2);
}

TEST_F(Cache, FailuresCountForThirtySeconds) {
  auto [ips, err] = a2s::LookupIPs("broken");
  ASSERT_TRUE(err);
  clock.Advance(29s);
  auto [again, err2] = a2s::LookupIPs("BROKEN");
  EXPECT_EQ(err2, err);  // the cached failure itself
  // CachedIPs gives nothing for a failure, although cachedLookup still returns the record.
  EXPECT_TRUE(a2s::CachedIPs("broken").empty());
  const auto entry = a2s::cachedLookup("broken");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->err, err);
  EXPECT_EQ(table->Calls(), 1);
  // Now 30 seconds old, the failure has expired and the resolver is asked again.
  clock.Advance(1s);
  EXPECT_TRUE(a2s::LookupIPs("broken").second);
  EXPECT_EQ(table->Calls(), 2);
}

// A lookup ended by its caller's stop says nothing about the name: the next
// lookup asks the resolver again.
TEST_F(Cache, ALookupEndedByAStopIsNotCached) {
  table->SetDelay(10s);
  utils::Stop stop = utils::NewStop();
  std::thread raiser([&] {
    // Waits until the resolver has been called, so that the stop cuts off a running lookup and
    // does not precede it. The 5-second bound keeps the thread from spinning forever.
    for (auto end = Clock::now() + 5s; table->Calls() == 0 && Clock::now() < end;) std::this_thread::sleep_for(1ms);
    stop->Raise();
  });
  const auto t0 = Clock::now();
  EXPECT_TRUE(a2s::LookupIPs("gamehost", stop).second);
  raiser.join();
  EXPECT_LT(Clock::now() - t0, 5s);
  EXPECT_FALSE(a2s::cachedLookup("gamehost"));
  table->SetDelay(0ms);
  EXPECT_EQ(a2s::LookupIPs("gamehost").first, (Ips{"192.0.2.1"}));
  EXPECT_EQ(table->Calls(), 2);
}

TEST_F(Cache, AnotherResolverStartsWithoutTheOldAnswers) {
  EXPECT_EQ(a2s::LookupIPs("gamehost").first, (Ips{"192.0.2.1"}));
  auto other = std::make_shared<TableResolver>();
  other->Set("gamehost", {{"192.0.2.2"}});
  a2s::SetResolver(other);
  EXPECT_TRUE(a2s::CachedIPs("gamehost").empty());
  EXPECT_EQ(a2s::LookupIPs("gamehost").first, (Ips{"192.0.2.2"}));
  EXPECT_EQ(other->Calls(), 1);
}

TEST_F(Cache, LiteralsAndMissesNeverAskTheResolver) {
  EXPECT_EQ(a2s::LookupIPs("192.0.2.9").first, (Ips{"192.0.2.9"}));
  EXPECT_EQ(a2s::CachedIPs("::1"), (Ips{"::1"}));
  // Literals return before the cache is touched, so no record is left behind.
  EXPECT_FALSE(a2s::cachedLookup("192.0.2.9"));
  EXPECT_TRUE(a2s::CachedIPs("gamehost").empty());  // a miss: not resolved
  EXPECT_EQ(table->Calls(), 0);
}

TEST(CacheWithNameServer, AFailureIsNotAskedAgainWithinThirtySeconds) {
  a2s::ClearDNSCache();
  FakeDNS dns;
  a2s::SetResolver(dns.NewResolver());
  EXPECT_TRUE(a2s::LookupIPs("nowhere.test").second);
  // One lookup asks for both address families and may send several queries, so the later check
  // compares with this count and not with 1.
  const int asked = dns.Queries("nowhere.test");
  EXPECT_GE(asked, 1);
  EXPECT_TRUE(a2s::LookupIPs("nowhere.test").second);
  EXPECT_TRUE(a2s::LookupIPs("NoWhere.test").second);
  EXPECT_EQ(dns.Queries("nowhere.test"), asked);
}

// The list holds 80 name texts and two literals. Ports are stripped before duplicates are dropped
// and literals are skipped, which leaves 40 lookups.
TEST(Prefetch, SixteenAtATimeEachNameOnce) {
  a2s::ClearDNSCache();
  auto table = std::make_shared<TableResolver>();
  std::vector<std::string> list;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "host" + std::to_string(i) + ".test";
    table->Set(name, {{"192.0.2." + std::to_string(i + 1)}});
    list.push_back(name + ":27015");
    list.push_back(name);  // the same host again
  }
  list.push_back("192.0.2.200:27015");
  list.push_back("[::1]:27016");
  // The delay makes lookups overlap; with instant answers the peak could stay at one even with
  // many workers.
  table->SetDelay(50ms);
  a2s::SetResolver(table);

  a2s::prefetch(list);
  EXPECT_EQ(table->Calls(), 40);
  // A loaded machine may start the lookups slowly; the bound is what matters.
  EXPECT_LE(table->PeakParallel(), 16);
  EXPECT_GT(table->PeakParallel(), 1);
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(a2s::CachedIPs("host" + std::to_string(i) + ".test"), (Ips{"192.0.2." + std::to_string(i + 1)}));
  // An empty list must return before the workers are counted, since min(16, 0) - 1 would wrap
  // around in size_t.
  a2s::prefetch({});
}

}  // namespace
