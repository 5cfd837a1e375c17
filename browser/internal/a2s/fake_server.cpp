// The tests' game server: one thread, one socket, a script per request.
#include "fake_server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace a2s::fake {
namespace {

int boundLoopbackSocket(int& port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  // The zeroed address asks for port 0, for which the kernel picks a free port; getsockname then
  // writes the chosen one back into it.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind");
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

FakeServer::FakeServer(Script script) : script_(std::move(script)) {
  // The socket must be bound before the thread starts, because loop polls it at once.
  fd_ = boundLoopbackSocket(port_);
  thread_ = std::thread([this] { loop(); });
}

FakeServer::~FakeServer() {
  {
    std::lock_guard lock(mu_);
    // Set under the lock, so a delayed reply in loop cannot test the flag, miss the change and
    // then sleep through the notification.
    stopping_ = true;
  }
  cv_.notify_all();
  // Joined before the socket is closed, so loop never touches a closed descriptor. An idle loop
  // notices the flag within one 20 ms poll; a running script is waited for.
  thread_.join();
  ::close(fd_);
}

std::vector<Bytes> FakeServer::Requests() {
  std::lock_guard lock(mu_);
  return requests_;
}

// Counts requests that came before the call too; false when 5 s pass first.
bool FakeServer::WaitRequests(size_t n) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return requests_.size() >= n; });
}

// The target is the sender of the latest request, so a request must have arrived before this is
// called.
void FakeServer::SendToClient(const Bytes& d) {
  sockaddr_in to;
  {
    std::lock_guard lock(mu_);
    to = client_;
  }
  ::sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// The fresh socket has a port of its own, so the client sees the right host but a source port it
// never asked.
void FakeServer::SendFromStranger(const Bytes& d) {
  int port = 0;
  const int fd = boundLoopbackSocket(port);
  sockaddr_in to;
  {
    std::lock_guard lock(mu_);
    to = client_;
  }
  ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  ::close(fd);
}

void FakeServer::loop() {
  uint8_t buf[65536];
  for (;;) {
    {
      std::lock_guard lock(mu_);
      if (stopping_) return;
    }
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    // MSG_DONTWAIT keeps the thread from blocking if the datagram poll reported is gone. An empty
    // datagram gives 0 and still counts as a request.
    const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) continue;
    Bytes request(buf, buf + n);
    int index;
    {
      std::lock_guard lock(mu_);
      client_ = from;
      requests_.push_back(request);
      index = static_cast<int>(requests_.size()) - 1;
    }
    cv_.notify_all();
    // Runs outside the lock, so other threads can read the requests meanwhile.
    const Reply reply = script_ ? script_(request, index) : Reply{};
    for (const auto& step : reply.steps) {
      if (step.delay.count() > 0) {
        std::unique_lock lock(mu_);
        // Waits on the condition instead of sleeping, so the destructor can cut a long delay
        // short. Requests arriving meanwhile stay in the socket's buffer until this reply is
        // finished.
        if (cv_.wait_for(lock, step.delay, [&] { return stopping_; })) return;
      }
      ::sendto(fd_, step.datagram.data(), step.datagram.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
  }
}

}  // namespace a2s::fake
