// The scan engine. One epoll loop on the caller's thread drives every
// exchange of a scan (a big scan splits its exchanges over a few such loops,
// each on a thread of its own with its own sockets, so that the kernel's
// work per datagram is not all done one after another on a single thread):
// no thread per query and no socket per server. The
// exchanges share a few unconnected sockets ("lanes", up to 64 exchanges
// each, never two with the same peer), so a scan of a thousand servers in
// flight makes a handful of sockets, no connect per server, and reads its
// replies in batches. A datagram belongs to the exchange whose peer sent it,
// so a late reply of an earlier server never counts for the next one; the
// kernel's reports of unreachable ports (IP_RECVERR) name the peer they are
// about and fail that exchange alone. Each exchange follows InfoReader, the
// same rules as the blocking exchange. Host names are resolved beside the
// loop, each exchange's as soon as its try begins, and the answers come
// back through an eventfd.
#include "internal/a2s/scan.h"

#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <thread>
#include <unordered_map>
#include <vector>

#include "internal/a2s/addr.h"
#include "internal/a2s/dns.h"
#include "internal/a2s/errors.h"
#include "internal/a2s/info_reader.h"
#include "internal/a2s/pool.h"
#include "internal/a2s/resolve.h"
#include "internal/a2s/resolver.h"
#include "internal/a2s/text_repair.h"
#include "internal/a2s/udp.h"
#include "internal/utils/guard.h"
#include "internal/utils/netguard.h"

namespace a2s {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr size_t kMaxSlots = size_t(1) << 20;
// Epoll tags: a socket's own descriptor, or one of these.
constexpr uint64_t kTagStop = UINT64_MAX;
constexpr uint64_t kTagLookups = UINT64_MAX - 1;
// Loops of one scan: one more for every kLoopShare exchanges in flight, up
// to kMaxLoops and the hardware's threads. Below that, one loop keeps up.
constexpr size_t kLoopShare = 250;
constexpr size_t kMaxLoops = 4;
// How often an exchange that found no usable socket tries again when none
// of the scan's exchanges is about to leave one.
constexpr auto kDescriptorRetry = 20ms;
// Exchanges sharing one socket: few enough that its receive buffer holds a
// reply of each at once, many enough that a big scan needs few sockets.
constexpr size_t kLaneShare = 64;
// Datagrams read with one call.
constexpr unsigned kBatch = 32;

i18n::Error errnoError(int err) { return i18n::NewError(std::strerror(err)); }

bool outOfDescriptors(int err) { return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM; }

// Name resolutions for a loop, each started as soon as it is asked for (a
// loop asks for at most one per exchange in flight), on threads that live
// no longer than the scan: one thread driving a session of the resolver for
// all of them, or for a resolver without sessions a thread per lookup in
// flight.
class Lookups {
 public:
  struct Result {
    size_t slot;
    uint64_t gen;
    std::vector<Endpoint> addrs;
    i18n::Error err;
    Clock::time_point began;  // when the resolver was asked
  };

