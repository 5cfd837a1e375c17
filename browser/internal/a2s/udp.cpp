// Connected UDP sockets. Waits use ppoll against the deadlines; Close is a
// shutdown, which wakes a blocked poll at once (closing the descriptor would
// not, and could hand its number to another socket while a read is pending).
#include "internal/a2s/udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "internal/a2s/addr.h"
#include "internal/a2s/resolve.h"
#include "internal/utils/netguard.h"

namespace a2s {
namespace {

// Dial resolves a host, connects a non-blocking socket to the first address and hands it to a
// UdpConn. Write and Read try the system call first, sleep in waitFor only when it would block,
// and then start over. The closed_ flag is shared between threads: Close sets it before the
// shutdown, so a loop that the shutdown wakes finds it set. Failures leave as a NetErrorValue,
// which keeps its cause reachable for i18n::Is.
class NetErrorValue final : public i18n::ErrorValue {
 public:
  NetErrorValue(std::string op, std::string addr, i18n::Error cause)
      : op_(std::move(op)), addr_(std::move(addr)), cause_(std::move(cause)) {}
  std::string Message() const override { return op_ + " " + addr_ + ": " + i18n::Message(cause_); }
  std::shared_ptr<const ErrorValue> Unwrap() const override { return cause_; }

 private:
  std::string op_, addr_;
  i18n::Error cause_;
};

// The object is never freed, so the reference stays valid even while static objects are destroyed
// at exit.
const i18n::Error& immortal(const char* text) { return *new i18n::Error(i18n::NewError(text)); }

std::string numericAddr(const sockaddr_storage& ss) {
  // An address of another family keeps these defaults and reads as "?:0".
  char host[INET6_ADDRSTRLEN] = "?";
  int port = 0;
  if (ss.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(ss);
    ::inet_ntop(AF_INET, &a.sin_addr, host, sizeof host);
    port = ntohs(a.sin_port);
  } else if (ss.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(ss);
    ::inet_ntop(AF_INET6, &a.sin6_addr, host, sizeof host);
    port = ntohs(a.sin6_port);
  }
  return JoinHostPort(host, port);
}

// Waits for events on fd until the deadline: 1 ready, 0 deadline passed,
// -1 with errno set.
int waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // The remaining time is worked out anew on each turn, so a wait broken by a signal does not
    // start its full length again.
    timespec ts{};
    // A null timeout makes ppoll wait without limit.
    timespec* timeout = nullptr;
    if (deadline != Clock::time_point::max()) {
      const auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return 0;
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      // With 1.5 s left, tv_sec is 1 and tv_nsec is 500000000.
      ts.tv_sec = static_cast<time_t>(ns / 1000000000);
      ts.tv_nsec = static_cast<long>(ns % 1000000000);
      timeout = &ts;
    }
    pollfd p{fd, events, 0};
    const int r = ::ppoll(&p, 1, timeout, nullptr);
    // Error and hang-up events count as ready too; the caller's next send or recv then reports
    // what happened. A result of 0 goes round again and ends at the deadline check.
    if (r > 0) return 1;
    if (r < 0 && errno != EINTR) return -1;
  }
}

}  // namespace

const i18n::Error& ErrTimeout() {
  static const i18n::Error& e = immortal("i/o timeout");
  return e;
}
const i18n::Error& ErrClosed() {
  static const i18n::Error& e = immortal("use of closed network connection");
  return e;
}
const i18n::Error& ErrInvalidPort() {
  static const i18n::Error& e = immortal("invalid port");
  return e;
}

i18n::Error NetError(std::string op, std::string addr, i18n::Error cause) {
  return std::make_shared<NetErrorValue>(std::move(op), std::move(addr), std::move(cause));
}

std::string JoinHostPort(std::string_view host, int port) { return JoinAddr(host, port); }

