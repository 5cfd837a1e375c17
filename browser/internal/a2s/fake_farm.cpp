// The fake farm's event loop: epoll over every server socket, a timer for
// the replies that wait out their delays, an eventfd to end the loop.
#include "fake_farm.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace a2s::fake {
namespace {

using Clock = std::chrono::steady_clock;

int bindLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw std::runtime_error("fake farm: socket");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int boundPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

bool isInfoRequest(const Bytes& r) { return r.size() >= 25 && r[4] == 0x54; }
bool isPlayersRequest(const Bytes& r) { return r.size() >= 9 && r[4] == 0x55; }

constexpr uint32_t kChallenge = 0x5EED1234;

bool carriesChallenge(const Bytes& r, size_t at) {
  return r.size() >= at + 4 && r[at] == (kChallenge & 0xFF) && r[at + 1] == ((kChallenge >> 8) & 0xFF) &&
         r[at + 2] == ((kChallenge >> 16) & 0xFF) && r[at + 3] == (kChallenge >> 24);
}

}  // namespace

FakeFarm::FakeFarm(int n, const std::function<Behaviour(int)>& make, uint64_t seed) : rng_(seed) {
  if (n < 1) throw std::invalid_argument("fake farm: no servers");
  servers_.resize(static_cast<size_t>(n));
  // One server takes any free port; a row of them tries random bases until
  // a whole run of consecutive ports is free.
  std::mt19937 pick(static_cast<uint32_t>(::getpid()) ^ static_cast<uint32_t>(seed));
  for (int attempt = 0;; ++attempt) {
    if (attempt == 200) throw std::runtime_error("fake farm: no free run of ports");
    int base = 0;
    if (n > 1) base = 10000 + static_cast<int>(pick() % static_cast<uint32_t>(50000 - n));
    int bound = 0;
    for (; bound < n; ++bound) {
      const int fd = bindLoopback(base == 0 && bound == 0 ? 0 : base + bound);
      if (fd < 0) break;
      servers_[static_cast<size_t>(bound)].fd = fd;
      if (base == 0) base = boundPort(fd);
    }
    if (bound == n) {
      firstPort_ = base;
      break;
    }
    for (int i = 0; i < bound; ++i) ::close(servers_[static_cast<size_t>(i)].fd);
  }
  for (int i = 0; i < n; ++i) servers_[static_cast<size_t>(i)].behaviour = make(i);

  epfd_ = ::epoll_create1(EPOLL_CLOEXEC);
  wakefd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  timerfd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (epfd_ < 0 || wakefd_ < 0 || timerfd_ < 0) throw std::runtime_error("fake farm: event descriptors");
  auto add = [&](int fd, uint64_t tag) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = tag;
    ::epoll_ctl(epfd_, EPOLL_CTL_ADD, fd, &ev);
  };
  for (int i = 0; i < n; ++i) add(servers_[static_cast<size_t>(i)].fd, static_cast<uint64_t>(i));
  add(wakefd_, UINT64_MAX);
  add(timerfd_, UINT64_MAX - 1);
  thread_ = std::thread([this] { loop(); });
}

FakeFarm::~FakeFarm() {
  const uint64_t one = 1;
  (void)!::write(wakefd_, &one, sizeof one);
  thread_.join();
  for (auto& s : servers_) ::close(s.fd);
  ::close(epfd_);
  ::close(wakefd_);
  ::close(timerfd_);
}

std::string FakeFarm::Address(int i) const { return "127.0.0.1:" + std::to_string(Port(i)); }

void FakeFarm::SetBehaviour(int i, Behaviour b) {
  std::lock_guard lock(mu_);
  servers_.at(static_cast<size_t>(i)).behaviour = std::move(b);
}

std::vector<Bytes> FakeFarm::Requests(int i) {
  std::lock_guard lock(mu_);
  return servers_.at(static_cast<size_t>(i)).requests;
}

size_t FakeFarm::RequestCount(int i) {
  std::lock_guard lock(mu_);
  return servers_.at(static_cast<size_t>(i)).requests.size();
}

size_t FakeFarm::TotalRequests() {
  std::lock_guard lock(mu_);
  size_t total = 0;
  for (const auto& s : servers_) total += s.requests.size();
  return total;
}

bool FakeFarm::WaitRequests(int i, size_t n) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, std::chrono::seconds(5),
                      [&] { return servers_.at(static_cast<size_t>(i)).requests.size() >= n; });
}

size_t FakeFarm::PeakPending() {
  std::lock_guard lock(mu_);
  return peakPending_;
}

