// The built browser's first start as the launcher makes it ("-enableAuto",
// no settings file) in the test's loopback-only network: it goes for its
// built-in endpoints at once, and not one packet leaves loopback.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/ip6.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "internal/app/display_test.h"
#include "internal/app/loopback_net_test.h"
#include "internal/config/store/test_support.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Every packet on any interface of the namespace, as the kernel hands it
// to a packet socket: the interface and the network-layer bytes.
class Capture {
 public:
  Capture() : fd_(::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(ETH_P_ALL))) {}
  ~Capture() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

  // Reads what has come; a description of each packet that is not loopback.
  void drain(std::vector<std::string>& outside, int& total) {
    unsigned char buf[65536];
    for (;;) {
      sockaddr_ll from{};
      socklen_t n = sizeof from;
      const ssize_t got = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &n);
      if (got < 0) return;
      ++total;
      char ifname[IF_NAMESIZE] = "?";
      ::if_indextoname(static_cast<unsigned>(from.sll_ifindex), ifname);
      if (std::string(ifname) != "lo") outside.push_back(std::string("a packet on ") + ifname);
      else if (!loopback(buf, static_cast<size_t>(got), ntohs(from.sll_protocol)))
        outside.push_back("a packet on lo between non-loopback addresses");
    }
  }

 private:
  static bool loopback(const unsigned char* p, size_t n, uint16_t proto) {
    if (proto == ETH_P_IP && n >= sizeof(iphdr)) {
      const auto* h = reinterpret_cast<const iphdr*>(p);
      return (ntohl(h->saddr) >> 24) == 127 && (ntohl(h->daddr) >> 24) == 127;
    }
    if (proto == ETH_P_IPV6 && n >= sizeof(ip6_hdr)) {
      const auto* h = reinterpret_cast<const ip6_hdr*>(p);
      return IN6_IS_ADDR_LOOPBACK(&h->ip6_src) && IN6_IS_ADDR_LOOPBACK(&h->ip6_dst);
    }
    return false;  // anything else has no business here
  }
  int fd_;
};

// Sends the namespace refused for want of a route: the browser's attempts
// to reach anything that is not loopback.
int64_t refusedSends() {
  return std::max<int64_t>(0, app::testing::SnmpCounter("Ip", "OutNoRoutes")) +
         std::max<int64_t>(0, app::testing::SnmpCounter("Ip6", "OutNoRoutes"));
}

TEST(BrowserNetwork, AutoStartWithoutSettingsSendsNothingBeyondLoopback) {
  ASSERT_TRUE(app::testing::InLoopbackOnlyNetwork()) << app::testing::LoopbackOnlyFailure();
  EXPECT_EQ(app::testing::InterfaceNames(), "lo");
  if (!app::testing::Have("Xvfb")) GTEST_SKIP() << "Xvfb gives the browser a display of its own";
  Capture cap;
  ASSERT_TRUE(cap.ok()) << std::strerror(errno);
  std::vector<std::string> outside;
  int packets = 0;
  {
    // The capture sees loopback: one datagram to ourselves shows up.
    const int u = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ASSERT_EQ(::bind(u, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(u, reinterpret_cast<sockaddr*>(&a), &n), 0);
    ASSERT_EQ(::sendto(u, "x", 1, 0, reinterpret_cast<sockaddr*>(&a), sizeof a), 1);
    for (auto end = Clock::now() + 10s; packets == 0 && Clock::now() < end; std::this_thread::sleep_for(10ms))
      cap.drain(outside, packets);
    ::close(u);
    ASSERT_GT(packets, 0) << "the capture sees nothing";
    ASSERT_TRUE(outside.empty());
  }
  app::testing::OwnDisplay x;
  ASSERT_FALSE(x.name.empty()) << "no display server";

  store::testing::TempDir dir;
  const std::string exe = dir.path() + "/VTR";
  fs::copy_file(VTR_PATH, exe);
  fs::permissions(exe, fs::perms::owner_all);
  const std::string log = dir.path() + "/out.log";
  const int64_t before = refusedSends();

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawn_file_actions_addchdir_np(&fa, dir.path().c_str());
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 8) != "DISPLAY=") env.push_back(*e);
  env.push_back("DISPLAY=" + x.name);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string flag = "-enableAuto";
  char* argv[] = {const_cast<char*>(exe.c_str()), flag.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);

  bool ended = false;
  auto poll = [&] {
    cap.drain(outside, packets);
    int status;
    if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) ended = true;
  };
  // The internet page loads at once: its lookups and master queries meet a
  // network with no route beyond loopback.
  for (auto end = Clock::now() + 60s; refusedSends() == before && !ended && Clock::now() < end;) {
    poll();
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_GT(refusedSends(), before) << "the browser never went for its built-in endpoints: "
                                    << store::testing::Slurp(log);
  EXPECT_FALSE(ended) << store::testing::Slurp(log);
  // A while longer for whatever else the first load tries (lists, retries).
  for (auto end = Clock::now() + 3s; Clock::now() < end && !ended;) {
    poll();
    std::this_thread::sleep_for(20ms);
  }
  if (!ended) {
    ::kill(pid, SIGTERM);
    for (auto end = Clock::now() + 15s; !ended && Clock::now() < end;) {
      poll();
      std::this_thread::sleep_for(20ms);
    }
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  poll();
  EXPECT_TRUE(outside.empty()) << outside.size() << " packets beyond loopback, the first: " << outside.front();
  EXPECT_TRUE(fs::exists(dir.path() + "/vantordata/Settings.json")) << "the first start wrote its settings";
  std::printf("packets seen on loopback: %d, sends refused for want of a route: %lld\n", packets,
              static_cast<long long>(refusedSends() - before));
}

}  // namespace
