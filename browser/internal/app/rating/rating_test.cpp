// The rating page against rating lists served on loopback, "Rating.json"
// in a temporary data folder and, for the scan, game servers of the fake
// farm reached through host names of a name table.
#include "internal/app/rating/rating.h"

#include <gtest/gtest.h>

#include <thread>

#include "internal/a2s/dns.h"
#include "internal/a2s/fake_dns.h"
#include "internal/a2s/fake_farm.h"
#include "internal/a2s/resolver.h"
#include "internal/app/internet/test_pages.h"
#include "internal/app/internet/test_shot.h"
#include "internal/utils/web/fake_http.h"

namespace rating {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
using tab::testing::addresses;
using tab::testing::eventually;

tab::ServerList scored(const std::vector<int64_t>& scores) {
  tab::ServerList out;
  for (size_t i = 0; i < scores.size(); ++i) {
    auto r = std::make_shared<model::GameServer>();
    r->IP = "10.0.0." + std::to_string(i);
    r->Port = 1;
    r->RatingScore = scores[i];
    out.push_back(r);
  }
  return out;
}

std::vector<int64_t> scoresOf(const tab::ServerList& l) {
  std::vector<int64_t> out;
  for (const auto& r : l) out.push_back(r->RatingScore);
  return out;
}

// Rated servers on loopback, which a remote list may not name: the tests
// whose servers answer there let them through.
bool anyServer(std::string_view) { return true; }

struct Fixture {
  explicit Fixture(std::function<bool(std::string_view)> queryable = lists::resolvesPublic) {
    i18n::SetLanguage("en");
    // Names of one test must not be answered from another's lookups.
    a2s::ClearDNSCache();
    a2s::SetResolver(resolver);
    sources.Queryable = std::move(queryable);
    host->setCurrent("rating");
    // Only the list served here: the built-in ones would be looked up
    // through the system's resolver.
    sources.RatingUrls = queue::List{};
    sources.RatingUrls.add(lists.URL("/rating.txt"), "");
    sources.Now = [this] { return now; };
    page = New(host, mu, sources);
  }
  void writeCache(const std::string& entries, std::chrono::seconds age) {
    const int64_t ts = std::chrono::duration_cast<std::chrono::seconds>((now - age).time_since_epoch()).count();
    data.write("Rating.json", "{\"timestamp\": " + std::to_string(ts) + ", \"entries\": [" + entries + "]}");
  }
  Strings load(const utils::Stop& stop = utils::NewStop()) {
    auto [records, ok] = page->load(stop);
    EXPECT_TRUE(ok);
    return addresses(records);
  }

