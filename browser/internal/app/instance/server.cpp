// The running instance's side: the listener, its accept loop and the queue
// of requests it accepted.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "internal/app/instance/instance.h"
#include "internal/app/instance/socket.h"
#include "internal/utils/guard.h"

namespace instance {

using detail::Clock;

std::shared_ptr<Listener> Listener::Open(std::string* err) {
  auto fail = [&](const char* what) {
    if (err) *err = std::string(what) + ": " + std::strerror(errno);
    return nullptr;
  };
  detail::Fd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.get() < 0) return fail("socket");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  if (::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return fail("listen tcp 127.0.0.1:0");
  if (::listen(s.get(), 16) != 0) return fail("listen tcp 127.0.0.1:0");
  socklen_t n = sizeof a;
  if (::getsockname(s.get(), reinterpret_cast<sockaddr*>(&a), &n) != 0) return fail("listen tcp 127.0.0.1:0");
  detail::Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (wake.get() < 0) return fail("eventfd");
  std::shared_ptr<Listener> l(new Listener);
  l->fd_ = s.release();
  l->wake_ = wake.release();
  l->port_ = ntohs(a.sin_port);
  return l;
}

Listener::~Listener() {
  if (fd_ >= 0) ::close(fd_);
  if (wake_ >= 0) ::close(wake_);
}

void Listener::Close() {
  std::lock_guard lock(mu_);
  if (closed_) return;
  closed_ = true;
  // The port refuses new connections from now on, and accept returns.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
}

bool Listener::Closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

int Listener::Accept() {
  int fd;
  {
    std::lock_guard lock(mu_);
    if (closed_ || fd_ < 0) return -1;
    fd = fd_;
  }
  bool pause = false;
  for (;;) {
    if (pause) {
      // Out of descriptors for a moment (a scan holds many sockets): the
      // port stays named in the instance file, so keep serving. The pending
      // connection keeps the socket readable; wait instead of spinning.
      pollfd w{wake_, POLLIN, 0};
      ::poll(&w, 1, 50);
      pause = false;
    }
    pollfd p[2] = {{fd, POLLIN, 0}, {wake_, POLLIN, 0}};
    int rc = ::poll(p, 2, -1);
    if (rc < 0 && errno == EINTR) continue;
    std::lock_guard lock(mu_);
    if (rc < 0 || closed_ || (p[1].revents & POLLIN)) {
      // Only this loop closes the socket, so Close never meets a reused number.
      if (closed_ && fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
      }
      return -1;
    }
    if (!(p[0].revents & POLLIN)) {
      if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return -1;
      continue;
    }
    int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c >= 0) return c;
    if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN || errno == EPROTO) continue;
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      pause = true;
      continue;
    }
    return -1;
  }
}

namespace {

std::atomic<bool>& restartingFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

// One accepted connection, read and answered.
void serveOne(int conn, const std::string& expected) {
  const Clock::time_point deadline = Clock::now() + kServerReadTimeout;
  // Another user's process gets no answer, and its request is not taken.
  if (!detail::peerIsSameUser(conn)) return;
  std::optional<Request> r = readActivation(detail::readUpTo(conn, kMaxMessage, deadline), expected);
  if (!r) return;
  [[maybe_unused]] ssize_t n = ::send(conn, kReply.data(), kReply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  Activations().TryPut(std::move(*r));
}

}  // namespace

void serveActivate(std::shared_ptr<Listener> listener, std::string token) {
  std::string expected = "ACTIVATE " + token;
  utils::SafeGo([listener = std::move(listener), expected = std::move(expected)] {
    for (;;) {
      detail::Fd conn(listener->Accept());
      if (conn.get() < 0) return;
      if (Restarting()) return;
      serveOne(conn.get(), expected);
    }
  });
}

bool ActivationQueue::TryPut(Request r) {
  {
    std::lock_guard lock(mu_);
    if (items_.size() >= kCapacity) return false;
    items_.push_back(std::move(r));
  }
  cv_.notify_one();
  return true;
}

Request ActivationQueue::Take() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return !items_.empty(); });
  Request r = std::move(items_.front());
  items_.pop_front();
  return r;
}

std::optional<Request> ActivationQueue::TakeFor(std::chrono::milliseconds d) {
  std::unique_lock lock(mu_);
  if (!cv_.wait_for(lock, d, [&] { return !items_.empty(); })) return std::nullopt;
  Request r = std::move(items_.front());
  items_.pop_front();
  return r;
}

size_t ActivationQueue::Size() const {
  std::lock_guard lock(mu_);
  return items_.size();
}

ActivationQueue& Activations() {
  // Never destroyed: the accept loop may still put while the process ends.
  static ActivationQueue* q = new ActivationQueue;
  return *q;
}

void SetRestarting() { restartingFlag().store(true); }
bool Restarting() { return restartingFlag().load(); }

}  // namespace instance
