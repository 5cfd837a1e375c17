// Master queries against a fake UDP master and HTTP mirrors on 127.0.0.1.
// Both hand out public-looking records, which are collected, never queried.
#include <gtest/gtest.h>

#include <thread>

#include "internal/a2s/fake_server.h"
#include "internal/a2s/master/master.h"
#include "internal/utils/web/fake_http.h"

namespace master {
namespace {

using namespace std::chrono_literals;
using a2s::fake::Bytes;
using a2s::fake::FakeServer;
using web::fake::Conn;
using web::fake::HttpServer;
using web::fake::Request;
using Strings = std::vector<std::string>;

// The port is kept as a plain number; page() splits it into wire order.
struct Rec {
  uint8_t a, b, c, d;
  uint16_t port;
};

// Builds a well-formed reply: the six header bytes, then six bytes for each record with the port's
// high byte first, so 27015 becomes 0x69, 0x87. An empty list gives the bare header, which parses
// to no records.
Bytes page(std::initializer_list<Rec> recs) {
  Bytes out = {0xFF, 0xFF, 0xFF, 0xFF, 0x66, 0x0A};
  for (const Rec& r : recs) {
    out.insert(out.end(), {r.a, r.b, r.c, r.d, static_cast<uint8_t>(r.port >> 8), static_cast<uint8_t>(r.port)});
  }
  return out;
}

// The seed text of a page request; empty when the bytes are not one.
std::string seedOf(const Bytes& req) {
  if (req.size() < 4 || req[0] != 0x31 || req[1] != 0xFF) return {};
  // The seed ends at the first zero byte, so the filter text behind it is left out. Without a zero
  // the search stops at the end and the rest of the request is taken.
  const auto nul = std::find(req.begin() + 2, req.end(), 0);
  return std::string(req.begin() + 2, nul);
}

std::string masterAddr(const FakeServer& s) { return "127.0.0.1:" + std::to_string(s.Port()); }

// Each pair is an address and its group, in the order the sources are to be added.
queue::List listOf(std::vector<std::pair<std::string, std::string>> entries) {
  queue::List l;
  for (const auto& [a, g] : entries) l.add(a, g);
  return l;
}

Strings sorted(Strings s) {
  std::sort(s.begin(), s.end());
  return s;
}

TEST(UDPMaster, PagesUntilTheEndRecord) {
  FakeServer srv([](const Bytes& req, int) {
    const std::string seed = seedOf(req);
    if (seed == "0.0.0.0:0") return FakeServer::Reply().Send(page({{1, 2, 3, 4, 27015}, {5, 6, 7, 8, 27016}}));
    if (seed == "5.6.7.8:27016") return FakeServer::Reply().Send(page({{9, 9, 9, 9, 0x87DD}, {0, 0, 0, 0, 0}}));
    return FakeServer::Reply();
  });
  std::set<std::string> found;
  EXPECT_TRUE(querySingleMaster("127.0.0.1", srv.Port(), found, nullptr, 2s));
  EXPECT_EQ(found, (std::set<std::string>{"1.2.3.4:27015", "5.6.7.8:27016", "9.9.9.9:34781"}));
  const std::vector<Bytes> reqs = srv.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0], masterRequest("0.0.0.0:0"));
  EXPECT_EQ(reqs[1], masterRequest("5.6.7.8:27016"));
}

TEST(UDPMaster, OnlyPublicRecordsAreCollected) {
  FakeServer srv([](const Bytes&, int) {
    return FakeServer::Reply().Send(page({{10, 1, 2, 3, 27015},
                                          {192, 168, 0, 5, 27015},
                                          {127, 0, 0, 1, 27015},
                                          {172, 16, 0, 1, 27015},
                                          {169, 254, 1, 1, 27015},
                                          {224, 1, 1, 1, 27015},
                                          {239, 0, 0, 1, 27015},
                                          {1, 2, 3, 4, 0},
                                          {8, 8, 4, 4, 27015},
                                          {0, 0, 0, 0, 0}}));
  });
  std::set<std::string> found;
  EXPECT_TRUE(querySingleMaster("127.0.0.1", srv.Port(), found, nullptr, 2s));
  EXPECT_EQ(found, std::set<std::string>{"8.8.4.4:27015"});
}

TEST(UDPMaster, RepeatedLastRecordEndsTheList) {
  FakeServer srv([](const Bytes&, int) { return FakeServer::Reply().Send(page({{1, 2, 3, 4, 27015}})); });
  std::set<std::string> found;
  EXPECT_TRUE(querySingleMaster("127.0.0.1", srv.Port(), found, nullptr, 2s));
  EXPECT_EQ(srv.Requests().size(), 2u);
  EXPECT_EQ(found, std::set<std::string>{"1.2.3.4:27015"});
}

