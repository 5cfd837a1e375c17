// Name resolution through c-ares. Each call drives its own channel with
// poll until the answer, the deadline or the stop signal, whichever comes
// first; at the deadline the channel is destroyed, so a late answer has
// nowhere to go.
#include <ares.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "internal/a2s/dns.h"
#include "internal/a2s/resolver.h"
#include "internal/a2s/udp.h"
#include "internal/utils/netguard.h"

namespace a2s {
namespace {

using Clock = std::chrono::steady_clock;

struct Outcome {
  bool done = false;
  int status = ARES_SUCCESS;
  std::vector<std::string> ips;
};

void onAddrInfo(void* arg, int status, int /*timeouts*/, ares_addrinfo* res) {
  auto* out = static_cast<Outcome*>(arg);
  out->done = true;
  out->status = status;
  if (!res) return;
  for (const ares_addrinfo_node* n = res->nodes; n; n = n->ai_next) {
    char text[INET6_ADDRSTRLEN] = "";
    if (n->ai_family == AF_INET) {
      ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(n->ai_addr)->sin_addr, text, sizeof text);
    } else if (n->ai_family == AF_INET6) {
      ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(n->ai_addr)->sin6_addr, text, sizeof text);
    } else {
      continue;
    }
    out->ips.emplace_back(text);
  }
  ::ares_freeaddrinfo(res);
}

class Channel {
 public:
  explicit Channel(ares_channel ch) : ch_(ch) {}
  ~Channel() { ::ares_destroy(ch_); }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  ares_channel get() const { return ch_; }

 private:
  ares_channel ch_;
};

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

class AresResolver final : public Resolver {
 public:
  explicit AresResolver(AresOptions o) : opts_(std::move(o)) {}

  std::pair<std::vector<std::string>, i18n::Error> Resolve(const std::string& name, Clock::time_point deadline,
                                                           const utils::Stop& stop) override {
    static const int init = ::ares_library_init(ARES_LIB_INIT_ALL);
    if (init != ARES_SUCCESS) return {{}, fail(name, ::ares_strerror(init))};

    Outcome out;  // before the channel: destroying the channel still calls back into it
    ares_options o{};
    int mask = 0;
    std::string lookups = "b";
    if (!opts_.hostsFile) {
      o.lookups = lookups.data();
      mask |= ARES_OPT_LOOKUPS;
    }
    if (!opts_.search) {
      o.flags |= ARES_FLAG_NOSEARCH | ARES_FLAG_NOALIASES;
      mask |= ARES_OPT_FLAGS;
    }
    if (opts_.attemptTimeout.count() > 0) {
      o.timeout = static_cast<int>(opts_.attemptTimeout.count());
      mask |= ARES_OPT_TIMEOUTMS;
    }
    if (opts_.attempts > 0) {
      o.tries = opts_.attempts;
      mask |= ARES_OPT_TRIES;
    }
    ares_channel raw = nullptr;
    if (int rc = ::ares_init_options(&raw, &o, mask); rc != ARES_SUCCESS) return {{}, fail(name, ::ares_strerror(rc))};
    Channel ch(raw);
    if (opts_.servers.empty()) {
      // The system's name servers forward wherever they like, wherever they sit.
      if (!utils::SystemNamesAllowed(name)) return {{}, fail(name, "the system's name servers are refused here")};
    } else {
      if (int rc = ::ares_set_servers_ports_csv(ch.get(), opts_.servers.c_str()); rc != ARES_SUCCESS)
        return {{}, fail(name, ::ares_strerror(rc))};
      if (!serversAllowed(ch.get())) return {{}, fail(name, "a name server is refused here")};
    }

    ares_addrinfo_hints hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = ARES_AI_NOSORT;  // the answers' own order; the caller picks the family
    ::ares_getaddrinfo(ch.get(), name.c_str(), nullptr, &hints, onAddrInfo, &out);

    const int stopFd = stop ? stop->Fd() : -1;
    while (!out.done) {
      if (utils::Stopped(stop)) return {{}, NetError("lookup", name, ErrClosed())};
      const Clock::time_point now = Clock::now();
      if (now >= deadline) return {{}, NetError("lookup", name, ErrTimeout())};

      ares_socket_t socks[ARES_GETSOCK_MAXNUM];
      const int bits = ::ares_getsock(ch.get(), socks, ARES_GETSOCK_MAXNUM);
      pollfd fds[ARES_GETSOCK_MAXNUM + 1];
      nfds_t n = 0;
      for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
        const short ev =
            short((ARES_GETSOCK_READABLE(bits, i) ? POLLIN : 0) | (ARES_GETSOCK_WRITABLE(bits, i) ? POLLOUT : 0));
        if (ev) fds[n++] = {socks[i], ev, 0};
      }
      const nfds_t nsocks = n;
      if (stopFd >= 0) fds[n++] = {stopFd, POLLIN, 0};

      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
      timeval maxtv{static_cast<time_t>(left.count() / 1000000), static_cast<suseconds_t>(left.count() % 1000000)};
      timeval tv{};
      const timeval* wait = ::ares_timeout(ch.get(), &maxtv, &tv);
      const long long us = static_cast<long long>(wait->tv_sec) * 1000000 + wait->tv_usec;
      const int ms = static_cast<int>(std::min<long long>((us + 999) / 1000, 60000));

      const int r = ::poll(fds, n, ms);
      if (r < 0 && errno != EINTR) return {{}, NetError("lookup", name, i18n::NewError(std::strerror(errno)))};
      bool any = false;
      for (nfds_t i = 0; r > 0 && i < nsocks; ++i) {
        if (!fds[i].revents) continue;
        any = true;
        const bool rd = fds[i].revents & (POLLIN | POLLERR | POLLHUP);
        const bool wr = fds[i].revents & POLLOUT;
        ::ares_process_fd(ch.get(), rd ? fds[i].fd : ARES_SOCKET_BAD, wr ? fds[i].fd : ARES_SOCKET_BAD);
      }
      if (!any) ::ares_process_fd(ch.get(), ARES_SOCKET_BAD, ARES_SOCKET_BAD);  // the channel's own time-outs
    }
    if (out.status != ARES_SUCCESS) return {{}, fail(name, ::ares_strerror(out.status))};
    return {std::move(out.ips), nullptr};
  }

 private:
  static i18n::Error fail(const std::string& name, const char* why) {
    return NetError("lookup", name, i18n::NewError(why));
  }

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