  Lookups(const utils::Stop& stop, size_t threads)
      : stop_(stop),
        resolver_(CurrentResolver()),
        session_(resolver_->NewSession(stop)),
        maxThreads_(session_ ? 1 : threads),
        fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        wakeFd_(session_ ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1) {}
  ~Lookups() {
    {
      std::lock_guard lock(mu_);
      closing_ = true;
    }
    cv_.notify_all();
    wake();
    for (auto& t : threads_) t.join();
    session_.reset();
    if (fd_ >= 0) ::close(fd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
  }
  Lookups(const Lookups&) = delete;
  Lookups& operator=(const Lookups&) = delete;

  int Fd() const { return session_ && wakeFd_ < 0 ? -1 : fd_; }

  // False when no thread could take the job. The lookup may take timeout
  // from when it begins.
  bool Submit(size_t slot, uint64_t gen, std::string host, int port, Clock::duration timeout) {
    std::lock_guard lock(mu_);
    jobs_.push_back({slot, gen, std::move(host), port, timeout});
    if (idle_ == 0 && threads_.size() < maxThreads_) {
      try {
        if (session_) {
          threads_.emplace_back([this] { serve(); });
        } else {
          threads_.emplace_back([this] { work(); });
        }
      } catch (const std::system_error&) {
        if (threads_.empty()) {
          jobs_.pop_back();
          return false;
        }
      }
    }
    if (session_) {
      wake();
    } else {
      cv_.notify_one();
    }
    return true;
  }

  std::vector<Result> Take() {
    uint64_t n;
    (void)!::read(fd_, &n, sizeof n);
    std::lock_guard lock(mu_);
    return std::exchange(results_, {});
  }

 private:
  struct Job {
    size_t slot;
    uint64_t gen;
    std::string host;
    int port;
    Clock::duration timeout;
  };

  void wake() {
    const uint64_t one = 1;
    if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
  }

  // Under mu_.
  void post(Result r) {
    results_.push_back(std::move(r));
    const uint64_t one = 1;
    (void)!::write(fd_, &one, sizeof one);
  }

  // A lookup the resolver need not be asked: a host it cannot take.
  static std::optional<Result> refused(const Job& job, Clock::time_point now) {
    if (i18n::Error err = unresolvableHost(job.host)) return Result{job.slot, job.gen, {}, std::move(err), now};
    return std::nullopt;
  }

  static void complete(Result& r, const Job& job, std::pair<std::vector<std::string>, i18n::Error> answer) {
    std::tie(r.addrs, r.err) =
        endpointsOf(job.host, job.port, lookupAnswer(job.host, std::move(answer.first), std::move(answer.second)));
  }

  // A thread of its own per lookup in flight.
  void work() {
    std::unique_lock lock(mu_);
    for (;;) {
      ++idle_;
      cv_.wait(lock, [&] { return closing_ || !jobs_.empty(); });
      --idle_;
      if (closing_) return;
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      const Clock::time_point began = Clock::now();
      Result r = refused(job, began).value_or(Result{job.slot, job.gen, {}, nullptr, began});
      if (!r.err) {
        utils::Safe([&] { complete(r, job, resolver_->Resolve(job.host, began + job.timeout, stop_)); });
      }
      lock.lock();
      post(std::move(r));
    }
  }

  // The one thread driving the session: starts what was asked for, then
  // waits for answers or more jobs.
  void serve() {
    for (;;) {
      std::deque<Job> start;
      {
        std::lock_guard lock(mu_);
        if (closing_) return;
        start.swap(jobs_);
      }
      for (Job& job : start) {
        const Clock::time_point began = Clock::now();
        if (std::optional<Result> r = refused(job, began)) {
          std::lock_guard lock(mu_);
          post(std::move(*r));
          continue;
        }
        utils::Safe([&] {
          session_->Start(job.host, began + job.timeout,
                          [this, job, began](std::vector<std::string> ips, i18n::Error err) {
                            Result r{job.slot, job.gen, {}, nullptr, began};
                            utils::Safe([&] { complete(r, job, {std::move(ips), std::move(err)}); });
                            std::lock_guard lock(mu_);
                            post(std::move(r));
                          });
        });
      }
      utils::Safe([&] { session_->Wait(wakeFd_, Clock::time_point::max()); });
      uint64_t n;
      (void)!::read(wakeFd_, &n, sizeof n);
    }
  }

  const utils::Stop stop_;
  const std::shared_ptr<Resolver> resolver_;
  std::unique_ptr<LookupSession> session_;
  const size_t maxThreads_;
  const int fd_;      // readable when results wait
  const int wakeFd_;  // wakes the session's thread
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  std::vector<Result> results_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool closing_ = false;
};

// A peer's address and port as a map key.
struct PeerKey {
  uint64_t hi = 0, lo = 0;  // IPv6 address, or the IPv4 one in lo
  uint32_t portFamily = 0;  // port << 16 | family

