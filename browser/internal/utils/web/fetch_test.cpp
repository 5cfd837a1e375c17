// FetchURL against the tests' own HTTP server on 127.0.0.1.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "internal/utils/web/fake_http.h"
#include "internal/utils/web/web.h"

// Runs FetchURL against scripted local servers and checks the status, kept body and error it
// returns. The fetch tests share a fixture that fixes the environment, and most go through the
// helper get; those that need another method or extra headers call FetchURL directly. A table of
// scripted answers covers body framing and size limits, while separate tests cover headers,
// redirects, deadlines, cancelling, parallel use and TLS. A recurring distinction is between a
// request that failed as a whole, with status 0, and one whose body was cut short, with its status
// and partial body kept.
extern char** environ;

namespace web {
namespace {

using namespace std::chrono_literals;
using fake::Conn;
using fake::HttpServer;
using fake::Request;

class FetchTest : public ::testing::Test {
 protected:
  // Runs before each test body, so the environment is changed while the test has not yet started
  // its own server or client threads.
  void SetUp() override {
    // Loopback only: no proxy of the environment may stand in between.
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
      ::unsetenv(v);
    // The expected error texts below are English literals, so the message language has to be fixed
    // first.
    i18n::SetLanguage("en");
  }
};

// GET without a body or extra headers. A limit of 0 selects the default body limit, and the
// default context carries neither a deadline nor a stop token.
Response get(const std::string& url, int64_t limit = 0, Context ctx = {}) {
  return FetchURL(ctx, "GET", url, std::nullopt, {}, limit);
}

TEST_F(FetchTest, CompleteAnswerWithIdentityHeaders) {
  HttpServer srv([](const Request&, Conn& c) { fake::Respond(c, 200, "hello\n"); });
  Response r = get(srv.URL("/list.txt"));
  EXPECT_EQ(r.Err, nullptr) << i18n::Message(r.Err);
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Body, "hello\n");
  // An assertion that stops the test, because the next line indexes the first recorded request.
  ASSERT_EQ(srv.Count(), 1u);
  const Request q = srv.Requests()[0];
  EXPECT_EQ(q.method, "GET");
  EXPECT_EQ(q.target, "/list.txt");
  // No description stored in this process: the bare product token.
  EXPECT_EQ(q.Headers("User-Agent"), std::vector<std::string>{"Quivar/0.1.7r"});
  EXPECT_EQ(q.Headers("Quivar"), std::vector<std::string>{"0.1.7r"});
}

// One scripted answer and what FetchURL must make of it.
struct AnswerCase {
  const char* name;
  std::function<void(Conn&)> answer;
  // Passed on as the body limit; a value below 1 stands for kDefaultBodyLimit.
  int64_t limit;
  long status;
  // Bytes that must be kept, which may be fewer than were sent: 11 sent against a limit of 10
  // leaves 10.
  size_t bodySize;
  // Where two errors could apply, the size limit wins: a 404 with 11 bytes against a limit of 10
  // reports the limit, not the status.
  const char* message;  // expected error text; "" for none, a trailing '*' for a prefix
  // True where the body was cut off, by the peer or by the limit. A plain 404 or 500 whose body
  // arrived whole is an error but not incomplete.
  bool incomplete;
};

// GoogleTest finds this overload by argument lookup and prints the case name in failure reports
// instead of the raw bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// The alphabet repeated up to n bytes. Since position i depends on i alone, a shorter result is a
// prefix of a longer one, so lost, doubled or reordered data shows up as a mismatch.
std::string bytes(size_t n) {
  std::string s(n, 'x');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

class AnswerTest : public FetchTest, public ::testing::WithParamInterface<AnswerCase> {};

// Runs once per table row: the server plays the row's script, and the result is compared with the
// row's numbers.
TEST_P(AnswerTest, BodyStatusAndError) {
  const AnswerCase& tc = GetParam();
  HttpServer srv([&](const Request&, Conn& c) { tc.answer(c); });
  Response r = get(srv.URL("/x"), tc.limit);
  EXPECT_EQ(r.Status, tc.status);
  EXPECT_EQ(r.Body.size(), tc.bodySize);
  // Every answer sends the same letter pattern: the kept part is its start.
  EXPECT_TRUE(r.Body == bytes(r.Body.size()));
  const std::string want = tc.message;
  const std::string got = i18n::Message(r.Err);
  // The star is cut from the expected text and as many characters are taken from the real one. For
  // "download interrupted: *" that leaves the tail free, as its wording depends on the underlying
  // failure.
  if (!want.empty() && want.back() == '*') EXPECT_EQ(got.substr(0, want.size() - 1), want.substr(0, want.size() - 1));
  else EXPECT_EQ(got, want);
  EXPECT_EQ(IsIncompleteBody(r.Err), tc.incomplete);
  // Memory stays bounded by the limit, whatever the peer sends.
  const int64_t limit = tc.limit < 1 ? kDefaultBodyLimit : tc.limit;
  // One byte above the limit is allowed. The floor of 15 covers the room a short std::string may
  // have inside the object itself: with a limit of 10 the bound is 15, not 11.
  EXPECT_LE(static_cast<int64_t>(r.Body.capacity()), std::max<int64_t>(limit + 1, 15));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerTest,
    ::testing::Values(
        AnswerCase{"NotFound", [](Conn& c) { fake::Respond(c, 404, bytes(9)); }, 0, 404, 9, "unexpected status: 404",
                   false},
        AnswerCase{"ServerError", [](Conn& c) { fake::Respond(c, 500, ""); }, 0, 500, 0, "unexpected status: 500",
                   false},
        AnswerCase{"NoContent", [](Conn& c) { fake::RespondHead(c, 204, -1); }, 0, 204, 0, "", false},
        AnswerCase{"ShorterThanAnnounced",
                   [](Conn& c) {
                     // The head promises 1000 bytes but the script ends after 600, so the close
                     // comes too early and both numbers appear in the message.
                     fake::RespondHead(c, 200, 1000);
                     c.Write(bytes(600));
                   },
                   0, 200, 600, "received 600 of 1000 bytes", true},
        AnswerCase{"BrokenAfterSixHundred",
                   [](Conn& c) {
                     fake::RespondHead(c, 200, 1000);
                     c.Write(bytes(600));
                     c.Sleep(300ms);  // let the bytes arrive before the reset
                     c.Reset();
                   },
                   0, 200, 600, "download interrupted: *", true},
        AnswerCase{"NoLengthEndsAtClose",
                   [](Conn& c) {
                     // With neither a length nor chunking, the end of the connection is the
                     // regular end of the body, so 700 bytes count as complete.
                     fake::RespondHead(c, 200, -1);
                     c.Write(bytes(700));
                   },
                   0, 200, 700, "", false},
        AnswerCase{"ChunkedComplete",
                   [](Conn& c) {
                     // In chunked coding an empty chunk ends the body, so the two chunks of 26
                     // make a complete answer of 52 bytes.
                     fake::RespondHead(c, 200, -1, true);
                     fake::WriteChunk(c, bytes(26));
                     fake::WriteChunk(c, bytes(26));
                     fake::WriteChunk(c, "");
                   },
                   0, 200, 52, "", false},
        AnswerCase{"ChunkedCutOff",
                   [](Conn& c) {
                     fake::RespondHead(c, 200, -1, true);
                     fake::WriteChunk(c, bytes(26));
                     c.Write("1a\r\nabc");  // a chunk that never ends
                   },
                   0, 200, 29, "download interrupted: *", true},
        AnswerCase{"SixMiBAgainstDefaultLimit",
                   [](Conn& c) {
                     fake::RespondHead(c, 200, 6 << 20);
                     // The block size is a multiple of 26, so the pattern runs on unbroken from
                     // block to block; another size would break the prefix check.
                     const std::string block = bytes(26 * 4096);
                     // 59 full blocks of 106496 bytes make 6283264, and the last write is trimmed
                     // to the remaining 8192. The loop stops early when a write fails, as it may
                     // once the client has read enough and hung up.
                     for (size_t sent = 0; sent < (6u << 20); sent += block.size())
                       if (!c.Write(std::string_view(block).substr(0, std::min(block.size(), (6u << 20) - sent))))
                         break;
                   },
                   0, 200, 5242880, "response exceeds 5242880 bytes", true},
        AnswerCase{"ExactlyTheLimit", [](Conn& c) { fake::Respond(c, 200, bytes(10)); }, 10, 200, 10, "", false},
        AnswerCase{"OneByteOverTheLimit",
                   [](Conn& c) {
                     // No length is announced, so the client can notice the excess only while
                     // reading. One byte too many is enough to mark the body incomplete.
                     fake::RespondHead(c, 200, -1);
                     c.Write(bytes(11));
                   },
                   10, 200, 10, "response exceeds 10 bytes", true},
        AnswerCase{"NotFoundOverTheLimit", [](Conn& c) { fake::Respond(c, 404, bytes(11)); }, 10, 404, 10,
                   "response exceeds 10 bytes", true}),
    [](const ::testing::TestParamInfo<AnswerCase>& i) { return std::string(i.param.name); });

TEST_F(FetchTest, ExtraHeadersInCanonicalFormReplaceIdentity) {
  HttpServer srv([](const Request&, Conn& c) { fake::Respond(c, 200, "ok"); });
  // Names are given in odd spellings to show that they are rewritten, as x-list-KIND becomes
  // X-List-Kind, and that identity headers are matched regardless of case.
  Response r = FetchURL({}, "GET", srv.URL("/"), std::nullopt,
                        {{"user-agent", "Other/1"}, {"x-list-KIND", "sort"}, {"QUIVAR", "9"}, {"x-empty", ""}}, 0);
  ASSERT_EQ(r.Err, nullptr) << i18n::Message(r.Err);
  const Request q = srv.Requests().at(0);
  std::vector<std::string> names;
  // Names are collected as the server recorded them, so that the checks compare the exact
  // spelling.
  for (const auto& [k, v] : q.headers) names.push_back(k);
  EXPECT_NE(std::find(names.begin(), names.end(), "User-Agent"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "X-List-Kind"), names.end());
  // A header with an empty value must still be sent, not dropped.
  EXPECT_NE(std::find(names.begin(), names.end(), "X-Empty"), names.end());
  // Comparing the whole list proves replacement: a default value sent beside the given one would
  // make two entries.
  EXPECT_EQ(q.Headers("User-Agent"), std::vector<std::string>{"Other/1"});
  EXPECT_EQ(q.Headers("Quivar"), std::vector<std::string>{"9"});
  EXPECT_EQ(q.Header("X-List-Kind"), "sort");
  EXPECT_TRUE(q.Header("Expect").empty());
}

TEST_F(FetchTest, PostSendsTheBodyAsGiven) {
  HttpServer srv([](const Request&, Conn& c) { fake::Respond(c, 204, ""); });
  // 7 bytes of JSON and 3000 spaces, 3007 in all; the trailing blanks would reveal trimming.
  const std::string body = std::string("{\"a\":1}") + std::string(3000, ' ');
  Response r = FetchURL({}, "POST", srv.URL("/report"), body, {}, 0);
  ASSERT_EQ(r.Err, nullptr) << i18n::Message(r.Err);
  const Request q = srv.Requests().at(0);
  EXPECT_EQ(q.method, "POST");
  EXPECT_EQ(q.body, body);
  // Neither a form type nor a 100-continue wait of the library's own.
  EXPECT_TRUE(q.Header("Content-Type").empty());
  EXPECT_TRUE(q.Header("Expect").empty());
}

TEST_F(FetchTest, RequestsThatCannotBeMadeReachNoServer) {
  HttpServer srv([](const Request&, Conn& c) { fake::Respond(c, 200, "ok"); });
  // Rows cover a scheme other than http or https, a missing scheme, a blank in the URL, a line
  // break in a header value, a blank in a header name and a blank in the method.
  const struct {
    std::string url;
    Headers headers;
    std::string method;
  } cases[] = {
      {"file:///etc/passwd", {}, "GET"},
      {"ftp://127.0.0.1:" + std::to_string(srv.Port()) + "/", {}, "GET"},
      {"127.0.0.1:" + std::to_string(srv.Port()), {}, "GET"},
      {"http://127.0.0.1:" + std::to_string(srv.Port()) + "/a b", {}, "GET"},
      {srv.URL("/"), {{"X-Bad", "a\r\nInjected: 1"}}, "GET"},
      {srv.URL("/"), {{"Bad Name", "v"}}, "GET"},
      {srv.URL("/"), {}, "G ET"},
  };
  for (const auto& c : cases) {
    Response r = FetchURL({}, c.method, c.url, std::nullopt, c.headers, 0);
    EXPECT_NE(r.Err, nullptr) << c.url;
    EXPECT_EQ(r.Status, 0) << c.url;
    EXPECT_FALSE(IsIncompleteBody(r.Err)) << c.url;
  }
  // Checked after the loop, so it covers the whole table: a rejected request must not have been
  // sent even in part.
  EXPECT_EQ(srv.Count(), 0u);
}

TEST_F(FetchTest, RedirectsFollowedOnlyToWebAndOnlySoFar) {
  // A small redirect machine: /hop/n points to /hop/n-1 until 0 answers 200. Thus /hop/3 takes
  // four requests: 3, 2, 1 and 0.
  HttpServer srv([](const Request& q, Conn& c) {
    const std::string& t = q.target;
    if (t.rfind("/hop/", 0) == 0) {
      const int n = std::stoi(t.substr(5));
      if (n == 0) return fake::Respond(c, 200, "arrived");
      return fake::Respond(c, 302, "", {{"Location", "/hop/" + std::to_string(n - 1)}});
    }
    if (t == "/to-file") return fake::Respond(c, 302, "", {{"Location", "file:///etc/passwd"}});
    if (t == "/to-ftp") return fake::Respond(c, 301, "", {{"Location", "ftp://127.0.0.1/x"}});
    fake::Respond(c, 404, "");
  });
  Response ok = get(srv.URL("/hop/3"));
  EXPECT_EQ(ok.Err, nullptr) << i18n::Message(ok.Err);
  EXPECT_EQ(ok.Status, 200);
  EXPECT_EQ(ok.Body, "arrived");

  for (const char* path : {"/hop/40", "/to-file", "/to-ftp"}) {
    Response r = get(srv.URL(path));
    EXPECT_NE(r.Err, nullptr) << path;
    // The server did answer with a redirect, yet a redirect that cannot be followed leaves no
    // final answer, so its 301 or 302 must not surface as the status.
    EXPECT_EQ(r.Status, 0) << path;
    EXPECT_FALSE(IsIncompleteBody(r.Err)) << path;
    EXPECT_NE(r.Body, "arrived");
  }
  // The first fetch took 4 requests and the two bad targets 1 each. Followed to its end, /hop/40
  // would add 41 and give 47, above the bound.
  EXPECT_LT(srv.Count(), 4u + 1u + 40u);  // the long chain was cut short
}

TEST_F(FetchTest, RefusedConnectionIsATransportFailure) {
  int port = 0;
  {
    // Borrows a port number from a server whose scope ends before the fetch, so that nothing is
    // expected to listen there.
    HttpServer gone([](const Request&, Conn&) {});
    port = gone.Port();
  }
  Response r = get("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_NE(r.Err, nullptr);
  EXPECT_EQ(r.Status, 0);
  EXPECT_TRUE(r.Body.empty());
  EXPECT_FALSE(IsIncompleteBody(r.Err));
}

TEST_F(FetchTest, DeadlineBeforeTheAnswerEndsTheRequestPromptly) {
  HttpServer srv([](const Request&, Conn& c) {
    c.Sleep(5s);
    fake::Respond(c, 200, "late");
  });
  const auto t0 = Clock::now();
  Response r = get(srv.URL("/"), 0, Context{}.WithTimeout(300ms));
  const auto took = Clock::now() - t0;
  EXPECT_TRUE(i18n::Is(r.Err, ErrDeadlineExceeded())) << i18n::Message(r.Err);
  EXPECT_EQ(r.Status, 0);
  EXPECT_TRUE(r.Body.empty());
  // The lower bound shows that the deadline ended the wait, not some early failure; it sits a
  // little under 300 ms to allow for timer tolerance. The upper bound is well below the 5 s the
  // server sleeps.
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 2s);
}

TEST_F(FetchTest, CancelWakesAWaitingRequestAtOnce) {
  HttpServer srv([](const Request&, Conn& c) {
    c.Sleep(5s);
    fake::Respond(c, 200, "late");
  });
  std::stop_source cancel;
  std::thread canceller([&] {
    // Waits until the server has seen the request, so that the stop hits a fetch already waiting
    // for its answer and not one still to begin.
    srv.WaitRequests(1);
    std::this_thread::sleep_for(100ms);
    cancel.request_stop();
  });
  const auto t0 = Clock::now();
  Response r = get(srv.URL("/"), 0, Context{cancel.get_token()});
  const auto took = Clock::now() - t0;
  // Joined before the checks; a std::thread destroyed while joinable would terminate the process.
  canceller.join();
  EXPECT_TRUE(i18n::Is(r.Err, ErrCanceled())) << i18n::Message(r.Err);
  EXPECT_LT(took, 1500ms);

  // Already cancelled: nothing is sent.
  const size_t before = srv.Count();
  // A stop request cannot be taken back, so a new token from the same source is already stopped.
  Response again = get(srv.URL("/"), 0, Context{cancel.get_token()});
  EXPECT_TRUE(i18n::Is(again.Err, ErrCanceled()));
  // Gives a stray request time to reach the server and be counted before the comparison.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(srv.Count(), before);
}

TEST_F(FetchTest, DeadlineInsideTheBodyKeepsWhatArrived) {
  HttpServer srv([](const Request&, Conn& c) {
    // 100 bytes are announced and 22 sent. The head has arrived before the deadline, so the status
    // is 200, unlike a deadline that strikes before the answer.
    fake::RespondHead(c, 200, 100);
    c.Write("line one\nline two\npart");
    c.Sleep(5s);
  });
  Response r = get(srv.URL("/"), 0, Context{}.WithTimeout(500ms));
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Body, "line one\nline two\npart");
  EXPECT_TRUE(IsIncompleteBody(r.Err));
  // The error carries both facts: the body is incomplete, and the cause can still be recognised
  // beneath that.
  EXPECT_TRUE(i18n::Is(r.Err, ErrDeadlineExceeded()));
  EXPECT_EQ(i18n::Message(r.Err), "download interrupted: context deadline exceeded");
}

TEST_F(FetchTest, ManyRequestsAtOnce) {
  HttpServer srv([](const Request& q, Conn& c) {
    c.Sleep(50ms);
    // Echoes the target, so an answer handed to the wrong thread would not match its own path.
    fake::Respond(c, 200, q.target);
  });
  std::vector<std::thread> ts;
  std::atomic<int> good{0};
  // The index is captured by value because the loop goes on changing it while the threads run; the
  // atomic counter is shared by reference.
  for (int i = 0; i < 16; ++i)
    ts.emplace_back([&, i] {
      Response r = get(srv.URL("/n" + std::to_string(i)), 0, Context{}.WithTimeout(10s));
      if (!r.Err && r.Body == "/n" + std::to_string(i)) ++good;
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(good.load(), 16);
}

// A TLS server with a certificate nobody vouches for.
class SelfSignedServer {
 public:
  // Makes a key and certificate, starts openssl on them and learns the port from its output. On
  // failure it returns early and the port stays 0, which the test takes as a reason to skip.
  SelfSignedServer() {
    // The process id keeps test processes running at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("web-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    const std::string cert = (dir_ / "c.pem").string(), key = (dir_ / "k.pem").string();
    const std::string gen = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + key +
                            " -out " + cert + " -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1" +
                            " >/dev/null 2>&1";
    if (std::system(gen.c_str()) != 0) return;
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's standard output becomes the pipe, from which the port is read below.
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    // Port 0 lets the system pick a free port. With -www the server answers with a status page, so
    // a client that skipped verification would get a real answer and fail the test.
    std::vector<std::string> args = {"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert",
                                     cert,      "-key",     key,       "-www"};
    std::vector<char*> argv;
    // These pointers refer into args, which must stay unchanged until the spawn is done; the list
    // ends with a null pointer.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The call returns an error number and may leave the pid undefined on failure, so it is set
    // back to 0, meaning no child.
    if (posix_spawnp(&pid_, "openssl", &fa, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (!pid_) return;
    // Its first line names the port; give it a few seconds to say it.
    std::string said;
    const auto until = Clock::now() + 10s;
    // Searches for a line end after ACCEPT. While the word is missing, the inner search gives npos
    // and so does the outer one, and reading goes on.
    while (said.find('\n', said.find("ACCEPT")) == std::string::npos && Clock::now() < until) {
      pollfd p{out[0], POLLIN, 0};
      // Polling in steps of 100 ms lets the loop look at the time limit again; a bare read could
      // block beyond it.
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      // End of file means the server has exited, which can be seen because the parent closed its
      // own copy of the write end.
      if (n <= 0) break;
      said.append(buf, static_cast<size_t>(n));
    }
    const size_t at = said.find("ACCEPT 127.0.0.1:");
    if (at != std::string::npos) port_ = std::atoi(said.c_str() + at + 17);
    // Its later output is not read; it writes little.
    FILE* f = ::fdopen(out[0], "r");
    out_ = f;
  }
  ~SelfSignedServer() {
    // The check matters because kill with pid 0 would signal the whole process group of the test.
    // The child is stopped and reaped before its files are removed.
    if (pid_) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_) std::fclose(out_);
    std::filesystem::remove_all(dir_);
  }
  int Port() const { return port_; }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = 0;
  int port_ = 0;
  // Owns the read end of the pipe and keeps it open while the server lives, so that its later
  // writes do not hit a closed pipe.
  FILE* out_ = nullptr;
};

TEST_F(FetchTest, TlsPeerIsVerified) {
  SelfSignedServer srv;
  if (srv.Port() == 0) GTEST_SKIP() << "openssl cannot serve here";
  Response r = get("https://127.0.0.1:" + std::to_string(srv.Port()) + "/", 0, Context{}.WithTimeout(10s));
  EXPECT_NE(r.Err, nullptr);
  EXPECT_EQ(r.Status, 0);
  EXPECT_FALSE(IsIncompleteBody(r.Err));
  // The word shows that verification refused the peer; a timeout or refused connection would also
  // give an error with status 0.
  EXPECT_NE(i18n::Message(r.Err).find("certificate"), std::string::npos) << i18n::Message(r.Err);
}

}  // namespace
}  // namespace web
