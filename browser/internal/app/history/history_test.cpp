// The history page against "History.json" in a temporary data folder, a
// report receiver and game servers of the fake farm on 127.0.0.1, a name
// table for the resolver and the dialog manager on a headless canvas.
#include "internal/app/history/history.h"

#include <gtest/gtest.h>

#include "internal/a2s/fake_dns.h"
#include "internal/a2s/fake_farm.h"
#include "internal/a2s/resolver.h"
#include "internal/app/internet/test_pages.h"
#include "internal/app/internet/test_shot.h"
#include "internal/utils/web/fake_http.h"

namespace history {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
using tab::testing::addresses;
using tab::testing::eventually;

// Drives the page through the calls its users make and compares the list in memory, the table rows
// and the saved file after each. A Fixture holds everything the page needs, and its constructor
// prepares the resolver and the stored file before it creates the page, which loads that file at
// once. Tests call record() directly when they want the result on return. Add() and confirmed
// dialogs work in the background, so those tests wait with eventually() or for a received request
// before they check. Time comes from the fixture's own clock, which tests move by hand.
std::string json(const EntryList& list) {
  std::string s = "[";
  for (size_t i = 0; i < list.size(); ++i)
    s += std::string(i ? ", " : "") + "{\"server\": \"" + list[i].Server +
         "\", \"timestamp\": " + std::to_string(list[i].LastVisit) + "}";
  return s + "]";
}

Strings servers(const EntryList& l) {
  Strings out;
  for (const auto& e : l) out.push_back(e.Server);
  return out;
}

struct Fixture {
  explicit Fixture(EntryList stored = {}) {
    i18n::SetLanguage("en");
    resolver->Set("game.example.test", {{"127.0.0.1"}});
    a2s::SetResolver(resolver);
    // With no entries no file is written, so the page starts from a folder without a history.
    if (!stored.empty()) data.write("History.json", json(stored));
    host->dialogs = &screen.dialogs;
    host->canvas = &screen.canvas;
    host->setCurrent("history");
    make();
  }
  // Can be called again after the host has been changed, to replace the page with one that sees
  // the new setting. The clock and the favourite test read the fixture's members at each call, so
  // a test may change them after the page exists.
  void make() {
    Options opts;
    opts.MetricsUrls.add(metrics.URL("/connect"), "");
    opts.Now = [this] { return now; };
    page = New(
        host, mu, [this](const std::string& a) { return a == favourite; }, opts);
  }
  EntryList stored() { return pagetest::savedFile<EntryList>(*page, data, "History.json", store::DecodeHistory); }
  Strings rows() { return pagetest::rowAddresses(page->Base()); }
  tab::ServerPtr row(const std::string& addr) { return pagetest::rowOf(page->Base(), addr); }
  int64_t unixNow() const { return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count(); }

