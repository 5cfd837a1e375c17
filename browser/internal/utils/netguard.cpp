// The installed guard behind one lock; checks copy it out, so a guard
// replaced meanwhile stays alive until its check returns.
#include "internal/utils/netguard.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <mutex>

namespace utils {
namespace {

// Answers whether a connection or a system name lookup may go ahead, and reads socket addresses
// for guards and messages. SetNetGuard swaps the shared pointer under the mutex; the two checks
// take a copy through current() and call the guard after the lock is released, so a slow check
// does not hold up others. The address helpers share no state.
std::mutex& guardMu() {
  static auto* mu = new std::mutex;  // immortal: sockets may open while the process exits
  return *mu;
}

std::shared_ptr<NetGuard>& guardSlot() {
  // Never freed, like the mutex, so that it can still be read during exit.
  static auto* slot = new std::shared_ptr<NetGuard>;
  return *slot;
}

std::shared_ptr<NetGuard> current() {
  std::lock_guard lock(guardMu());
  return guardSlot();
}

}  // namespace

void SetNetGuard(std::shared_ptr<NetGuard> guard) {
  std::lock_guard lock(guardMu());
  guardSlot() = std::move(guard);
}

bool TargetAllowed(const sockaddr* addr, socklen_t len) {
  auto g = current();
  return !g || g->AllowTarget(addr, len);
}

bool SystemNamesAllowed(std::string_view name) {
  auto g = current();
  return !g || g->AllowSystemNames(name);
}

bool IsLoopback(const sockaddr* addr, socklen_t len) {
  if (!addr) return false;
  // The length is checked before the cast so that a shorter buffer is not read past its end.
  if (addr->sa_family == AF_INET && len >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
    return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  }
  if (addr->sa_family == AF_INET6 && len >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
    // A mapped address keeps its IPv4 octets in bytes 12 to 15.
    return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
  }
  return false;
}

std::string SockaddrText(const sockaddr* addr, socklen_t len) {
  char text[INET6_ADDRSTRLEN] = "";
  if (addr && addr->sa_family == AF_INET && len >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(in->sin_port));
  }
  if (addr && addr->sa_family == AF_INET6 && len >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
    ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(in6->sin6_port));
  }
  // A null address gives "address of family -1".
  return "address of family " + std::to_string(addr ? addr->sa_family : -1);
}

}  // namespace utils
