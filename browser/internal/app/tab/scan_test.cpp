// The scan against a farm of the tests' own game servers on 127.0.0.1:
// loading, keeping known state, bounded passes, stopping and winding down.
#include <gtest/gtest.h>

#include <thread>

#include "internal/a2s/fake_farm.h"
#include "internal/app/tab/test_support.h"

namespace tab {
namespace {

using namespace std::chrono_literals;
using a2s::fake::Behaviour;
using a2s::fake::InfoBody;
using testing::addresses;
using testing::eventually;
using testing::Fixture;
using Clock = std::chrono::steady_clock;

// Game servers on 127.0.0.1, each answering with its own body after its own
// delay, or not at all.
class Farm {
 public:
  // Runs real scans against local fake servers whose answers, delays and silences are set per
  // index by a plan. Sources built from the farm's records go into Scan, which blocks; tests that
  // need to act in the middle of a scan run it on a second thread and wait for a visible state
  // before they go on. The fixture's host records statuses, flashes and counters, and the checks
  // read the table under its lock or through copies.
  struct Plan {
    std::function<InfoBody(int)> body = [](int i) {
      InfoBody b;
      b.name = "Farm " + std::to_string(100 + i);
      b.players = static_cast<uint8_t>(i % 7);
      b.maxPlayers = 16;
      return b;
    };
    std::function<std::chrono::milliseconds(int)> delay = [](int) { return 0ms; };
    std::function<bool(int)> silent = [](int) { return false; };
  };

  Farm(int n, const Plan& plan)
      : farm_(n, [&](int i) {
          Behaviour b;
          b.kind = plan.silent(i) ? Behaviour::Kind::Silent : Behaviour::Kind::Answer;
          b.delay = plan.delay(i);
          b.info = plan.body(i);
          return b;
        }) {}
  explicit Farm(int n) : Farm(n, Plan{}) {}

  std::string address(int i) const { return farm_.Address(i); }
  int requests() { return static_cast<int>(farm_.TotalRequests()); }
  // Fresh records as a page's source makes them: not queried yet.
  ServerList records() const {
    ServerList out;
    for (int i = 0; i < farm_.Size(); ++i) {
      auto s = std::make_shared<model::GameServer>();
      s->IP = "127.0.0.1";
      s->Port = farm_.Port(i);
      s->DisplayAddress = address(i);
      out.push_back(s);
    }
    return out;
  }

 private:
  a2s::fake::FakeFarm farm_;
};

// Wraps a list maker as a source whose load always succeeds. The maker runs again on each load,
// and loads counts how often Scan got that far.
Source sourceOf(std::function<ServerList()> make, std::atomic<int>* loads = nullptr) {
  Source s;
  s.Load = [make, loads](const utils::Stop&) {
    if (loads) ++*loads;
    return std::make_pair(make(), true);
  };
  return s;
}

int answered(Tab& t) {
  // Taken under the shared lock because tests call this while query threads are still writing.
  // Silent servers are queried but not alive, so they do not count.
  return t.rlock([&] {
    int n = 0;
    for (const auto& s : t.allLocked()) n += s->Queried && s->Alive;
    return n;
  });
}

TEST(Scan, FarmFillsTheTableAndTheCounts) {
  Farm farm(20);
  Fixture f;
  f.host->cfg.ScanRefreshMs = 100;
  std::atomic<int> afterLoad{0}, afterScan{0};
  Source src = sourceOf([&] { return farm.records(); });
  src.ShowLoading = true;
  src.AfterLoad = [&] { ++afterLoad; };
  src.AfterScan = [&] { ++afterScan; };
  // Scan returns only after its final pass, so the checks below need no waiting.
  f.t->Scan(src);

  EXPECT_EQ(answered(*f.t), 20);
  EXPECT_EQ(f.host->get(f.host->statuses).front(), "Loading server list...");
  EXPECT_EQ(f.host->lastStatus(), "Show: 20 | Online: 20 | All: 20");
  EXPECT_EQ(afterLoad.load(), 1);
  EXPECT_EQ(afterScan.load(), 1);
  EXPECT_EQ(f.host->scanStarted.load(), 1);
  EXPECT_FALSE(f.t->IsScanning());
  EXPECT_FALSE(f.t->IsLoading());
  auto snap = f.t->Lookup(farm.address(3));
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->Name, "Farm 103");
  EXPECT_EQ(snap->Players, 3);