  // Members are destroyed in reverse order, so this one goes last, after the fixture has let go of
  // its page, host and servers.
  pagetest::NetworkSettle settle;
  pagetest::DataDir data;
  // Two servers, named "Farm 0" and "Farm 1" by their index.
  a2s::fake::FakeFarm farm{2, [](int i) {
                             a2s::fake::Behaviour b;
                             b.info.name = "Farm " + std::to_string(i);
                             return b;
                           }};
  web::fake::HttpServer metrics{[](const web::fake::Request&, web::fake::Conn& c) { web::fake::Respond(c, 200, ""); }};
  std::shared_ptr<a2s::fake::TableResolver> resolver = std::make_shared<a2s::fake::TableResolver>();
  pagetest::Screen screen;
  std::shared_ptr<pagetest::Host> host = std::make_shared<pagetest::Host>();
  std::shared_ptr<std::shared_mutex> mu = std::make_shared<std::shared_mutex>();
  std::string favourite;
  // A fixed start makes the timestamps repeatable; it moves only when a test adds to it.
  std::chrono::system_clock::time_point now{std::chrono::seconds(1700000000)};
  std::shared_ptr<Page> page;
};

TEST(HistorySpec, DescribesThePage) {
  Fixture f;
  tab::Spec s = f.page->Base().GetSpec();
  EXPECT_EQ(s.Name, "history");
  EXPECT_EQ(s.LabelKey, "tab_history");
  EXPECT_EQ(s.EmptyStatusKey, "label_history_empty");
  EXPECT_EQ(s.Columns, tab::HistoryColumns);
  EXPECT_EQ(s.Widths, tab::CompactWidths());
  EXPECT_EQ(s.DefaultSort, "lastvisit");
  EXPECT_TRUE(s.CanAddFavorite);
  EXPECT_TRUE(s.CanAutoUpdate);
  // Only checks that a removal callback is set; RemoveAsksAndDropsTheEntry calls it.
  EXPECT_TRUE(s.Remove);
  ASSERT_TRUE(s.Icon);
  EXPECT_EQ(s.Icon->name, "history");
}

TEST(HistoryPage, StartsWithEveryStoredEntryAndItsVisit) {
  Fixture f({{"game.example.test:5", 1600000100}, {"127.0.0.1:5", 1600000000}});
  EXPECT_EQ(f.rows(), (Strings{"game.example.test:5", "127.0.0.1:5"})) << "duplicates stay until a refresh";
  auto r = f.page->Base().Snapshot(f.row("game.example.test:5"));
  EXPECT_EQ(r.LastVisit, std::chrono::system_clock::time_point(std::chrono::seconds(1600000100)));
  // A stored entry brings its address and visit time but no answer from the server.
  EXPECT_FALSE(r.Queried);
}

TEST(HistoryPage, VisitsStayNewestFirstWithinTheLimit) {
  struct Case {
    int64_t limit;
    Strings visits;
    // In turn: the oldest of four falls out at limit 3, a repeated visit moves to the front
    // without growing the list, limit 0 keeps all five, and three visits to one server make one
    // entry.
    Strings want;
  } cases[] = {
      {3, {"a:1", "b:1", "c:1", "d:1"}, {"d:1", "c:1", "b:1"}},
      {3, {"a:1", "b:1", "c:1", "a:1"}, {"a:1", "c:1", "b:1"}},
      {0, {"a:1", "b:1", "c:1", "d:1", "e:1"}, {"e:1", "d:1", "c:1", "b:1", "a:1"}},
      {2, {"a:1", "a:1", "a:1"}, {"a:1"}},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.host->cfg.MaxHistoryEntries = c.limit;
    for (const auto& v : c.visits) {
      // Each visit gets its own second, so the front entry's time equals unixNow() only if the
      // last visit set it, also when the address was listed before.
      f.now += 10s;
      f.page->record(v);
    }
    EXPECT_EQ(servers(*f.page->list()), c.want) << c.limit;
    EXPECT_EQ(servers(f.stored()), c.want);
    EXPECT_EQ(f.rows(), c.want);
    EXPECT_EQ(f.page->list()->front().LastVisit, f.unixNow()) << "the top entry has the newest visit";
  }
}

TEST(HistoryPage, ALowerLimitCutsOnlyAtTheNextVisit) {
  Fixture f({{"a:1", 3}, {"b:1", 2}, {"c:1", 1}});
  // Lowered after the page has loaded three entries; nothing is cut until record() builds the next
  // list, where d, a, b, c becomes d, a.
  f.host->cfg.MaxHistoryEntries = 2;
  EXPECT_EQ(f.page->list()->size(), 3u);
  f.page->record("d:1");
  EXPECT_EQ(servers(*f.page->list()), (Strings{"d:1", "a:1"}));
}

TEST(HistoryPage, AddSendsTheConnectReportAndRecordsTheVisit) {
  Fixture f;
  // Alive with a ping of 42; both values must appear in the report body below.
  auto rec = tab::testing::server("game.example.test:7", "Game", 3, 10, 42, true);
  // The same address as the record, so the favourite test answers true.
  f.favourite = "game.example.test:7";
  f.page->Add(*rec);
  ASSERT_TRUE(f.metrics.WaitRequests(1, 10s));
  auto req = f.metrics.Requests().front();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.body, "{\"alive\":true,\"isfavorite\":true,\"ping\":42,\"server\":\"game.example.test:7\"}");
  // The report and the recording are separate background tasks, so a received request does not
  // mean that the visit is listed yet.
  ASSERT_TRUE(eventually([&] { return f.page->list()->size() == 1; }));
  EXPECT_EQ(f.page->list()->front().Server, "game.example.test:7");