  bool operator==(const PeerKey&) const = default;
};

struct PeerHash {
  size_t operator()(const PeerKey& k) const {
    uint64_t h = k.hi * 0x9E3779B97F4A7C15ULL ^ k.lo;
    h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ULL ^ k.portFamily;
    return static_cast<size_t>(h ^ (h >> 32));
  }
};

// The key of an IPv4 or IPv6 address; false for any other family.
bool keyOf(const sockaddr_storage& a, PeerKey& k) {
  if (a.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
    k = {0, v4.sin_addr.s_addr, uint32_t(v4.sin_port) << 16 | AF_INET};
    return true;
  }
  if (a.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
    k = {0, 0, uint32_t(v6.sin6_port) << 16 | AF_INET6};
    std::memcpy(&k.hi, v6.sin6_addr.s6_addr, 8);
    std::memcpy(&k.lo, v6.sin6_addr.s6_addr + 8, 8);
    return true;
  }
  return false;
}

struct Slot {
  enum class State { Free, Resolving, WaitingDescriptor, Reading };
  State state = State::Free;
  size_t target = 0;
  int triesLeft = 0;
  uint64_t gen = 0;  // changes with every try; older timers and lookups are ignored
  int lane = -1;     // the socket this slot's peer is reached on, or -1
  Endpoint peer;
  PeerKey key;               // the peer as its lane knows it, while lane is set
  Clock::time_point tryEnd;  // a try waiting for a descriptor gives up here
  Clock::time_point timer = Clock::time_point::max();
  std::optional<InfoReader> reader;
};

struct Timer {
  Clock::time_point at;
  size_t slot;
  uint64_t gen;
  bool operator>(const Timer& o) const { return at > o.at; }
};

// A datagram waiting for its lane's next batched send; requests and
// challenge answers are small, so they are kept whole.
struct Outgoing {
  size_t slot;
  uint64_t gen;
  Endpoint to;
  std::array<uint8_t, 64> bytes;
  size_t len;
};

// One unconnected socket shared by up to kLaneShare exchanges.
struct Lane {
  int fd = -1;
  int family = AF_UNSPEC;
  std::unordered_map<PeerKey, size_t, PeerHash> peers;  // peer -> slot
  std::vector<Outgoing> out;                            // sent before the loop next waits
};

// Datagram buffers for one batched read.
struct Batch {
  Batch() : bufs(kBatch * kRecvBufSize) {
    for (unsigned k = 0; k < kBatch; ++k) {
      iov[k] = {bufs.data() + k * kRecvBufSize, kRecvBufSize};
      msgs[k].msg_hdr.msg_iov = &iov[k];
      msgs[k].msg_hdr.msg_iovlen = 1;
    }
  }
  // Before each read: the names' room again.
  void reset() {
    for (unsigned k = 0; k < kBatch; ++k) {
      msgs[k].msg_hdr.msg_name = &from[k];
      msgs[k].msg_hdr.msg_namelen = sizeof from[k];
      msgs[k].msg_hdr.msg_control = nullptr;
      msgs[k].msg_hdr.msg_controllen = 0;
      msgs[k].msg_hdr.msg_flags = 0;
    }
  }
  std::vector<uint8_t> bufs;
  iovec iov[kBatch];
  mmsghdr msgs[kBatch]{};
  sockaddr_storage from[kBatch]{};
};

// What the loops of one scan share: the next target to start (so targets
// start in list order whichever loop has room), the counts behind the
// scan's peaks, and the turn at the result handler.
struct Shared {
  std::atomic<size_t> next{0};
  std::atomic<size_t> inFlight{0}, peakInFlight{0};
  std::atomic<size_t> sockets{0}, peakSockets{0};
  std::mutex done;  // one result at a time, whichever loop has it
};

void raisePeak(std::atomic<size_t>& peak, size_t now) {
  size_t seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
}

class Engine {
 public:
  Engine(std::span<const ScanTarget> targets, size_t slots, int tries, Clock::duration timeout, const utils::Stop& stop,
         const ScanDone& done, Shared& shared)
      : targets_(targets), tries_(tries), timeout_(timeout), stop_(stop), done_(done), shared_(shared), slots_(slots) {
    for (size_t i = slots_.size(); i-- > 0;) free_.push_back(i);
  }

  ~Engine() {
    for (Lane& l : lanes_) ::close(l.fd);
    shared_.sockets -= lanes_.size();
    lookups_.reset();  // joins its threads, which end at their deadlines or the stop
    if (epfd_ >= 0) ::close(epfd_);
  }

  ScanStats Run() {
    if (!openLoop()) {
      // Not even the loop's own descriptor: nothing can be asked, and
      // nothing is marked, so the records keep what they had.
      return stats_;
    }
    fill();
    epoll_event events[256];
    while (active_ > 0) {
      if (utils::Stopped(stop_)) {
        abandonAll();
        break;
      }
      flushAll();
      const int n = ::epoll_wait(epfd_, events, 256, waitMillis());
      for (int e = 0; e < n; ++e) {
        const uint64_t tag = events[e].data.u64;
        if (tag == kTagStop) continue;  // seen at the top of the loop
        if (tag == kTagLookups) {
          takeLookups();
          continue;
        }
        if (tag < lanes_.size()) onLaneReady(static_cast<size_t>(tag), events[e].events);
      }
      runTimers();
      fill();
    }
    return stats_;
  }

