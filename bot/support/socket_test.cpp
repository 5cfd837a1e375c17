// The plain socket against real loopback listeners, and the look-up time limit.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/net_platform.h"
#include "support/net_test_peer.h"
#include "support/socket.h"
#include "support/thread.h"

namespace tstd {
namespace {

using namespace std::chrono_literals;
using testing::wait_until;

using testing::Listener;

// Gives the listener's port as the text that connect expects.
String port_of(const Listener& l) { return String(l.port_text().c_str()); }

// The steady clock keeps the time bounds below unaffected by changes to the system's date.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Socket, ConnectsSendsReceivesAndSeesTheClose) {
  Listener listener;
  Socket s;
  ASSERT_TRUE(s.connect("127.0.0.1", port_of(listener)));
  // The kernel completes the connection from the listener's queue, so connect can return before
  // anyone accepts and one thread can play both ends.
  int peer = listener.accept_one();
  ASSERT_GE(peer, 0);
  EXPECT_EQ(s.send("ping", 4), 4);
  // Zero-filled and larger than the message, so the four bytes received are followed by a
  // terminator for the string comparison.
  char got[8] = {};
  ASSERT_EQ(recv(peer, got, sizeof got, 0), 4);
  EXPECT_STREQ(got, "ping");
  ::send(peer, "pong", 4, 0);
  // The four bytes sent before the close still arrive first; only the receive after them returns
  // 0, the orderly end of the stream.
  close(peer);
  char back[8] = {};
  EXPECT_EQ(s.recv(back, sizeof back), 4);
  EXPECT_STREQ(back, "pong");
  EXPECT_EQ(s.recv(back, sizeof back), 0);
}

TEST(Socket, ConnectsByHostName) {
  Listener listener;
  Socket s;
  EXPECT_TRUE(s.connect("localhost", port_of(listener)));
}

TEST(Socket, ClosedPortFailsAtOnce) {
  std::string closed = testing::closed_endpoint();
  Socket s;
  auto start = std::chrono::steady_clock::now();
  // The port is what follows the colon. A refused connection makes the waiting socket ready with
  // an error, so connect fails without using up its default two seconds; the 1.5 s bound below
  // would expose a full wait.
  EXPECT_FALSE(s.connect("127.0.0.1", closed.substr(closed.find(':') + 1).c_str()));
  EXPECT_LT(seconds_since(start), 1.5);
  EXPECT_FALSE(s.is_open());
}

TEST(Socket, BadInputFailsWithoutConnecting) {
  Socket s;
  EXPECT_FALSE(s.connect("", "80"));
  EXPECT_FALSE(s.connect("127.0.0.1", "http"));  // only numeric ports
  EXPECT_FALSE(s.connect("127.0.0.1", ""));
  char b[4];
  // No connection was opened, so the handle is still the invalid one and both calls return -1
  // before reaching the system.
  EXPECT_EQ(s.send("x", 1), -1);
  EXPECT_EQ(s.recv(b, 4), -1);
  s.close();
  s.close();
}

TEST(Socket, ConnectWaitEndsAtTheTimeout) {
  // A listener whose accept queue is full drops further connection requests.
  Listener full(0);
  std::vector<int> fillers;
  for (int i = 0; i < 8; ++i) {
    // Non-blocking, because once the queue is full a blocking connect would hang the test itself.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(full.port()));
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(fd);
  }
  // Gives the kernel time to settle the fillers' handshakes before the socket under test joins
  // them.
  std::this_thread::sleep_for(100ms);
  Socket s;
  s.set_timeout(1);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.connect("127.0.0.1", port_of(full)));
  double took = seconds_since(start);
  // The lower bound shows that connect really waited and wasn't refused at once; the upper one
  // that it stopped near its one second.
  EXPECT_GT(took, 0.8);
  EXPECT_LT(took, 3.0);
  for (int fd : fillers) close(fd);
}

