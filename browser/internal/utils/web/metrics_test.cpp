// Usage reports: the JSON bytes that reach the report endpoints.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "internal/utils/web/fake_http.h"
#include "internal/utils/web/web.h"

namespace web {
namespace {

using fake::Conn;
using fake::HttpServer;
using fake::Request;

TEST(Metrics, ReportBytes) {
  EXPECT_EQ(EncodeReport({}), "{}");
  EXPECT_EQ(EncodeReport(ConnectReport(false, false, 0, "1.2.3.4:27015")),
            R"({"alive":false,"isfavorite":false,"ping":0,"server":"1.2.3.4:27015"})");
  EXPECT_EQ(EncodeReport(ConnectReport(true, true, 57, "[2001:db8::1]:27016")),
            R"({"alive":true,"isfavorite":true,"ping":57,"server":"[2001:db8::1]:27016"})");
  // Keys in byte order, whatever order they were given in.
  EXPECT_EQ(EncodeReport(Report{{"b", int64_t{-1}}, {"B", 0.5}, {"a<b", std::string("x&\"y\"")}}),
            R"({"B":0.5,"a\u003cb":"x\u0026\"y\"","b":-1})");
  // NaN has no JSON form, so the whole report is refused instead of being sent without that
  // member.
  EXPECT_EQ(EncodeReport(Report{{"n", std::numeric_limits<double>::quiet_NaN()}}), std::nullopt);
}

// The first string of a pair is the address, the second the group it is raced in.
queue::List listOf(std::vector<std::pair<std::string, std::string>> entries) {
  queue::List l;
  for (const auto& [a, g] : entries) l.add(a, g);
  return l;
}

TEST(Metrics, ReportPostedAsCompactJson) {
  HttpServer srv([](const Request&, Conn& c) { fake::Respond(c, 200, "thanks"); });
  SendMetrics(ConnectReport(false, false, 0, "1.2.3.4:27015"), listOf({{srv.URL("/report"), ""}}));
  // SendMetrics blocks until the race is decided, so the server's count can be read at once
  // without waiting.
  ASSERT_EQ(srv.Count(), 1u);
  const Request q = srv.Requests()[0];
  EXPECT_EQ(q.method, "POST");
  EXPECT_EQ(q.target, "/report");
  EXPECT_EQ(q.body, R"({"alive":false,"isfavorite":false,"ping":0,"server":"1.2.3.4:27015"})");
  // Comparing the full list of values, not just one, also catches a Content-Type sent twice.
  EXPECT_EQ(q.Headers("Content-Type"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(q.Header("Quivar"), "0.1.7r");
}

TEST(Metrics, FailedGroupsGiveWayToTheNext) {
  HttpServer refusing([](const Request&, Conn& c) { fake::Respond(c, 503, ""); });
  HttpServer taking([](const Request&, Conn& c) { fake::Respond(c, 201, ""); });
  HttpServer spare([](const Request&, Conn& c) { fake::Respond(c, 200, ""); });
  // Each address has a group of its own, so they are tried in turn: the 503 fails group 1, the 201
  // of group 2 counts as success like any 2xx status, and group 3 is never contacted.
  SendMetrics({}, listOf({{refusing.URL("/a"), "1"}, {taking.URL("/b"), "2"}, {spare.URL("/c"), "3"}}));
  ASSERT_EQ(refusing.Count(), 1u);
  EXPECT_EQ(refusing.Requests()[0].body, "{}");
  ASSERT_EQ(taking.Count(), 1u);
  EXPECT_EQ(taking.Requests()[0].body, "{}");
  EXPECT_EQ(spare.Count(), 0u);
}

TEST(Metrics, NothingLeavesWithoutEndpointsOrWithABadReport) {
  HttpServer srv([](const Request&, Conn& c) { fake::Respond(c, 200, ""); });
  SendMetrics({{"ping", int64_t{1}}}, queue::List{});
  // The server is up and would answer 200, so a count of zero shows that the infinite value
  // stopped the report at encoding, before any connection.
  SendMetrics({{"bad", std::numeric_limits<double>::infinity()}}, listOf({{srv.URL("/"), ""}}));
  EXPECT_EQ(srv.Count(), 0u);
  // Nothing is configured to receive reports: the call returns at once.
  const auto t0 = std::chrono::steady_clock::now();
  SendMetrics(ConnectReport(true, false, 20, "1.2.3.4:27015"));
  // The bound is far below the five-second limit of one attempt, so a post that hung until its
  // timeout would be noticed.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace web
