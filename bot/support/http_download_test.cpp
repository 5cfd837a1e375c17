// Downloads against the loopback peer: framings, redirects, certificates,
// time limits, and what is left on disk after each failure.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/fsync_probe.h"
#include "support/http_peer_fixture.h"

namespace tstd {
namespace {

using namespace std::chrono_literals;
using testing::pattern;
using testing::read_file;

// A file name of a letter and a number. (GCC 12 at -O3 warns, wrongly, of an
// overlapping copy in "f" + std::to_string(n).)
std::string numbered(char letter, int n) { return std::string(1, letter).append(std::to_string(n)); }

// The folder is compared as a complete listing, so a part file left beside the target fails a test
// just as a missing target does. Names are given in sorted order.
class Download : public testing::HttpPeerTest {
 protected:
  // Only the target, or nothing at all, may be left in the folder.
  void expect_folder(const std::vector<std::string>& names) { EXPECT_EQ(testing::list_folder(work_.path()), names); }
};

TEST_F(Download, StoresALengthBodyAndSendsTheExactRequest) {
  ASSERT_TRUE(client_.download(url("/len/1000"), target("a.bin").c_str()));
  EXPECT_EQ(client_.last_status(), 200);
  EXPECT_EQ(read_file(target("a.bin")), pattern(1000));
  expect_folder({"a.bin"});
  // Requests are numbered from 1, so the count is also the index of the latest one. The whole text
  // is compared, so an added header, such as a Content-Length for the empty GET body, would fail
  // here.
  EXPECT_EQ(peer_->request(peer_->request_count()),
            "GET /len/1000 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(peer_->http_port()) +
                "\r\nUser-Agent: tstd\r\nAccept: */*\r\nConnection: close\r\n\r\n");
}

// The TLS address names the host as localhost, and the Host header must carry that name with the
// TLS listener's port.
TEST_F(Download, VerifiedHttpsDownload) {
  ASSERT_TRUE(client_.download(tls("/len/300000"), target("s.bin").c_str()));
  EXPECT_EQ(read_file(target("s.bin")), pattern(300000));
  EXPECT_EQ(peer_->request(peer_->request_count()),
            "GET /len/300000 HTTP/1.1\r\nHost: localhost:" + std::to_string(peer_->tls_port("good")) +
                "\r\nUser-Agent: tstd\r\nAccept: */*\r\nConnection: close\r\n\r\n");
}

TEST_F(Download, EveryFraming) {
  struct {
    const char* path;
    std::string body;
  } cases[] = {
      {"/lower/77", pattern(77)},
      {"/close/5000", pattern(5000)},
      {"/http10", "ok"},
      {"/chunked/ext", "hello"},
      {"/chunked/trailer", "abcdefgh"},
      {"/chunked/big/100000", pattern(100000)},
      {"/len/0", ""},
  };
  // Each case gets its own name, f0 to f6, because download() refuses a target that already exists
  // with kTargetExists.
  int i = 0;
  for (const auto& c : cases) {
    std::string file = target(numbered('f', i++));
    EXPECT_TRUE(client_.download(url(c.path), file.c_str())) << c.path;
    EXPECT_EQ(client_.last_status(), 200) << c.path;
    EXPECT_EQ(read_file(file), c.body) << c.path;
  }
}

TEST_F(Download, OverlongReplyHeadIsReadAsBody) {
  ASSERT_TRUE(client_.download(url("/bighead"), target("h").c_str()));
  // The first 65536 bytes sent are taken as the head.
  size_t sent = std::string("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nX-Filler: ").size() + 70000;
  // The prefix is 46 bytes, so 70046 are sent and 70046 - 65536 = 4510 must land in the file. That
  // is far beyond the announced length of 3, which therefore does not bound the body here.
  EXPECT_EQ(read_file(target("h")).size(), sent - HttpClient::kHeadLimit);
}

// A failed download can still report 200: store_body() keeps the reply's status for a failed
// receive or broken chunk framing, and replaces it with -4 for a cut body. Callers must go by the
// return value. A 302 without a Location keeps its own status, and a reply without a status line
// leaves the -4 that HttpResponse starts with.
TEST_F(Download, FailuresLeaveNothingBehind) {
  struct {
    const char* path;
    int status;
  } cases[] = {
      {"/status/404", 404},   {"/nolocation", 302}, {"/silent", HttpClient::kFileOrReply},
      {"/short/1000", -4},    {"/chunked/cut", -4}, {"/chunked/overflow", 200},
      {"/chunked/nolf", 200}, {"/status/500", 500},
  };
  // The same target serves each case. A file left by one would turn the next into kTargetExists.
  for (const auto& c : cases) {
    EXPECT_FALSE(client_.download(url(c.path), target("x").c_str())) << c.path;
    EXPECT_EQ(client_.last_status(), c.status) << c.path;
    expect_folder({});
  }
}

// The redirect counter runs from 0 and is checked after a reply arrives. /chain/5 takes five
// redirects plus the final 200, six requests in all. /chain/6 also makes six requests, but the
// sixth reply is another redirect while the counter stands at 5, so its Location is not followed.
TEST_F(Download, FiveRedirectsAreFollowedAndTheSixthFails) {
  int before = peer_->request_count();
  ASSERT_TRUE(client_.download(url("/chain/5"), target("r").c_str()));
  EXPECT_EQ(read_file(target("r")), "done");
  EXPECT_EQ(peer_->request_count() - before, 6);
  // 24 characters cover the request line, its CR LF and the first letter of the Host header.
  EXPECT_EQ(peer_->request(peer_->request_count()).substr(0, 24), "GET /chain/0 HTTP/1.1\r\nH");

  before = peer_->request_count();
  EXPECT_FALSE(client_.download(url("/chain/6"), target("r6").c_str()));
  EXPECT_EQ(client_.last_status(), HttpClient::kFileOrReply);
  EXPECT_EQ(peer_->request_count() - before, 6);
  expect_folder({"r"});
}

// The rows cover relative, rooted and absolute locations as well as several redirect codes. The
// first resolves chain/0 against /sub/to, giving /sub/chain/0 with the old query dropped.
TEST_F(Download, RedirectTargets) {
  struct {
    std::string from;
    const char* final_request;
  } cases[] = {
      {"/sub/to?loc=chain%2F0", "GET /sub/chain/0 HTTP/1.1"},  // replaces the last segment
      {"/sub/to?loc=%2Fchain%2F0&code=301", "GET /chain/0 HTTP/1.1"},
      {"/to?loc=http%3A%2F%2F127.0.0.1%3A{http}%2Fchain%2F0&code=307", "GET /chain/0 HTTP/1.1"},
      {"/to?loc=%2Fchain%2F0&code=303", "GET /chain/0 HTTP/1.1"},
      {"/to?loc=%2Fchain%2F0&code=308", "GET /chain/0 HTTP/1.1"},
  };
  int i = 0;
  for (const auto& c : cases) {
    std::string file = target(numbered('t', i++));
    EXPECT_TRUE(client_.download(url(c.from), file.c_str())) << c.from;
    std::string last = peer_->request(peer_->request_count());
    EXPECT_EQ(last.substr(0, last.find("\r\n")), c.final_request) << c.from;
  }
}

// download() compares the schemes of the current and the next URL only when the current one is
// https, so a step from http up to https passes.
TEST_F(Download, RedirectMayRaiseButNeverDropTls) {
  ASSERT_TRUE(client_.download(url("/to?loc=https%3A%2F%2Flocalhost%3A{good}%2Flen%2F9"), target("up").c_str()));
  EXPECT_EQ(read_file(target("up")), pattern(9));

  int plain_before = peer_->accepts("http");
  EXPECT_FALSE(client_.download(tls("/to?loc=http%3A%2F%2F127.0.0.1%3A{http}%2Flen%2F9"), target("down").c_str()));
  // The redirect's own status was stored first; refusing the step down overwrites it with
  // kFileOrReply.
  EXPECT_EQ(client_.last_status(), HttpClient::kFileOrReply);
  // The peer counts connections on its own time, so a short wait lets a wrongly opened one show up
  // before the count is compared.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(peer_->accepts("http"), plain_before);
  EXPECT_FALSE(testing::file_exists(target("down")));
}

TEST_F(Download, CertificateFaultsAreConnectFailures) {
  for (const char* listener : {"wrongname", "untrusted", "expired"}) {
    EXPECT_FALSE(client_.download(tls("/len/5", listener), target("c").c_str())) << listener;
    EXPECT_EQ(client_.last_status(), HttpClient::kConnectFailed) << listener;
  }
  // A client without anchors refuses https without a connection.
  HttpClient bare;
  // An empty endpoint counts as reachable. Without this call the downloads below would stop at
  // kNotReachable before any certificate question arose.
  bare.startup("", "");
  int before = all_accepts();
  EXPECT_FALSE(bare.download(tls("/len/5"), target("c").c_str()));
  EXPECT_EQ(bare.last_status(), HttpClient::kConnectFailed);
  EXPECT_TRUE(bare.download(url("/len/5"), target("plain").c_str()));
  // The one new connection belongs to the plain download, which needs no anchors; the https
  // attempt added none.
  EXPECT_EQ(all_accepts(), before + 1);
  expect_folder({"plain"});
}

// The checks run in a fixed order: connectivity, then the existing target, then the scheme. Each
// case here trips one of them or fails to connect, and the peer's accept count must not move.
TEST_F(Download, RefusedBeforeAnyConnection) {
  testing::write_file(target("exists"), "keep");
  int before = all_accepts();
  EXPECT_FALSE(client_.download(url("/len/5"), target("exists").c_str()));
  EXPECT_EQ(client_.last_status(), HttpClient::kTargetExists);
  EXPECT_EQ(read_file(target("exists")), "keep");

  HttpClient unchecked;  // startup never ran
  EXPECT_FALSE(unchecked.download(url("/len/5"), target("n").c_str()));
  // A fresh client's status starts at kFileOrReply, so this value shows that download() set it. On
  // Windows the same call would end in fatal_error() instead.
  EXPECT_EQ(unchecked.last_status(), HttpClient::kNotReachable);

  EXPECT_FALSE(client_.download("ftp://127.0.0.1/x", target("n").c_str()));
  EXPECT_EQ(client_.last_status(), HttpClient::kNoTransport);
  EXPECT_FALSE(client_.download("no scheme at all", target("n").c_str()));
  // Text without a scheme still gets a plain transport, so the failure comes from connecting and
  // not from choosing a transport, unlike the ftp case above.
  EXPECT_EQ(client_.last_status(), HttpClient::kConnectFailed);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(all_accepts(), before);
  expect_folder({"exists"});
}

TEST_F(Download, ClosedPortIsAConnectFailure) {
  // This relies on nothing listening on port 1 of the loopback address.
  EXPECT_FALSE(client_.download("http://127.0.0.1:1/len/5", target("n").c_str()));
  EXPECT_EQ(client_.last_status(), HttpClient::kConnectFailed);
}

// Space, CR and LF become %20, %0D and %0A, so the text after the line break stays inside the
// request line and cannot start a header of its own. The colon is left as it is.
TEST_F(Download, ControlBytesInThePathAreEncodedOnTheWire) {
  ASSERT_TRUE(client_.download(url("/len/3?a=b c\r\nX-Injected: 1"), target("e").c_str()));
  std::string last = peer_->request(peer_->request_count());
  EXPECT_EQ(last.substr(0, last.find("\r\n")), "GET /len/3?a=b%20c%0D%0AX-Injected:%201 HTTP/1.1");
  EXPECT_EQ(last.find("\r\nX-Injected"), std::string::npos);
}

// The limit is inclusive: 1000 bytes pass and 1001 fail. The failing paths cover an announced
// length, a body ended by closing and a chunked one, since the last two reveal their size only as
// bytes arrive.
TEST_F(Download, SizeLimitStopsLargeBodies) {
  client_.set_max_download(1000);
  EXPECT_TRUE(client_.download(url("/len/1000"), target("ok").c_str()));
  for (const char* path : {"/len/1001", "/close/5000", "/chunked/big/5000"}) {
    EXPECT_FALSE(client_.download(url(path), target("big").c_str())) << path;
    EXPECT_EQ(client_.last_status(), HttpClient::kFileOrReply) << path;
  }
  expect_folder({"ok"});
}

// The 5 second receive wait ends this transfer, well before the default limit of 30 seconds. The
// head had already arrived, so the status stays 200.
TEST_F(Download, ReceiveTimeoutFailsTheTransfer) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client_.download(url("/slowbody/8000"), target("slow").c_str()));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(client_.last_status(), 200);
  EXPECT_GT(took, 4s);
  EXPECT_LT(took, 7s);
  expect_folder({});
}

