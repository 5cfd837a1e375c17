// The fixture of the HTTP client's real-peer tests: one loopback peer with a
// plain listener and the four TLS listeners, and a client that trusts the test CA.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/http_client.h"
#include "support/net_test_peer.h"

namespace tstd::testing {

class HttpPeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    certs_ = new TempDir();
    records_ = new TempDir();
    peer_ = new HttpPeer();
    ASSERT_TRUE(make_certs(certs_->path()));
    ASSERT_TRUE(peer_->start(records_->path(), certs_->path(), {"good", "wrongname", "untrusted", "expired"}));
  }
  static void TearDownTestSuite() {
    delete peer_;
    delete records_;
    delete certs_;
  }
  void SetUp() override {
    ASSERT_TRUE(client_.load_ca_bundle(certs_->file("ca.pem").c_str()));
    // No check endpoint: reachable at once, and nothing leaves the machine.
    client_.startup("", "");
    ASSERT_EQ(client_.connectivity(), HttpClient::kReachable);
  }

  std::string target(const std::string& name) const { return work_.file(name); }
  String url(const std::string& path) const { return String(peer_->http_url(path).c_str()); }
  String tls(const std::string& path, const std::string& listener = "good") const {
    return String(peer_->tls_url(listener, path).c_str());
  }
  // Every connection any listener accepted.
  static int all_accepts() {
    int n = peer_->accepts("http");
    for (const char* name : {"good", "wrongname", "untrusted", "expired"}) n += peer_->accepts(name);
    return n;
  }

  static TempDir* certs_;
  static TempDir* records_;
  static HttpPeer* peer_;
  TempDir work_;
  HttpClient client_;
};

inline TempDir* HttpPeerTest::certs_ = nullptr;
inline TempDir* HttpPeerTest::records_ = nullptr;
inline HttpPeer* HttpPeerTest::peer_ = nullptr;

// The peer's body bytes: i mod 251.
inline std::string pattern(size_t n) {
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(i % 251);
  return out;
}

}  // namespace tstd::testing
