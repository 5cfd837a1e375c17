// The TLS transport against a loopback HTTPS peer with good and bad certificates,
// and the loading of trust anchors.
#include <netdb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/http_client.h"
#include "support/http_peer_fixture.h"
#include "support/net_test_peer.h"
#include "support/socket.h"
#include "support/tls_socket.h"

namespace tstd {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// Runs TlsSocket against named listeners of a loopback peer, each with its own certificate. A test
// looks up the listener's port, connects with the anchors loaded by the fixture's client, and
// often sends one request and reads to the end of the stream. The peer's accept counts tell a
// refusal during the handshake from one made before any TCP connection. The tests at the end need
// no peer: they feed certificate bundles to an HttpClient and look at the chain it holds.
class TlsPeer : public testing::HttpPeerTest {
 protected:
  static String port(const std::string& name) { return String(std::to_string(peer_->tls_port(name)).c_str()); }

  // Sends a request for the path and reads the reply until the stream ends.
  static std::string exchange(TlsSocket& tls, const std::string& path, int* last = nullptr) {
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(tls.send(request.data(), static_cast<int>(request.size())), static_cast<int>(request.size()));
    std::string reply;
    char buffer[4096];
    int n;
    while ((n = tls.recv(buffer, sizeof buffer)) > 0) reply.append(buffer, static_cast<size_t>(n));
    // The loop stops at any value below 1, so the caller needs this to tell an end of stream (0)
    // from a failure (-1).
    if (last != nullptr) *last = n;
    return reply;
  }
};

TEST_F(TlsPeer, VerifiedConnectionCarriesARequest) {
  TlsSocket tls;
  tls.set_trust_anchors(client_.trust_anchors());
  EXPECT_STREQ(tls.protocol(), "");
  ASSERT_TRUE(tls.connect("localhost", port("good")));
  EXPECT_TRUE(tls.connected());
  EXPECT_STREQ(tls.protocol(), "TLSv1.2");
  EXPECT_STRNE(tls.cipher_suite(), "");
  // A value the read loop cannot end with, so the check for 0 proves that exchange() stored its
  // result.
  int last = 99;
  std::string reply = exchange(tls, "/len/20000", &last);
  EXPECT_EQ(last, 0);
  EXPECT_NE(reply.find("Content-Length: 20000"), std::string::npos);
  // The body starts four bytes after the blank line is found. At 20000 bytes it exceeds the 16384
  // that one TLS record can carry, so the reply spans several records and many reads.
  EXPECT_EQ(reply.size() - reply.find("\r\n\r\n") - 4, 20000u);
  EXPECT_EQ(peer_->request(peer_->request_count()).substr(0, 20), "GET /len/20000 HTTP/");
}

TEST_F(TlsPeer, EveryCertificateFaultRefusesTheConnection) {
  const std::pair<const char*, const char*> cases[] = {
      {"wrongname", "localhost"},  // names other.invalid
      {"untrusted", "localhost"},  // signed by a CA not in the bundle
      {"expired", "localhost"},    // trusted CA, validity long past
      {"good", "127.0.0.1"},       // the name asked for is not the certificate's
  };
  for (auto [listener, host] : cases) {
    // The peer is a static member, so its counts may include earlier connections; only the
    // difference matters.
    int before = peer_->accepts(listener);
    TlsSocket tls;
    tls.set_trust_anchors(client_.trust_anchors());
    EXPECT_FALSE(tls.connect(host, port(listener))) << listener;
    EXPECT_FALSE(tls.connected());
    // A failed handshake must also close the TCP socket beneath it.
    EXPECT_FALSE(tls.inner().is_open()) << listener;
    // The refusal came in the handshake, after a real TCP connection.
    EXPECT_TRUE(testing::wait_until([&] { return peer_->accepts(listener) == before + 1; }, 5s)) << listener;
  }
}

TEST_F(TlsPeer, WithoutTrustAnchorsNothingIsConnected) {
  int before = peer_->accepts("good");
  TlsSocket tls;
  EXPECT_FALSE(tls.connect("localhost", port("good")));
  // A client that loaded no bundle returns null anchors, so this repeats the refusal with null set
  // explicitly.
  HttpClient empty;
  tls.set_trust_anchors(empty.trust_anchors());
  EXPECT_FALSE(tls.connect("localhost", port("good")));
  // A connection that should not happen cannot be waited for; the pause gives a stray one time to
  // be counted.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(peer_->accepts("good"), before);
}

int to_loopback(const char*, const char* service, const addrinfo* hints, addrinfo** result) {
  return getaddrinfo("127.0.0.1", service, hints, result);
}

TEST_F(TlsPeer, OverlongHostNameFailsAfterTheTcpConnection) {
  detail::set_resolver(to_loopback);
  int before = peer_->accepts("good");
  TlsSocket tls;
  tls.set_trust_anchors(client_.trust_anchors());
  // One byte more than the 255 the library accepts as a host name. That check runs after the inner
  // connect, hence the accept expected below.
  std::string name(256, 'a');
  EXPECT_FALSE(tls.connect(name.c_str(), port("good")));
  EXPECT_FALSE(tls.inner().is_open());
  EXPECT_TRUE(testing::wait_until([&] { return peer_->accepts("good") == before + 1; }, 5s));
  // 255 bytes pass the name check and fail only at the certificate.
  std::string longest(255, 'a');
  EXPECT_FALSE(tls.connect(longest.c_str(), port("good")));
  // Later tests need real lookups again. Only EXPECT checks come before this, so a failed one
  // cannot skip it.
  detail::set_resolver(nullptr);
}

// Both ends read as 0; only the one after close-notify counts as orderly.
TEST_F(TlsPeer, EndOfStreamWithAndWithoutCloseNotifyReadsAsZero) {
  struct {
    const char* path;
    bool clean;
  } cases[] = {{"/tlsend/notify", true}, {"/tlsend/abrupt", false}};
  // One socket serves all the connections, so the last connect, which follows the abrupt end,
  // shows that the flag is reset.
  TlsSocket tls;
  tls.set_trust_anchors(client_.trust_anchors());
  for (const auto& c : cases) {
    ASSERT_TRUE(tls.connect("localhost", port("good")));
    EXPECT_TRUE(tls.ended_cleanly());
    int last = 99;
    std::string reply = exchange(tls, c.path, &last);
    EXPECT_EQ(last, 0) << c.path;
    EXPECT_NE(reply.find("end of stream"), std::string::npos) << c.path;
    EXPECT_EQ(tls.ended_cleanly(), c.clean) << c.path;
  }
  ASSERT_TRUE(tls.connect("localhost", port("good")));  // a new connection starts clean
  EXPECT_TRUE(tls.ended_cleanly());
}

TEST_F(TlsPeer, CloseIsHarmlessBeforeConnectTwiceAndBeforeReuse) {
  TlsSocket tls;
  tls.close();
  tls.set_trust_anchors(client_.trust_anchors());
  char b[4];
  // Refused by the connected_ check, before the TLS library is touched.
  EXPECT_EQ(tls.send("x", 1), -1);
  EXPECT_EQ(tls.recv(b, 4), -1);
  ASSERT_TRUE(tls.connect("localhost", port("good")));
  tls.close();
  tls.close();
  EXPECT_EQ(tls.send("x", 1), -1);
  // The same object connects afresh.
  ASSERT_TRUE(tls.connect("localhost", port("good")));
  EXPECT_NE(exchange(tls, "/len/5").find("200"), std::string::npos);
}

TEST_F(TlsPeer, TimeoutReachesTheInnerSocket) {
  TlsSocket tls;
  tls.set_trust_anchors(client_.trust_anchors());
  // Set before connecting, so it has to survive the close() at the start of connect().
  tls.set_timeout(1);
  EXPECT_EQ(tls.inner().timeout(), 1);
  ASSERT_TRUE(tls.connect("localhost", port("good")));
  std::string request = "GET /stall HTTP/1.1\r\n\r\n";
  tls.send(request.data(), static_cast<int>(request.size()));
  auto start = std::chrono::steady_clock::now();
  char b[16];
  // A time-out must read as -1, not as the 0 of an ended stream.
  EXPECT_EQ(tls.recv(b, sizeof b), -1);
  // Leaves slack over the one-second time-out, yet would catch a time-out being retried up to
  // kRetries times.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST(TrustAnchors, BundlesOfEveryKind) {
  TempDir dir;
  ASSERT_TRUE(testing::make_certs(dir.path()));
  std::string pem = testing::read_file(dir.file("ca.pem"));
  HttpClient client;
  EXPECT_FALSE(client.chain_loaded());
  EXPECT_EQ(client.trust_anchors(), nullptr);

  EXPECT_FALSE(client.load_ca_bundle(dir.file("missing.pem").c_str()));
  testing::write_file(dir.file("empty.pem"), "");
  EXPECT_FALSE(client.load_ca_bundle(dir.file("empty.pem").c_str()));
  testing::write_file(dir.file("junk.pem"), "not a certificate\n");
  EXPECT_FALSE(client.load_ca_bundle(dir.file("junk.pem").c_str()));
  EXPECT_FALSE(client.load_ca_bundle(""));

  // Two CAs in one file, and exactly the largest size that is read.
  std::string both = pem + testing::read_file(dir.file("otherca.pem"));
  // Newlines after the last certificate are ignored by the parser, so the padding changes only the
  // size.
  std::string padded = both + std::string(HttpClient::kBundleLimit - both.size(), '\n');
  testing::write_file(dir.file("limit.pem"), padded);
  ASSERT_TRUE(client.load_ca_bundle(dir.file("limit.pem").c_str()));
  ASSERT_NE(client.trust_anchors(), nullptr);
  // A second link in the chain shows that both certificates were read, not just the first.
  EXPECT_NE(client.trust_anchors()->next, nullptr);
  testing::write_file(dir.file("over.pem"), padded + "\n");
  EXPECT_FALSE(client.load_ca_bundle(dir.file("over.pem").c_str()));
  // The failed load also dropped the chain that the previous load had put in place.
  EXPECT_FALSE(client.chain_loaded());

  // A bundle with one unusable entry still gives the others.
  testing::write_file(dir.file("mixed.pem"), "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n" + pem);
  EXPECT_TRUE(client.load_ca_bundle(dir.file("mixed.pem").c_str()));

  // DER: the first certificate's bytes without the PEM armour.
  std::string b64;
  // Skips the BEGIN line; the first END marker then bounds the first certificate's base64 text.
  size_t begin = pem.find('\n') + 1;
  size_t end = pem.find("-----END");
  for (char c : pem.substr(begin, end - begin))
    if (c != '\n') b64 += c;
  std::string der;
  int value = 0, bits = 0;
  // Each character adds six bits, and a byte is taken off once eight are there. For "TWFu", T (19)
  // and W (22) make 1238 in 12 bits; shifting right by 4 gives 77, the letter M, and four bits
  // stay for the next byte.
  for (char c : b64) {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = strchr(alphabet, c);
    // Padding ends the data, and leftover bits that do not fill a byte are dropped.
    if (c == '=' || at == nullptr) break;
    value = (value << 6) | static_cast<int>(at - alphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      der += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  testing::write_file(dir.file("ca.der"), der);
  EXPECT_TRUE(client.load_ca_bundle(dir.file("ca.der").c_str()));
}

TEST(TrustAnchors, SystemBundleLoadsWhereThereIsOne) {
  // The bundle's path depends on the machine, so its absence skips the test instead of failing it.
  if (!testing::file_exists(HttpClient::kSystemCaBundle)) GTEST_SKIP() << "no system bundle";
  HttpClient client;
  EXPECT_TRUE(client.load_ca_bundle());
  EXPECT_TRUE(client.chain_loaded());
}

}  // namespace
}  // namespace tstd
