// Loopback TCP with deadlines, and who is at the other end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace instance::detail {

using Clock = std::chrono::steady_clock;

// Closes the descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1);
  // Gives the descriptor up without closing it.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// A connected socket to 127.0.0.1:port, or -1 when none came by the deadline.
int connectLoopback(int port, Clock::time_point deadline);
// Writes all of data by the deadline.
bool writeAll(int fd, std::string_view data, Clock::time_point deadline);
// Reads until the stream ends, an error, the deadline or max bytes.
std::string readUpTo(int fd, size_t max, Clock::time_point deadline);

// The user owning the socket at the other end of a loopback connection.
// SO_PEERCRED answers only for local sockets; for TCP the kernel's socket
// table is asked for the peer's end of this very connection.
std::optional<uid_t> peerUid(int fd);
// Whether the peer runs as this process's user.
bool peerIsSameUser(int fd);

// The uid column of the socket table row whose local end is local and whose
// remote end is remote (IPv4 in the table's hexadecimal form: address as
// the raw 32-bit value, port in host order). For tests.
std::optional<uid_t> uidInTable(std::string_view table, uint32_t localAddr, uint16_t localPort, uint32_t remoteAddr,
                                uint16_t remotePort);

}  // namespace instance::detail