  f.t->SortByColumn("players");
  ServerList rows = f.t->Rows();
  ASSERT_EQ(rows.size(), 20u);
  // Player counts are the index modulo 7, so 20 servers contain ties and equal neighbours must be
  // allowed.
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1]->Players, rows[i]->Players);
  filterState st = f.t->filters();
  // Names run from Farm 100 to Farm 119, so ten of them, 110 to 119, match. The lower case shows
  // that the search ignores case.
  st.search = "farm 11";
  f.t->setFilters(st);
  f.t->ApplyFilters();
  EXPECT_EQ(f.t->Rows().size(), 10u);
}

TEST(Scan, PassesFollowTheTickerNotTheAnswers) {
  // Answers spread over about a second.
  Farm::Plan plan;
  // The last of the 40 servers answers after 25 * 39 = 975 ms, well inside the 3 s timeout.
  plan.delay = [](int i) { return std::chrono::milliseconds(25 * i); };
  Farm farm(40, plan);
  Fixture f;
  f.host->cfg.ScanRefreshMs = 100;
  f.host->querier.Timeout = 3s;
  auto t0 = Clock::now();
  f.t->Scan(sourceOf([&] { return farm.records(); }));
  auto took = Clock::now() - t0;
  EXPECT_EQ(answered(*f.t), 40);
  // One pass after loading, one per tick, one at the end.
  size_t passes = f.host->get(f.host->statuses).size();
  size_t ticks = static_cast<size_t>(took / 100ms);
  // A scan of 1000 ms has 10 ticks and may show up to 13 passes; a pass for each answer would give
  // at least 40.
  EXPECT_LE(passes, ticks + 3) << "took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  EXPECT_GE(passes, 4u) << "the ticker refilters during the scan";
  EXPECT_LT(passes, 40u);
}

TEST(Scan, NotShownDoesNothing) {
  Fixture f;
  // The host now shows another page than the table's, so Scan must leave before it touches any
  // state or tells the host anything.
  f.host->setCurrent("favorites");
  std::atomic<int> loads{0};
  f.t->Scan(sourceOf([] { return ServerList{}; }, &loads));
  EXPECT_EQ(loads.load(), 0);
  EXPECT_EQ(f.host->scanStarted.load(), 0);
  EXPECT_EQ(f.host->scanStateChanged.load(), 0);
  EXPECT_TRUE(f.host->get(f.host->statuses).empty());
  EXPECT_FALSE(f.t->IsLoading());
}

TEST(Scan, EmptyAndFailedSources) {
  Fixture f(Spec{.Name = "favorites", .EmptyStatusKey = "label_favorites_empty"});
  f.t->SetServers({testing::server("10.0.0.1:1", "kept")});
  f.t->ApplyFilters();

  Source failed;
  failed.Load = [](const utils::Stop&) { return std::make_pair(ServerList{}, false); };
  f.t->Scan(failed);
  // The load reports false, so Scan returns before replacing the records.
  EXPECT_EQ(addresses(f.t->Rows()), std::vector<std::string>{"10.0.0.1:1"}) << "a failed load keeps the rows";

  f.t->Scan(sourceOf([] { return ServerList{}; }));
  EXPECT_TRUE(f.t->Rows().empty());
  EXPECT_EQ(f.host->lastStatus(), "Favorites list is empty");
  // An empty list ends the scan before the ticker starts, so the interval was never set.
  EXPECT_EQ(f.t->refreshEvery(), 0ms) << "no ticker for no servers";
  EXPECT_FALSE(f.t->IsLoading());
}

TEST(Scan, SecondScanWhileQueryingIsDropped) {
  Farm::Plan plan;
  // Long enough for the second request to arrive while the first scan still waits for its answers.
  plan.delay = [](int) { return 400ms; };
  Farm farm(5, plan);
  Fixture f;
  f.host->querier.Timeout = 3s;
  std::atomic<int> first{0}, second{0};
  std::thread a([&] { f.t->Scan(sourceOf([&] { return farm.records(); }, &first)); });
  // Five requests prove that the first scan is past loading and really querying.
  ASSERT_TRUE(eventually([&] { return f.t->IsScanning() && farm.requests() >= 5; }));
  auto t0 = Clock::now();
  f.t->Scan(sourceOf([&] { return farm.records(); }, &second));
  // Well under the 400 ms delay, so the second call returned at once instead of waiting for the
  // first.
  EXPECT_LT(Clock::now() - t0, 200ms);
  EXPECT_EQ(second.load(), 0);
  a.join();
  EXPECT_EQ(first.load(), 1);
  EXPECT_EQ(answered(*f.t), 5) << "the first scan went on undisturbed";
}

