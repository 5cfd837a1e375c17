// The one check every outgoing socket and every lookup through the system's
// name servers passes: the program allows everything, while the tests
// install a guard that keeps them on the machine.
#pragma once

#include <sys/socket.h>

#include <memory>
#include <string>
#include <string_view>

namespace utils {

class NetGuard {
 public:
  virtual ~NetGuard() = default;
  // Whether a socket may connect or send to the address.
  virtual bool AllowTarget(const sockaddr* addr, socklen_t len) = 0;
  // Whether name may be looked up through the system's resolver
  // configuration, whose name servers may sit anywhere.
  virtual bool AllowSystemNames(std::string_view name) = 0;
};

// Replaces the guard for every later check; null allows everything again.
void SetNetGuard(std::shared_ptr<NetGuard> guard);

// What the installed guard says; true when there is none.
bool TargetAllowed(const sockaddr* addr, socklen_t len);
bool SystemNamesAllowed(std::string_view name);

// Whether the address is 127.0.0.0/8, ::1 or ::ffff:127.x.y.z.
bool IsLoopback(const sockaddr* addr, socklen_t len);
// The address as "ip:port" ("[ip]:port" for IPv6), for messages.
std::string SockaddrText(const sockaddr* addr, socklen_t len);

}  // namespace utils