void FakeFarm::ResetPeakPending() {
  std::lock_guard lock(mu_);
  peakPending_ = queue_.size();
}

void FakeFarm::SendToClient(int i, const Bytes& d) {
  sockaddr_in to;
  {
    std::lock_guard lock(mu_);
    to = servers_.at(static_cast<size_t>(i)).client;
  }
  ::sendto(servers_[static_cast<size_t>(i)].fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

void FakeFarm::SendFromStranger(int i, const Bytes& d) {
  const int fd = bindLoopback(0);
  if (fd < 0) throw std::runtime_error("fake farm: stranger socket");
  sockaddr_in to;
  {
    std::lock_guard lock(mu_);
    to = servers_.at(static_cast<size_t>(i)).client;
  }
  ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  ::close(fd);
}

Reply FakeFarm::replyFor(const Behaviour& b, const Bytes& request) {
  Reply r;
  switch (b.kind) {
    case Behaviour::Kind::Silent:
    case Behaviour::Kind::Scripted: break;
    case Behaviour::Kind::Answer:
      if (isInfoRequest(request)) r.Send(b.info.Reply());
      if (isPlayersRequest(request)) r.Send(PlayersReply(b.players));
      break;
    case Behaviour::Kind::Challenge:
      if (isInfoRequest(request)) r.Send(carriesChallenge(request, 25) ? b.info.Reply() : ChallengeReply(kChallenge));
      if (isPlayersRequest(request))
        r.Send(carriesChallenge(request, 5) ? PlayersReply(b.players) : ChallengeReply(kChallenge));
      break;
  }
  return r;
}

void FakeFarm::receive(int i, uint8_t* buf, size_t cap) {
  Server& s = servers_[static_cast<size_t>(i)];
  for (;;) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(s.fd, buf, cap, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return;
    Bytes request(buf, buf + n);
    std::unique_lock lock(mu_);
    s.client = from;
    const int index = static_cast<int>(s.requests.size());
    s.requests.push_back(request);
    cv_.notify_all();
    const double drop = s.behaviour.dropRate;
    rng_ = rng_ * 6364136223846793005ULL + 1442695040888963407ULL;
    if (drop > 0 && static_cast<double>(rng_ >> 11) / 9007199254740992.0 < drop) continue;
    const auto delay = s.behaviour.delay;
    Reply reply;
    if (s.behaviour.kind == Behaviour::Kind::Scripted) {
      // Scripts run unlocked: they may ask the farm about its requests.
      Script script = s.behaviour.script;
      lock.unlock();
      if (script) reply = script(request, index);
      lock.lock();
    } else {
      reply = replyFor(s.behaviour, request);
    }
    auto at = Clock::now() + delay;
    for (auto& step : reply.steps) {
      at += step.delay;
      queue_.push_back({at, seq_++, i, from, std::move(step.datagram)});
      std::push_heap(queue_.begin(), queue_.end(), std::greater<>());
    }
    peakPending_ = std::max(peakPending_, queue_.size());
  }
}

// Under mu_.
void FakeFarm::armTimer() {
  itimerspec spec{};
  if (!queue_.empty()) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(queue_.front().at.time_since_epoch()).count();
    spec.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
    spec.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
  }
  ::timerfd_settime(timerfd_, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void FakeFarm::loop() {
  std::vector<uint8_t> buf(65536);
  epoll_event events[256];
  for (;;) {
    const int n = ::epoll_wait(epfd_, events, 256, -1);
    for (int e = 0; e < n; ++e) {
      const uint64_t tag = events[e].data.u64;
      if (tag == UINT64_MAX) return;
      if (tag == UINT64_MAX - 1) {
        uint64_t ticks;
        (void)!::read(timerfd_, &ticks, sizeof ticks);
        continue;
      }
      receive(static_cast<int>(tag), buf.data(), buf.size());
    }
    std::lock_guard lock(mu_);
    const auto now = Clock::now();
    while (!queue_.empty() && queue_.front().at <= now) {
      std::pop_heap(queue_.begin(), queue_.end(), std::greater<>());
      const Pending p = std::move(queue_.back());
      queue_.pop_back();
      ::sendto(servers_[static_cast<size_t>(p.server)].fd, p.datagram.data(), p.datagram.size(), 0,
               reinterpret_cast<const sockaddr*>(&p.to), sizeof p.to);
    }
    armTimer();
  }
}

size_t OpenDescriptors() {
  size_t n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d)) ++n;
    ::closedir(d);
  }
  return n;
}

}  // namespace a2s::fake
