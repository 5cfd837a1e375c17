// Connected UDP sockets with deadlines, and the socket-layer failures.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "internal/i18n/i18n.h"
#include "internal/utils/stop.h"

namespace a2s {

using Clock = std::chrono::steady_clock;

// Causes that socket failures wrap, for tests with i18n::Is.
const i18n::Error& ErrTimeout();      // a deadline passed
const i18n::Error& ErrClosed();       // the connection was closed
const i18n::Error& ErrInvalidPort();  // a port outside 1..65535, refused before any socket

// A socket failure: "<op> <addr>: <cause>", unwrapping to the cause.
i18n::Error NetError(std::string op, std::string addr, i18n::Error cause);

// "host:port", or "[host]:port" when the host holds a colon (JoinAddr).
std::string JoinHostPort(std::string_view host, int port);

struct Endpoint;
// A non-blocking UDP socket connected to the peer, so that the kernel drops
// datagrams from any other sender; -1 with errno set on failure.
int connectUDP(const Endpoint& to);

// A UDP socket connected to one peer: the kernel drops datagrams from any
// other sender. Close may come from any thread and ends a pending Read or
// Write at once; the descriptor itself is released only by the destructor,
// so a reader never finds its descriptor closed or reused under it.
class UdpConn final : public utils::Closable {
 public:
  // Resolves host (a name or an IP literal; the resolution ends within
  // timeout) and connects a socket to its first address. Ports outside
  // 1..65535 are refused.
  static std::pair<std::unique_ptr<UdpConn>, i18n::Error> Dial(std::string_view host, int port,
                                                               Clock::duration timeout);
  ~UdpConn();
  UdpConn(const UdpConn&) = delete;
  UdpConn& operator=(const UdpConn&) = delete;

  void Close() override;
  bool Closed() const noexcept { return closed_.load(std::memory_order_acquire); }

  // Deadlines for later reads and writes; Clock::time_point::max() for none.
  void SetDeadline(Clock::time_point t) { readDeadline_ = writeDeadline_ = t; }
  void SetReadDeadline(Clock::time_point t) { readDeadline_ = t; }
  Clock::time_point ReadDeadline() const { return readDeadline_; }

  i18n::Error Write(std::span<const uint8_t> datagram);
  // One datagram into buf (cut to its size); the byte count.
  std::pair<size_t, i18n::Error> Read(std::span<uint8_t> buf);

  // The peer as numeric "ip:port".
  const std::string& RemoteAddr() const { return remote_; }
  // The local port, for tests.
  int LocalPort() const;

 private:
  UdpConn(int fd, std::string remote) : fd_(fd), remote_(std::move(remote)) {}
  i18n::Error fail(const char* op, const i18n::Error& cause) const;
  i18n::Error failErrno(const char* op, int err) const;

  const int fd_;
  const std::string remote_;
  std::atomic<bool> closed_{false};
  Clock::time_point readDeadline_ = Clock::time_point::max();
  Clock::time_point writeDeadline_ = Clock::time_point::max();
};

}  // namespace a2s