TEST(Scan, StopDuringQueriesKeepsAnswersAndStartsNoMore) {
  Farm::Plan plan;
  // Five servers answer at once and 25 hang for 3 s. The 5 s timeout is longer still, so only the
  // stop can end those queries early.
  plan.delay = [](int i) { return i < 5 ? 0ms : 3000ms; };
  Farm farm(30, plan);
  Fixture f;
  f.host->cfg.ConcurrentLoads = 10;
  f.host->querier.Timeout = 5s;
  std::atomic<int> afterScan{0};
  Source src = sourceOf([&] { return farm.records(); });
  src.AfterScan = [&] { ++afterScan; };
  Clock::time_point stopped;
  std::thread a([&] { f.t->Scan(src); });
  // With 10 slots, the five quick answers free their places and ten slow queries then fill them: 5
  // + 10 = 15 requests, with 15 servers not yet asked.
  ASSERT_TRUE(eventually([&] { return answered(*f.t) == 5 && farm.requests() >= 15; }));
  int sent = farm.requests();
  stopped = Clock::now();
  f.t->StopScan();
  EXPECT_FALSE(f.t->IsScanning());
  a.join();
  EXPECT_LT(Clock::now() - stopped, 2s) << "pending queries end with the stop";
  // Gives a query wrongly started after the stop time to reach the farm.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(farm.requests(), sent) << "no query starts after the stop";
  EXPECT_EQ(f.host->get(f.host->flashes), std::vector<std::string>{"Stopped!"});
  // The stopped scan returns before its AfterScan step, but the five answers already written stay.
  EXPECT_EQ(afterScan.load(), 0);
  EXPECT_EQ(answered(*f.t), 5);
  EXPECT_FALSE(f.t->IsLoading());
}

TEST(Scan, ScanAfterStopWaitsForTheWindDown) {
  Fixture f;
  testing::Gate loading;
  Clock::time_point released;
  Source slow;
  slow.Load = [&](const utils::Stop& stop) {
    loading.open();
    stop->WaitFor(10s);
    // During this time scanning is already off while loading is still on, the state in which a new
    // scan waits. The table's wait must outlast it, or the second scan would give up.
    std::this_thread::sleep_for(300ms);  // a source that takes its time to notice
    released = Clock::now();
    return std::make_pair(ServerList{}, false);
  };
  std::thread a([&] { f.t->Scan(slow); });
  // Makes sure the stop hits the first scan inside its load and not before it began.
  ASSERT_TRUE(loading.wait());
  f.t->StopScan();
  Clock::time_point loadedAt;
  Source next = sourceOf([&] {
    loadedAt = Clock::now();
    return ServerList{testing::server("127.0.0.1:1", "next")};
  });
  f.t->Scan(next);
  // The join also makes it sound to read released, which the other thread wrote.
  a.join();
  // A time still at its default means that the second load never ran.
  ASSERT_NE(loadedAt, Clock::time_point{}) << "the second scan ran";
  EXPECT_GE(loadedAt, released);
}

TEST(Scan, ReloadShowsKnownStateAtOnce) {
  Farm::Plan plan;
  // Server 1 gives a known failure, so the reload is tested with both an answered and an
  // unanswered record.
  plan.silent = [](int i) { return i == 1; };
  Farm farm(3, plan);
  Fixture f;
  f.host->querier.Timeout = 300ms;
  f.t->Scan(sourceOf([&] { return farm.records(); }));
  ASSERT_EQ(answered(*f.t), 2);

  std::optional<model::GameServer> seen0, seen1;
  Source again = sourceOf([&] { return farm.records(); });
  // AfterLoad runs before the second scan sends any query, and the farm's records are fresh each
  // time. What is seen here can only have been carried over from the first scan.
  again.AfterLoad = [&] {
    seen0 = f.t->Lookup(farm.address(2));
    seen1 = f.t->Lookup(farm.address(1));
  };
  f.t->Scan(again);
  ASSERT_TRUE(seen0 && seen1);
  EXPECT_TRUE(seen0->Queried && seen0->Alive);
  EXPECT_EQ(seen0->Players, 2);
  EXPECT_EQ(seen0->Name, "Farm 102");
  // The failed state is kept too: queried, but not alive.
  EXPECT_TRUE(seen1->Queried);
  EXPECT_FALSE(seen1->Alive);
}

