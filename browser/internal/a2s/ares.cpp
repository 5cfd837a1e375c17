// Name resolution through c-ares. A session drives its own channel with
// poll until each lookup's answer, deadline or the stop signal, whichever
// comes first; a single call is a session of one lookup.
#include <ares.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "internal/a2s/dns.h"
#include "internal/a2s/resolver.h"
#include "internal/a2s/udp.h"
#include "internal/utils/netguard.h"

namespace a2s {
namespace {

using Clock = std::chrono::steady_clock;

i18n::Error fail(const std::string& name, const char* why) { return NetError("lookup", name, i18n::NewError(why)); }

// Whether the guard lets the channel reach every one of its name servers.
bool serversAllowed(ares_channel ch) {
  ares_addr_port_node* servers = nullptr;
  if (::ares_get_servers_ports(ch, &servers) != ARES_SUCCESS) return false;
  bool ok = true;
  for (const ares_addr_port_node* n = servers; n && ok; n = n->next) {
    sockaddr_storage ss{};
    socklen_t len = 0;
    if (n->family == AF_INET) {
      auto* in = reinterpret_cast<sockaddr_in*>(&ss);
      in->sin_family = AF_INET;
      in->sin_port = htons(static_cast<uint16_t>(n->udp_port ? n->udp_port : 53));
      std::memcpy(&in->sin_addr, &n->addr.addr4, sizeof in->sin_addr);
      len = sizeof *in;
    } else if (n->family == AF_INET6) {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&ss);
      in6->sin6_family = AF_INET6;
      in6->sin6_port = htons(static_cast<uint16_t>(n->udp_port ? n->udp_port : 53));
      std::memcpy(&in6->sin6_addr, &n->addr.addr6, sizeof in6->sin6_addr);
      len = sizeof *in6;
    }
    ok = len && utils::TargetAllowed(reinterpret_cast<const sockaddr*>(&ss), len);
  }
  ::ares_free_data(servers);
  return ok;
}

// Room for a burst of answers: a scan's lookups may all be answered at once.
constexpr int kSocketBuffer = 1 << 20;

// Lookups on one channel, driven by poll on the caller's thread. c-ares
// sends every query over the channel's sockets (one per name server), so a
// thousand lookups at once cost a few descriptors. A lookup that passes its
// deadline is answered with a time-out at once; c-ares may still finish it
// later, and that answer is dropped.
class AresSession final : public LookupSession {
 public:
  AresSession(const AresOptions& opts, utils::Stop stop) : stop_(std::move(stop)), system_(opts.servers.empty()) {
    static const int init = ::ares_library_init(ARES_LIB_INIT_ALL);
    if (init != ARES_SUCCESS) {
      broken_ = ::ares_strerror(init);
      return;
    }
    ares_options o{};
    int mask = ARES_OPT_SOCK_RCVBUF | ARES_OPT_SOCK_SNDBUF;
    o.socket_receive_buffer_size = kSocketBuffer;
    o.socket_send_buffer_size = kSocketBuffer;
    std::string lookups = "b";
    if (!opts.hostsFile) {
      o.lookups = lookups.data();
      mask |= ARES_OPT_LOOKUPS;
    }
    if (!opts.search) {
      o.flags |= ARES_FLAG_NOSEARCH | ARES_FLAG_NOALIASES;
      mask |= ARES_OPT_FLAGS;
    }
    if (opts.attemptTimeout.count() > 0) {
      o.timeout = static_cast<int>(opts.attemptTimeout.count());
      mask |= ARES_OPT_TIMEOUTMS;
    }
    if (opts.attempts > 0) {
      o.tries = opts.attempts;
      mask |= ARES_OPT_TRIES;
    }
    if (int rc = ::ares_init_options(&ch_, &o, mask); rc != ARES_SUCCESS) {
      ch_ = nullptr;
      broken_ = ::ares_strerror(rc);
      return;
    }
    if (system_) return;
    if (int rc = ::ares_set_servers_ports_csv(ch_, opts.servers.c_str()); rc != ARES_SUCCESS) {
      broken_ = ::ares_strerror(rc);
    } else if (!serversAllowed(ch_)) {
      broken_ = "a name server is refused here";
    }
  }