// Every page ends on a fresh address, so neither the end record nor a repeated seed stops the walk
// and only the page limit does. That gives false, but the 50 addresses found are kept. Requests
// are numbered from 0, so the last one, number 49, carries the record from reply 48: 11.0.0.48.
TEST(UDPMaster, FiftyPagesAtMost) {
  FakeServer srv([](const Bytes&, int index) {
    return FakeServer::Reply().Send(
        page({{11, 0, static_cast<uint8_t>(index / 256), static_cast<uint8_t>(index % 256), 27015}}));
  });
  std::set<std::string> found;
  EXPECT_FALSE(querySingleMaster("127.0.0.1", srv.Port(), found, nullptr, 2s));
  EXPECT_EQ(srv.Requests().size(), 50u);
  EXPECT_EQ(found.size(), 50u);
  EXPECT_EQ(seedOf(srv.Requests().back()), "11.0.0.48:27015");
}

TEST(UDPMaster, SilentAfterTwoPagesGivesAPartialList) {
  FakeServer srv([](const Bytes& req, int) {
    const std::string seed = seedOf(req);
    if (seed == "0.0.0.0:0") return FakeServer::Reply().Send(page({{1, 1, 1, 1, 27015}}));
    if (seed == "1.1.1.1:27015") return FakeServer::Reply().Send(page({{2, 2, 2, 2, 27015}}));
    return FakeServer::Reply();
  });
  // The third request is never answered and runs into the 300 ms page limit. The two records
  // already found survive as a partial list, which Query returns with Complete false.
  const Result r = Querier{listOf({{masterAddr(srv), ""}}), nullptr, 300ms}.Query();
  ASSERT_TRUE(r.Servers.has_value());
  EXPECT_EQ(sorted(*r.Servers), (Strings{"1.1.1.1:27015", "2.2.2.2:27015"}));
  EXPECT_FALSE(r.Complete);
  // The set was not empty, so no second attempt.
  EXPECT_EQ(srv.Requests().size(), 3u);
}

TEST(UDPMaster, EmptyOrGarbageFirstRepliesAreTriedThreeTimes) {
  // One reply is a valid header without records, the other is no master reply at all. Both parse
  // to an empty list and fail the attempt on arrival, so the 2 s limit is not waited out. Each new
  // attempt starts again from the first seed.
  for (const Bytes& reply : {page({}), Bytes{'n', 'o', 'p', 'e'}}) {
    FakeServer srv([&](const Bytes&, int) { return FakeServer::Reply().Send(reply); });
    const auto got = queryUDPMirror({}, masterAddr(srv), 2s);
    EXPECT_FALSE(got.has_value());
    const std::vector<Bytes> reqs = srv.Requests();
    ASSERT_EQ(reqs.size(), 3u);
    for (const Bytes& q : reqs) EXPECT_EQ(q, masterRequest("0.0.0.0:0"));
  }
}

TEST(UDPMaster, SecondAttemptFillsAnEmptySet) {
  // The index counts requests across attempts, so only the first attempt goes unanswered; the
  // second finds its list and makes a third needless.
  FakeServer srv([](const Bytes&, int index) {
    if (index == 0) return FakeServer::Reply();  // the first page is lost
    return FakeServer::Reply().Send(page({{3, 3, 3, 3, 27015}, {0, 0, 0, 0, 0}}));
  });
  const auto got = queryUDPMirror({}, masterAddr(srv), 300ms);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->servers, Strings{"3.3.3.3:27015"});
  EXPECT_TRUE(got->complete);
}