  pagetest::NetworkSettle settle;
  pagetest::DataDir data;
  std::mutex bodyMu;
  std::string body = "one.example.test:1 10\n";
  int status = 200;
  std::chrono::milliseconds delay{0};
  web::fake::HttpServer lists{[this](const web::fake::Request&, web::fake::Conn& c) {
    std::string b;
    int st;
    std::chrono::milliseconds d;
    {
      std::lock_guard l(bodyMu);
      b = body;
      st = status;
      d = delay;
    }
    if (d.count()) c.Sleep(d);
    web::fake::Respond(c, st, b);
  }};
  std::shared_ptr<a2s::fake::TableResolver> resolver = std::make_shared<a2s::fake::TableResolver>();
  std::shared_ptr<tab::testing::FakeHost> host = std::make_shared<tab::testing::FakeHost>();
  std::shared_ptr<std::shared_mutex> mu = std::make_shared<std::shared_mutex>();
  Sources sources;
  std::chrono::system_clock::time_point now{std::chrono::seconds(1700000000)};
  std::shared_ptr<Page> page;
};

TEST(RatingSpec, DescribesThePage) {
  tab::Spec s = PageSpec();
  EXPECT_EQ(s.Name, "rating");
  EXPECT_EQ(s.LabelKey, "tab_rating");
  EXPECT_EQ(s.EmptyStatusKey, "label_rating_empty");
  EXPECT_EQ(s.Columns, tab::RatingColumns);
  EXPECT_EQ(s.Widths, tab::CompactWidths());
  EXPECT_EQ(s.DefaultSort, "rating");
  EXPECT_TRUE(s.CanAddFavorite);
  EXPECT_TRUE(s.CanAutoUpdate);
  EXPECT_FALSE(s.Remove);
  EXPECT_EQ(s.Icon, ui::IconRating);
}

TEST(RatingTop, BestScoresUpToTheLimit) {
  std::vector<int64_t> many;
  for (int i = 0; i < 250; ++i) many.push_back((i * 37) % 250);
  tab::ServerList top = topByScore(scored(many), 100);
  ASSERT_EQ(top.size(), 100u);
  for (size_t i = 0; i < top.size(); ++i) EXPECT_EQ(top[i]->RatingScore, 249 - static_cast<int64_t>(i));

  std::vector<int64_t> few{5, 9, 1};
  EXPECT_EQ(scoresOf(topByScore(scored(few), 100)), few) << "fewer than the limit: unchanged, unsorted";
  EXPECT_EQ(scoresOf(topByScore(scored(few), 3)), few);
  EXPECT_EQ(scoresOf(topByScore(scored(few), 0)), few);
  EXPECT_EQ(scoresOf(topByScore(scored(few), -4)), few);

  tab::ServerList ties = scored({3, 7, 3, 7});
  EXPECT_EQ(addresses(topByScore(ties, 3)), (Strings{"10.0.0.1:1", "10.0.0.3:1", "10.0.0.0:1"}));
}

TEST(RatingLoad, FreshCacheNeedsNoNetworkAndNoLoadingStatus) {
  Fixture f;
  f.writeCache("{\"server\": \"cached.example.test:1\", \"score\": 5}", 29min);
  EXPECT_EQ(f.load(), Strings{"cached.example.test:1"});
  EXPECT_EQ(f.lists.Count(), 0u);
  EXPECT_TRUE(f.host->get(f.host->statuses).empty());
}

TEST(RatingLoad, StaleOrEmptyCacheIsFetchedAgainAndRewritten) {
  for (const std::string& entries :
       {std::string("{\"server\": \"cached.example.test:1\", \"score\": 5}"), std::string()}) {
    Fixture f;
    f.writeCache(entries, entries.empty() ? 1min : 30min);
    EXPECT_EQ(f.load(), Strings{"one.example.test:1"}) << entries;
    EXPECT_EQ(f.lists.Count(), 1u);
    EXPECT_EQ(f.host->get(f.host->statuses), Strings{"Loading server list..."});
    ASSERT_TRUE(eventually([&] {
      return store::LoadRatingCache().Entries.size() == 1 &&
             store::LoadRatingCache().Entries[0].Server == "one.example.test:1";
    }));
  }
}

TEST(RatingLoad, ListsUnavailableShowTheStaleCacheWithoutRewritingIt) {
  Fixture f;
  f.status = 404;
  f.writeCache("{\"server\": \"old.example.test:1\", \"score\": 5}", 2h);
  std::string before = f.data.read("Rating.json");
  EXPECT_EQ(f.load(), Strings{"old.example.test:1"});
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(f.data.read("Rating.json"), before);
}

TEST(RatingLoad, NothingAnywhereIsAValidEmptyLoad) {
  Fixture f;
  f.status = 404;
  EXPECT_TRUE(f.load().empty());
  EXPECT_FALSE(f.data.has("Rating.json"));
}

// One row per server, the name's when the name is among the rows shown;
// the names are resolved, best scores first, only as far as rows are
// shown, so a name further down the list leaves a shown IP entry alone.
TEST(RatingLoad, DuplicatesGoAmongTheRowsShown) {
  struct Case {
    const char* body;
    int64_t limit;
    Strings want;
  } cases[] = {
      {"game.example.test:27015 10\n8.8.4.4:27015 100\nother.example.test:1 50\n", 1, {"8.8.4.4:27015"}},
      {"game.example.test:27015 10\n8.8.4.4:27015 100\nother.example.test:1 50\n",
       2,
       {"8.8.4.4:27015", "other.example.test:1"}},
      {"game.example.test:27015 10\n8.8.4.4:27015 100\nother.example.test:1 50\n",
       0,
       {"game.example.test:27015", "other.example.test:1"}},
      // The name is shown: its IP entry goes and the next best takes the row.
      {"8.8.4.4:27015 100\ngame.example.test:27015 90\nother.example.test:1 50\nlast.example.test:1 5\n",
       2,
       {"game.example.test:27015", "other.example.test:1"}},
      // Repeats of one address go first, the first listed staying.
      {"GAME.example.test 7\ngame.example.test:27015 90\nother.example.test:1 50\n",
       2,
       {"GAME.example.test:27015", "other.example.test:1"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.resolver->Set("game.example.test", {{"8.8.4.4"}});
    {
      std::lock_guard l(f.bodyMu);
      f.body = c.body;
    }
    f.host->cfg.RatingLimit = c.limit;
    EXPECT_EQ(f.load(), c.want) << c.body << " limit " << c.limit;
  }
}

// A long list of names costs the lookups of the rows shown.
TEST(RatingLoad, NamesAreResolvedOnlyForTheRowsShown) {
  Fixture f;
  f.resolver->SetDelay(20ms);
  std::string body;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "bulk" + std::to_string(i) + ".example.test";
    f.resolver->Set(name, {{"8.8." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1)}});
    body += name + ":27015 " + std::to_string(i) + "\n";
  }
  {
    std::lock_guard l(f.bodyMu);
    f.body = body;
  }
  f.host->cfg.RatingLimit = 20;
  const Strings shown = f.load();
  ASSERT_EQ(shown.size(), 20u);
  EXPECT_EQ(shown.front(), "bulk199.example.test:27015");
  EXPECT_EQ(f.resolver->Calls(), 20);
}

// The page's stop ends the lookups: nothing waits for names that are slow.
TEST(RatingLoad, AStopEndsTheLookups) {
  Fixture f;
  f.resolver->SetDelay(2s);
  std::string body;
  for (int i = 0; i < 64; ++i) body += "slow" + std::to_string(i) + ".example.test:27015 " + std::to_string(i) + "\n";
  {
    std::lock_guard l(f.bodyMu);
    f.body = body;
  }
  f.host->cfg.RatingLimit = 0;
  auto stop = utils::NewStop();
  std::thread raiser([&] {
    eventually([&] { return f.resolver->Calls() > 0; });
    stop->Raise();
  });
  const auto start = std::chrono::steady_clock::now();
  auto [records, ok] = f.page->load(stop);
  raiser.join();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(records.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  EXPECT_LE(f.resolver->Calls(), a2s::kPrefetchParallel) << "no lookup starts after the stop";
}

// A listed name that resolves to a loopback, private or other non-public
// address is dropped like such an IP entry; a name that does not resolve
// stays (it is shown as not answering).
TEST(RatingLoad, NamesThatResolveInwardAreDropped) {
  Fixture f;
  f.resolver->Set("inner.example.test", {{"10.0.0.7"}});
  f.resolver->Set("local.example.test", {{"127.0.0.1"}});
  f.resolver->Set("mixed.example.test", {{"8.8.4.4", "192.168.1.1"}});
  f.resolver->Set("outer.example.test", {{"8.8.8.8"}});
  {
    std::lock_guard l(f.bodyMu);
    f.body =
        "inner.example.test:27015 50\nlocal.example.test:27015 40\nmixed.example.test:27015 30\n"
        "outer.example.test:27015 20\nunknown.example.test:27015 10\n";
  }
  f.host->cfg.RatingLimit = 0;
  EXPECT_EQ(f.load(), (Strings{"outer.example.test:27015", "unknown.example.test:27015"}));
  f.host->cfg.RatingLimit = 1;
  EXPECT_EQ(f.load(), Strings{"outer.example.test:27015"}) << "the next best fills the row";
}

// A list whose best names all lead inward costs the lookups of a few
// windows (twice the rows, at least 64), not of the whole list; the page
// then shows what it has.
TEST(RatingLoad, NamesLeadingInwardCannotMakeThePageResolveTheWholeList) {
  Fixture f;
  std::string body;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "inward" + std::to_string(i) + ".example.test";
    f.resolver->Set(name, {{"10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1)}});
    body += name + ":27015 " + std::to_string(1000 - i) + "\n";
  }
  f.resolver->Set("fair.example.test", {{"8.8.8.8"}});
  body += "8.8.4.4:27015 5\nfair.example.test:27015 1\n";
  {
    std::lock_guard l(f.bodyMu);
    f.body = body;
  }
  f.host->cfg.RatingLimit = 10;
  EXPECT_TRUE(f.load().empty());
  EXPECT_LE(f.resolver->Calls(), 64 + 10);
  EXPECT_GE(f.resolver->Calls(), 64);
}

TEST(RatingLoad, CancelWhileFetchingReturnsNotOk) {
  Fixture f;
  f.delay = 10s;
  auto stop = utils::NewStop();
  std::thread raiser([&] {
    f.lists.WaitRequests(1, 10s);
    stop->Raise();
  });
  auto start = std::chrono::steady_clock::now();
  auto [records, ok] = f.page->load(stop);
  raiser.join();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(records.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
}

TEST(RatingRefresh, ScansTheRatedServersAndSortsByRating) {
  Fixture f(anyServer);
  a2s::fake::FakeFarm farm(3, [](int i) {
    a2s::fake::Behaviour b;
    b.info.name = "Rated " + std::to_string(i);
    return b;
  });
  std::string body;
  for (int i = 0; i < 3; ++i) {
    std::string name = "s" + std::to_string(i) + ".example.test";
    f.resolver->Set(name, {{"127.0.0.1"}});
    body += name + ":" + std::to_string(farm.Port(i)) + " " + std::to_string(10 * (i + 1)) + "\n";
  }
  {
    std::lock_guard l(f.bodyMu);
    f.body = body;
  }
  f.page->Refresh();
  tab::ServerList rows = f.page->Base().Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]->Name, "Rated 2") << "highest score first";
  EXPECT_EQ(rows[2]->Name, "Rated 0");
  EXPECT_EQ(f.host->lastStatus(), "Show: 3 | Online: 3 | All: 3");
}

TEST(RatingRefresh, EmptyResultEmptiesTheTable) {
  Fixture f;
  f.status = 404;
  f.page->Base().SetServers({tab::testing::server("10.0.0.1:1")});
  f.page->Refresh();
  EXPECT_FALSE(f.page->Base().HasData());
  EXPECT_EQ(f.host->lastStatus(), "Rating unavailable");
}

TEST(RatingShot, PageFilledWithRatedServers) {
  pagetest::Shot shot;
  if (!shot.open()) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  Fixture f(anyServer);
  a2s::fake::FakeFarm farm(10, pagetest::sampleServer);
  std::string body;
  for (int i = 0; i < farm.Size(); ++i) {
    std::string name = "rated" + std::to_string(i) + ".example.test";
    f.resolver->Set(name, {{"127.0.0.1"}});
    body += name + ":" + std::to_string(farm.Port(i)) + " " + std::to_string(1000 - 37 * i * i % 900) + "\n";
  }
  {
    std::lock_guard l(f.bodyMu);
    f.body = body;
  }
  f.host->canvas = shot.canvas();
  f.page = New(f.host, f.mu, f.sources);
  f.page->Refresh();
  shot.save(f.page->Base(), std::string(PAGE_SHOT_DIR) + "/rating_page.png");
  tab::ServerList rows = f.page->Base().Rows();
  ASSERT_EQ(rows.size(), 10u);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1]->RatingScore, rows[i]->RatingScore);
}

}  // namespace
}  // namespace rating
