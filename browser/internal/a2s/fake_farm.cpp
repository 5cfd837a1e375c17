// The fake farm's event loops: epoll over the server sockets of each serving
// thread, a timer for the replies that wait out their delays, an eventfd to
// end the loop.
#include "fake_farm.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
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

FakeFarm::FakeFarm(int n, const std::function<Behaviour(int)>& make, uint64_t seed, int threads) {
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
  // A server's delay counts from the request's arrival, as on a machine of
  // its own, not from when this thread got round to reading it.
  for (auto& s : servers_) {
    const int on = 1;
    ::setsockopt(s.fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  }

  const int count = std::clamp(threads, 1, n);
  for (int t = 0; t < count; ++t) {
    auto sh = std::make_unique<Shard>();
    sh->rng = seed + static_cast<uint64_t>(t);
    sh->epfd = ::epoll_create1(EPOLL_CLOEXEC);
    sh->wakefd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sh->timerfd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (sh->epfd < 0 || sh->wakefd < 0 || sh->timerfd < 0) throw std::runtime_error("fake farm: event descriptors");
    shards_.push_back(std::move(sh));
  }
  auto add = [&](Shard& sh, int fd, uint64_t tag) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = tag;
    ::epoll_ctl(sh.epfd, EPOLL_CTL_ADD, fd, &ev);
  };
  for (int i = 0; i < n; ++i) add(shardOf(i), servers_[static_cast<size_t>(i)].fd, static_cast<uint64_t>(i));
  for (auto& sh : shards_) {
    add(*sh, sh->wakefd, UINT64_MAX);
    add(*sh, sh->timerfd, UINT64_MAX - 1);
  }
  for (auto& sh : shards_) {
    Shard* raw = sh.get();
    sh->thread = std::thread([this, raw] { loop(*raw); });
  }
}

FakeFarm::~FakeFarm() {
  const uint64_t one = 1;
  for (auto& sh : shards_) (void)!::write(sh->wakefd, &one, sizeof one);
  for (auto& sh : shards_) sh->thread.join();
  for (auto& s : servers_) ::close(s.fd);
  for (auto& sh : shards_) {
    ::close(sh->epfd);
    ::close(sh->wakefd);
    ::close(sh->timerfd);
  }
}

double FakeFarm::CPUMicros() const {
  double total = 0;
  for (const auto& sh : shards_) {
    clockid_t id;
    timespec ts{};
    if (::pthread_getcpuclockid(const_cast<std::thread&>(sh->thread).native_handle(), &id) == 0 &&
        ::clock_gettime(id, &ts) == 0)
      total += double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
  }
  return total;
}

std::string FakeFarm::Address(int i) const { return "127.0.0.1:" + std::to_string(Port(i)); }

void FakeFarm::SetBehaviour(int i, Behaviour b) {
  std::lock_guard lock(shardOf(i).mu);
  servers_.at(static_cast<size_t>(i)).behaviour = std::move(b);
}

std::vector<Bytes> FakeFarm::Requests(int i) {
  std::lock_guard lock(shardOf(i).mu);
  return servers_.at(static_cast<size_t>(i)).requests;
}

size_t FakeFarm::RequestCount(int i) {
  std::lock_guard lock(shardOf(i).mu);
  return servers_.at(static_cast<size_t>(i)).requests.size();
}

size_t FakeFarm::TotalRequests() {
  size_t total = 0;
  for (int i = 0; i < Size(); ++i) {
    std::lock_guard lock(shardOf(i).mu);
    total += servers_[static_cast<size_t>(i)].requests.size();
  }
  return total;
}

bool FakeFarm::WaitRequests(int i, size_t n) {
  Shard& sh = shardOf(i);
  std::unique_lock lock(sh.mu);
  return sh.cv.wait_for(lock, std::chrono::seconds(5),
                        [&] { return servers_.at(static_cast<size_t>(i)).requests.size() >= n; });
}

