// Loopback TCP with deadlines, and who is at the other end.
#include "internal/app/instance/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>

namespace instance::detail {
namespace {

// Turns the deadline into poll's timeout. A deadline already past gives 0, so poll looks once and
// returns without blocking. The upper bound keeps the narrowing to int in range.
int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 60000 ? 60000 : static_cast<int>(left);
}

// Waits for events on fd until the deadline; false on time-out or error.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int rc = ::poll(&p, 1, msLeft(deadline));
    // poll also reports errors and hang-ups that were not asked for, so true means only that
    // something happened. The caller learns what from SO_ERROR or from its next send or recv.
    if (rc > 0) return true;
    if (rc == 0) return false;
    // A signal only restarts the wait. The time left is computed anew on each pass, so
    // interruptions do not push the deadline back.
    if (errno != EINTR) return false;
  }
}

// The whole field must be hexadecimal: "1F9G" stops at G and fails on the end check. An empty
// field or one wider than 32 bits fails in from_chars.
bool hexField(std::string_view s, uint32_t& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out, 16);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "0100007F:1F90" into address and port.
bool endpointField(std::string_view s, uint32_t& addr, uint16_t& port) {
  size_t colon = s.find(':');
  if (colon == std::string_view::npos) return false;
  // The port is parsed into 32 bits first, so "10000" (65536) is refused instead of wrapping to 0.
  // "1F90" gives 8080.
  uint32_t p = 0;
  if (!hexField(s.substr(0, colon), addr) || !hexField(s.substr(colon + 1), p) || p > 65535) return false;
  port = static_cast<uint16_t>(p);
  return true;
}

bool ipv4Ends(int fd, sockaddr_in& local, sockaddr_in& peer) {
  socklen_t n = sizeof local;
  // Only IPv4 ends pass, because uidInTable compares 32-bit addresses.
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &n) != 0 || local.sin_family != AF_INET) return false;
  // getsockname wrote the length back into n, so it is set again before the second call.
  n = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &n) != 0 || peer.sin_family != AF_INET) return false;
  return true;
}

}  // namespace

void Fd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int connectLoopback(int port, Clock::time_point deadline) {
  if (port <= 0 || port > 65535) return -1;
  // Non-blocking, so connect returns at once and the wait is left to waitFor and its deadline. The
  // close-on-exec flag keeps the socket out of programs this process starts. Fd closes it on every
  // failing return below.
  Fd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (s.get() < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    // After EINTR the connection attempt goes on in the kernel, so it is awaited just like
    // EINPROGRESS; calling connect again would not be the way to finish it.
    if (errno != EINPROGRESS && errno != EINTR) return -1;
    if (!waitFor(s.get(), POLLOUT, deadline)) return -1;
    // A refused connection makes the socket writable too. SO_ERROR tells the outcome apart: 0
    // means connected.
    int soErr = 0;
    socklen_t len = sizeof soErr;
    if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &soErr, &len) != 0 || soErr != 0) return -1;
  }
  // Ownership passes to the caller, who must close the descriptor. It is still in non-blocking
  // mode.
  return s.release();
}

bool writeAll(int fd, std::string_view data, Clock::time_point deadline) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that could end the
    // process. MSG_DONTWAIT keeps the call from blocking past the deadline even on a blocking
    // descriptor.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      // send may take only part of the data; the loop goes on with the rest.
      data.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitFor(fd, POLLOUT, deadline)) return false;
      continue;
    }
    return false;
  }
  return true;
}

std::string readUpTo(int fd, size_t max, Clock::time_point deadline) {
  std::string out;
  char buf[1024];
  while (out.size() < max) {
    // Asks for no more than is still allowed, so the result cannot exceed max. With max 1500 and
    // 1024 bytes already read, the next call asks for 476.
    ssize_t n = ::recv(fd, buf, std::min(sizeof buf, max - out.size()), MSG_DONTWAIT);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    // An error or a time-out ends the reading just as the end of the stream does. What arrived so
    // far is returned, and the caller cannot tell which of them it was.
    if (errno != EAGAIN && errno != EWOULDBLOCK) break;
    if (!waitFor(fd, POLLIN, deadline)) break;
  }
  return out;
}

std::optional<uid_t> uidInTable(std::string_view table, uint32_t localAddr, uint16_t localPort, uint32_t remoteAddr,
                                uint16_t remotePort) {
  size_t pos = table.find('\n');  // the heading
  while (pos != std::string_view::npos && pos < table.size()) {
    size_t end = table.find('\n', pos + 1);
    std::string_view line =
        table.substr(pos + 1, end == std::string_view::npos ? std::string_view::npos : end - pos - 1);
    // Moved on before the row is parsed, so each continue below goes to the next row. After a last
    // row without a newline, pos is npos and the loop ends.
    pos = end;
    // Fields: sl local rem st queues timer retransmits uid ...
    std::string_view fields[8];
    size_t count = 0, i = 0;
    while (count < 8 && i < line.size()) {
      while (i < line.size() && line[i] == ' ') ++i;
      size_t start = i;
      while (i < line.size() && line[i] != ' ') ++i;
      // A run of spaces counts as one separator, so the padding of the columns does not shift the
      // field numbers.
      if (i > start) fields[count++] = line.substr(start, i - start);
    }
    if (count < 8) continue;
    uint32_t la = 0, ra = 0;
    uint16_t lp = 0, rp = 0;
    if (!endpointField(fields[1], la, lp) || !endpointField(fields[2], ra, rp)) continue;
    // All four values must match: several connections can share the same local end, and only the
    // pair of ends names one of them.
    if (la != localAddr || lp != localPort || ra != remoteAddr || rp != remotePort) continue;
    uint32_t uid = 0;
    auto r = std::from_chars(fields[7].data(), fields[7].data() + fields[7].size(), uid, 10);
    if (r.ec != std::errc()) return std::nullopt;
    return static_cast<uid_t>(uid);
  }
  return std::nullopt;
}

std::optional<uid_t> peerUid(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  // A uid of -1 is the kernel's way to say that it has no credentials for this socket, so the
  // search goes on in the TCP table.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid != static_cast<uid_t>(-1))
    return cred.uid;
  sockaddr_in local{}, peer{};
  // The table lists both ends of a loopback connection as rows of their own. If we are port 50000
  // and the peer is 8080, the row wanted has local port 8080 and remote port 50000. Ports are
  // converted to host order, while addresses stay raw as the table prints them.
  if (!ipv4Ends(fd, local, peer)) return std::nullopt;
  std::ifstream in("/proc/net/tcp", std::ios::binary);
  if (!in) return std::nullopt;
  std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The peer's socket has our ends swapped.
  return uidInTable(table, peer.sin_addr.s_addr, ntohs(peer.sin_port), local.sin_addr.s_addr, ntohs(local.sin_port));
}

bool peerIsSameUser(int fd) {
  std::optional<uid_t> uid = peerUid(fd);
  // An unknown owner counts as a different user.
  return uid && *uid == ::geteuid();
}

}  // namespace instance::detail