 private:
  bool openLoop() {
    const Clock::time_point until = Clock::now() + timeout_;
    while ((epfd_ = ::epoll_create1(EPOLL_CLOEXEC)) < 0) {
      if (!outOfDescriptors(errno) || Clock::now() >= until || utils::Stopped(stop_)) return false;
      std::this_thread::sleep_for(kDescriptorRetry);
    }
    stopFd_ = stop_ ? stop_->Fd() : -1;
    if (stopFd_ >= 0) watch(stopFd_, kTagStop);
    return true;
  }

  bool watch(int fd, uint64_t tag) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = tag;
    return ::epoll_ctl(epfd_, EPOLL_CTL_ADD, fd, &ev) == 0;
  }

  // Milliseconds to the earliest timer, rounded up so that it has passed on
  // waking; -1 when only lookups are pending.
  int waitMillis() {
    dropStaleTimers();
    // A stop signal without a descriptor is polled.
    const int cap = stop_ && stopFd_ < 0 ? 50 : 60000;
    if (timers_.empty()) return cap == 50 ? cap : -1;
    const auto left = timers_.top().at - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<int64_t>(ms, cap));
  }

  bool timerValid(const Timer& t) const {
    const Slot& s = slots_[t.slot];
    return s.gen == t.gen && s.timer == t.at &&
           (s.state == Slot::State::Reading || s.state == Slot::State::WaitingDescriptor);
  }

  void dropStaleTimers() {
    while (!timers_.empty() && !timerValid(timers_.top())) timers_.pop();
  }

  void setTimer(size_t i, Clock::time_point at) {
    slots_[i].timer = at;
    timers_.push({at, i, slots_[i].gen});
  }

  void runTimers() {
    for (;;) {
      dropStaleTimers();
      if (timers_.empty() || timers_.top().at > Clock::now()) return;
      const size_t i = timers_.top().slot;
      timers_.pop();
      slots_[i].timer = Clock::time_point::max();
      guarded(i, [&] { onTimer(i); });
    }
  }

  // A failure inside one exchange fails that try, as the blocking query
  // reports it, and the scan goes on.
  template <class F>
  void guarded(size_t i, F&& fn) {
    try {
      fn();
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
      if (slots_[i].state == Slot::State::Free) return;
      const ScanTarget& t = targets_[slots_[i].target];
      tryFailed(i, i18n::Errorf("label_recovered_panic", t.host, t.port, utils::FailureText()));
    }
  }

  // Starts targets in list order while slots are free. A slot that finishes
  // starts the next target at once, so nothing waits for the rest of a batch.
  void fill() {
    if (filling_) return;  // a target that finished at once, inside this loop
    filling_ = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{filling_};
    while (!free_.empty() && !utils::Stopped(stop_)) {
      const size_t target = shared_.next.fetch_add(1, std::memory_order_relaxed);
      if (target >= targets_.size()) break;
      const size_t i = free_.back();
      free_.pop_back();
      Slot& s = slots_[i];
      s.target = target;
      s.triesLeft = tries_;
      ++active_;
      ++stats_.started;
      raisePeak(shared_.peakInFlight, shared_.inFlight.fetch_add(1, std::memory_order_relaxed) + 1);
      guarded(i, [&] { nextTry(i); });
    }
  }

  void nextTry(size_t i) {
    Slot& s = slots_[i];
    while (s.triesLeft > 0) {
      if (utils::Stopped(stop_)) return abandon(i);
      --s.triesLeft;
      ++s.gen;
      ++stats_.exchanges;
      i18n::Error err = startTry(i);
      if (!err) return;
      if (isPermanentInfoError(err)) break;
    }
    finish(i, std::nullopt);
  }