  // A server that did not answer is reported too, with alive false and ping 0.
  auto dead = tab::testing::server("127.0.0.1:9", "", 0, 0, 0, false);
  f.page->Add(*dead);
  ASSERT_TRUE(f.metrics.WaitRequests(2, 10s));
  EXPECT_EQ(f.metrics.Requests()[1].body,
            "{\"alive\":false,\"isfavorite\":false,\"ping\":0,\"server\":\"127.0.0.1:9\"}");
}

TEST(HistoryPage, NoFavouriteTestCountsAsNotAFavourite) {
  Fixture f;
  Options opts;
  opts.MetricsUrls.add(f.metrics.URL("/connect"), "");
  // A second page on the same host, made without a favourite test.
  auto p = New(f.host, f.mu, nullptr, opts);
  p->Add(*tab::testing::server("127.0.0.1:9"));
  ASSERT_TRUE(f.metrics.WaitRequests(1, 10s));
  EXPECT_NE(f.metrics.Requests()[0].body.find("\"isfavorite\":false"), std::string::npos);
}

TEST(HistoryPage, VisitKeepsTheQueryStateOfListedRows) {
  Fixture f({{"a:1", 2}, {"b:1", 1}});
  auto r = f.row("b:1");
  // Rows are shared with the page, so their fields are written under the table's lock.
  f.page->Base().lock([&] {
    r->Queried = r->Alive = true;
    r->Name = "Bravo";
  });
  f.page->record("c:1");
  EXPECT_EQ(f.rows(), (Strings{"c:1", "a:1", "b:1"}));
  // record() makes new row objects, so the name survives only because rebuild() copies the state
  // of the old row with the same address.
  EXPECT_EQ(f.page->Base().Snapshot(f.row("b:1")).Name, "Bravo");
}

TEST(HistoryPage, VisitOnAnotherTabLeavesItsStatusAlone) {
  Fixture f;
  // With another tab current, record() still updates the rows but skips the filter and scroll
  // steps.
  f.host->setCurrent("internet");
  f.page->record("a:1");
  f.page->record("b:1");
  EXPECT_EQ(f.rows(), (Strings{"b:1", "a:1"}));
  f.screen.settle();
  EXPECT_TRUE(f.host->get(f.host->statuses).empty());
}

TEST(HistoryPage, RemoveAsksAndDropsTheEntry) {
  Fixture f({{"a:1", 3}, {"b:1", 2}});
  // Calls the callback stored in the spec, which leads to the page's RemoveConfirm().
  f.page->Base().GetSpec().Remove(f.row("a:1"));
  EXPECT_EQ(f.screen.answer(true), "Remove a:1 from history?");
  // The removal runs after the answer, not inside answer().
  ASSERT_TRUE(eventually([&] { return f.page->list()->size() == 1; }));
  EXPECT_EQ(servers(f.stored()), Strings{"b:1"});
  EXPECT_EQ(f.rows(), Strings{"b:1"});
}

TEST(HistoryPage, EntryWithoutItsDefaultPortIsOneAddress) {
  Fixture f({{"x.example.test", 3}, {"b:1", 2}});
  // The row shows the port that the stored text lacks.
  EXPECT_EQ(f.rows(), (Strings{"x.example.test:27015", "b:1"}));
  f.page->record("x.example.test:27015");
  // Compared as addresses, the two spellings are equal, so the visit replaces the old entry
  // instead of adding a third.
  EXPECT_EQ(servers(*f.page->list()), (Strings{"x.example.test:27015", "b:1"})) << "the visit replaces it";
  // The list now holds the spelling with the port, and removal by the row's address leaves only
  // b:1.
  f.page->Base().GetSpec().Remove(f.row("x.example.test:27015"));
  f.screen.answer(true);
  ASSERT_TRUE(eventually([&] { return f.page->list()->size() == 1; }));
  EXPECT_EQ(f.rows(), Strings{"b:1"});
}

TEST(HistoryPage, ClearingAnEmptyHistoryAsksNothing) {
  Fixture f;
  f.page->ClearConfirm();
  EXPECT_EQ(f.host->get(f.host->flashes), Strings{"History is empty"});
  // Gives a dialog time to appear before checking that none did.
  f.screen.settle(10);
  EXPECT_EQ(f.screen.top(), nullptr);
}