  ~AresSession() override {
    closing_ = true;
    if (ch_) ::ares_destroy(ch_);  // calls back every query still open, which frees it
  }
  AresSession(const AresSession&) = delete;
  AresSession& operator=(const AresSession&) = delete;

  void Start(const std::string& name, Clock::time_point deadline, Done done) override {
    if (broken_ || !ch_) return ready(std::move(done), {}, fail(name, broken_ ? broken_ : "no channel"));
    // The system's name servers forward wherever they like, wherever they sit.
    if (system_ && !utils::SystemNamesAllowed(name))
      return ready(std::move(done), {}, fail(name, "the system's name servers are refused here"));
    auto* q = new Query{this, name, std::move(done), {}, false};
    q->at = open_.emplace(std::make_pair(deadline, seq_++), q).first;
    ares_addrinfo_hints hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = ARES_AI_NOSORT;  // the answers' own order; the caller picks the family
    ::ares_getaddrinfo(ch_, q->name.c_str(), nullptr, &hints, onAnswer, q);
  }

  void Wait(int wakeFd, Clock::time_point until) override {
    if (ready_.empty()) waitOnce(wakeFd, until);
    std::vector<Ended> ended = std::exchange(ready_, {});
    for (Ended& e : ended) e.done(std::move(e.ips), std::move(e.err));
  }

 private:
  struct Query;
  using Open = std::map<std::pair<Clock::time_point, uint64_t>, Query*>;  // by deadline
  struct Query {
    AresSession* owner;
    std::string name;
    Done done;
    Open::iterator at;  // in open_ until ended
    bool ended;         // answered, timed out or stopped: c-ares's call only frees it
  };
  struct Ended {
    Done done;
    std::vector<std::string> ips;
    i18n::Error err;
  };

  void ready(Done done, std::vector<std::string> ips, i18n::Error err) {
    ready_.push_back({std::move(done), std::move(ips), std::move(err)});
  }

  void end(Query* q, std::vector<std::string> ips, i18n::Error err) {
    q->ended = true;
    open_.erase(q->at);
    ready(std::move(q->done), std::move(ips), std::move(err));
  }