TEST(Scan, ConcurrencyAndRefreshFromTheSettings) {
  struct Case {
    int64_t setting;
    size_t servers;
    int want;
  };
  for (const Case& c :
       std::vector<Case>{{0, 100, 50}, {50, 10, 10}, {1001, 2000, 50}, {1000, 2000, 1000}, {3, 10, 3}}) {
    config::Config cfg;
    cfg.ConcurrentLoads = c.setting;
    EXPECT_EQ(Tab::ConcurrencyFor(cfg, c.servers), c.want) << c.setting << " " << c.servers;
  }

  // Ten servers that never answer, with the default of 50: all ten are asked
  // while none has answered or timed out, so they were in flight at once.
  Farm::Plan plan;
  plan.silent = [](int) { return true; };
  Farm farm(10, plan);
  Fixture f;
  f.host->cfg.ConcurrentLoads = 0;
  f.host->cfg.ScanRefreshMs = 50;
  // Longer than the 20 s wait below, so no slot can be freed by a timeout before the ten requests
  // are counted.
  f.host->querier.Timeout = 30s;
  std::thread a([&] { f.t->Scan(sourceOf([&] { return farm.records(); })); });
  EXPECT_TRUE(eventually([&] { return farm.requests() == 10; }, 20s));
  // The setting of 50 ms comes back as 250 ms, so too small an interval is not used as written.
  EXPECT_TRUE(eventually([&] { return f.t->refreshEvery() == 250ms; }));
  // Without the stop, the join would have to sit through the 30 s timeouts.
  f.t->StopScan();
  a.join();
}

TEST(Scan, FailureInsideTheSourceReturnsTheTableToIdle) {
  Fixture f;
  Source bad;
  bad.Load = [](const utils::Stop&) -> std::pair<ServerList, bool> { throw std::runtime_error("broken list"); };
  // The exception passes through Scan to the caller, and the scope guards reset both states on the
  // way.
  EXPECT_THROW(f.t->Scan(bad), std::runtime_error);
  EXPECT_FALSE(f.t->IsLoading());
  EXPECT_FALSE(f.t->IsScanning());
  f.t->Scan(sourceOf([] { return ServerList{testing::server("127.0.0.1:1", "x")}; }));
  EXPECT_EQ(f.t->Rows().size(), 1u) << "the next scan runs";
}

TEST(Scan, SingleRefreshUpdatesOrLeavesTheRow) {
  Farm::Plan plan;
  plan.silent = [](int i) { return i == 1; };
  plan.body = [](int i) {
    InfoBody b;
    b.name = "fresh";
    b.players = 11;
    return b;
  };
  Farm farm(2, plan);
  Fixture f;
  f.host->querier.Timeout = 200ms;
  ServerList list = farm.records();
  for (auto& s : list) {
    s->Name = "old";
    s->Players = 1;
    // The records start as known and alive, so any change to the silent one would show.
    s->Queried = s->Alive = true;
  }
  f.t->SetServers(list);
  f.t->RefreshServer(list[0]);
  f.t->RefreshServer(list[1]);
  // Each refresh runs on its own thread and ends in a filter pass, whether it got an answer or
  // not, so the statuses tell when they are done.
  ASSERT_TRUE(eventually([&] { return f.host->get(f.host->statuses).size() >= 2; }));
  ASSERT_TRUE(eventually([&] { return f.t->Lookup(farm.address(0))->Name == "fresh"; }));
  EXPECT_EQ(f.t->Lookup(farm.address(0))->Players, 11);
  auto silent = f.t->Lookup(farm.address(1));
  // Read only after the passes above; right after the call, an unchanged name would prove nothing.
  EXPECT_EQ(silent->Name, "old");
  EXPECT_TRUE(silent->Alive) << "a failed single refresh leaves the record as it was";
  EXPECT_EQ(f.t->Rows().size(), 2u);
}

}  // namespace
}  // namespace tab