TEST(HistoryPage, ClearAsksThenEmptiesTheFileAndTheTable) {
  Fixture f({{"a:1", 3}, {"b:1", 2}});
  f.page->ClearConfirm();
  // The first answer is a refusal, and both entries must still be there afterwards.
  EXPECT_EQ(f.screen.answer(false), "Are you sure you want to clear all history?");
  f.screen.settle(10);
  EXPECT_EQ(f.page->list()->size(), 2u);
  f.page->ClearConfirm();
  f.screen.answer(true);
  // The message is the last step of clear(), so once it is seen the list, rows and selection have
  // been dealt with.
  ASSERT_TRUE(eventually([&] {
    auto fl = f.host->get(f.host->flashes);
    return !fl.empty() && fl.back() == "History cleared";
  }));
  EXPECT_TRUE(f.page->list()->empty());
  EXPECT_TRUE(f.rows().empty());
  // The file is written in the background, so it is read only after the flush.
  EXPECT_TRUE(f.page->Flush(std::chrono::steady_clock::now() + 5s));
  EXPECT_EQ(f.data.read("History.json").substr(0, 2), "[]");
  EXPECT_EQ(f.host->lastStatus(), "History is empty");
}

TEST(HistoryPage, RefreshShowsOnlyTheHostNameOfAServerListedTwice) {
  Fixture f;
  const std::string ip = f.farm.Address(0);
  // Same port as the address above, but by name, so the two are different texts for one server.
  const std::string name = "game.example.test:" + std::to_string(f.farm.Port(0));
  f.page->record(ip);
  f.page->record(name);
  f.page->record(f.farm.Address(1));
  EXPECT_EQ(f.page->list()->size(), 3u) << "both are stored";
  f.page->Refresh();
  // The refresh drops the row with the plain address and keeps the one with the name, though the
  // name is the newer entry here only by the order of the calls.
  EXPECT_EQ(f.rows(), (Strings{f.farm.Address(1), name}));
  EXPECT_TRUE(f.page->Base().Snapshot(f.row(name)).Alive);
  EXPECT_EQ(f.page->Base().Snapshot(f.row(name)).Name, "Farm 0");
  // Dropping duplicates affects the rows alone; the file keeps all three entries.
  EXPECT_EQ(servers(f.stored()), (Strings{f.farm.Address(1), name, ip}));
}

TEST(HistoryPage, FailedSaveIsLoggedAndTheVisitStays) {
  Fixture f;
  // A plain file stands where the data folder belongs, so the save must fail.
  store::testing::Spit(f.data.tmp.path() + "/vantordata", "not a folder");
  ::testing::internal::CaptureStderr();
  // Capturing starts before this call, because the save and its log line may come at any moment
  // after it.
  f.page->record("a:1");
  EXPECT_TRUE(f.page->Flush(std::chrono::steady_clock::now() + 5s));
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("failed to save history: "), std::string::npos) << log;
  // A failed save does not undo the visit in memory.
  EXPECT_EQ(servers(*f.page->list()), Strings{"a:1"});
}

TEST(HistoryShot, PageFilledWithVisits) {
  pagetest::Shot shot;
  if (!shot.open()) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  Fixture f;
  a2s::fake::FakeFarm farm(7, pagetest::sampleServer);
  // The host gets the real canvas first, and make() then builds a page that uses it.
  f.host->canvas = shot.canvas();
  f.make();
  for (int i = 0; i < farm.Size(); ++i) {
    // The gaps grow from 7 hours by 13 minutes a step, so the picture shows varied visit times.
    f.now += std::chrono::hours(7) + std::chrono::minutes(13 * i);
    f.page->record(farm.Address(i));
  }
  f.page->Refresh();
  shot.save(f.page->Base(), std::string(PAGE_SHOT_DIR) + "/history_page.png");
  // Address(6) is recorded last of the seven, so it leads the list.
  EXPECT_EQ(f.page->Base().Rows().front()->Address(), farm.Address(6)) << "the latest visit first";
}

}  // namespace
}  // namespace history