  // Null when the try is under way.
  i18n::Error startTry(size_t i) {
    Slot& s = slots_[i];
    const ScanTarget& t = targets_[s.target];
    if (t.port < 1 || t.port > 65535) return ErrInvalidPort();
    const int port = static_cast<int>(t.port);
    s.tryEnd = Clock::now() + timeout_;
    if (literalEndpoint(t.host, port, s.peer)) return sendRequest(i);
    if (!lookups_) {
      // A lookup for each exchange in flight, so none waits for another's.
      lookups_ = std::make_unique<Lookups>(stop_, slots_.size());
      if (lookups_->Fd() < 0) {
        lookups_.reset();
        return errnoError(errno);
      }
      watch(lookups_->Fd(), kTagLookups);
    }
    detach(i);  // the old peer's replies are not this try's
    s.state = Slot::State::Resolving;
    if (!lookups_->Submit(i, s.gen, t.host, port, timeout_)) return errnoError(EAGAIN);
    return nullptr;
  }

  enum class Connected { Ready, Waiting, Failed };

  // Takes the slot's peer off its lane.
  void detach(size_t i) {
    Slot& s = slots_[i];
    if (s.lane < 0) return;
    Lane& l = lanes_[static_cast<size_t>(s.lane)];
    auto it = l.peers.find(s.key);
    if (it != l.peers.end() && it->second == i) l.peers.erase(it);
    s.lane = -1;
    // A waiting exchange may find room now.
    if (const auto w = nextWaiter()) setTimer(*w, Clock::now());
  }

  // A new lane of the family, or -1 with errno set.
  int openLane(int family) {
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
    if (fd < 0) return -1;
    // Unreachable ports and hosts are reported on an unconnected socket
    // only when asked for, with the peer they are about.
    const int on = 1;
    const bool v6 = family == AF_INET6;
    if (::setsockopt(fd, v6 ? IPPROTO_IPV6 : IPPROTO_IP, v6 ? IPV6_RECVERR : IP_RECVERR, &on, sizeof on) != 0 ||
        !watch(fd, lanes_.size())) {
      const int e = errno;
      ::close(fd);
      errno = e;
      return -1;
    }
    lanes_.push_back({fd, family, {}, {}});
    lanes_.back().peers.reserve(2 * kLaneShare);
    lanes_.back().out.reserve(kBatch);
    raisePeak(shared_.peakSockets, shared_.sockets.fetch_add(1, std::memory_order_relaxed) + 1);
    return static_cast<int>(lanes_.size() - 1);
  }

  // Puts the slot's peer on a lane of its family that has room and does not
  // reach that peer for another exchange, opening a lane when none has.
  Connected connectSocket(size_t i, i18n::Error& err) {
    Slot& s = slots_[i];
    PeerKey k;
    if (!keyOf(s.peer.addr, k)) {
      err = errnoError(EAFNOSUPPORT);
      return Connected::Failed;
    }
    if (!utils::TargetAllowed(reinterpret_cast<const sockaddr*>(&s.peer.addr), s.peer.len)) {
      err = errnoError(EACCES);
      return Connected::Failed;
    }
    if (s.lane >= 0) {
      if (s.key == k) return Connected::Ready;  // a retry to the same peer
      detach(i);
    }
    const int family = s.peer.addr.ss_family;
    int pick = -1, crowded = -1;
    for (size_t n = 0; n < lanes_.size() && pick < 0; ++n) {
      const Lane& l = lanes_[n];
      if (l.family != family || l.peers.count(k)) continue;
      if (l.peers.size() < kLaneShare) pick = static_cast<int>(n);
      else if (crowded < 0) crowded = static_cast<int>(n);
    }
    if (pick < 0) pick = openLane(family);
    if (pick < 0) {
      const int code = errno;
      // Out of descriptors: a lane over its share still works.
      if (outOfDescriptors(code) && crowded >= 0) {
        pick = crowded;
      } else {
        const Clock::time_point now = Clock::now();
        if (!outOfDescriptors(code) || now >= s.tryEnd) {
          err = errnoError(code);
          return Connected::Failed;
        }
        // Wait for a descriptor or a lane without this peer instead of
        // failing: an exchange leaving a lane wakes the first waiter;
        // otherwise try again shortly.
        s.state = Slot::State::WaitingDescriptor;
        ++stats_.descriptorWaits;
        waiters_.push_back({i, s.gen});
        setTimer(i, std::min(now + kDescriptorRetry, s.tryEnd));
        return Connected::Waiting;
      }
    }
    lanes_[static_cast<size_t>(pick)].peers[k] = i;
    s.lane = pick;
    s.key = k;
    return Connected::Ready;
  }

