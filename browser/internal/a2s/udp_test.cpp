// Connected UDP sockets on 127.0.0.1: deadlines, the stop tie, other senders.
#include "internal/a2s/udp.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "fake_dns.h"
#include "fake_server.h"
#include "internal/a2s/pool.h"
#include "internal/a2s/wire.h"

namespace {

using namespace std::chrono_literals;
using a2s::Clock;
using a2s::fake::FakeServer;

// Each connection is dialled over loopback, mostly to a FakeServer that plays the peer, and is
// then driven through deadlines, stops and refusals. Errors are null on success, so
// EXPECT_FALSE(err) means that the call worked. Sleeps give datagrams and threads time to act, and
// the time limits are wide so that a busy machine does not fail the tests.
std::unique_ptr<a2s::UdpConn> dial(int port) {
  auto [conn, err] = a2s::UdpConn::Dial("127.0.0.1", port, 2s);
  EXPECT_FALSE(err) << i18n::Message(err);
  // A structured binding is not moved implicitly on return, and a unique_ptr cannot be copied.
  return std::move(conn);
}

TEST(UdpConn, DatagramsFromOtherSendersAreDropped) {
  FakeServer server(nullptr);
  auto conn = dial(server.Port());
  ASSERT_FALSE(conn->Write(a2s::Bytes{1, 2, 3}));
  ASSERT_TRUE(server.WaitRequests(1));
  server.SendFromStranger({0xBA, 0xD0});
  std::this_thread::sleep_for(50ms);  // the stranger's datagram would be queued first
  server.SendToClient({0x60, 0x0D});
  conn->SetReadDeadline(Clock::now() + 5s);
  a2s::PooledBuf buf;
  auto [n, err] = conn->Read(buf.span());
  ASSERT_FALSE(err) << i18n::Message(err);
  // Had the stranger's datagram been queued, this first read would have returned BA D0.
  EXPECT_EQ(a2s::Bytes(buf.data(), buf.data() + n), (a2s::Bytes{0x60, 0x0D}));
}

TEST(UdpConn, ReadEndsAtItsDeadline) {
  FakeServer server(nullptr);
  auto conn = dial(server.Port());
  conn->SetReadDeadline(Clock::now() + 150ms);
  a2s::PooledBuf buf;
  const auto t0 = Clock::now();
  auto [n, err] = conn->Read(buf.span());
  const auto took = Clock::now() - t0;
  EXPECT_TRUE(i18n::Is(err, a2s::ErrTimeout())) << i18n::Message(err);
  // The lower bound lies 10 ms under the deadline to allow for timer rounding.
  EXPECT_GE(took, 140ms);
  EXPECT_LT(took, 2s);
  // A deadline already passed fails at once, also with a datagram waiting.
  server.SendToClient({1});
  std::this_thread::sleep_for(50ms);
  // The deadline set above is still in force and has passed, so Read fails before it looks at the
  // queue.
  EXPECT_TRUE(i18n::Is(conn->Read(buf.span()).second, a2s::ErrTimeout()));
}

TEST(UdpConn, RaisedStopEndsABlockedReadAtOnce) {
  FakeServer server(nullptr);
  auto conn = dial(server.Port());
  utils::Stop stop = utils::NewStop();
  utils::StopTie tie = utils::CloseOnStop(*conn, stop);
  // The thread holds its own copy of the stop handle.
  std::thread raiser([stop] {
    std::this_thread::sleep_for(100ms);
    stop->Raise();
  });
  a2s::PooledBuf buf;  // no deadline: only the stop can end this read
  const auto t0 = Clock::now();
  // The raised stop closes the connection through the tie, the shutdown wakes the wait, and the
  // next turn of Read sees the flag.
  auto [n, err] = conn->Read(buf.span());
  const auto took = Clock::now() - t0;
  // Joined before the checks, because destroying a joinable thread would end the process.
  raiser.join();
  EXPECT_TRUE(i18n::Is(err, a2s::ErrClosed())) << i18n::Message(err);
  EXPECT_LT(took, 3s);
  tie.Cancel();
  // The descriptor stays the owner's (still a bound socket) until it lets go
  // of the connection.
  EXPECT_TRUE(conn->Closed());
  // LocalPort asks the kernel about the descriptor and would give 0 if it had been closed.
  EXPECT_GT(conn->LocalPort(), 0);
  EXPECT_TRUE(i18n::Is(conn->Write(a2s::Bytes{1}), a2s::ErrClosed()));
}

TEST(UdpConn, CancelledTieLeavesTheSocketOpen) {
  FakeServer server([](const a2s::Bytes& req, int) { return FakeServer::Reply().Send(req); });
  auto conn = dial(server.Port());
  // The tie made from this stop lives only for the inner block, so its destructor has already cut
  // the link when the stop is raised.
  utils::Stop stop = utils::NewStop();
  { utils::StopTie tie = utils::CloseOnStop(*conn, stop); }
  stop->Raise();
  EXPECT_FALSE(conn->Closed());
  // A full round trip shows that the socket still works, beyond the flag being unset.
  ASSERT_FALSE(conn->Write(a2s::Bytes{7}));
  conn->SetReadDeadline(Clock::now() + 5s);
  a2s::PooledBuf buf;
  auto [n, err] = conn->Read(buf.span());
  EXPECT_FALSE(err);
  EXPECT_EQ(n, 1u);
}

TEST(UdpConn, DialRefusals) {
  // 92551 is 65536 + 27015: cut to 16 bits it would turn into a valid port, so the range must be
  // tested on the full int.
  for (int port : {0, -1, 65536, 92551}) {
    auto [conn, err] = a2s::UdpConn::Dial("127.0.0.1", port, 1s);
    EXPECT_FALSE(conn) << port;
    EXPECT_TRUE(err) << port;
  }
  // The port is valid here, so the empty host is what gets refused.
  auto [conn, err] = a2s::UdpConn::Dial("", 27015, 1s);
  EXPECT_TRUE(err);
}

TEST(UdpConn, NamesResolve) {
  FakeServer server(nullptr);
  a2s::fake::FakeDNS dns;
  // The record has an address of each family, and the name is dialled in other letter case; the
  // IPv4 address is expected to come first.
  dns.Set("gamehost.test", a2s::fake::FakeDNS::Record::Addrs({"127.0.0.1"}, {"::1"}));
  a2s::SetResolver(dns.NewResolver());
  auto [byName, err] = a2s::UdpConn::Dial("GameHost.test", server.Port(), 5s);
  ASSERT_FALSE(err) << i18n::Message(err);
  EXPECT_EQ(byName->RemoteAddr(), "127.0.0.1:" + std::to_string(server.Port()));
  // The fake server holds no record for this name, so the error must come from the lookup.
  auto [unknown, uerr] = a2s::UdpConn::Dial("nowhere.test", server.Port(), 5s);
  EXPECT_FALSE(unknown);
  EXPECT_TRUE(uerr);
}

// Why IPv6 loopback cannot be used here, or empty when it can.
static std::string noIPv6() {
  const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string("no IPv6 sockets: ") + std::strerror(errno);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  // The port is left at 0, so the kernel picks a free one and a busy port cannot look like missing
  // IPv6.
  const int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // Saved because close may change errno before the message is built.
  const int e = errno;
  ::close(fd);
  return rc == 0 ? "" : std::string("::1 cannot be bound: ") + std::strerror(e);
}

TEST(UdpConn, IPv6LiteralsDialWithBrackets) {
  if (const std::string why = noIPv6(); !why.empty()) GTEST_SKIP() << why;
  // Nothing needs to listen on this port: connecting a UDP socket sends no datagram.
  auto [v6, err6] = a2s::UdpConn::Dial("::1", 27015, 1s);
  ASSERT_FALSE(err6) << i18n::Message(err6);
  EXPECT_EQ(v6->RemoteAddr(), "[::1]:27015");
}

TEST(JoinHostPort, BracketsHostsWithColons) {
  EXPECT_EQ(a2s::JoinHostPort("1.2.3.4", 27015), "1.2.3.4:27015");
  EXPECT_EQ(a2s::JoinHostPort("::1", 5), "[::1]:5");
  EXPECT_EQ(a2s::JoinHostPort("example.org", 27010), "example.org:27010");
}

}  // namespace
