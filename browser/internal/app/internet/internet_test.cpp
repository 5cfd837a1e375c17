// The internet page's load against a fake UDP master, sort-rank lists and a
// report receiver on loopback, with "MasterCache.json" in a temporary data
// folder. Listed addresses are public-looking and are collected, never
// queried: the scan's query step is not run here.
#include "internal/app/internet/internet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "internal/a2s/fake_dns.h"
#include "internal/a2s/fake_server.h"
#include "internal/a2s/resolver.h"
#include "internal/app/internet/test_pages.h"
#include "internal/app/internet/test_shot.h"
#include "internal/utils/web/fake_http.h"

namespace internet {
namespace {

using namespace std::chrono_literals;
using a2s::fake::Bytes;
using a2s::fake::FakeServer;
using Strings = std::vector<std::string>;
using tab::testing::addresses;
using tab::testing::eventually;

// The address bytes in written order and the port as a plain number; page() puts the port on the
// wire high byte first.
struct Rec {
  uint8_t a, b, c, d;
  uint16_t port;
};

// One master reply page; an all-zero record ends the list.
Bytes page(const std::vector<Rec>& recs) {
  // Six header bytes, then six per record. Port 27015 is 0x6987, so it goes out as 0x69, 0x87.
  Bytes out = {0xFF, 0xFF, 0xFF, 0xFF, 0x66, 0x0A};
  for (const Rec& r : recs)
    out.insert(out.end(), {r.a, r.b, r.c, r.d, static_cast<uint8_t>(r.port >> 8), static_cast<uint8_t>(r.port)});
  return out;
}

// Works on a copy, so a test can compare contents without regard to order and still have the
// original order.
Strings sorted(Strings s) {
  std::sort(s.begin(), s.end());
  return s;
}

queue::List listOf(const Strings& addrs) {
  queue::List l;
  for (const auto& a : addrs) l.add(a, "");
  return l;
}

// A master that answers the first page with the records and the end mark.
std::unique_ptr<FakeServer> masterOf(std::vector<Rec> recs, bool complete = true) {
  return std::make_unique<FakeServer>([recs, complete](const Bytes&, int index) {
    // With complete false only the first request is answered. Later ones get an empty reply, so
    // the querier runs into its page time-out.
    if (index > 0 && !complete) return FakeServer::Reply();
    // The captured records are const and serve every request, so the end mark goes onto a copy.
    std::vector<Rec> all = recs;
    if (complete) all.push_back({0, 0, 0, 0, 0});
    return FakeServer::Reply().Send(page(all));
  });
}

std::string addrOf(const FakeServer& s) { return "127.0.0.1:" + std::to_string(s.Port()); }

// A page over a fake host, a temporary data folder and loopback sources.
struct Fixture {
  Fixture() {
    i18n::SetLanguage("en");
    // Makes the internet page the one on show; a refresh of a page that is not shown loads
    // nothing.
    host->setCurrent("internet");
    host->cfg.CacheServers = "1h";
    // The defaults are emptied so that no test asks real servers. A test fills in what it needs
    // before it calls make(), which copies the sources.
    sources.Masters = {};
    sources.SortUrls = {};
    sources.MetricsUrls = {};
    // Short, so that tests with a silent master end quickly.
    sources.PageTimeout = 300ms;
    // Reads the fixture's now at each call. The page keeps this function, so the fixture must
    // outlive the page.
    sources.Now = [this] { return now; };
  }
  std::shared_ptr<Page> make() { return New(host, mu, sources); }
  std::pair<tab::ServerList, bool> load(Page& p, loadState& st, const utils::Stop& stop = utils::NewStop()) {
    return p.load(stop, st);
  }
  // Writes a cache file that is age old on the fixture's clock. With an age of 1h the timestamp is
  // 1700000000 - 3600 = 1699996400.
  void writeCache(const Strings& servers, std::chrono::seconds age) {
    const int64_t ts = std::chrono::duration_cast<std::chrono::seconds>((now - age).time_since_epoch()).count();
    std::string text = "{\"timestamp\": " + std::to_string(ts) + ", \"servers\": [";
    // Each entry after the first brings its own comma, so an empty list still gives valid JSON.
    for (size_t i = 0; i < servers.size(); ++i) text += (i ? ", \"" : "\"") + servers[i] + "\"";
    data.write("MasterCache.json", text + "]}");
  }