  // One datagram to the slot's peer on its lane: queued for the lane's next
  // batched send (within this turn of the loop); a big one goes at once.
  i18n::Error sendTo(size_t i, ByteView data) {
    Slot& s = slots_[i];
    Lane& l = lanes_[static_cast<size_t>(s.lane)];
    if (data.size() <= sizeof(Outgoing::bytes)) {
      Outgoing o{i, s.gen, s.peer, {}, data.size()};
      std::memcpy(o.bytes.data(), data.data(), data.size());
      l.out.push_back(o);
      if (l.out.size() >= kBatch) flushLane(static_cast<size_t>(s.lane));
      return nullptr;
    }
    for (int attempt = 0;; ++attempt) {
      if (::sendto(l.fd, data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                   reinterpret_cast<const sockaddr*>(&s.peer.addr), s.peer.len) >= 0)
        return nullptr;
      const int code = errno;
      if (code == EINTR) continue;
      const uint64_t gen = s.gen;
      if (attempt > 0 || !drainErrors(static_cast<size_t>(s.lane))) return errnoError(code);
      // The reports may have ended this very exchange: the caller finds it
      // moved on.
      if (slots_[i].gen != gen || slots_[i].lane < 0) return nullptr;
    }
  }

  void flushAll() {
    for (size_t n = 0; n < lanes_.size(); ++n)
      if (!lanes_[n].out.empty()) flushLane(n);
  }

  // Sends the lane's queued datagrams with as few calls as the kernel
  // allows. A failure the kernel kept from an earlier datagram of another
  // exchange is handed to that exchange and the send tried once more; any
  // other failure fails the exchange whose datagram it was.
  void flushLane(size_t lane) {
    std::vector<Outgoing> out = std::exchange(lanes_[lane].out, std::move(spareOut_));
    lanes_[lane].out.clear();
    // Only what the exchanges still wait for.
    std::erase_if(out, [&](const Outgoing& o) { return slots_[o.slot].gen != o.gen; });
    std::vector<mmsghdr> msgs(out.size());
    std::vector<iovec> iov(out.size());
    for (size_t k = 0; k < out.size(); ++k) {
      iov[k] = {out[k].bytes.data(), out[k].len};
      msgs[k].msg_hdr.msg_iov = &iov[k];
      msgs[k].msg_hdr.msg_iovlen = 1;
      msgs[k].msg_hdr.msg_name = &out[k].to.addr;
      msgs[k].msg_hdr.msg_namelen = out[k].to.len;
    }
    size_t at = 0;
    bool retried = false;
    while (at < out.size()) {
      const int n = ::sendmmsg(lanes_[lane].fd, msgs.data() + at, static_cast<unsigned>(out.size() - at),
                               MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        at += static_cast<size_t>(n);
        retried = false;
        continue;
      }
      const int code = errno;
      if (n < 0 && code == EINTR) continue;
      if (!retried && drainErrors(lane)) {
        retried = true;
        continue;
      }
      const Outgoing& o = out[at++];
      retried = false;
      Slot& s = slots_[o.slot];
      if (s.gen == o.gen && s.state == Slot::State::Reading)
        guarded(o.slot, [&] { tryFailed(o.slot, errnoError(n < 0 ? code : EIO)); });
    }
    out.clear();
    spareOut_ = std::move(out);  // its room serves the next batch
  }

  i18n::Error sendRequest(size_t i) {
    Slot& s = slots_[i];
    i18n::Error err;
    switch (connectSocket(i, err)) {
      case Connected::Failed: return err;
      case Connected::Waiting: return nullptr;
      case Connected::Ready: break;
    }
    const Clock::time_point sent = Clock::now();
    const uint64_t gen = s.gen;
    if (i18n::Error sendErr = sendTo(i, ByteView(kInfoRequest))) {
      detach(i);
      return sendErr;
    }
    if (s.gen != gen) return nullptr;  // already moved on
    s.reader.emplace(ByteView(kInfoRequest), timeout_, sent + timeout_, sent);
    s.state = Slot::State::Reading;
    setTimer(i, s.reader->ReadDeadline());
    return nullptr;
  }

