// The tests' HTTP server: blocking sockets, one thread per connection.
#include "fake_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace web::fake {
namespace {

// Runs a scripted HTTP server for tests: an accept thread hands each connection to its own worker,
// which reads one request, records it, calls the handler and ends the connection. mu_ guards the
// request log, the active count, the stop flag and the adding of workers. cv_ is signalled when a
// request arrives, a handler finishes or the server stops, which wakes waiting tests and sleeping
// handlers. The destructor raises the stop flag, then joins the accept thread before the workers.
bool equalFold(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Reads one request; false when the client sent none.
bool readRequest(int fd, Request& req) {
  std::string buf;
  char chunk[4096];
  size_t end = std::string::npos;
  while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
    if (buf.size() > (1 << 20)) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return false;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf.append(chunk, static_cast<size_t>(n));
  }
  std::string_view head(buf.data(), end);
  // npos when the request has no headers, as head stops before the blank line; substr then takes
  // the whole line.
  const size_t lineEnd = head.find("\r\n");
  std::string_view line = head.substr(0, lineEnd);
  const size_t sp1 = line.find(' ');
  const size_t sp2 = line.find(' ', sp1 + 1);
  if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) return false;
  req.method = std::string(line.substr(0, sp1));
  // For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, so 8 - 3 - 1 = 4 characters are taken:
  // "/a?b".
  req.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
  while (!rest.empty()) {
    const size_t nl = rest.find("\r\n");
    std::string_view h = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 2);
    const size_t colon = h.find(':');
    if (colon == std::string_view::npos) continue;
    req.headers.emplace_back(std::string(h.substr(0, colon)), std::string(trim(h.substr(colon + 1))));
  }
  // The read that found the blank line may have brought body bytes too; they are kept and the loop
  // below fetches the rest.
  req.body = buf.substr(end + 4);
  const std::string length = req.Header("Content-Length");
  const size_t want = length.empty() ? 0 : std::stoul(length);
  while (req.body.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return false;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    req.body.append(chunk, static_cast<size_t>(n));
  }
  // Drops bytes past the announced length; without Content-Length the body ends up empty.
  req.body.resize(want);
  return true;
}

}  // namespace

std::string Request::Header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (equalFold(k, name)) return v;
  return {};
}

std::vector<std::string> Request::Headers(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : headers)
    if (equalFold(k, name)) out.push_back(v);
  return out;
}

// send may take part of the data, so the loop goes on from what is left. MSG_NOSIGNAL turns a
// write to a closed peer into an error return instead of a SIGPIPE, which by default would end the
// test process.
bool Conn::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Just sets a flag; serve acts on it after the handler returns.
void Conn::Reset() { reset_ = true; }

void Conn::Sleep(std::chrono::milliseconds d) {
  // Waits on the server's condition, and the predicate keeps signals about other requests from
  // ending the sleep early.
  std::unique_lock lock(server_->mu_);
  server_->cv_.wait_for(lock, d, [&] { return server_->stopping_; });
}

void RespondHead(Conn& c, int status, long long length, bool chunked,
                 const std::vector<std::pair<std::string, std::string>>& headers) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
  if (length >= 0) head += "Content-Length: " + std::to_string(length) + "\r\n";
  if (chunked) head += "Transfer-Encoding: chunked\r\n";
  head += "Connection: close\r\n";
  for (const auto& [k, v] : headers) head += k + ": " + v + "\r\n";
  head += "\r\n";
  c.Write(head);
}

void Respond(Conn& c, int status, std::string_view body,
             const std::vector<std::pair<std::string, std::string>>& headers) {
  RespondHead(c, status, static_cast<long long>(body.size()), false, headers);
  c.Write(body);
}

void WriteChunk(Conn& c, std::string_view data) {
  char size[32];
  // The size goes out in hex: 26 bytes are announced as 1a. Empty data gives "0", a line end and a
  // blank line, the end mark of a chunked body.
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  c.Write(size);
  c.Write(data);
  c.Write("\r\n");
}

HttpServer::HttpServer(Handler handler) : handler_(std::move(handler)) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("socket");
  // A zero port lets the system choose a free one; getsockname below reads it back.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind");
  if (::listen(fd_, 64) != 0) throw std::runtime_error("listen");
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

HttpServer::~HttpServer() {
  {
    // Set under the lock so a waiter that has just tested the flag cannot miss the signal.
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  ::shutdown(fd_, SHUT_RDWR);
  // Once this thread is gone no worker can be added, so the list can be walked below without the
  // lock.
  acceptor_.join();
  ::close(fd_);
  for (std::thread& t : workers_) t.join();
}

std::string HttpServer::URL(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<Request> HttpServer::Requests() {
  std::lock_guard lock(mu_);
  return requests_;
}

size_t HttpServer::Count() {
  std::lock_guard lock(mu_);
  return requests_.size();
}

int HttpServer::Active() {
  std::lock_guard lock(mu_);
  return active_;
}

bool HttpServer::WaitRequests(size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

void HttpServer::acceptLoop() {
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, 100);
    {
      std::lock_guard lock(mu_);
      if (stopping_) return;
    }
    if (r <= 0) continue;
    const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    std::lock_guard lock(mu_);
    workers_.emplace_back([this, c] { serve(c); });
  }
}

void HttpServer::serve(int fd) {
  Request req;
  if (readRequest(fd, req)) {
    {
      std::lock_guard lock(mu_);
      // Recorded before the handler runs, so WaitRequests can return while the answer is still
      // being written.
      requests_.push_back(req);
      ++active_;
    }
    cv_.notify_all();
    Conn conn(fd, this);
    // Called without mu_: Conn::Sleep takes it, and other connections must go on.
    handler_(req, conn);
    {
      std::lock_guard lock(mu_);
      --active_;
    }
    cv_.notify_all();
    if (conn.reset_) {
      // Lingering on with zero seconds makes close drop unsent data and send a reset.
      linger l{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    } else {
      ::shutdown(fd, SHUT_WR);
      // Let the client read to the end before the close.
      char drain[256];
      // Reads until the client closes or stays silent for a second; closing with unread input can
      // send a reset and cost the client the end of the answer.
      pollfd p{fd, POLLIN, 0};
      while (::poll(&p, 1, 1000) > 0 && ::recv(fd, drain, sizeof drain, 0) > 0) {
      }
    }
  }
  ::close(fd);
}

}  // namespace web::fake
