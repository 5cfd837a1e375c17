// Socket: the plain TCP transport, and host-name lookup that never holds its caller long.
#pragma once

#include <cstdint>

#include "support/transport.h"

struct addrinfo;

namespace tstd {

class Socket : public ITransport {
 public:
  static constexpr uint64_t kInvalidHandle = ~uint64_t{0};

  Socket() = default;
  ~Socket() override { close(); }

  // Looks the host up (IPv4) within min(timeout, 3 s), connects to the
  // first address within `timeout` seconds and sets the receive and send
  // time-outs to `timeout`. Every failure is a plain false.
  bool connect(StringRef host, StringRef port) override;
  int send(const void* data, int length) override;
  int recv(void* buffer, int capacity) override;
  // Harmless when already closed.
  void close() override;
  void set_timeout(int seconds) override { timeout_ = seconds; }
  void set_deadline(uint64_t monotonic_ms) override;

  int timeout() const { return timeout_; }
  bool is_open() const { return handle_ != kInvalidHandle; }

  // The lookup limit connect uses for a time-out in seconds: that many
  // thousand milliseconds when between 1 and 3000, else 3000.
  static unsigned lookup_limit_ms(int timeout_seconds);

  // getaddrinfo on a thread of its own, waited for at most limit_ms. The
  // out-pointer is cleared first; on success it receives the list, which the
  // caller frees with freeaddrinfo (a null out-pointer frees it at once). A
  // lookup that outlives the limit is abandoned: its thread frees everything
  // when the system call returns.
  static bool resolve_with_timeout(StringRef host, StringRef port, addrinfo** out, unsigned limit_ms);

 private:
  // False once the deadline has passed; otherwise shortens the handle's
  // time-outs to what is left of it.
  bool within_deadline();

  uint64_t handle_ = kInvalidHandle;  // the system socket; all bits set when closed
  int timeout_ = 2;                   // seconds for lookup, connect, send and receive
  uint64_t deadline_ms_ = 0;          // monotonic end of every wait; 0 for none
  uint64_t applied_ms_ = 0;           // receive and send time-out set on the handle
};

namespace detail {

// getaddrinfo's shape, so tests can stand in a slow or failing resolver.
using Resolver = int (*)(const char* host, const char* service, const addrinfo* hints, addrinfo** result);
// Null restores the system's resolver.
void set_resolver(Resolver resolver);
// Lookup states not yet freed by either side.
int live_lookups();

}  // namespace detail
}  // namespace tstd
