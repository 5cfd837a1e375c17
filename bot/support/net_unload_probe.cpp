// A shared library with its own copy of the network code, for the unload tests.
#include <netdb.h>
#include <time.h>

#include <atomic>

#include "support/http_client.h"
#include "support/net_platform.h"
#include "support/socket.h"

namespace {

std::atomic<int> delay_ms{0};

int sleepy_resolver(const char* host, const char* service, const addrinfo* hints, addrinfo** result) {
  struct timespec ts {};
  ts.tv_sec = delay_ms.load() / 1000;
  ts.tv_nsec = static_cast<long>(delay_ms.load() % 1000) * 1000000L;
  nanosleep(&ts, nullptr);
  return getaddrinfo(host, service, hints, result);
}

}  // namespace

// Starts a look-up that outlives its 20 ms limit by far; 1 when the caller
// gave up as it should.
extern "C" __attribute__((visibility("default"))) int net_probe_abandon_lookup(int hang_ms) {
  delay_ms = hang_ms;
  tstd::detail::set_resolver(sleepy_resolver);
  return tstd::Socket::resolve_with_timeout("127.0.0.1", "80", nullptr, 20) ? 0 : 1;
}

// Starts two connectivity checks in a row, so the first runs on detached.
extern "C" __attribute__((visibility("default"))) void net_probe_supersede_check(int hang_ms) {
  delay_ms = hang_ms;
  tstd::detail::set_resolver(sleepy_resolver);
  tstd::http_client().startup("127.0.0.1:9", "");
  tstd::http_client().startup("127.0.0.1:9", "");
}

// A look-up answered at once; 1 when it succeeded.
extern "C" __attribute__((visibility("default"))) int net_probe_quick_lookup() {
  tstd::detail::set_resolver(nullptr);
  return tstd::Socket::resolve_with_timeout("127.0.0.1", "80", nullptr, 2000) ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) int net_probe_holding() {
  return tstd::detail::threads_holding_library();
}
