// Host-name lookup with a time limit: a detached lookup thread and a shared state
// whose owner is whichever side finishes last.
#include "support/socket.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <atomic>
#include <new>

#include "support/memory.h"
#include "support/net_platform.h"
#include "support/thread.h"

namespace tstd {
namespace {

enum LookupState : int { kRunning = 0, kDone = 1, kCollected = 2, kAbandoned = 3 };

struct Lookup {
  String host;
  String port;
  std::atomic<int> state{kRunning};
  int result = -1;                // getaddrinfo's answer; -1 until it returns
  addrinfo* addresses = nullptr;  // the list on success
};

std::atomic<detail::Resolver> resolver{nullptr};
std::atomic<int> live{0};

Lookup* new_lookup(StringRef host, StringRef port) {
  void* block = allocate(1, sizeof(Lookup));
  auto* lookup = new (block) Lookup();
  lookup->host.assign(host);
  lookup->port.assign(port);
  live.fetch_add(1);
  return lookup;
}

void free_lookup(Lookup* lookup) {
  if (lookup->addresses != nullptr) freeaddrinfo(lookup->addresses);
  lookup->~Lookup();
  release(lookup);
  live.fetch_sub(1);
}

void run_lookup(Lookup* lookup, detail::LibraryReference library) {
  detail::keep_library_for_this_thread(library);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  detail::Resolver resolve = resolver.load();
  if (resolve == nullptr) resolve = getaddrinfo;
  addrinfo* list = nullptr;
  int result = resolve(lookup->host.c_str(), lookup->port.c_str(), &hints, &list);
  lookup->result = result;
  lookup->addresses = result == 0 ? list : nullptr;
  int expected = kRunning;
  if (lookup->state.compare_exchange_strong(expected, kDone)) detail::signal_event();
  else free_lookup(lookup);  // the caller gave up; this side cleans up
}

}  // namespace

unsigned Socket::lookup_limit_ms(int timeout_seconds) {
  if (timeout_seconds >= 1 && timeout_seconds <= 3) return static_cast<unsigned>(timeout_seconds) * 1000u;
  return 3000u;
}

bool Socket::resolve_with_timeout(StringRef host, StringRef port, addrinfo** out, unsigned limit_ms) {
  if (out != nullptr) *out = nullptr;
  if (host.empty()) return false;

  Lookup* lookup = new_lookup(host, port);
  // An abandoned lookup may outlive a library unload; it keeps the library
  // mapped. One that finishes in time is joined: a thread still on its way
  // out would hold the library past an unload that follows at once, and
  // the library's teardown would wait for the process's end.
  detail::LibraryReference library = detail::reference_library();
  Thread thread;
  thread.start([lookup, library] { run_lookup(lookup, library); });
  if (!thread.started()) {
    detail::release_library(library);
    free_lookup(lookup);
    return false;
  }

  // Woken as soon as a lookup finishes (a hosts-file name or a literal
  // address is back within a millisecond), checking at least every 10 ms.
  uint64_t start = detail::monotonic_ms();
  for (;;) {
    uint32_t seen = detail::event_count();
    if (lookup->state.load() == kDone) break;
    uint64_t waited = detail::monotonic_ms() - start;
    if (waited >= limit_ms) {
      int expected = kRunning;
      if (lookup->state.compare_exchange_strong(expected, kAbandoned)) {
        thread.detach();
        return false;
      }
      break;  // finished just now: collect it below
    }
    uint64_t left = limit_ms - waited;
    detail::wait_for_event(seen, static_cast<uint32_t>(left < 10 ? left : 10));
  }

  thread.join();
  lookup->state.store(kCollected);
  bool ok = lookup->result == 0 && lookup->addresses != nullptr;
  if (ok && out != nullptr) {
    *out = lookup->addresses;
    lookup->addresses = nullptr;
  }
  free_lookup(lookup);
  return ok;
}

namespace detail {

void set_resolver(Resolver r) { resolver.store(r); }
int live_lookups() { return live.load(); }

}  // namespace detail
}  // namespace tstd
