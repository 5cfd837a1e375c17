// The tests' game servers: N servers on consecutive ports of 127.0.0.1, each
// with its own delay, drop rate and behaviour, served by one thread with one
// event loop (or, for a benchmark's big farm, a few threads each serving a
// share of the servers), so that thousands of them fit in one process.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_packets.h"

namespace a2s::fake {

// What a server sends back for one received request.
struct Reply {
  struct Step {
    Bytes datagram;
    std::chrono::microseconds delay;  // after the previous step (or the request)
  };
  Reply& Send(Bytes d, std::chrono::microseconds delay = std::chrono::microseconds(0)) {
    steps.push_back({std::move(d), delay});
    return *this;
  }
  std::vector<Step> steps;
};
// request, and how many requests this server had before it.
using Script = std::function<Reply(const Bytes& request, int index)>;

struct Behaviour {
  enum class Kind {
    Answer,     // information and players replies at once
    Challenge,  // a challenge first; the reply to a correct answer
    Silent,     // never replies
    Scripted,   // script decides
  };
  Kind kind = Kind::Answer;
  std::chrono::microseconds delay{0};  // from a request's arrival to its reply's first datagram
  double dropRate = 0;                 // share of requests ignored, 0..1
  InfoBody info;
  std::vector<FakePlayer> players;
  Script script;  // for Scripted; runs on the farm's thread
};

class FakeFarm {
 public:
  // n servers; make(i) gives server i its behaviour. Drops are drawn from a
  // generator seeded with seed, so a run repeats. With threads above 1,
  // server i is served by thread i % threads; each server's replies keep
  // their order, replies of different servers do not.
  FakeFarm(int n, const std::function<Behaviour(int)>& make, uint64_t seed = 1, int threads = 1);
  ~FakeFarm();
  FakeFarm(const FakeFarm&) = delete;
  FakeFarm& operator=(const FakeFarm&) = delete;

  int Size() const { return static_cast<int>(servers_.size()); }
  int Port(int i) const { return firstPort_ + i; }
  std::string Address(int i) const;  // "127.0.0.1:port"
  void SetBehaviour(int i, Behaviour b);

  // Requests server i received so far, in order; dropped ones included.
  std::vector<Bytes> Requests(int i);
  size_t RequestCount(int i);
  size_t TotalRequests();
  // Waits until server i has n requests, at most 5 s.
  bool WaitRequests(int i, size_t n);
  // The most replies that were waiting to be sent at one moment (per
  // serving thread, summed).
  size_t PeakPending();
  void ResetPeakPending();
  // CPU time the farm's own threads used so far, in microseconds.
  double CPUMicros() const;

  // Sends d to the last client of server i, from its own socket or from a
  // socket of a stranger on this host.
  void SendToClient(int i, const Bytes& d);
  void SendFromStranger(int i, const Bytes& d);

 private:
  struct Server {
    int fd = -1;
    Behaviour behaviour;
    std::vector<Bytes> requests;
    sockaddr_in client{};
  };
  struct Pending {
    std::chrono::steady_clock::time_point at;
    uint64_t seq;
    int server;
    sockaddr_in to;
    Bytes datagram;
    bool operator>(const Pending& o) const { return at != o.at ? at > o.at : seq > o.seq; }
  };

  // One serving thread with its event loop and the replies it holds back.
  struct Shard {
    int epfd = -1, wakefd = -1, timerfd = -1;
    std::mutex mu;  // its servers' requests and behaviours, and the queue
    std::condition_variable cv;
    std::vector<Pending> queue;  // a min-heap by time
    uint64_t seq = 0;
    size_t peakPending = 0;
    uint64_t rng = 0;
    std::thread thread;
  };
  Shard& shardOf(int i) const { return *shards_[static_cast<size_t>(i) % shards_.size()]; }

  void loop(Shard& sh);
  void receive(Shard& sh, int i, uint8_t* buf, size_t cap);
  static std::chrono::steady_clock::time_point arrival(struct msghdr& m);
  static Reply replyFor(const Behaviour& b, const Bytes& request);
  static void armTimer(Shard& sh, std::chrono::steady_clock::duration early);
  // Sends the shard's replies whose time has come; true when there was any.
  bool sendDue(Shard& sh);

  std::vector<Server> servers_;
  int firstPort_ = 0;
  std::vector<std::unique_ptr<Shard>> shards_;
};

// Ports of 127.0.0.1 and ::1 where nothing answers: the kernel refuses
// every datagram sent to them. Each is held by a socket bound to it and
// connected to a peer that never sends, so no other socket on the machine
// (another test binary's server, say) can take it while a scan asks it.
class ClosedPorts {
 public:
  explicit ClosedPorts(int n);
  ~ClosedPorts();
  ClosedPorts(const ClosedPorts&) = delete;
  ClosedPorts& operator=(const ClosedPorts&) = delete;
  int Port(int i) const { return ports_[size_t(i)]; }

 private:
  std::vector<int> ports_;
  std::vector<int> fds_;
};

// Descriptors this process holds now (the listing's own among them).
size_t OpenDescriptors();

// One scripted server: the farm of one that the exchange tests talk to.
class FakeServer {
 public:
  using Reply = fake::Reply;
  using Script = fake::Script;
  explicit FakeServer(Script script)
      : farm_(1, [&](int) {
          Behaviour b;
          b.kind = script ? Behaviour::Kind::Scripted : Behaviour::Kind::Silent;
          b.script = std::move(script);
          return b;
        }) {}

  int Port() const { return farm_.Port(0); }
  std::vector<Bytes> Requests() { return farm_.Requests(0); }
  bool WaitRequests(size_t n) { return farm_.WaitRequests(0, n); }
  void SendToClient(const Bytes& d) { farm_.SendToClient(0, d); }
  void SendFromStranger(const Bytes& d) { farm_.SendFromStranger(0, d); }

 private:
  FakeFarm farm_;
};

}  // namespace a2s::fake
