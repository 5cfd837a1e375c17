// A scripted game server of the tests' own, on a real UDP socket bound to an
// ephemeral port of 127.0.0.1.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>

#include "fake_packets.h"

namespace a2s::fake {

class FakeServer {
 public:
  // What the server does with one received request: its reply to it.
  struct Reply {
    Reply& Send(Bytes d, std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
      steps.push_back({std::move(d), delay});
      return *this;
    }
    struct Step {
      Bytes datagram;
      std::chrono::milliseconds delay;  // wait before sending
    };
    std::vector<Step> steps;
  };
  using Script = std::function<Reply(const Bytes& request, int index)>;

  explicit FakeServer(Script script);
  ~FakeServer();

  int Port() const { return port_; }
  // Every request received so far, in order.
  std::vector<Bytes> Requests();
  // Waits until n requests have come (or 5 s passed).
  bool WaitRequests(size_t n);
  // Sends d to the last client from a second socket of this host.
  void SendFromStranger(const Bytes& d);
  // Sends d to the last client from the server's own socket.
  void SendToClient(const Bytes& d);

 private:
  void loop();

  int fd_ = -1;
  int port_ = 0;
  Script script_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Bytes> requests_;
  sockaddr_in client_{};
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace a2s::fake