TEST(UDPMaster, StopClosesAWaitingQuery) {
  FakeServer srv([](const Bytes&, int) { return FakeServer::Reply(); });
  utils::Stop stop = utils::NewStop();
  std::thread raiser([&] {
    // Raising only after the request has arrived, plus a short pause, aims the stop at a query
    // already waiting for its reply. The page limit of 5 s lies well above the 2 s bound below, so
    // a query that merely timed out would fail the test.
    srv.WaitRequests(1);
    std::this_thread::sleep_for(100ms);
    stop->Raise();
  });
  const auto t0 = std::chrono::steady_clock::now();
  const Result r = Querier{listOf({{masterAddr(srv), ""}}), stop, 5s}.Query();
  raiser.join();
  EXPECT_FALSE(r.Servers.has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  EXPECT_EQ(srv.Requests().size(), 1u);
}

// Serves the mirror texts the cases need.
void mirror(const Request& q, Conn& c) {
  // The lines cover a comment, a full address, one without a port, a private address, a host name,
  // a duplicate, a bracketed IPv6 address and port 0, with CRLF endings.
  if (q.target == "/full")
    return web::fake::Respond(c, 200,
                              "# public servers\r\n1.2.3.4:27015\r\n5.6.7.8\r\n10.0.0.1:27015\r\ngamehost:27015\r\n"
                              "1.2.3.4:27015\r\n[2a00:1450::1]:27016\r\n1.2.3.4:0\r\n");
  if (q.target == "/cut") {
    web::fake::RespondHead(c, 200, 1000);
    c.Write("1.1.1.1:27015\n2.2.2.2:27015\n3.3.3.3:270");
    return;
  }
  if (q.target == "/cut-one-line") {
    web::fake::RespondHead(c, 200, 1000);
    c.Write("1.1.1.1:27015");
    return;
  }
  if (q.target == "/private") return web::fake::Respond(c, 200, "192.168.1.1\n");
  web::fake::Respond(c, 404, "");
}

TEST(HTTPMirror, Lines) {
  HttpServer srv(mirror);
  auto full = fetchServersFromURL({}, srv.URL("/full"));
  ASSERT_TRUE(full.has_value());
  // Four lines survive: the missing port becomes 27015, and the duplicate stays, because mirror
  // lists keep their order and are not made unique as the UDP set is.
  EXPECT_EQ(full->servers, (Strings{"1.2.3.4:27015", "5.6.7.8:27015", "1.2.3.4:27015", "[2a00:1450::1]:27016"}));
  EXPECT_TRUE(full->complete);

  auto cut = fetchServersFromURL({}, srv.URL("/cut"));
  ASSERT_TRUE(cut.has_value());
  // The unfinished last line of a cut body is dropped, while the lines before it are kept as a
  // partial list.
  EXPECT_EQ(cut->servers, (Strings{"1.1.1.1:27015", "2.2.2.2:27015"}));
  EXPECT_FALSE(cut->complete);

  auto oneLine = fetchServersFromURL({}, srv.URL("/cut-one-line"));
  ASSERT_TRUE(oneLine.has_value());
  // The only line looks whole, but without a line end in a cut body nobody can tell, so it is
  // dropped too. The result is an empty listing, not a failure.
  EXPECT_TRUE(oneLine->servers.empty());

  EXPECT_FALSE(fetchServersFromURL({}, srv.URL("/missing")).has_value());
}

// The request count runs on through the test: three for a list that filters down to nothing, three
// more for a 404, then one for a list with entries. After the last attempt an empty listing is
// still returned as a value, whereas a failed fetch gives none.
TEST(HTTPMirror, ThreeAttemptsForAnEmptyList) {
  HttpServer srv(mirror);
  auto got = queryHTTPMirror({}, srv.URL("/private"));
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->servers.empty());
  EXPECT_EQ(srv.Count(), 3u);
  EXPECT_FALSE(queryHTTPMirror({}, srv.URL("/missing")).has_value());
  EXPECT_EQ(srv.Count(), 6u);
  EXPECT_TRUE(queryHTTPMirror({}, srv.URL("/full")).has_value());
  EXPECT_EQ(srv.Count(), 7u);
}

TEST(Query, CompleteListOfALaterGroupBeatsAPartialOne) {
  FakeServer udp([](const Bytes& req, int) {
    if (seedOf(req) == "0.0.0.0:0") return FakeServer::Reply().Send(page({{7, 7, 7, 7, 27015}}));
    return FakeServer::Reply();
  });
  HttpServer http(mirror);
  // The UDP source yields one server and then falls silent. Its worker stores that as a fallback
  // and reports no win, so the race goes on to the mirror's complete list. The four servers
  // include the duplicate line.
  const Result r = Querier{listOf({{masterAddr(udp), "1"}, {http.URL("/full"), "2"}}), nullptr, 300ms}.Query();
  ASSERT_TRUE(r.Servers.has_value());
  EXPECT_TRUE(r.Complete);
  EXPECT_EQ(r.Servers->size(), 4u);
}

TEST(Query, LongestPartialListIsTheFallback) {
  FakeServer udp([](const Bytes& req, int) {
    if (seedOf(req) == "0.0.0.0:0") return FakeServer::Reply().Send(page({{7, 7, 7, 7, 27015}}));
    return FakeServer::Reply();
  });
  HttpServer http(mirror);
  // The cut mirror offers two servers, the UDP master one and the private mirror none. No source
  // wins the race, so the longest partial list is returned whatever the group order, and lists are
  // not merged.
  const Result r =
      Querier{listOf({{http.URL("/cut"), "a"}, {masterAddr(udp), "b"}, {http.URL("/private"), "c"}}), nullptr, 300ms}
          .Query();
  ASSERT_TRUE(r.Servers.has_value());
  EXPECT_FALSE(r.Complete);
  EXPECT_EQ(*r.Servers, (Strings{"1.1.1.1:27015", "2.2.2.2:27015"}));
}

TEST(Query, NoListWhenEverySourceFails) {
  HttpServer http(mirror);
  FakeServer silent([](const Bytes&, int) { return FakeServer::Reply(); });
  const Result r =
      Querier{listOf({{http.URL("/missing"), ""}, {masterAddr(silent), ""}, {"127.0.0.1:0", ""}}), nullptr, 200ms}
          .Query();
  EXPECT_FALSE(r.Servers.has_value());
  EXPECT_FALSE(r.Complete);
  EXPECT_FALSE(Querier{}.Query().Servers.has_value());
}

}  // namespace
}  // namespace master
