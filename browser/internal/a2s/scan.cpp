// The scan engine. One epoll loop on the caller's thread drives every
// socket of a scan: no thread per query, one receive buffer, descriptors at
// the concurrency plus a few. Each slot keeps its socket and points it at
// the next server, and datagrams are checked against the peer, so a late
// reply of an earlier server never counts for the next one. Each exchange
// follows InfoReader, the same rules as the blocking exchange. Host names
// are resolved by a few helper threads, whose answers come back through an
// eventfd.
#include "internal/a2s/scan.h"

#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "internal/a2s/addr.h"
#include "internal/a2s/errors.h"
#include "internal/a2s/info_reader.h"
#include "internal/a2s/pool.h"
#include "internal/a2s/resolve.h"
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
constexpr size_t kLookupThreads = 16;
// How often a socket that found no free descriptor tries again when none of
// the scan's own sockets is about to close.
constexpr auto kDescriptorRetry = 20ms;

i18n::Error errnoError(int err) { return i18n::NewError(std::strerror(err)); }

bool outOfDescriptors(int err) { return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM; }

// Name resolutions for the loop, on at most 16 threads that live no longer
// than the scan.
class Lookups {
 public:
  struct Result {
    size_t slot;
    uint64_t gen;
    std::vector<Endpoint> addrs;
    i18n::Error err;
  };

  explicit Lookups(utils::Stop stop) : stop_(std::move(stop)), fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Lookups() {
    {
      std::lock_guard lock(mu_);
      closing_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
    if (fd_ >= 0) ::close(fd_);
  }
  Lookups(const Lookups&) = delete;
  Lookups& operator=(const Lookups&) = delete;

  int Fd() const { return fd_; }

  // False when no thread could take the job.
  bool Submit(size_t slot, uint64_t gen, std::string host, int port, Clock::time_point deadline) {
    std::lock_guard lock(mu_);
    jobs_.push_back({slot, gen, std::move(host), port, deadline});
    if (idle_ == 0 && threads_.size() < kLookupThreads) {
      try {
        threads_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        if (threads_.empty()) {
          jobs_.pop_back();
          return false;
        }
      }
    }
    cv_.notify_one();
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
    Clock::time_point deadline;
  };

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
      Result r{job.slot, job.gen, {}, nullptr};
      utils::Safe([&] { std::tie(r.addrs, r.err) = resolveUDP(job.host, job.port, job.deadline, stop_); });
      if (!r.err && r.addrs.empty()) r.err = NetError("lookup", job.host, i18n::NewError("lookup failed"));
      lock.lock();
      results_.push_back(std::move(r));
      const uint64_t one = 1;
      (void)!::write(fd_, &one, sizeof one);
    }
  }

  const utils::Stop stop_;
  const int fd_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  std::vector<Result> results_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool closing_ = false;
};

struct Slot {
  enum class State { Free, Resolving, WaitingDescriptor, Reading };
  State state = State::Free;
  size_t target = 0;
  int triesLeft = 0;
  uint64_t gen = 0;  // changes with every try; older timers and lookups are ignored
  int fd = -1;       // kept across targets: reconnecting is far cheaper than a new socket
  int family = AF_UNSPEC;
  Endpoint peer;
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

bool samePeer(const sockaddr_storage& from, const Endpoint& peer) {
  if (from.ss_family != peer.addr.ss_family) return false;
  if (from.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(from);
    const auto& b = reinterpret_cast<const sockaddr_in&>(peer.addr);
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
  }
  const auto& a = reinterpret_cast<const sockaddr_in6&>(from);
  const auto& b = reinterpret_cast<const sockaddr_in6&>(peer.addr);
  return a.sin6_port == b.sin6_port && std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof a.sin6_addr) == 0;
}

