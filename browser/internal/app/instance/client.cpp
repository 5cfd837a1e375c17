// A second start's side: handing the request to the running instance.
#include <sys/socket.h>

#include "internal/app/instance/instance.h"
#include "internal/app/instance/socket.h"

namespace instance {

using detail::Clock;

bool activateExisting(int port, const std::string& token, const Request& r) {
  detail::Fd conn(detail::connectLoopback(port, Clock::now() + kConnectTimeout));
  if (conn.get() < 0) return false;
  std::optional<std::string> msg = activateMessage(token, r);
  if (!msg) return false;
  const Clock::time_point deadline = Clock::now() + kExchangeTimeout;
  // A port taken over by another user's process hears neither token nor request.
  if (!detail::peerIsSameUser(conn.get())) return false;
  if (!detail::writeAll(conn.get(), *msg, deadline)) return false;
  ::shutdown(conn.get(), SHUT_WR);
  std::string reply = detail::readUpTo(conn.get(), kReply.size(), deadline);
  return reply == kReply;
}

}  // namespace instance
