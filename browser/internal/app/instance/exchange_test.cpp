// The activation exchange on real loopback sockets: the listener's answers,
// its deadlines and size cap, the queue, and peers of another user.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "internal/app/instance/instance.h"
#include "internal/app/instance/socket.h"
#include "internal/testenv/own_process.h"

namespace instance {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A running listener with its own token; the shared queue starts empty.
struct Served {
  Served() {
    while (Activations().TakeFor(0ms)) {
    }
    std::string err;
    listener = Listener::Open(&err);
    EXPECT_TRUE(listener) << err;
    serveActivate(listener, token);
  }
  ~Served() { listener->Close(); }
  int port() const { return listener->Port(); }
  std::string token = newToken();
  std::shared_ptr<Listener> listener;
};

// Sends bytes, optionally half-closes, and returns the whole answer and how
// long it took to come to an end.
struct Answer {
  std::string bytes;
  Clock::duration took;
};
// The descriptors this process has open.
size_t openDescriptors() {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) n += e.path().filename() != ".";
  return n;
}

// The count once descriptors that earlier tests' loops still hold are let
// go: unchanged for 100 ms (waiting 5 s at most).
size_t settledDescriptors() {
  size_t n = openDescriptors();
  const auto end = Clock::now() + 5s;
  for (auto since = Clock::now(); Clock::now() - since < 100ms && Clock::now() < end;) {
    std::this_thread::sleep_for(5ms);
    if (const size_t now = openDescriptors(); now != n) {
      n = now;
      since = Clock::now();
    }
  }
  return n;
}

Answer exchange(int port, const std::string& bytes, bool halfClose) {
  auto start = Clock::now();
  detail::Fd c(detail::connectLoopback(port, start + 1s));
  EXPECT_GE(c.get(), 0);
  EXPECT_TRUE(detail::writeAll(c.get(), bytes, start + 1s));
  if (halfClose) ::shutdown(c.get(), SHUT_WR);
  std::string got = detail::readUpTo(c.get(), 100, start + 3s);
  return {got, Clock::now() - start};
}

TEST(Exchange, HandsTheRequestOverAndIsAnsweredExactly) {
  Served s;
  Request r{"10.1.2.3:27016", "pw", false, false};
  EXPECT_TRUE(activateExisting(s.port(), s.token, r));
  auto got = Activations().TakeFor(2s);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, r);

  Answer a = exchange(s.port(), "ACTIVATE " + s.token, true);
  EXPECT_EQ(a.bytes, "VTR-OK");
  got = Activations().TakeFor(2s);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->Empty());
}

TEST(Exchange, WrongOrMissingTokenGetsSilenceAndQueuesNothing) {
  Served s;
  std::string other = s.token;
  other[5] = other[5] == 'a' ? 'b' : 'a';
  EXPECT_FALSE(activateExisting(s.port(), other, {"x:1", "", false, false}));
  const std::string bad[] = {"ACTIVATE " + other,   "ACTIVATE " + s.token + "0", "ACTIVATE", "",
                             "activate " + s.token, "ACTIVATE  " + s.token};
  for (const std::string& b : bad) EXPECT_EQ(exchange(s.port(), b, true).bytes, "") << b;
  EXPECT_EQ(Activations().Size(), 0u);
  // Still serving afterwards.
  EXPECT_TRUE(activateExisting(s.port(), s.token, {}));
  // Queued just after the answer: taken here, not by the next test.
  EXPECT_TRUE(Activations().TakeFor(2s));
}

TEST(Exchange, ClientThatNeverHalfClosesIsAnsweredAfterTheReadDeadline) {
  Served s;
  Answer a = exchange(s.port(), "ACTIVATE " + s.token + "\n{\"connect\":\"h:5\"}", false);
  EXPECT_EQ(a.bytes, "VTR-OK");
  EXPECT_GE(a.took, 400ms);
  EXPECT_LT(a.took, 2s);
  auto got = Activations().TakeFor(1s);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Connect, "h:5");
}