std::pair<std::unique_ptr<UdpConn>, i18n::Error> UdpConn::Dial(std::string_view host, int port,
                                                               Clock::duration timeout) {
  const std::string target = JoinHostPort(host, port);
  // Checked before the lookup, so a bad port costs no resolver time.
  if (port < 1 || port > 65535) return {nullptr, NetError("dial udp", target, ErrInvalidPort())};
  auto [addrs, err] = resolveUDP(host, port, Clock::now() + timeout);
  if (err) return {nullptr, NetError("dial udp", target, err)};
  // front() needs a non-empty list, so resolveUDP must return at least one address whenever it
  // returns no error.
  const Endpoint& to = addrs.front();
  const int fd = connectUDP(to);
  if (fd < 0) return {nullptr, NetError("dial udp", target, i18n::NewError(std::strerror(errno)))};
  return {std::unique_ptr<UdpConn>(new UdpConn(fd, numericAddr(to.addr))), nullptr};
}

int connectUDP(const Endpoint& to) {
  // The check sees the resolved address, so a name that leads to a refused target is stopped as
  // well. EACCES lets the caller report it through errno like the other failures.
  if (!utils::TargetAllowed(reinterpret_cast<const sockaddr*>(&to.addr), to.len)) {
    errno = EACCES;
    return -1;
  }
  const int fd = ::socket(to.addr.ss_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to.addr), to.len) != 0) {
    // close may overwrite errno, so the reason of the failed connect is kept across it.
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

UdpConn::~UdpConn() { ::close(fd_); }

void UdpConn::Close() {
  // exchange returns the old value, so just the first call reaches the shutdown.
  if (closed_.exchange(true, std::memory_order_acq_rel)) return;
  ::shutdown(fd_, SHUT_RDWR);
}

int UdpConn::LocalPort() const {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(ss).sin_port);
  if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(ss).sin6_port);
  return 0;
}

i18n::Error UdpConn::fail(const char* op, const i18n::Error& cause) const { return NetError(op, remote_, cause); }

i18n::Error UdpConn::failErrno(const char* op, int err) const {
  return NetError(op, remote_, i18n::NewError(std::strerror(err)));
}

i18n::Error UdpConn::Write(std::span<const uint8_t> datagram) {
  for (;;) {
    // Tested on each turn, so a wait ended by Close reports ErrClosed and not the error of a
    // shut-down socket.
    if (Closed()) return fail("write udp", ErrClosed());
    // A deadline already passed fails even when the socket could send at once.
    if (writeDeadline_ != Clock::time_point::max() && Clock::now() >= writeDeadline_)
      return fail("write udp", ErrTimeout());
    const ssize_t n = ::send(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return nullptr;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return failErrno("write udp", errno);
    const int r = waitFor(fd_, POLLOUT, writeDeadline_);
    if (r == 0) return fail("write udp", ErrTimeout());
    if (r < 0) return failErrno("write udp", errno);
  }
}

std::pair<size_t, i18n::Error> UdpConn::Read(std::span<uint8_t> buf) {
  for (;;) {
    if (Closed()) return {0, fail("read udp", ErrClosed())};
    if (readDeadline_ != Clock::time_point::max() && Clock::now() >= readDeadline_)
      return {0, fail("read udp", ErrTimeout())};
    const ssize_t n = ::recv(fd_, buf.data(), buf.size(), MSG_DONTWAIT);
    // recv on a shut-down socket can return 0, which would pass for an empty datagram, so the flag
    // is tested before n is trusted.
    if (Closed()) return {0, fail("read udp", ErrClosed())};
    if (n >= 0) return {static_cast<size_t>(n), nullptr};
    if (errno == EINTR) continue;
    // On a connected UDP socket this can be ECONNREFUSED, after the peer's host answered that the
    // port is unreachable.
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {0, failErrno("read udp", errno)};
    const int r = waitFor(fd_, POLLIN, readDeadline_);
    if (r == 0) return {0, fail("read udp", ErrTimeout())};
    if (r < 0) return {0, failErrno("read udp", errno)};
  }
}

}  // namespace a2s