TEST_F(Download, OneDeadlineBoundsTheWholeTransfer) {
  // Each download() computes its own deadline, so the two calls take about 2 + 2 = 4 seconds. If
  // the stalled reply had to wait out the 5 second receive time-out instead, the total would reach
  // about 7 and break the upper bound.
  client_.set_transfer_limit(2);
  // Each byte comes well within the receive time-out; only the overall limit ends it.
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client_.download(url("/drip/100/100"), target("drip").c_str()));
  EXPECT_EQ(client_.last_status(), 200);
  // A reply that never comes.
  EXPECT_FALSE(client_.download(url("/stall?s=20"), target("stall").c_str()));
  EXPECT_EQ(client_.last_status(), HttpClient::kFileOrReply);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GT(took, 3500ms);
  EXPECT_LT(took, 7s);
  expect_folder({});
}

// On this system a backslash is an ordinary file name character, so without Path::native() the
// body would land in one oddly named file instead of inside the graph folder.
TEST_F(Download, TargetPathsMayUseEitherSeparator) {
  std::filesystem::create_directory(target("graph"));
  ASSERT_TRUE(client_.download(url("/len/4"), (work_.path() + "\\graph\\de_dust2.graph").c_str()));
  EXPECT_EQ(read_file(target("graph/de_dust2.graph")), pattern(4));
}