  // Members are destroyed in reverse order, so this one goes last, after the data folder and the
  // report receiver.
  pagetest::NetworkSettle settle;
  pagetest::DataDir data;
  web::fake::HttpServer metrics{[](const web::fake::Request&, web::fake::Conn& c) { web::fake::Respond(c, 200, ""); }};
  std::shared_ptr<tab::testing::FakeHost> host = std::make_shared<tab::testing::FakeHost>();
  std::shared_ptr<std::shared_mutex> mu = std::make_shared<std::shared_mutex>();
  Sources sources;
  // A fixed clock makes cache ages exact, so the tests can check the very second at which a cache
  // turns stale.
  std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
};

TEST(InternetSpec, DescribesThePage) {
  tab::Spec s = PageSpec();
  EXPECT_EQ(s.Name, "internet");
  EXPECT_EQ(s.LabelKey, "tab_internet");
  EXPECT_EQ(s.EmptyStatusKey, "label_internet_empty");
  EXPECT_EQ(s.Columns, tab::DefaultColumns);
  EXPECT_FALSE(s.Widths);
  EXPECT_EQ(s.DefaultSort, "");
  EXPECT_TRUE(s.CanAddFavorite);
  EXPECT_FALSE(s.CanAutoUpdate);
  EXPECT_FALSE(s.Remove);
  EXPECT_EQ(s.Icon, ui::IconInternet);
}

TEST(InternetCache, DurationsOfTheCodes) {
  EXPECT_EQ(cacheDurationOf("none"), 0ns);
  EXPECT_EQ(cacheDurationOf("15min"), 15min);
  // Five years are counted as 5 * 365 = 1825 days, without leap days.
  EXPECT_EQ(cacheDurationOf("5y"), std::chrono::hours(24 * 1825));
  // A code missing from the table gives the same 0 as "none".
  EXPECT_EQ(cacheDurationOf("2weeks"), 0ns);
}

TEST(InternetMerge, AddsUnknownRankedAddressesInByteOrder) {
  lists::SortMap ranks{{"9.9.9.9:27015", {5, ""}}, {"1.1.1.1:27015", {0, ""}}, {"5.5.5.5:27015", {1, ""}}};
  EXPECT_EQ(mergeSortListed({"5.5.5.5:27015", "3.3.3.3:27015"}, ranks),
            (Strings{"5.5.5.5:27015", "3.3.3.3:27015", "1.1.1.1:27015", "9.9.9.9:27015"}));
  // With an empty map the unsorted input must come back untouched.
  EXPECT_EQ(mergeSortListed({"b", "a"}, {}), (Strings{"b", "a"}));
}

TEST(InternetLoad, NoCacheAsksTheMastersShufflesAndNeverWritesTheCache) {
  Fixture f;
  f.host->cfg.CacheServers = "none";
  std::vector<Rec> recs;
  Strings want;
  for (uint8_t i = 1; i <= 40; ++i) {
    recs.push_back({1, 2, 3, i, 27015});
    want.push_back("1.2.3." + std::to_string(i) + ":27015");
  }
  f.writeCache({"8.8.8.8:27015"}, 1s);  // young, but caching is off
  auto master = masterOf(recs);
  f.sources.Masters = listOf({addrOf(*master)});
  auto p = f.make();

  bool shuffled = false;
  for (int round = 0; round < 2; ++round) {
    loadState st;
    auto [records, ok] = f.load(*p, st);
    ASSERT_TRUE(ok);
    EXPECT_EQ(sorted(addresses(records)), sorted(want));
    // With no ranks the records must follow the loaded list one to one, without any sorting.
    EXPECT_EQ(addresses(records), st.masterList);
    if (st.masterList != sorted(want)) shuffled = true;
    EXPECT_FALSE(st.fromCache);
    EXPECT_TRUE(st.complete);
    for (const auto& r : records) {
      EXPECT_EQ(r->SortRank, kUnlistedRank);
      EXPECT_FALSE(r->Queried);
    }
    // The file already holds the list written above, so the check is that its bytes stay the same,
    // not that it is missing.
    std::string before = f.data.read("MasterCache.json");
    p->afterScan(st);
    EXPECT_EQ(f.data.read("MasterCache.json"), before) << "cache code none never writes";
  }
  EXPECT_TRUE(shuffled) << "40 addresses came twice in the masters' sorted order";
  // One request per round at least: the second load may not reuse the list of the first.
  EXPECT_GE(master->Requests().size(), 2u) << "asked on every refresh";
}

TEST(InternetLoad, CacheAgeAtTheDurationIsStaleOneSecondYoungerIsUsed) {
  Fixture f;
  auto master = masterOf({{7, 7, 7, 7, 27015}});
  f.sources.Masters = listOf({addrOf(*master)});
  auto p = f.make();
  const Strings cached{"5.5.5.5:27015", "4.4.4.4:27015", "6.6.6.6:27015"};

  // An age of 3599 s against a duration of 3600 s, the oldest that whole seconds still allow.
  f.writeCache(cached, 1h - 1s);
  loadState young;
  auto [fromCache, ok] = f.load(*p, young);
  ASSERT_TRUE(ok);
  EXPECT_EQ(addresses(fromCache), cached) << "a cached list keeps its saved order";
  EXPECT_TRUE(young.fromCache);
  // No request at all shows that a usable cache keeps the masters out of it.
  EXPECT_EQ(master->Requests().size(), 0u);

  // The same page and clock, only one second older. The master's single server in the result shows
  // where the list came from.
  f.writeCache(cached, 1h);
  loadState stale;
  auto [fresh, ok2] = f.load(*p, stale);
  ASSERT_TRUE(ok2);
  EXPECT_EQ(addresses(fresh), Strings{"7.7.7.7:27015"});
  EXPECT_FALSE(stale.fromCache);
  EXPECT_EQ(stale.cacheDuration, 1h);
}

TEST(InternetLoad, EmptyOrDamagedCacheIsIgnored) {
  // One text is valid but lists no servers, the other cannot be parsed. The first carries the
  // fixture's own time, so its age is 0 and only the empty list can rule it out.
  for (const std::string& text : {std::string("{\"timestamp\": 1700000000, \"servers\": []}"), std::string("{oops")}) {
    // A new fixture each round, so the second text does not meet anything the first one left
    // behind.
    Fixture f;
    f.data.write("MasterCache.json", text);
    auto master = masterOf({{7, 7, 7, 7, 27015}});
    f.sources.Masters = listOf({addrOf(*master)});
    auto p = f.make();
    loadState st;
    auto [records, ok] = f.load(*p, st);
    ASSERT_TRUE(ok) << text;
    EXPECT_EQ(addresses(records), Strings{"7.7.7.7:27015"}) << text;
    EXPECT_FALSE(st.fromCache);
  }
}

TEST(InternetLoad, AfterScanSavesOnlyACompleteFetchedListWithoutAdditions) {
  Fixture f;
  auto master = masterOf({{1, 1, 1, 1, 27015}, {2, 2, 2, 2, 27015}, {3, 3, 3, 3, 27015}});
  // Ranks a server the master does not name, so it can only come in through the merge.
  web::fake::HttpServer sort(
      [](const web::fake::Request&, web::fake::Conn& c) { web::fake::Respond(c, 200, "9.9.9.9:27015 TOP #ff0000\n"); });
  f.sources.Masters = listOf({addrOf(*master)});
  f.sources.SortUrls = listOf({sort.URL("/sort.txt")});
  auto p = f.make();
  loadState st;
  auto [records, ok] = f.load(*p, st);
  ASSERT_TRUE(ok);
  // Three servers from the master and one from the sort list.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0]->Address(), "9.9.9.9:27015");
  p->afterScan(st);
  store::MasterCacheLoad saved = store::LoadMasterCache();
  ASSERT_FALSE(saved.err);
  EXPECT_EQ(saved.cache->Servers, st.masterList) << "the shuffled order, without the sort-listed addition";
  EXPECT_EQ(sorted(saved.cache->Servers), (Strings{"1.1.1.1:27015", "2.2.2.2:27015", "3.3.3.3:27015"}));

  // Served from that cache, the load does not renew it.
  loadState again;
  // A new state on the same page: the list now comes from the file that afterScan has just
  // written.
  auto [cachedRecs, ok2] = f.load(*p, again);
  ASSERT_TRUE(ok2);
  EXPECT_TRUE(again.fromCache);
  std::string before = f.data.read("MasterCache.json");
  p->afterScan(again);
  // Unchanged bytes mean that the timestamp was not renewed either, so a cache cannot stay young
  // merely by being used.
  EXPECT_EQ(f.data.read("MasterCache.json"), before);
}

TEST(InternetLoad, PartialMasterAnswerIsShownButNeverCached) {
  Fixture f;
  // One page, then silence: the list never ends.
  auto master = masterOf({{1, 1, 1, 1, 27015}, {2, 2, 2, 2, 27015}}, false);
  f.sources.Masters = listOf({addrOf(*master)});
  auto p = f.make();
  loadState st;
  // The second page request goes unanswered and times out after 300 ms. The two servers of the
  // first page must still be shown.
  auto [records, ok] = f.load(*p, st);
  ASSERT_TRUE(ok);
  EXPECT_EQ(records.size(), 2u);
  EXPECT_FALSE(st.complete);
  p->afterScan(st);
  // No cache was written by the test, so the file can exist only if afterScan saved the partial
  // list.
  EXPECT_FALSE(f.data.has("MasterCache.json"));
}

TEST(InternetLoad, RanksPutListedServersFirstWithColoursAndKeepListOrderForTheRest) {
  Fixture f;
  // Loaded from the cache because that path does not shuffle, which makes the expected order below
  // exact.
  f.writeCache({"4.4.4.4:27015", "3.3.3.3:27015", "2.2.2.2:27015", "1.1.1.1:27015"}, 1s);
  web::fake::HttpServer sort([](const web::fake::Request&, web::fake::Conn& c) {
    web::fake::Respond(c, 200,
                       "# ranks\n"
                       "2.2.2.2:27015 END #00ff00\n"
                       "8.8.8.8:27015 MID\n"
                       "1.1.1.1:27015 TOP #112233\n");
  });
  f.sources.SortUrls = listOf({sort.URL("/sort.txt")});
  auto p = f.make();
  loadState st;
  auto [records, ok] = f.load(*p, st);
  ASSERT_TRUE(ok);
  EXPECT_EQ(addresses(records),
            (Strings{"1.1.1.1:27015", "8.8.8.8:27015", "2.2.2.2:27015", "4.4.4.4:27015", "3.3.3.3:27015"}));
  EXPECT_EQ(records[0]->SortRank, 0);
  EXPECT_EQ(records[0]->HighlightColor, "#112233");
  EXPECT_EQ(records[1]->SortRank, 1000000) << "listed although no master knows it";
  EXPECT_EQ(records[1]->HighlightColor, "");
  EXPECT_EQ(records[2]->SortRank, 2000000) << "an END entry still precedes every unlisted server";
  // The list gives the colour in lower case; the record carries it in upper case.
  EXPECT_EQ(records[2]->HighlightColor, "#00FF00");
  EXPECT_EQ(records[3]->SortRank, kUnlistedRank);
  EXPECT_EQ(st.masterList, (Strings{"4.4.4.4:27015", "3.3.3.3:27015", "2.2.2.2:27015", "1.1.1.1:27015"}));
}

TEST(InternetLoad, SortListsUnavailableMeanNoRanksAndNoSort) {
  Fixture f;
  f.writeCache({"4.4.4.4:27015", "3.3.3.3:27015"}, 1s);
  // The fetch gets an answer but no list, so the load must go on with an empty rank map rather
  // than fail.
  web::fake::HttpServer sort([](const web::fake::Request&, web::fake::Conn& c) { web::fake::Respond(c, 404, ""); });
  f.sources.SortUrls = listOf({sort.URL("/sort.txt")});
  auto p = f.make();
  loadState st;
  auto [records, ok] = f.load(*p, st);
  ASSERT_TRUE(ok);
  EXPECT_EQ(addresses(records), (Strings{"4.4.4.4:27015", "3.3.3.3:27015"}));
  for (const auto& r : records) EXPECT_EQ(r->HighlightColor, "");
}

TEST(InternetLoad, HostNameWinsOverItsIPAndLetterCaseDuplicatesGo) {
  Fixture f;
  auto resolver = std::make_shared<a2s::fake::TableResolver>();
  // The name resolves to the address that is also in the cache, which makes the two entries the
  // same server.
  resolver->Set("play.example.test", {{"1.2.3.4"}});
  a2s::SetResolver(resolver);
  f.writeCache({"1.2.3.4:27015", "play.example.test:27015", "5.6.7.8:27015", "PLAY.example.test:27015"}, 1s);
  auto p = f.make();
  loadState st;
  auto [records, ok] = f.load(*p, st);
  ASSERT_TRUE(ok);
  // Four entries become two: the plain address gives way to the name, although it comes first in
  // the list, and the upper-case spelling repeats that name.
  EXPECT_EQ(addresses(records), (Strings{"play.example.test:27015", "5.6.7.8:27015"}));
  EXPECT_EQ(st.masterList.size(), 4u) << "the loaded list itself is kept whole";
}

TEST(InternetLoad, EveryLoadSendsAnEmptyReportAlsoFromTheCache) {
  Fixture f;
  f.sources.MetricsUrls = listOf({f.metrics.URL("/report")});
  // A young cache and no masters, so the report cannot depend on a master query.
  f.writeCache({"4.4.4.4:27015"}, 1s);
  auto p = f.make();
  loadState st;
  ASSERT_TRUE(f.load(*p, st).second);
  // The report goes out on a thread of its own and may arrive after load has returned, so the test
  // waits for it.
  ASSERT_TRUE(f.metrics.WaitRequests(1, 10s));
  auto req = f.metrics.Requests().front();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/report");
  EXPECT_EQ(req.body, "{}");
}

// A load stopped as soon as requested() says its peer was asked: nothing
// comes back, nothing is said, and the stop ends the wait at once.
void expectStoppedQuietly(Fixture& f, const std::function<void()>& requested) {
  // The page copies the sources here, so the caller must have set them before.
  auto p = f.make();
  auto stop = utils::NewStop();
  // load blocks this thread, so the stop has to come from another one. It is raised only after the
  // peer was asked, which puts it in the middle of the wait under test.
  std::thread raiser([&] {
    requested();
    stop->Raise();
  });
  loadState st;
  auto start = std::chrono::steady_clock::now();
  auto [records, ok] = f.load(*p, st, stop);
  // The thread uses stop and requested by reference, so it must end before this function returns.
  raiser.join();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(records.empty());
  // The peers would hold the load for 5 s or 10 s, so an end within 4 s can only come from the
  // stop.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  // No status at all: a stop by the user is not to be shown as a failure.
  EXPECT_TRUE(f.host->get(f.host->statuses).empty());
}

TEST(InternetLoad, StopWhileTheRankListsLoadReturnsNothingAndSaysNothing) {
  Fixture f;
  // The list itself comes from the cache at once, so the load is left waiting for the ranks when
  // the stop arrives.
  f.writeCache({"4.4.4.4:27015"}, 1s);
  web::fake::HttpServer sort([](const web::fake::Request&, web::fake::Conn& c) {
    c.Sleep(10s);
    web::fake::Respond(c, 200, "4.4.4.4:27015 TOP\n");
  });
  f.sources.SortUrls = listOf({sort.URL("/slow.txt")});
  expectStoppedQuietly(f, [&] { sort.WaitRequests(1, 10s); });
}

TEST(InternetLoad, StopWhileTheMastersAreSilentReturnsNothingAndSaysNothing) {
  Fixture f;
  FakeServer silent([](const Bytes&, int) { return FakeServer::Reply(); });
  f.sources.Masters = listOf({addrOf(silent)});
  // Longer than the 4 s limit in expectStoppedQuietly, so a plain page time-out could not pass for
  // the stop.
  f.sources.PageTimeout = 5s;
  expectStoppedQuietly(f, [&] { silent.WaitRequests(1); });
}

TEST(InternetRefresh, NoMasterAnswerShowsTheFailureAndKeepsTheRows) {
  Fixture f;
  f.host->cfg.CacheServers = "none";
  web::fake::HttpServer mirror([](const web::fake::Request&, web::fake::Conn& c) { web::fake::Respond(c, 404, ""); });
  // The only master entry is a mirror that answers 404, so the query ends without any server.
  f.sources.Masters = listOf({mirror.URL("/servers.txt")});
  auto p = f.make();
  auto kept = tab::testing::server("1.1.1.1:27015", "kept");
  // Rows from an earlier scan, put in place so that the test can see whether a failed load clears
  // them.
  p->Base().SetServers({kept});
  p->Refresh();
  auto statuses = f.host->get(f.host->statuses);
  // Only the first and last texts are checked; others may come between them.
  ASSERT_GE(statuses.size(), 2u);
  EXPECT_EQ(statuses.front(), "Loading server list...");
  EXPECT_EQ(statuses.back(), "Failed to load server list: all master servers unavailable");
  EXPECT_EQ(addresses(p->Base().Rows()), Strings{"1.1.1.1:27015"});
  EXPECT_FALSE(p->Base().IsLoading());
}

TEST(InternetRefresh, APageNotShownDoesNotLoad) {
  Fixture f;
  f.host->setCurrent("favorites");
  f.writeCache({"4.4.4.4:27015"}, 1s);
  f.sources.MetricsUrls = listOf({f.metrics.URL("/report")});
  auto p = f.make();
  p->Refresh();
  EXPECT_FALSE(p->Base().HasData());
  // load starts the usage report before anything else, so a count of 0 goes with a load that was
  // not run. The young cache would otherwise have given the page data.
  EXPECT_EQ(f.metrics.Count(), 0u);
}

TEST(InternetShot, PageFilledWithRankedServers) {
  pagetest::Shot shot;
  // Drawing needs a display; without one the test is skipped rather than failed.
  if (!shot.open()) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  Fixture f;
  // Set before make(), so the page is built over a host that already has the canvas.
  f.host->canvas = shot.canvas();
  Strings cached;
  for (int i = 1; i <= 24; ++i) cached.push_back("203.0.113." + std::to_string(i) + ":27015");
  f.writeCache(cached, 1s);
  web::fake::HttpServer sort([](const web::fake::Request&, web::fake::Conn& c) {
    web::fake::Respond(c, 200,
                       "203.0.113.9:27015 TOP #2E7D32\n203.0.113.17:27015 TOP #1565C0\n203.0.113.4:27015 MID\n");
  });
  // Three of the 24 cached servers are ranked, so the picture shows coloured rows on top, then a
  // listed row without a colour, then the rest.
  f.sources.SortUrls = listOf({sort.URL("/sort.txt")});
  auto p = f.make();
  loadState st;
  auto [records, ok] = f.load(*p, st);
  ASSERT_TRUE(ok);
  // Answers as a scan would write them; these addresses are never asked.
  for (size_t i = 0; i < records.size(); ++i) {
    a2s::fake::Behaviour b = pagetest::sampleServer(static_cast<int>(i));
    records[i]->Name = b.info.name;
    records[i]->MapName = b.info.map;
    records[i]->GameName = "Dunmark";
    records[i]->Players = b.info.players;
    records[i]->MaxPlayers = b.info.maxPlayers;
    // Pings rise by 3 from row to row, from 20 for the first to 89 for the 24th, so each row shows
    // a different value.
    records[i]->Ping = 20 + static_cast<int64_t>(i) * 3;
    records[i]->Queried = records[i]->Alive = true;
  }
  // The records go straight into the table without a scan, so nothing is sent to the listed
  // addresses.
  p->Base().SetServers(records);
  shot.save(p->Base(), std::string(PAGE_SHOT_DIR) + "/internet_page.png");
  EXPECT_EQ(p->Base().Rows().front()->HighlightColor, "#2E7D32");
}

}  // namespace
}  // namespace internet