TEST(Socket, LookupLimitFollowsTheTimeout) {
  // Outside 1 to 3 the limit is 3000 ms: 5 is cut down to it, and 0 and -4 get it as well instead
  // of no wait at all.
  const std::pair<int, unsigned> cases[] = {{1, 1000}, {2, 2000}, {3, 3000}, {5, 3000}, {0, 3000}, {-4, 3000}};
  for (auto [timeout, limit] : cases) EXPECT_EQ(Socket::lookup_limit_ms(timeout), limit) << timeout;
}

TEST(Socket, ResolvesAndHandsOverTheList) {
  // A pointer that is not null, and is never followed, makes it visible whether the call wrote to
  // it.
  addrinfo* list = reinterpret_cast<addrinfo*>(1);
  ASSERT_TRUE(Socket::resolve_with_timeout("127.0.0.1", "8080", &list, 1000));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->ai_family, AF_INET);
  EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_port), 8080);
  freeaddrinfo(list);
  // Without an out-pointer the list is freed at once (the leak checker sees it).
  EXPECT_TRUE(Socket::resolve_with_timeout("localhost", "1", nullptr, 1000));
  list = reinterpret_cast<addrinfo*>(1);
  // An empty host is turned down before any lookup state exists, yet the out-pointer must already
  // have been cleared.
  EXPECT_FALSE(Socket::resolve_with_timeout("", "1", &list, 1000));
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(detail::live_lookups(), 0);
}

// Answers only for the loopback, so no test asks a name server outside.
int loopback_only(const char* host, const char* service, const addrinfo* hints, addrinfo** result) {
  std::string h(host);
  if (h != "127.0.0.1" && h != "localhost") return EAI_NONAME;
  return getaddrinfo(host, service, hints, result);
}

TEST(Socket, FailedLookupIsAPlainFalse) {
  // The resolver is shared by the whole process, so the test has to put the system's one back at
  // its end.
  detail::set_resolver(loopback_only);
  addrinfo* list = reinterpret_cast<addrinfo*>(1);
  EXPECT_FALSE(Socket::resolve_with_timeout("unknown.example", "1", &list, 1000));
  EXPECT_EQ(list, nullptr);
  Socket s;
  EXPECT_FALSE(s.connect("unknown.example", "80"));
  EXPECT_EQ(detail::live_lookups(), 0);
  detail::set_resolver(nullptr);
}

// Atomic because the test sets it while lookup threads read it.
std::atomic<int> resolver_delay_ms{0};

int slow_resolver(const char* host, const char* service, const addrinfo* hints, addrinfo** result) {
  // This sleeps on the lookup thread, so the caller's own limit is what ends its wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(resolver_delay_ms.load()));
  return getaddrinfo(host, service, hints, result);
}

class SlowResolver : public ::testing::Test {
 protected:
  void SetUp() override { detail::set_resolver(slow_resolver); }
  void TearDown() override {
    // Abandoned look-ups finish and free their state on their own.
    EXPECT_TRUE(wait_until([] { return detail::live_lookups() == 0; }, 10s));
    EXPECT_TRUE(wait_until([] { return detail::threads_holding_library() == 0; }, 10s));
    detail::set_resolver(nullptr);
  }
};

TEST_F(SlowResolver, CallerGivesUpAtTheLimit) {
  resolver_delay_ms = 1500;
  addrinfo* list = nullptr;
  auto start = std::chrono::steady_clock::now();
  // The caller leaves after 200 ms while the resolver sleeps for some 1300 ms more. It marks the
  // state abandoned, and the lookup thread frees it on finding that mark.
  EXPECT_FALSE(Socket::resolve_with_timeout("127.0.0.1", "80", &list, 200));
  double took = seconds_since(start);
  EXPECT_GE(took, 0.19);
  EXPECT_LT(took, 1.0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(detail::live_lookups(), 1);  // still owned by the lookup thread
}

TEST_F(SlowResolver, ConnectNeverWaitsMoreThanThreeSecondsForALookup) {
  resolver_delay_ms = 4500;
  Listener listener;
  Socket s;
  // Ten seconds is outside the 1 to 3 range, so the lookup limit is 3000 ms. Waiting for the 4.5 s
  // resolver to finish would break the upper bound below.
  s.set_timeout(10);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.connect("127.0.0.1", port_of(listener)));
  double took = seconds_since(start);
  EXPECT_GT(took, 2.9);
  EXPECT_LT(took, 4.0);
}