// Over TLS only the close-notify alert ends a body read to the end in order;
// anyone on the path can end the connection itself.
TEST_F(Download, TlsEndWithoutCloseNotifyCutsABodyWithoutLength) {
  // The /close/5000 row succeeds over plain HTTP in EveryFraming; over TLS the same ending counts
  // as a cut body and gives kFileOrReply. Rows that store nothing have a null body, which is not
  // read.
  struct {
    const char* name;
    String url;
    bool stored;
    const char* body;
  } cases[] = {
      {"notify", tls("/tlsend/notify"), true, "end of stream"},
      {"abrupt", tls("/tlsend/abrupt"), false, nullptr},
      {"close", tls("/close/5000"), false, nullptr},
      {"plain", url("/tlsend/abrupt"), true, "end of stream"},  // plain TCP has no such alert
  };
  for (const auto& c : cases) {
    const std::string file = target(c.name);
    EXPECT_EQ(client_.download(c.url, file.c_str()), c.stored) << c.url.c_str();
    EXPECT_EQ(client_.last_status(), c.stored ? 200 : HttpClient::kFileOrReply) << c.url.c_str();
    if (c.stored) {
      EXPECT_EQ(read_file(file), c.body) << c.url.c_str();
    } else {
      EXPECT_FALSE(testing::file_exists(file)) << c.url.c_str();
    }
  }
  expect_folder({"notify", "plain"});
}