  // Reports the kernel queued on the lane: each fails the exchange with the
  // peer it names. True when there was any.
  bool drainErrors(size_t lane) {
    bool any = false;
    for (int n = 0; n < 1024; ++n) {
      sockaddr_storage to{};
      char control[512];
      char byte;
      iovec iov{&byte, 1};
      msghdr m{};
      m.msg_name = &to;
      m.msg_namelen = sizeof to;
      m.msg_iov = &iov;
      m.msg_iovlen = 1;
      m.msg_control = control;
      m.msg_controllen = sizeof control;
      if (::recvmsg(lanes_[lane].fd, &m, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      any = true;
      int code = 0;
      for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
        if ((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) ||
            (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR)) {
          sock_extended_err ee;
          std::memcpy(&ee, CMSG_DATA(c), sizeof ee);
          code = static_cast<int>(ee.ee_errno);
        }
      }
      PeerKey k;
      if (code == 0 || !keyOf(to, k)) continue;
      auto it = lanes_[lane].peers.find(k);
      if (it == lanes_[lane].peers.end()) continue;
      const size_t i = it->second;
      // Not while the slot is between tries: its reader is gone.
      if (slots_[i].state != Slot::State::Reading || !slots_[i].reader) continue;
      // The reply of an unreachable port belongs to this exchange's peer.
      guarded(i, [&] { tryFailed(i, slots_[i].reader->OnReadError(errnoError(code))); });
    }
    return any;
  }

  void onLaneReady(size_t lane, uint32_t events) {
    if (events & EPOLLERR) drainErrors(lane);
    for (int errors = 0; errors < 4;) {
      batch_.reset();
      const int n = ::recvmmsg(lanes_[lane].fd, batch_.msgs, kBatch, MSG_DONTWAIT, nullptr);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        // A kept report of an earlier datagram: read who it was about.
        ++errors;
        drainErrors(lane);
        continue;
      }
      const Clock::time_point now = Clock::now();
      for (int k = 0; k < n; ++k) {
        PeerKey key;
        if (!keyOf(batch_.from[k], key)) continue;
        auto it = lanes_[lane].peers.find(key);
        // A stranger, or a peer that no exchange on this lane waits for.
        if (it == lanes_[lane].peers.end()) continue;
        const size_t i = it->second;
        guarded(i, [&] {
          onDatagram(i, ByteView(batch_.bufs.data() + size_t(k) * kRecvBufSize, batch_.msgs[k].msg_len), now);
        });
      }
      if (n < static_cast<int>(kBatch)) return;
    }
  }

  void onDatagram(size_t i, ByteView d, Clock::time_point now) {
    Slot& s = slots_[i];
    // Between tries, or resolving again: not for this exchange.
    if (s.state != Slot::State::Reading) return;
    if (now >= s.reader->ReadDeadline()) return tryFailed(i, s.reader->OnReadError(ErrTimeout()));
    InfoReader& r = *s.reader;
    InfoReader::Next next = r.OnDatagram(d, now);
    if (next == InfoReader::Next::Answer) {
      const uint64_t gen = s.gen;
      if (i18n::Error err = sendTo(i, ByteView(r.Answer()))) return tryFailed(i, err);
      if (s.gen != gen || s.state != Slot::State::Reading) return;  // a kept report ended it meanwhile
      next = r.AnswerSent(Clock::now());
    }
    if (next == InfoReader::Next::Done) {
      Info info = r.TakeInfo();
      s.reader.reset();
      repairInfoTexts(info);
      return finish(i, std::move(info));
    }
    if (next == InfoReader::Next::Failed) return tryFailed(i, r.Failure());
    if (s.reader->ReadDeadline() != s.timer) setTimer(i, s.reader->ReadDeadline());
  }

  void onTimer(size_t i) {
    Slot& s = slots_[i];
    if (s.state == Slot::State::Reading) return tryFailed(i, s.reader->OnReadError(ErrTimeout()));
    if (s.state == Slot::State::WaitingDescriptor) {
      if (i18n::Error err = sendRequest(i)) tryFailed(i, err);
    }
  }

  void takeLookups() {
    for (Lookups::Result& r : lookups_->Take()) {
      if (r.slot >= slots_.size()) continue;
      Slot& s = slots_[r.slot];
      if (s.gen != r.gen || s.state != Slot::State::Resolving) continue;
      guarded(r.slot, [&] {
        if (r.err) return tryFailed(r.slot, r.err);
        // The try's time limit runs from when its lookup began, not from
        // when it was asked for.
        s.tryEnd = r.began + timeout_;
        s.peer = r.addrs.front();
        if (i18n::Error err = sendRequest(r.slot)) tryFailed(r.slot, err);
      });
    }
  }