  // Called by c-ares once per query: with the answer, its failure, or its
  // end when the channel is destroyed.
  static void onAnswer(void* arg, int status, int /*timeouts*/, ares_addrinfo* res) {
    std::unique_ptr<Query> q(static_cast<Query*>(arg));
    std::vector<std::string> ips;
    if (res) {
      for (const ares_addrinfo_node* n = res->nodes; n; n = n->ai_next) {
        char text[INET6_ADDRSTRLEN] = "";
        if (n->ai_family == AF_INET) {
          ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(n->ai_addr)->sin_addr, text, sizeof text);
        } else if (n->ai_family == AF_INET6) {
          ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(n->ai_addr)->sin6_addr, text, sizeof text);
        } else {
          continue;
        }
        ips.emplace_back(text);
      }
      ::ares_freeaddrinfo(res);
    }
    if (q->ended || q->owner->closing_) return;
    if (status != ARES_SUCCESS) return q->owner->end(q.get(), {}, fail(q->name, ::ares_strerror(status)));
    q->owner->end(q.get(), std::move(ips), nullptr);
  }

  void endAll(const i18n::Error& cause) {
    while (!open_.empty()) {
      Query* q = open_.begin()->second;
      end(q, {}, NetError("lookup", q->name, cause));
    }
  }

  void expire(Clock::time_point now) {
    while (!open_.empty() && open_.begin()->first.first <= now) {
      Query* q = open_.begin()->second;
      end(q, {}, NetError("lookup", q->name, ErrTimeout()));
    }
  }

  void waitOnce(int wakeFd, Clock::time_point until) {
    if (utils::Stopped(stop_)) return endAll(ErrClosed());
    const Clock::time_point now = Clock::now();
    expire(now);
    if (!ready_.empty()) return;
    const Clock::time_point wake = open_.empty() ? until : std::min(until, open_.begin()->first.first);
    if (now >= wake) return;

    ares_socket_t socks[ARES_GETSOCK_MAXNUM];
    const int bits = ch_ ? ::ares_getsock(ch_, socks, ARES_GETSOCK_MAXNUM) : 0;
    pollfd fds[ARES_GETSOCK_MAXNUM + 2];
    nfds_t n = 0;
    for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
      const short ev =
          short((ARES_GETSOCK_READABLE(bits, i) ? POLLIN : 0) | (ARES_GETSOCK_WRITABLE(bits, i) ? POLLOUT : 0));
      if (ev) fds[n++] = {socks[i], ev, 0};
    }
    const nfds_t nsocks = n;
    const int stopFd = stop_ ? stop_->Fd() : -1;
    if (stopFd >= 0) fds[n++] = {stopFd, POLLIN, 0};
    if (wakeFd >= 0) fds[n++] = {wakeFd, POLLIN, 0};

    // A stop signal without a descriptor is polled.
    auto left = std::min<Clock::duration>(
        wake - now, stop_ && stopFd < 0 ? std::chrono::milliseconds(50) : std::chrono::seconds(60));
    if (!open_.empty()) {
      const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
      timeval maxtv{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
      timeval tv{};
      const timeval* t = ::ares_timeout(ch_, &maxtv, &tv);
      left = std::chrono::seconds(t->tv_sec) + std::chrono::microseconds(t->tv_usec);
    }
    const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    const int r = ::poll(fds, n, ms);
    if (r < 0 && errno != EINTR) return endAll(i18n::NewError(std::strerror(errno)));
    bool any = false;
    for (nfds_t i = 0; r > 0 && i < nsocks; ++i) {
      if (!fds[i].revents) continue;
      any = true;
      const bool rd = fds[i].revents & (POLLIN | POLLERR | POLLHUP);
      const bool wr = fds[i].revents & POLLOUT;
      ::ares_process_fd(ch_, rd ? fds[i].fd : ARES_SOCKET_BAD, wr ? fds[i].fd : ARES_SOCKET_BAD);
    }
    if (!any && ch_) ::ares_process_fd(ch_, ARES_SOCKET_BAD, ARES_SOCKET_BAD);  // the channel's own time-outs
    if (utils::Stopped(stop_)) return endAll(ErrClosed());
    expire(Clock::now());
  }

  const utils::Stop stop_;
  const bool system_;             // the system's name servers: the guard decides per name
  const char* broken_ = nullptr;  // why no lookup can be made, or null
  ares_channel ch_ = nullptr;
  Open open_;
  uint64_t seq_ = 0;
  std::vector<Ended> ready_;
  bool closing_ = false;
};

class AresResolver final : public Resolver {
 public:
  explicit AresResolver(AresOptions o) : opts_(std::move(o)) {}

  std::pair<std::vector<std::string>, i18n::Error> Resolve(const std::string& name, Clock::time_point deadline,
                                                           const utils::Stop& stop) override {
    if (utils::Stopped(stop)) return {{}, NetError("lookup", name, ErrClosed())};
    AresSession session(opts_, stop);
    std::optional<std::pair<std::vector<std::string>, i18n::Error>> out;
    session.Start(name, deadline,
                  [&](std::vector<std::string> ips, i18n::Error err) { out.emplace(std::move(ips), std::move(err)); });
    while (!out) session.Wait(-1, Clock::time_point::max());
    return std::move(*out);
  }

  std::unique_ptr<LookupSession> NewSession(const utils::Stop& stop) override {
    return std::make_unique<AresSession>(opts_, stop);
  }

 private:
  const AresOptions opts_;
};

std::mutex& currentMu() {
  static auto* mu = new std::mutex;
  return *mu;
}

std::shared_ptr<Resolver>& currentSlot() {
  static auto* slot = new std::shared_ptr<Resolver>;  // immortal: lookups may run while the process exits
  return *slot;
}

}  // namespace

std::shared_ptr<Resolver> NewAresResolver(AresOptions options) {
  return std::make_shared<AresResolver>(std::move(options));
}

std::shared_ptr<Resolver> CurrentResolver() {
  std::lock_guard lock(currentMu());
  auto& slot = currentSlot();
  if (!slot) slot = NewAresResolver({});
  return slot;
}

void SetResolver(std::shared_ptr<Resolver> resolver) {
  {
    std::lock_guard lock(currentMu());
    currentSlot() = std::move(resolver);
  }
  // The names cached so far were the old resolver's answers.
  ClearDNSCache();
}

}  // namespace a2s