TEST(Exchange, SilentClientDelaysTheNextByAtMostTheDeadline) {
  Served s;
  detail::Fd silent(detail::connectLoopback(s.port(), Clock::now() + 1s));
  ASSERT_GE(silent.get(), 0);
  // Part of the silent one's deadline has run: the next client's own 500 ms
  // then cover the rest with room to spare on a busy machine.
  std::this_thread::sleep_for(300ms);
  auto start = Clock::now();
  EXPECT_TRUE(activateExisting(s.port(), s.token, {}));
  EXPECT_EQ(detail::readUpTo(silent.get(), 10, Clock::now() + 1s), "") << "the silent one is closed unanswered";
  EXPECT_LT(Clock::now() - start, 1500ms);
  EXPECT_TRUE(Activations().TakeFor(2s));
}

TEST(Exchange, BadOrCutBodyIsAnsweredAndActedOnAsEmpty) {
  Served s;
  std::string big = "ACTIVATE " + s.token + "\n{\"connect\":\"" + std::string(5000, 'a') + "\"}";
  EXPECT_EQ(exchange(s.port(), big, true).bytes, "VTR-OK");
  EXPECT_EQ(exchange(s.port(), "ACTIVATE " + s.token + "\n{not json", true).bytes, "VTR-OK");
  EXPECT_EQ(exchange(s.port(), "ACTIVATE " + s.token + "\n{\"connect\":7}", true).bytes, "VTR-OK");
  for (int i = 0; i < 3; ++i) {
    auto got = Activations().TakeFor(1s);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->Empty());
  }
  // A body just inside the cap is taken.
  std::string head = "ACTIVATE " + s.token + "\n{\"connect\":\"";
  std::string fits = head + std::string(kMaxMessage - head.size() - 2, 'b') + "\"}";
  ASSERT_EQ(fits.size(), kMaxMessage);
  EXPECT_EQ(exchange(s.port(), fits, true).bytes, "VTR-OK");
  auto got = Activations().TakeFor(1s);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Connect.size(), kMaxMessage - head.size() - 2);
}

TEST(Exchange, RunningOutOfDescriptorsForAMomentDoesNotEndTheLoop) {
  Served s;
  const size_t idle = settledDescriptors();
  // The loop's task is up and waiting before descriptors run short.
  ASSERT_TRUE(activateExisting(s.port(), s.token, {}));
  ASSERT_TRUE(Activations().TakeFor(1s));
  // The server closes that connection after queuing it; a descriptor freed
  // later would let the accept through while the peer check finds none.
  const auto end = Clock::now() + 10s;
  while (openDescriptors() > idle && Clock::now() < end) std::this_thread::sleep_for(2ms);
  ASSERT_EQ(openDescriptors(), idle) << "the server kept the earlier connection open";
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 256);
  int base = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(base, 0);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  // Every free descriptor taken but one, which the client's socket gets:
  // the listener's accept then finds none.
  std::vector<int> held;
  for (int d; (d = ::fcntl(base, F_DUPFD_CLOEXEC, 0)) >= 0;) held.push_back(d);
  ASSERT_FALSE(held.empty());
  ::close(held.back());
  held.pop_back();
  detail::Fd c(detail::connectLoopback(s.port(), Clock::now() + 1s));
  const bool sent = c.get() >= 0 && detail::writeAll(c.get(), "ACTIVATE " + s.token, Clock::now() + 1s);
  if (sent) ::shutdown(c.get(), SHUT_WR);
  std::this_thread::sleep_for(300ms);
  for (int d : held) ::close(d);
  ::close(base);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
  ASSERT_TRUE(sent);
  EXPECT_EQ(detail::readUpTo(c.get(), 10, Clock::now() + 2s), "VTR-OK") << "the accept loop ended";
  EXPECT_TRUE(Activations().TakeFor(1s));
  EXPECT_TRUE(activateExisting(s.port(), s.token, {})) << "and it still serves";
  EXPECT_TRUE(Activations().TakeFor(2s));
}