  // err by value: it may live in the reader that the next try replaces.
  void tryFailed(size_t i, i18n::Error err) {
    slots_[i].reader.reset();
    if (isPermanentInfoError(err)) return finish(i, std::nullopt);
    nextTry(i);
  }

  std::optional<size_t> nextWaiter() {
    while (!waiters_.empty()) {
      const auto [w, gen] = waiters_.front();
      waiters_.pop_front();
      if (slots_[w].gen == gen && slots_[w].state == Slot::State::WaitingDescriptor) return w;
    }
    return std::nullopt;
  }

  void release(size_t i) {
    Slot& s = slots_[i];
    s.reader.reset();
    s.state = Slot::State::Free;
    ++s.gen;
    s.timer = Clock::time_point::max();
    --active_;
    shared_.inFlight.fetch_sub(1, std::memory_order_relaxed);
    free_.push_back(i);
    detach(i);
  }

  void finish(size_t i, std::optional<Info> info) {
    const size_t target = slots_[i].target;
    release(i);
    if (utils::Stopped(stop_)) return;
    if (info) ++stats_.answered;
    {
      std::lock_guard turn(shared_.done);
      utils::Safe([&] { done_(target, std::move(info)); });
    }
    fill();
  }

  void abandon(size_t i) { release(i); }

  void abandonAll() {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].state != Slot::State::Free) abandon(i);
  }

  const std::span<const ScanTarget> targets_;
  const int tries_;
  const Clock::duration timeout_;
  const utils::Stop& stop_;
  const ScanDone& done_;
  Shared& shared_;
  std::vector<Slot> slots_;
  std::vector<size_t> free_;
  std::vector<Lane> lanes_;  // in the order opened; the epoll tag is the index
  std::vector<Outgoing> spareOut_;
  std::deque<std::pair<size_t, uint64_t>> waiters_;
  std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers_;
  std::unique_ptr<Lookups> lookups_;
  Batch batch_;
  int epfd_ = -1;
  int stopFd_ = -1;  // owned by the stop signal
  size_t active_ = 0;
  bool filling_ = false;
  ScanStats stats_;
};

size_t loopsFor(size_t slots) {
  const size_t hardware = std::max<size_t>(std::thread::hardware_concurrency(), 1);
  return std::clamp<size_t>(slots / kLoopShare, 1, std::min(kMaxLoops, hardware));
}

}  // namespace

ScanStats ScanInfo(std::span<const ScanTarget> targets, int concurrency, int tries, Clock::duration timeout,
                   const utils::Stop& stop, const ScanDone& done) {
  if (targets.empty()) return {};
  const size_t slots =
      std::clamp<size_t>(static_cast<size_t>(std::max(concurrency, 1)), 1, std::min(targets.size(), kMaxSlots));
  const size_t loops = loopsFor(slots);
  Shared shared;
  std::vector<std::unique_ptr<Engine>> engines;
  for (size_t k = 0; k < loops; ++k)
    engines.push_back(std::make_unique<Engine>(targets, slots / loops + (k < slots % loops ? 1 : 0), tries, timeout,
                                               stop, done, shared));
  // The other loops on threads of their own. A loop whose thread cannot be
  // made never takes a target: the scan goes on with fewer in flight.
  std::vector<ScanStats> stats(loops);
  std::vector<std::exception_ptr> failures(loops);
  std::vector<std::thread> threads;
  auto run = [&](size_t k) {
    try {
      stats[k] = engines[k]->Run();
    } catch (...) {
      failures[k] = std::current_exception();
    }
    engines[k].reset();  // its sockets close as soon as its exchanges end
  };
  for (size_t k = 1; k < loops; ++k) {
    try {
      threads.emplace_back(run, k);
    } catch (const std::system_error&) {
      break;
    }
  }
  {
    struct Join {
      std::vector<std::thread>& threads;
      ~Join() {
        for (auto& t : threads) t.join();
      }
    } join{threads};
    stats[0] = engines[0]->Run();
    engines[0].reset();
  }
  for (const auto& f : failures)
    if (f) std::rethrow_exception(f);
  ScanStats total;
  for (const ScanStats& st : stats) {
    total.started += st.started;
    total.answered += st.answered;
    total.exchanges += st.exchanges;
    total.descriptorWaits += st.descriptorWaits;
  }
  total.peakInFlight = shared.peakInFlight.load();
  total.peakSockets = shared.peakSockets.load();
  return total;
}

}  // namespace a2s
