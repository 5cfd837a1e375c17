// TLS handshake time and download throughput of the bot's HTTP client against a
// loopback peer; run by net_bench.sh beside curl on the same peer.
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/http_client.h"
#include "support/socket.h"
#include "support/tls_socket.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measures connection setup and download speed against a local peer. The first loop times plain
// TCP connects and full TLS connects in pairs, and the second fetches each URL several times into
// a file. Missing arguments end the program with 2, and the first failed step ends it with 1.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's order survives. An even count takes the upper middle value:
// of 50 times, the 26th smallest.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The search stops one short of the end, so a name without a value after it counts as not given.
// The first match wins.
const char* arg(int argc, char** argv, const char* name, const char* fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const char* ca = arg(argc, argv, "--ca", nullptr);
  const char* port = arg(argc, argv, "--tls-port", nullptr);
  const char* http_url = arg(argc, argv, "--http-url", nullptr);
  const char* https_url = arg(argc, argv, "--https-url", nullptr);
  const char* out = arg(argc, argv, "--out", "/tmp");
  // Text that is no number becomes 0; then no round runs and the medians print as 0.
  int rounds = std::atoi(arg(argc, argv, "--handshakes", "50"));
  int downloads = std::atoi(arg(argc, argv, "--downloads", "3"));
  if (ca == nullptr || port == nullptr || http_url == nullptr || https_url == nullptr) {
    std::fprintf(stderr, "usage: %s --ca FILE --tls-port P --http-url U --https-url U [--out DIR]\n", argv[0]);
    return 2;
  }

  // The CA bundle must be loaded first, since the TLS sockets below borrow the client's trust
  // anchors.
  tstd::HttpClient client;
  if (!client.load_ca_bundle(ca)) {
    std::fprintf(stderr, "cannot load %s\n", ca);
    return 1;
  }
  client.startup("", "");
  client.set_transfer_limit(600);

  std::vector<double> tcp, full;
  std::string suite;
  for (int i = 0; i < rounds; ++i) {
    tstd::Socket plain;
    auto start = Clock::now();
    if (!plain.connect("localhost", port)) return 1;
    tcp.push_back(ms_since(start));
    plain.close();

    tstd::TlsSocket tls;
    tls.set_trust_anchors(client.trust_anchors());
    // The clock restarts here, but this connect does its own lookup and TCP connect as well. That
    // is why the handshake alone is the difference of the two medians: 1.5 ms less 0.2 ms gives
    // 1.3 ms.
    start = Clock::now();
    if (!tls.connect("localhost", port)) return 1;
    full.push_back(ms_since(start));
    suite = std::string(tls.protocol()) + " " + tls.cipher_suite();
  }
  std::printf("tstd connect (lookup+TCP) median %.3f ms\n", median(tcp));
  std::printf("tstd lookup+TCP+TLS median %.3f ms, TLS handshake alone %.3f ms (%s)\n", median(full),
              median(full) - median(tcp), suite.c_str());

  for (const char* url : {http_url, https_url}) {
    std::vector<double> times;
    double mib = 0;
    for (int i = 0; i < downloads; ++i) {
      std::string target = std::string(out) + "/tstd_download.bin";
      // Removes any leftover, so each download writes a new file.
      unlink(target.c_str());
      auto start = Clock::now();
      bool ok = client.download(url, target.c_str());
      double ms = ms_since(start);
      if (!ok) {
        std::fprintf(stderr, "download of %s failed: %d\n", url, client.last_status());
        return 1;
      }
      times.push_back(ms);
      struct stat st {};
      stat(target.c_str(), &st);
      // The size comes from the file on disk. 100 MiB in a best time of 500 ms prints as 200
      // MiB/s.
      mib = static_cast<double>(st.st_size) / (1 << 20);
      unlink(target.c_str());
    }
    double best = *std::min_element(times.begin(), times.end());
    std::printf("tstd download %s: median %.1f ms, best %.1f ms, %.0f MiB/s at best\n", url, median(times), best,
                mib / (best / 1000.0));
  }
  return 0;
}