// The body is on the disk before its name appears, and the name is in the
// folder on the disk before the download answers; a failed sync stores nothing.
TEST_F(Download, BodyReachesTheDiskBeforeItsName) {
  const std::string file = target("d.graph");
  // The probe reports the folder's resolved path, so the expected one is made canonical too.
  const std::string real_folder = std::filesystem::canonical(work_.path());
  std::vector<std::string> states;
  testing::reset_syncs();
  testing::on_sync([&](const testing::SyncSeen& s) {
    // Reading the file back during its sync shows that its 70000 bytes have already left the stdio
    // buffer. A sync made before the flush would report a smaller size.
    std::string state = s.folder ? "folder " + s.path : "file " + std::to_string(read_file(s.path).size());
    states.push_back(state + (testing::file_exists(file) ? " named" : " unnamed"));
    return true;
  });
  ASSERT_TRUE(client_.download(url("/len/70000"), file.c_str()));
  EXPECT_EQ(states, (std::vector<std::string>{"file 70000 unnamed", "folder " + real_folder + " named"}));

  // Returning false makes a sync fail. Here the file's sync fails and a folder's would succeed, so
  // the body is never given its name.
  testing::on_sync([](const testing::SyncSeen& s) { return s.folder; });
  EXPECT_FALSE(client_.download(url("/len/700"), target("failed").c_str()));
  EXPECT_EQ(client_.last_status(), HttpClient::kFileOrReply);

  // A target that appears while the body is stored is never replaced.
  testing::on_sync([&](const testing::SyncSeen& s) {
    // The file's sync falls after download() has checked for the target and before the rename,
    // which is the gap where another writer can slip in. The move then fails, and finding the
    // target present turns the status into kTargetExists.
    if (!s.folder) testing::write_file(target("late"), "theirs");
    return true;
  });
  EXPECT_FALSE(client_.download(url("/len/700"), target("late").c_str()));
  testing::reset_syncs();
  EXPECT_EQ(client_.last_status(), HttpClient::kTargetExists);
  EXPECT_EQ(read_file(target("late")), "theirs");
  expect_folder({"d.graph", "late"});
}