size_t FakeFarm::PeakPending() {
  size_t total = 0;
  for (auto& sh : shards_) {
    std::lock_guard lock(sh->mu);
    total += sh->peakPending;
  }
  return total;
}

void FakeFarm::ResetPeakPending() {
  for (auto& sh : shards_) {
    std::lock_guard lock(sh->mu);
    sh->peakPending = sh->queue.size();
  }
}

void FakeFarm::SendToClient(int i, const Bytes& d) {
  sockaddr_in to;
  {
    std::lock_guard lock(shardOf(i).mu);
    to = servers_.at(static_cast<size_t>(i)).client;
  }
  ::sendto(servers_[static_cast<size_t>(i)].fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

void FakeFarm::SendFromStranger(int i, const Bytes& d) {
  const int fd = bindLoopback(0);
  if (fd < 0) throw std::runtime_error("fake farm: stranger socket");
  sockaddr_in to;
  {
    std::lock_guard lock(shardOf(i).mu);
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

// When the kernel took the datagram in, on the steady clock; now when it
// does not say.
Clock::time_point FakeFarm::arrival(msghdr& m) {
  const Clock::time_point now = Clock::now();
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
    timespec ts;
    std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
    const auto stamp = std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    const auto ago = std::chrono::system_clock::now().time_since_epoch() - stamp;
    // A wall clock set meanwhile says nothing useful.
    if (ago < Clock::duration::zero() || ago > std::chrono::seconds(1)) return now;
    return now - std::chrono::duration_cast<Clock::duration>(ago);
  }
  return now;
}

void FakeFarm::receive(Shard& sh, int i, uint8_t* buf, size_t cap) {
  Server& s = servers_[static_cast<size_t>(i)];
  // One datagram per readiness: the loop's epoll is level-triggered, so a
  // second one comes back with the next wait, and replies that fall due
  // meanwhile are not held up behind a socket's whole queue.
  for (bool once = true; once; once = false) {
    sockaddr_in from{};
    iovec iov{buf, cap};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr m{};
    m.msg_name = &from;
    m.msg_namelen = sizeof from;
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(s.fd, &m, 0);
    if (n < 0) return;
    const Clock::time_point arrived = arrival(m);
    Bytes request(buf, buf + n);
    std::unique_lock lock(sh.mu);
    s.client = from;
    const int index = static_cast<int>(s.requests.size());
    s.requests.push_back(request);
    sh.cv.notify_all();
    const double drop = s.behaviour.dropRate;
    sh.rng = sh.rng * 6364136223846793005ULL + 1442695040888963407ULL;
    if (drop > 0 && static_cast<double>(sh.rng >> 11) / 9007199254740992.0 < drop) continue;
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
    auto at = arrived + delay;
    for (auto& step : reply.steps) {
      at += step.delay;
      sh.queue.push_back({at, sh.seq++, i, from, std::move(step.datagram)});
      std::push_heap(sh.queue.begin(), sh.queue.end(), std::greater<>());
    }
    sh.peakPending = std::max(sh.peakPending, sh.queue.size());
  }
}

// Under the shard's lock.
void FakeFarm::armTimer(Shard& sh, Clock::duration early) {
  itimerspec spec{};
  if (!sh.queue.empty()) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>((sh.queue.front().at - early).time_since_epoch()).count();
    spec.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
    spec.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
  }
  ::timerfd_settime(sh.timerfd, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void FakeFarm::loop(Shard& sh) {
  std::vector<uint8_t> buf(65536);
  epoll_event events[256];
  // A farm of several threads stands in for servers on other machines: it
  // polls for a moment before it sleeps, so that a client sending a burst
  // does not pay for waking the farm at every datagram.
  const bool spin = shards_.size() > 1;
  // Such a farm also wakes a little before a reply is due and polls up to
  // its time, since a thread woken on a busy machine may run late.
  const Clock::duration early = spin ? std::chrono::milliseconds(1) : Clock::duration::zero();
  if (spin) ::prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
  auto lastBusy = Clock::now();
  bool block = true;
  for (;;) {
    // Replies that are due go first: requests that arrive meanwhile only
    // start their delays, so they can wait a moment.
    if (sendDue(sh)) lastBusy = Clock::now();
    const int n = ::epoll_wait(sh.epfd, events, 256, block ? -1 : 0);
    if (n > 0) lastBusy = Clock::now();
    // Polling, it naps between looks rather than spin on the client's locks.
    if (n == 0 && !block) std::this_thread::sleep_for(std::chrono::microseconds(20));
    for (int e = 0; e < n; ++e) {
      const uint64_t tag = events[e].data.u64;
      if (tag == UINT64_MAX) return;
      if (tag == UINT64_MAX - 1) {
        uint64_t ticks;
        (void)!::read(sh.timerfd, &ticks, sizeof ticks);
        continue;
      }
      receive(sh, static_cast<int>(tag), buf.data(), buf.size());
      // A long burst of requests does not hold back replies falling due.
      if ((e & 15) == 15 && sendDue(sh)) lastBusy = Clock::now();
    }
    if (sendDue(sh)) lastBusy = Clock::now();
    // The timer only matters to a sleeping loop; a polling one looks itself.
    std::lock_guard lock(sh.mu);
    const auto now = Clock::now();
    block = !spin || (now - lastBusy >= std::chrono::microseconds(300) &&
                      (sh.queue.empty() || sh.queue.front().at - now > early));
    if (block) armTimer(sh, early);
  }
}

bool FakeFarm::sendDue(Shard& sh) {
  std::lock_guard lock(sh.mu);
  const auto now = Clock::now();
  bool sent = false;
  while (!sh.queue.empty() && sh.queue.front().at <= now) {
    std::pop_heap(sh.queue.begin(), sh.queue.end(), std::greater<>());
    const Pending p = std::move(sh.queue.back());
    sh.queue.pop_back();
    ::sendto(servers_[static_cast<size_t>(p.server)].fd, p.datagram.data(), p.datagram.size(), 0,
             reinterpret_cast<const sockaddr*>(&p.to), sizeof p.to);
    sent = true;
  }
  return sent;
}

namespace {
socklen_t loopbackAddress(int family, int port, sockaddr_storage& ss) {
  ss = {};
  if (family == AF_INET) {
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    a->sin_family = AF_INET;
    a->sin_port = htons(uint16_t(port));
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sizeof *a;
  }
  auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
  a->sin6_family = AF_INET6;
  a->sin6_port = htons(uint16_t(port));
  a->sin6_addr = in6addr_loopback;
  return sizeof *a;
}

// A UDP socket on loopback bound to port (0: any) and connected to the
// discard port, which never sends; -1 with errno set when that fails.
int holdPort(int family, int port) {
  const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  if (family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  sockaddr_storage self, discard;
  const socklen_t len = loopbackAddress(family, port, self);
  loopbackAddress(family, 9, discard);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&self), len) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&discard), len) != 0) {
    const int err = errno;  // the caller tells a taken port from a failure
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}
}  // namespace

ClosedPorts::ClosedPorts(int n) {
  for (int tries = 0; int(ports_.size()) < n; ++tries) {
    if (tries > 1000) throw std::runtime_error("no free pair of loopback ports");
    const int v4 = holdPort(AF_INET, 0);
    if (v4 < 0) throw std::runtime_error(std::string("udp socket: ") + std::strerror(errno));
    const int port = boundPort(v4);
    const int v6 = holdPort(AF_INET6, port);
    if (v6 < 0 && errno == EADDRINUSE) {
      ::close(v4);
      continue;
    }
    ports_.push_back(port);
    fds_.push_back(v4);
    if (v6 >= 0) fds_.push_back(v6);  // a machine without IPv6 has only the first family
  }
}

ClosedPorts::~ClosedPorts() {
  for (int fd : fds_) ::close(fd);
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
