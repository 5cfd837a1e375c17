// The browser tests' network guard: a datagram, a name server, an HTTP
// connection or a system lookup off the machine is refused and fails the
// test; loopback goes through; a loopback-only namespace of the test's own
// lets everything through, since nothing can leave it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <shared_mutex>

#include "internal/a2s/fake_dns.h"
#include "internal/a2s/querier.h"
#include "internal/a2s/resolver.h"
#include "internal/a2s/udp.h"
#include "internal/testenv/netguard_env.h"
#include "internal/utils/netguard.h"
#include "internal/utils/web/web.h"

namespace {

using namespace std::chrono_literals;

// Provokes network use off the machine through datagrams, the server querier, the resolver and the
// HTTP client, and checks both the failure the guard records and what the caller gets back. The
// recorded failures are caught with the gtest-spi macros, so they do not fail these tests. The
// fixture skips its tests in a loopback-only namespace, where the guard would record nothing. The
// last test stands outside the fixture: it enters such a namespace in a forked child and reports
// by exit code.
class NetGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testenv::LoopbackOnlyNamespace()) GTEST_SKIP() << "in a loopback-only namespace the guard lets all through";
  }
};

TEST_F(NetGuardTest, DatagramsOffTheMachineAreRefusedAndFailTheTest) {
  // The last address is IPv4 mapped into IPv6; it has to be judged by the IPv4 address inside it.
  for (const char* host : {"10.0.0.1", "8.8.8.8", "192.168.1.1", "2001:db8::1", "::ffff:10.0.0.1"}) {
    i18n::Error err;
    // The macro passes only if the statement records exactly one failure containing the text, so a
    // refused dial has to be reported once, not repeatedly.
    EXPECT_NONFATAL_FAILURE(err = a2s::UdpConn::Dial(host, 27015, 1s).second, "off the machine");
    EXPECT_TRUE(err) << host;
  }
}

TEST_F(NetGuardTest, LoopbackGoesThrough) {
  for (const char* host : {"127.0.0.1", "127.0.0.42", "127.255.255.254"}) {
    auto [conn, err] = a2s::UdpConn::Dial(host, 1, 1s);
    EXPECT_FALSE(err) << host << ": " << i18n::Message(err);
  }
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_addr = in6addr_loopback;
  EXPECT_TRUE(utils::TargetAllowed(reinterpret_cast<sockaddr*>(&v6), sizeof v6));
  ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &v6.sin6_addr);
  // Mapped IPv4 loopback has to pass just like ::1.
  EXPECT_TRUE(utils::TargetAllowed(reinterpret_cast<sockaddr*>(&v6), sizeof v6));
}

TEST_F(NetGuardTest, TheQueriersScanLeavesAnOffMachineRecordDead) {
  auto rec = std::make_shared<model::GameServer>();
  rec->IP = "10.0.0.1";
  rec->Port = 27015;
  // Starts as true, so the check for false below proves that the scan changed it.
  rec->Alive = true;
  std::vector<std::shared_ptr<model::GameServer>> list{rec};
  std::shared_mutex mu;
  a2s::ServerInfoQuerier q{std::chrono::milliseconds(500)};
  // The all-threads form also catches failures recorded on threads other than this one, which the
  // plain macro would let through to the real test result.
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(q.UpdateServersIncremental(list, 4, 1, mu), "off the machine");
  EXPECT_TRUE(rec->Queried);
  EXPECT_FALSE(rec->Alive);
}

TEST_F(NetGuardTest, NamesNeverReachTheSystemsResolver) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  std::pair<std::vector<std::string>, i18n::Error> got;
  EXPECT_NONFATAL_FAILURE(got = a2s::NewAresResolver({})->Resolve("game.example.test", deadline, nullptr),
                          "through the system's resolver");
  EXPECT_TRUE(got.second);
  a2s::AresOptions far;
  far.servers = "10.0.0.1:53";
  EXPECT_NONFATAL_FAILURE(got = a2s::NewAresResolver(far)->Resolve("game.example.test", deadline, nullptr),
                          "off the machine");
  EXPECT_TRUE(got.second);

  // The default resolver of a test answers nothing, and asks no one.
  got = a2s::CurrentResolver()->Resolve("game.example.test", deadline, nullptr);
  EXPECT_TRUE(got.second);
  EXPECT_TRUE(got.first.empty());

  // A lookup that is answered on the machine still has to succeed under the guard.
  a2s::fake::FakeDNS dns;
  dns.Set("game.example.test", a2s::fake::FakeDNS::Record::Addrs({"127.0.0.9"}));
  got = dns.NewResolver()->Resolve("game.example.test", deadline, nullptr);
  EXPECT_FALSE(got.second) << i18n::Message(got.second);
  EXPECT_EQ(got.first, std::vector<std::string>{"127.0.0.9"});
}

TEST_F(NetGuardTest, HttpOffTheMachineIsRefused) {
  const web::Context ctx = web::Context{}.WithTimeout(10s);
  web::Response r;
  EXPECT_NONFATAL_FAILURE(r = web::FetchURL(ctx, "GET", "http://10.0.0.1:1/x", std::nullopt, {}, 0), "off the machine");
  EXPECT_TRUE(r.Err);
  // The literal address above is refused at the connection; a host name has to be looked up first
  // and already fails there.
  EXPECT_NONFATAL_FAILURE(r = web::FetchURL(ctx, "GET", "http://lists.example.test:1/x", std::nullopt, {}, 0),
                          "through the system's resolver");
  EXPECT_TRUE(r.Err);
}

// In a network namespace of its own with loopback only, nothing can leave,
// so the guard steps aside: a test may then aim anywhere on purpose.
TEST(NetGuardNamespace, StepsAsideInALoopbackOnlyNamespace) {
  // unshare changes the process that calls it, so a child enters the new namespace and the other
  // tests keep theirs. The forked child also has a single thread, which CLONE_NEWUSER requires.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Exit code 77 tells the parent that no namespace could be made, which is a skip; 0 means the
    // guard stepped aside and 1 that it did not.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) ::_exit(77);
    sockaddr_in far{};
    far.sin_family = AF_INET;
    far.sin_port = htons(27015);
    ::inet_pton(AF_INET, "10.0.0.1", &far.sin_addr);
    const bool ok =
        testenv::LoopbackOnlyNamespace() && utils::TargetAllowed(reinterpret_cast<sockaddr*>(&far), sizeof far);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "this machine lets no user make a network namespace";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