class Engine {
 public:
  Engine(std::span<const ScanTarget> targets, int concurrency, int tries, Clock::duration timeout,
         const utils::Stop& stop, const ScanDone& done)
      : targets_(targets),
        tries_(tries),
        timeout_(timeout),
        stop_(stop),
        done_(done),
        slots_(
            std::clamp<size_t>(static_cast<size_t>(std::max(concurrency, 1)), 1, std::min(targets.size(), kMaxSlots))) {
    for (size_t i = slots_.size(); i-- > 0;) free_.push_back(i);
  }

  ~Engine() {
    for (Slot& s : slots_)
      if (s.fd >= 0) ::close(s.fd);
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
      const int n = ::epoll_wait(epfd_, events, 256, waitMillis());
      for (int e = 0; e < n; ++e) {
        const uint64_t tag = events[e].data.u64;
        if (tag == kTagStop) continue;  // seen at the top of the loop
        if (tag == kTagLookups) {
          takeLookups();
          continue;
        }
        const int fd = static_cast<int>(tag);
        if (static_cast<size_t>(fd) >= owner_.size() || owner_[static_cast<size_t>(fd)] < 0) continue;
        const size_t i = static_cast<size_t>(owner_[static_cast<size_t>(fd)]);
        guarded(i, [&] { onReadable(i); });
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
    while (!free_.empty() && next_ < targets_.size() && !utils::Stopped(stop_)) {
      const size_t i = free_.back();
      free_.pop_back();
      Slot& s = slots_[i];
      s.target = next_++;
      s.triesLeft = tries_;
      ++active_;
      ++stats_.started;
      stats_.peakInFlight = std::max(stats_.peakInFlight, active_);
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
      lookups_ = std::make_unique<Lookups>(stop_);
      if (lookups_->Fd() < 0) {
        lookups_.reset();
        return errnoError(errno);
      }
      watch(lookups_->Fd(), kTagLookups);
    }
    s.state = Slot::State::Resolving;
    if (!lookups_->Submit(i, s.gen, t.host, port, s.tryEnd)) return errnoError(EAGAIN);
    return nullptr;
  }

  enum class Connected { Ready, Waiting, Failed };

  // Points the slot's socket at its peer, opening one when it has none or
  // one of the other family.
  Connected connectSocket(size_t i, i18n::Error& err) {
    Slot& s = slots_[i];
    if (s.fd >= 0 && s.family == s.peer.addr.ss_family) {
      const auto* peer = reinterpret_cast<const sockaddr*>(&s.peer.addr);
      if (utils::TargetAllowed(peer, s.peer.len) && ::connect(s.fd, peer, s.peer.len) == 0) return Connected::Ready;
      closeSocket(i);
    } else if (s.fd >= 0) {
      closeSocket(i);
    }
    const int fd = connectUDP(s.peer);
    if (fd < 0) {
      const int code = errno;
      const Clock::time_point now = Clock::now();
      if (!outOfDescriptors(code) || now >= s.tryEnd) {
        err = errnoError(code);
        return Connected::Failed;
      }
      // Wait for a descriptor instead of failing: a socket this scan closes
      // or no longer needs goes to the first waiter; otherwise try again
      // shortly.
      s.state = Slot::State::WaitingDescriptor;
      ++stats_.descriptorWaits;
      waiters_.push_back({i, s.gen});
      setTimer(i, sockets_ > 0 ? s.tryEnd : std::min(now + kDescriptorRetry, s.tryEnd));
      return Connected::Waiting;
    }
    if (!watch(fd, static_cast<uint64_t>(fd))) {
      err = errnoError(errno);
      ::close(fd);
      return Connected::Failed;
    }
    own(i, fd, s.peer.addr.ss_family);
    ++sockets_;
    stats_.peakSockets = std::max(stats_.peakSockets, sockets_);
    return Connected::Ready;
  }

  void own(size_t i, int fd, int family) {
    if (owner_.size() <= static_cast<size_t>(fd)) owner_.resize(static_cast<size_t>(fd) + 1, -1);
    owner_[static_cast<size_t>(fd)] = static_cast<int32_t>(i);
    slots_[i].fd = fd;
    slots_[i].family = family;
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
    if (::send(s.fd, kInfoRequest.data(), kInfoRequest.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
      err = errnoError(errno);
      closeSocket(i);  // it may hold an error of its own now
      return err;
    }
    s.reader.emplace(ByteView(kInfoRequest), timeout_, sent + timeout_, sent);
    s.state = Slot::State::Reading;
    setTimer(i, s.reader->ReadDeadline());
    return nullptr;
  }

  void onReadable(size_t i) {
    Slot& s = slots_[i];
    for (;;) {
      if (s.state == Slot::State::Reading && Clock::now() >= s.reader->ReadDeadline())
        return tryFailed(i, s.reader->OnReadError(ErrTimeout()));
      sockaddr_storage from{};
      socklen_t fromLen = sizeof from;
      const ssize_t n =
          ::recvfrom(s.fd, buf_.data(), kRecvBufSize, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLen);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        i18n::Error err = errnoError(errno);
        closeSocket(i);  // a reported error (an unreachable port) belongs to this socket's peer
        if (s.state == Slot::State::Reading) return tryFailed(i, s.reader->OnReadError(err));
        return;
      }
      // A slot between targets, or a datagram its previous peer sent before
      // the socket was pointed elsewhere: not for this exchange.
      if (s.state != Slot::State::Reading || !samePeer(from, s.peer)) continue;
      InfoReader& r = *s.reader;
      InfoReader::Next next = r.OnDatagram(ByteView(buf_.data(), static_cast<size_t>(n)), Clock::now());
      if (next == InfoReader::Next::Answer) {
        const Bytes& answer = r.Answer();
        if (::send(s.fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
          i18n::Error err = errnoError(errno);
          closeSocket(i);
          return tryFailed(i, err);
        }
        next = r.AnswerSent(Clock::now());
      }
      if (next == InfoReader::Next::Done) {
        Info info = r.TakeInfo();
        s.reader.reset();
        repairInfoTexts(info);
        return finish(i, std::move(info));
      }
      if (next == InfoReader::Next::Failed) return tryFailed(i, r.Failure());
    }
    if (s.state == Slot::State::Reading) setTimer(i, s.reader->ReadDeadline());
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

  void closeSocket(size_t i) {
    Slot& s = slots_[i];
    if (s.fd < 0) return;
    owner_[static_cast<size_t>(s.fd)] = -1;
    ::close(s.fd);  // also leaves the epoll set
    s.fd = -1;
    --sockets_;
    if (const auto w = nextWaiter()) setTimer(*w, Clock::now());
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
    free_.push_back(i);
    // A socket this slot no longer needs goes straight to a waiting slot.
    if (s.fd >= 0 && !waiters_.empty()) {
      if (const auto w = nextWaiter()) {
        own(*w, s.fd, s.family);
        s.fd = -1;
        setTimer(*w, Clock::now());
      }
    }
  }

  void finish(size_t i, std::optional<Info> info) {
    const size_t target = slots_[i].target;
    release(i);
    if (utils::Stopped(stop_)) return;
    if (info) ++stats_.answered;
    utils::Safe([&] { done_(target, std::move(info)); });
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
  std::vector<Slot> slots_;
  std::vector<size_t> free_;
  std::vector<int32_t> owner_;  // by descriptor: the slot holding it, or -1
  std::deque<std::pair<size_t, uint64_t>> waiters_;
  std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers_;
  std::unique_ptr<Lookups> lookups_;
  PooledBuf buf_;
  int epfd_ = -1;
  int stopFd_ = -1;  // owned by the stop signal
  size_t next_ = 0;
  size_t active_ = 0;
  size_t sockets_ = 0;
  bool filling_ = false;
  ScanStats stats_;
};

}  // namespace

ScanStats ScanInfo(std::span<const ScanTarget> targets, int concurrency, int tries, Clock::duration timeout,
                   const utils::Stop& stop, const ScanDone& done) {
  if (targets.empty()) return {};
  Engine engine(targets, concurrency, tries, timeout, stop, done);
  return engine.Run();
}

}  // namespace a2s
