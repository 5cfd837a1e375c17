// A scripted HTTP/1.1 server of the tests' own, on an ephemeral port of
// 127.0.0.1: each connection gets its own thread and one request, and the
// handler writes whatever bytes the case needs (cut bodies, resets, delays).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace web::fake {

struct Request {
  std::string method;
  std::string target;                                        // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order
  std::string body;

  // The first header of that name (any letter case); empty when absent.
  std::string Header(std::string_view name) const;
  // Every header of that name.
  std::vector<std::string> Headers(std::string_view name) const;
};

class HttpServer;

// The client connection of one request.
class Conn {
 public:
  // False once the peer is gone.
  bool Write(std::string_view bytes);
  // Ends the connection with a reset instead of a clean close.
  void Reset();
  // Sleeps for d, or less when the server is being torn down.
  void Sleep(std::chrono::milliseconds d);

 private:
  friend class HttpServer;
  Conn(int fd, HttpServer* server) : fd_(fd), server_(server) {}
  int fd_;
  HttpServer* server_;
  bool reset_ = false;
};

using Handler = std::function<void(const Request&, Conn&)>;

// Writes a whole answer with Content-Length and "Connection: close".
void Respond(Conn& c, int status, std::string_view body,
             const std::vector<std::pair<std::string, std::string>>& headers = {});
// Writes the status line and headers, announcing length when it is >= 0 and
// a chunked body when chunked is set.
void RespondHead(Conn& c, int status, long long length, bool chunked = false,
                 const std::vector<std::pair<std::string, std::string>>& headers = {});
// One chunk of a chunked body; an empty one ends the body.
void WriteChunk(Conn& c, std::string_view data);

class HttpServer {
 public:
  explicit HttpServer(Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by path.
  std::string URL(std::string_view path = "/") const;
  std::vector<Request> Requests();
  size_t Count();
  // Waits until n requests have been received, at most timeout.
  bool WaitRequests(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Requests being handled right now.
  int Active();

 private:
  friend class Conn;
  void acceptLoop();
  void serve(int fd);

  int fd_ = -1;
  int port_ = 0;
  Handler handler_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Request> requests_;
  int active_ = 0;
  bool stopping_ = false;
  std::list<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace web::fake