// Part files that a killed process left are removed; a writer's own, a
// recent one and names of other kinds stay.
TEST_F(Download, StalePartFilesAreSwept) {
  // The second name shares nothing with the target new.graph, so the sweep must cover part files
  // of other downloads in the folder as well.
  const std::vector<std::string> stale = {"de_dust.graph.part4242-0", "x.part1-17"};
  const std::vector<std::string> kept = {
      "locked.graph.part4243-1", "recent.graph.part4244-2", "notes.part", "a.part12-", "a.part-3", ".part5-5"};
  for (const auto& name : stale) testing::write_file(target(name), "partial");
  for (const auto& name : kept) testing::write_file(target(name), "partial");
  // Times are set back after the files are written, because writing would refresh them. Apart from
  // the recent file, the kept ones are as old as the stale ones, so their age cannot be what saves
  // them.
  const auto minutes_ago = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
  for (const auto& name : stale) std::filesystem::last_write_time(target(name), minutes_ago);
  for (const auto& name : kept)
    if (name != "recent.graph.part4244-2") std::filesystem::last_write_time(target(name), minutes_ago);
  // A download that is still running holds its part file locked.
  const int held = ::open(target("locked.graph.part4243-1").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // A flock lock belongs to the open file description, so another open of this file meets it even
  // within the same process. It must be held until the download has returned.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ASSERT_TRUE(client_.download(url("/len/10"), target("new.graph").c_str()));
  ::close(held);
  std::vector<std::string> left = kept;
  left.push_back("new.graph");
  std::sort(left.begin(), left.end());
  expect_folder(left);
}

// 70000 bytes exceed both the 4096 byte block size and the 16 KiB a TLS record can carry, so the
// chunks have to be pieced together over many reads.
TEST_F(Download, ChunkedHttpsBody) {
  ASSERT_TRUE(client_.download(tls("/chunked/big/70000"), target("ch").c_str()));
  EXPECT_EQ(read_file(target("ch")), pattern(70000));
}

}  // namespace
}  // namespace tstd
