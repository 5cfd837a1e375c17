// Name resolution with a deadline. The system resolver cannot be bounded, so
// a name is resolved on a helper thread whose late answer nobody waits for.
#include "internal/a2s/resolve.h"

#include <netdb.h>
#include <netinet/in.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "internal/a2s/udp.h"

namespace a2s {
namespace {

// A getaddrinfo result code, with errno for EAI_SYSTEM.
struct LookupResult {
  int rc = 0;
  int err = 0;
  std::vector<Endpoint> addrs;
};

LookupResult lookup(const std::string& host, const std::string& port, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  hints.ai_flags = flags | AI_NUMERICSERV;
  addrinfo* res = nullptr;
  LookupResult r;
  r.rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &res);
  r.err = errno;
  if (r.rc != 0) return r;
  for (const addrinfo* a = res; a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    Endpoint e;
    std::memcpy(&e.addr, a->ai_addr, a->ai_addrlen);
    e.len = a->ai_addrlen;
    r.addrs.push_back(e);
  }
  ::freeaddrinfo(res);
  return r;
}

// Shared by the waiting caller and the resolver thread, which may outlive it.
struct Pending {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  LookupResult result;
};

}  // namespace

std::pair<std::vector<Endpoint>, i18n::Error> resolveUDP(std::string_view host, int port,
                                                         std::chrono::steady_clock::time_point deadline) {
  const std::string name(host);
  if (name.empty() || name.find('\0') != std::string::npos)
    return {{}, NetError("lookup", name, i18n::NewError("missing or malformed host"))};
  const std::string service = std::to_string(port);

  LookupResult r = lookup(name, service, AI_NUMERICHOST);
  if (r.rc != 0) {
    auto pending = std::make_shared<Pending>();
    try {
      std::thread([pending, name, service] {
        LookupResult late = lookup(name, service, 0);
        std::lock_guard lock(pending->mu);
        pending->result = std::move(late);
        pending->done = true;
        pending->cv.notify_all();
      }).detach();
    } catch (const std::system_error& e) {
      return {{}, NetError("lookup", name, i18n::NewError(e.what()))};
    }
    std::unique_lock lock(pending->mu);
    if (!pending->cv.wait_until(lock, deadline, [&] { return pending->done; }))
      return {{}, NetError("lookup", name, ErrTimeout())};
    r = std::move(pending->result);
  }
  if (r.rc == EAI_SYSTEM) return {{}, NetError("lookup", name, i18n::NewError(std::strerror(r.err)))};
  if (r.rc != 0) return {{}, NetError("lookup", name, i18n::NewError(::gai_strerror(r.rc)))};
  if (r.addrs.empty()) return {{}, NetError("lookup", name, i18n::NewError("no such host"))};
  return {std::move(r.addrs), nullptr};
}

}  // namespace a2s