TEST(Exchange, NinthWaitingRequestIsAnsweredButDropped) {
  Served s;
  for (int i = 0; i < 9; ++i)
    EXPECT_TRUE(activateExisting(s.port(), s.token, {"h:" + std::to_string(i + 1), "", false, false}));
  // The loop queues after it answers, one connection at a time: once a
  // later one is done, so is the ninth's try.
  EXPECT_EQ(exchange(s.port(), "ACTIVATE", true).bytes, "");
  EXPECT_EQ(Activations().Size(), 8u);
  for (int i = 0; i < 8; ++i) {
    std::optional<Request> got = Activations().TakeFor(2s);
    ASSERT_TRUE(got) << i;
    EXPECT_EQ(got->Connect, "h:" + std::to_string(i + 1));
  }
}

TEST(Exchange, ClosedListenerRefuses) {
  Served s;
  int port = s.port();
  s.listener->Close();
  s.listener->Close();
  EXPECT_FALSE(activateExisting(port, s.token, {}));
}

// The restart's flag holds for the rest of the process.
TEST(ExchangeInOwnProcess, ARestartingListenerAnswersNoOne) {
  if (testenv::RanInOwnProcess()) return;
  Served s;
  SetRestarting();
  EXPECT_FALSE(activateExisting(s.port(), s.token, {"h:1", "", false, false}));
  EXPECT_EQ(Activations().Size(), 0u);
}

TEST(Exchange, NothingListeningFailsWithinTheConnectLimit) {
  std::string err;
  auto l = Listener::Open(&err);
  ASSERT_TRUE(l);
  int port = l->Port();
  l->Close();
  auto start = Clock::now();
  EXPECT_FALSE(activateExisting(port, newToken(), {}));
  EXPECT_LT(Clock::now() - start, 1s);
}

// Runs fn in a child process under another user; its exit code.
template <class F>
int asOtherUser(F fn) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    ::_exit(fn());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

TEST(Exchange, AnotherUsersProcessCanNeitherSendNorReceive) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  // Prepared before forking: the child only makes system calls.
  std::string token = newToken();
  // Sending: the listener's user differs from the sender's.
  Served s;
  std::string msg = "ACTIVATE " + s.token + "\n{\"connect\":\"evil:1\"}";
  int port = s.port();
  int code = asOtherUser([&] {
    int c = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 2;
    if (::write(c, msg.data(), msg.size()) != static_cast<ssize_t>(msg.size())) return 3;
    ::shutdown(c, SHUT_WR);
    char buf[8];
    pollfd p{c, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) return 4;
    return ::read(c, buf, sizeof buf) > 0 ? 5 : 0;  // closed (or reset) without an answer
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Activations().Size(), 0u);

  // Receiving: a port held by another user's listener hears nothing.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    int l = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(l, 4);
    ::getsockname(l, reinterpret_cast<sockaddr*>(&a), &n);
    int p = ntohs(a.sin_port);
    [[maybe_unused]] ssize_t w = ::write(fds[1], &p, sizeof p);
    int c = ::accept(l, nullptr, nullptr);
    char buf[64];
    pollfd pf{c, POLLIN, 0};
    int got = 0;
    if (::poll(&pf, 1, 2000) > 0) got = static_cast<int>(::read(c, buf, sizeof buf));
    ::_exit(got > 0 ? 1 : 0);
  }
  int childPort = 0;
  ASSERT_EQ(::read(fds[0], &childPort, sizeof childPort), static_cast<ssize_t>(sizeof childPort));
  EXPECT_FALSE(activateExisting(childPort, token, {"h:1", "secret", false, false}));
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's listener received bytes";
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace instance
