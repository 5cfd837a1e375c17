// List texts fetched from the tests' HTTP server on 127.0.0.1, raced over
// their URL lists.
#include <gtest/gtest.h>

#include <thread>

#include "internal/a2s/lists/lists.h"
#include "internal/utils/web/fake_http.h"

namespace lists {
namespace {

using namespace std::chrono_literals;
using web::fake::Conn;
using web::fake::HttpServer;
using web::fake::Request;

// Each entry pairs a URL with its group label; entries sharing a label belong to one group.
queue::List listOf(std::vector<std::pair<std::string, std::string>> entries) {
  queue::List l;
  for (const auto& [a, g] : entries) l.add(a, g);
  return l;
}

// Serves "/cut-<n>": n bytes of body out of the 1000 announced.
void serve(const Request& q, Conn& c) {
  if (q.target == "/ok") return web::fake::Respond(c, 200, "1.2.3.4 TOP\n");
  // The body is a good list on purpose: only the status tells the client to refuse it.
  if (q.target == "/missing") return web::fake::Respond(c, 404, "1.2.3.4 TOP\n");
  if (q.target == "/cut") {
    // Announces 1000 bytes and sends 17, stopping inside the second address, so the text holds one
    // whole line and one broken one.
    web::fake::RespondHead(c, 200, 1000);
    c.Write("1.2.3.4 TOP\n5.6.7");
    return;
  }
  if (q.target == "/cut-missing") {
    web::fake::RespondHead(c, 404, 1000);
    c.Write("gone");
    return;
  }
  if (q.target == "/cut-empty") return web::fake::RespondHead(c, 200, 1000);
  // A complete answer with status 200 that still holds no entry.
  if (q.target == "/comments") return web::fake::Respond(c, 200, "# nothing yet\n");
  if (q.target == "/ratings") return web::fake::Respond(c, 200, "# scores\r\n1.2.3.4:27015 -5\r\n127.0.0.1 9\r\n");
  if (q.target == "/slow") {
    // Longer than the 2 s bound in StopEndsTheRaceAtOnce, so a fetch that ignored the stop would
    // fail there.
    c.Sleep(3s);
    return web::fake::Respond(c, 200, "9.9.9.9 TOP\n");
  }
  web::fake::Respond(c, 500, "");
}

TEST(FetchText, CompleteCutAndFailed) {
  HttpServer srv(serve);
  const struct {
    const char* path;
    const char* body;
    bool complete, usable;
  } cases[] = {
      {"/ok", "1.2.3.4 TOP\n", true, true}, {"/cut", "1.2.3.4 TOP\n5.6.7", false, true},
      {"/missing", "", false, false},       {"/cut-missing", "", false, false},
      {"/cut-empty", "", false, false},
  };
  // A cut body stays usable only if the status was good and at least one byte came; otherwise the
  // body is handed back empty.
  for (const auto& c : cases) {
    const Text t = FetchText({}, srv.URL(c.path));
    EXPECT_EQ(t.body, c.body) << c.path;
    EXPECT_EQ(t.complete, c.complete) << c.path;
    EXPECT_EQ(t.usable, c.usable) << c.path;
  }
  EXPECT_EQ(fetchTextBody({}, srv.URL("/ok")), "1.2.3.4 TOP\n");
  // The strict variant gives nothing for a cut body, although FetchText calls the same one usable.
  EXPECT_EQ(fetchTextBody({}, srv.URL("/cut")), std::nullopt);
}

TEST(FetchQueued, CutOrEmptyListsGiveWayToTheNextGroup) {
  HttpServer srv(serve);
  const queue::List urls =
      listOf({{srv.URL("/cut"), "1"}, {srv.URL("/comments"), "1"}, {srv.URL("/missing"), "2"}, {srv.URL("/ok"), "3"}});
  const auto [ranks, ok] = fetchSortRanksFromNetwork(nullptr, urls);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ranks, (SortMap{{"1.2.3.4:27015", {0, ""}}}));
  EXPECT_EQ(srv.Count(), 4u);
}

TEST(FetchQueued, AllFailedGivesAnEmptyMap) {
  HttpServer srv(serve);
  const auto [ranks, ok] =
      fetchSortRanksFromNetwork(nullptr, listOf({{srv.URL("/cut"), ""}, {srv.URL("/comments"), ""}}));
  EXPECT_FALSE(ok);
  EXPECT_TRUE(ranks.empty());
  // With no URLs at all the result is a failure as well, not an empty success.
  EXPECT_FALSE(fetchSortRanksFromNetwork(nullptr, queue::List{}).second);
}

TEST(FetchQueued, StopEndsTheRaceAtOnce) {
  HttpServer srv(serve);
  utils::Stop stop = utils::NewStop();
  std::thread raiser([&] {
    // The stop is raised only once the slow request has reached the server, so it interrupts a
    // fetch in progress rather than one not yet begun.
    srv.WaitRequests(1);
    stop->Raise();
  });
  const auto t0 = std::chrono::steady_clock::now();
  const auto [ranks, ok] = fetchSortRanksFromNetwork(stop, listOf({{srv.URL("/slow"), "1"}, {srv.URL("/ok"), "2"}}));
  raiser.join();
  EXPECT_FALSE(ok);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  EXPECT_EQ(srv.Count(), 1u);  // the later group is never asked
}

TEST(FetchRatings, FilteredEntriesFromTheFirstGoodList) {
  HttpServer srv(serve);
  const auto got = FetchRatings(nullptr, listOf({{srv.URL("/comments"), "a"}, {srv.URL("/ratings"), "b"}}));
  ASSERT_TRUE(got.has_value());
  // One entry is left of the two served: the loopback address is filtered out, and the line ends
  // in CR LF do not spoil the score.
  EXPECT_EQ(*got, (std::vector<store::RatingEntry>{{"1.2.3.4:27015", -5}}));
  EXPECT_FALSE(FetchRatings(nullptr, listOf({{srv.URL("/missing"), ""}})).has_value());
}

TEST(FetchSortRanks, TwoLoadsAtOnceFetchOnce) {
  HttpServer srv([](const Request&, Conn& c) {
    // Holds the first answer back long enough for the second load to start while the first is
    // still in flight.
    c.Sleep(300ms);
    web::fake::Respond(c, 200, "1.2.3.4 MID #abcdef\n");
  });
  const queue::List urls = listOf({{srv.URL("/sort"), ""}});
  std::optional<SortMap> a, b;
  std::thread first([&] { a = FetchSortRanks(nullptr, urls); });
  std::thread second([&] {
    // Without this wait either thread could be the one that fetches; with it, the second load
    // meets a request already made.
    srv.WaitRequests(1);
    b = FetchSortRanks(nullptr, urls);
  });
  first.join();
  second.join();
  // MID ranks as 1000000, between TOP at 0 and END at 2000000; the colour comes back in upper case
  // and the missing port as 27015.
  const SortMap want = {{"1.2.3.4:27015", {1000000, "#ABCDEF"}}};
  EXPECT_EQ(a, want);
  EXPECT_EQ(b, want);
  // Later loads inside the lifetime are answered from the cache.
  EXPECT_EQ(FetchSortRanks(nullptr, urls), want);
  // Still one request after three loads: one fetched, one overlapped it and one came later.
  EXPECT_EQ(srv.Count(), 1u);
}

// The two servers have different ports, so the URL lists differ. Loading the first list again
// after the second shows that neither displaces the other: each server is asked once.
TEST(FetchSortRanks, AnotherSetOfListsHasACacheOfItsOwn) {
  HttpServer one([](const Request&, Conn& c) { web::fake::Respond(c, 200, "1.1.1.1 TOP\n"); });
  HttpServer two([](const Request&, Conn& c) { web::fake::Respond(c, 200, "2.2.2.2 END\n"); });
  const queue::List first = listOf({{one.URL("/sort"), ""}}), second = listOf({{two.URL("/sort"), ""}});
  EXPECT_EQ(FetchSortRanks(nullptr, first), (SortMap{{"1.1.1.1:27015", {0, ""}}}));
  EXPECT_EQ(FetchSortRanks(nullptr, second), (SortMap{{"2.2.2.2:27015", {2000000, ""}}}));
  EXPECT_EQ(FetchSortRanks(nullptr, first), (SortMap{{"1.1.1.1:27015", {0, ""}}}));
  EXPECT_EQ(one.Count(), 1u);
  EXPECT_EQ(two.Count(), 1u);
}

}  // namespace
}  // namespace lists