TEST_F(SlowResolver, LookupsFinishingAtTheLimitAreCollectedOrAbandonedCleanly) {
  // Delay and limit are equal, so either side may be first to change the state from running. That
  // one exchange decides who frees it.
  resolver_delay_ms = 15;
  int collected = 0;
  for (int i = 0; i < 60; ++i) {
    addrinfo* list = nullptr;
    if (Socket::resolve_with_timeout("127.0.0.1", "80", &list, 15)) {
      ++collected;
      ASSERT_NE(list, nullptr);
      freeaddrinfo(list);
    } else {
      EXPECT_EQ(list, nullptr);
    }
  }
  // The split depends on scheduling, so it is reported and not checked.
  SUCCEED() << collected << " of 60 collected";
}

TEST(Socket, RefusedLookupThreadFailsCleanly) {
  // With no thread to take over the lookup state, the caller has to free it itself, which the
  // count of 0 confirms.
  detail::fail_next_thread_starts(1);
  addrinfo* list = nullptr;
  EXPECT_FALSE(Socket::resolve_with_timeout("127.0.0.1", "80", &list, 1000));
  EXPECT_EQ(detail::live_lookups(), 0);
}

TEST(Socket, DeadlineCutsAWaitingReceive) {
  Listener listener;
  Socket s;
  s.set_timeout(5);
  ASSERT_TRUE(s.connect("127.0.0.1", port_of(listener)));
  int peer = listener.accept_one();
  // Set after connecting, so it affects only the calls below: the receive time-out shrinks from
  // 5000 ms to about 300.
  s.set_deadline(detail::monotonic_ms() + 300);
  char b[4];
  auto start = std::chrono::steady_clock::now();
  EXPECT_LT(s.recv(b, sizeof b), 0);
  double took = seconds_since(start);
  EXPECT_GT(took, 0.2);
  EXPECT_LT(took, 2.0);
  // Once past it, nothing waits at all.
  EXPECT_EQ(s.recv(b, sizeof b), -1);
  EXPECT_EQ(s.send("x", 1), -1);
  close(peer);
}

TEST(Socket, SendingToAPeerThatLeftFailsInsteadOfEndingTheProcess) {
  Listener listener;
  Socket s;
  ASSERT_TRUE(s.connect("127.0.0.1", port_of(listener)));
  close(listener.accept_one());
  std::vector<char> block(65536, 'x');
  int result = 1;
  // The first blocks may still be accepted by the local buffer before the peer's reset arrives, so
  // sending repeats until a call fails.
  for (int i = 0; i < 100 && result > 0; ++i) result = s.send(block.data(), static_cast<int>(block.size()));
  EXPECT_LT(result, 1);
}

// A select() set ends at descriptor 1023 on Linux, while the poll() used by connect has no such
// bound.
TEST(Socket, WorksWithDescriptorNumbersAboveOneThousand) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_max < 1300) GTEST_SKIP() << "descriptor limit too low";
  rlimit raised = limit;
  raised.rlim_cur = limit.rlim_max < 4096 ? limit.rlim_max : 4096;
  setrlimit(RLIMIT_NOFILE, &raised);
  std::vector<int> held;
  // dup returns the lowest free number, so holding every copy pushes the next descriptors, the
  // socket's among them, past 1200.
  while (held.empty() || held.back() < 1200) {
    int fd = dup(0);
    if (fd < 0) break;
    held.push_back(fd);
  }
  ASSERT_GE(held.back(), 1200);
  Listener listener;
  Socket s;
  EXPECT_TRUE(s.connect("127.0.0.1", port_of(listener)));
  s.close();
  for (int fd : held) close(fd);
  // The limit belongs to the whole process, so it is put back for the tests that follow.
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace
}  // namespace tstd
