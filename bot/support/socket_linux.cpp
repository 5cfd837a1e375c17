// Linux side of the plain socket: non-blocking connect with poll, then blocking I/O
// under receive and send time-outs.
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "support/net_platform.h"
#include "support/socket.h"

namespace tstd {
namespace {

void set_io_timeouts(int fd, uint64_t ms) {
  struct timeval tv {};
  tv.tv_sec = static_cast<time_t>(ms / 1000u);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000u) * 1000u);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Waits until the socket can be written, at most ms; false on time-out or error.
bool wait_writable(int fd, uint64_t ms) {
  uint64_t end = detail::monotonic_ms() + ms;
  for (;;) {
    uint64_t now = detail::monotonic_ms();
    int wait = now >= end ? 0 : static_cast<int>(end - now);
    struct pollfd p {};
    p.fd = fd;
    p.events = POLLOUT;
    int ready = poll(&p, 1, wait);
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

bool Socket::connect(StringRef host, StringRef port) {
  close();
  uint64_t wait_ms = timeout_ > 0 ? static_cast<uint64_t>(timeout_) * 1000u : 0u;
  unsigned limit = lookup_limit_ms(timeout_);
  if (deadline_ms_ != 0) {
    uint64_t now = detail::monotonic_ms();
    uint64_t left = deadline_ms_ > now ? deadline_ms_ - now : 0;
    if (left < limit) limit = static_cast<unsigned>(left);
  }

  addrinfo* list = nullptr;
  if (!resolve_with_timeout(host, port, &list, limit)) return false;

  int fd = socket(list->ai_family, list->ai_socktype | SOCK_CLOEXEC, 0);
  bool connected = false;
  if (fd >= 0) {
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    ::connect(fd, list->ai_addr, list->ai_addrlen);
    if (deadline_ms_ != 0) {
      uint64_t now = detail::monotonic_ms();
      uint64_t left = deadline_ms_ > now ? deadline_ms_ - now : 0;
      if (left < wait_ms) wait_ms = left;
    }
    if (wait_writable(fd, wait_ms)) {
      int error = -1;
      socklen_t size = sizeof error;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        // Handshake flights and upload parts go out as written instead of
        // waiting for the peer's delayed acknowledgement.
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // A zero time-out would mean waiting for ever.
        applied_ms_ = timeout_ > 0 ? static_cast<uint64_t>(timeout_) * 1000u : 1000u;
        set_io_timeouts(fd, applied_ms_);
        connected = true;
      }
    }
    if (!connected) ::close(fd);
  }
  freeaddrinfo(list);
  if (!connected) return false;
  handle_ = static_cast<uint64_t>(fd);
  if (!within_deadline()) {
    close();
    return false;
  }
  return true;
}

void Socket::set_deadline(uint64_t monotonic_ms) { deadline_ms_ = monotonic_ms; }

bool Socket::within_deadline() {
  if (deadline_ms_ == 0) return true;
  uint64_t now = detail::monotonic_ms();
  if (now >= deadline_ms_) return false;
  uint64_t left = deadline_ms_ - now;
  if (left < applied_ms_) {
    applied_ms_ = left;
    set_io_timeouts(static_cast<int>(handle_), left);
  }
  return true;
}

int Socket::send(const void* data, int length) {
  if (handle_ == kInvalidHandle || data == nullptr || length < 1) return -1;
  // A blocking send may still stop short on a time-out or a signal; what
  // was sent is counted and the rest tried again.
  const char* bytes = static_cast<const char*>(data);
  int total = 0;
  while (total < length) {
    if (!within_deadline()) break;
    // A peer that has gone must not raise a signal that ends the process.
    ssize_t n = ::send(static_cast<int>(handle_), bytes + total, static_cast<size_t>(length - total), MSG_NOSIGNAL);
    if (n > 0) {
      total += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  return total > 0 ? total : -1;
}

int Socket::recv(void* buffer, int capacity) {
  if (handle_ == kInvalidHandle || buffer == nullptr || capacity < 1) return -1;
  if (!within_deadline()) return -1;
  for (;;) {
    ssize_t n = ::recv(static_cast<int>(handle_), buffer, static_cast<size_t>(capacity), 0);
    if (n >= 0 || errno != EINTR) return static_cast<int>(n);
  }
}

void Socket::close() {
  if (handle_ != kInvalidHandle) {
    ::close(static_cast<int>(handle_));
    handle_ = kInvalidHandle;
  }
}

}  // namespace tstd
