// What the kernel alone charges a thread for the datagrams of one answer on
// loopback, the floor under the scan benchmark's CPU per answer:
//   BM_SendBatch    one request: sendmmsg of 32 datagrams from one unconnected
//                   socket to 32 bound sockets nobody waits on (loopback runs
//                   the receiver's path on the sender's thread)
//   BM_ReceiveBatch one reply: recvmmsg of 32 datagrams queued on one socket
//   BM_WakeRoundTrip  a datagram that wakes a thread asleep in epoll_wait and
//                   its answer that wakes the sender again: the cost a scan
//                   pays when its replies come one at a time
// Each reports cpu_us/datagram, the measuring thread's own CPU time.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr int kBatch = 32;

double threadCPUMicros() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

int boundSocket(sockaddr_in& at) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  at = {};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
  socklen_t len = sizeof at;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len);
  return fd;
}

void drain(int fd) {
  char buf[2048];
  while (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
  }
}

void BM_SendBatch(benchmark::State& state) {
  std::vector<int> peers(kBatch);
  std::vector<sockaddr_in> to(kBatch);
  for (int k = 0; k < kBatch; ++k) peers[size_t(k)] = boundSocket(to[size_t(k)]);
  sockaddr_in self;
  const int fd = boundSocket(self);
  char request[25] = {};
  mmsghdr msgs[kBatch]{};
  iovec iov[kBatch];
  for (int k = 0; k < kBatch; ++k) {
    iov[k] = {request, sizeof request};
    msgs[k].msg_hdr.msg_iov = &iov[k];
    msgs[k].msg_hdr.msg_iovlen = 1;
    msgs[k].msg_hdr.msg_name = &to[size_t(k)];
    msgs[k].msg_hdr.msg_namelen = sizeof(sockaddr_in);
  }
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = threadCPUMicros();
    benchmark::DoNotOptimize(::sendmmsg(fd, msgs, kBatch, 0));
    cpu += threadCPUMicros() - c0;
    state.PauseTiming();
    for (int p : peers) drain(p);
    state.ResumeTiming();
  }
  state.counters["cpu_us/datagram"] = cpu / double(state.iterations() * kBatch);
  for (int p : peers) ::close(p);
  ::close(fd);
}

void BM_ReceiveBatch(benchmark::State& state) {
  std::vector<int> peers(kBatch);
  std::vector<sockaddr_in> at(kBatch);
  for (int k = 0; k < kBatch; ++k) peers[size_t(k)] = boundSocket(at[size_t(k)]);
  sockaddr_in self;
  const int fd = boundSocket(self);
  char reply[120] = {};
  static char bufs[kBatch][1400];
  sockaddr_storage from[kBatch];
  mmsghdr msgs[kBatch]{};
  iovec iov[kBatch];
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int p : peers) ::sendto(p, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&self), sizeof self);
    for (int k = 0; k < kBatch; ++k) {
      iov[k] = {bufs[k], sizeof bufs[k]};
      msgs[k].msg_hdr = {};
      msgs[k].msg_hdr.msg_iov = &iov[k];
      msgs[k].msg_hdr.msg_iovlen = 1;
      msgs[k].msg_hdr.msg_name = &from[k];
      msgs[k].msg_hdr.msg_namelen = sizeof from[k];
    }
    state.ResumeTiming();
    const double c0 = threadCPUMicros();
    benchmark::DoNotOptimize(::recvmmsg(fd, msgs, kBatch, MSG_DONTWAIT, nullptr));
    cpu += threadCPUMicros() - c0;
  }
  state.counters["cpu_us/datagram"] = cpu / double(state.iterations() * kBatch);
  for (int p : peers) ::close(p);
  ::close(fd);
}

// Blocks in epoll_wait until fd is readable, then reads one datagram.
void waitOne(int ep, int fd) {
  epoll_event ev;
  char buf[2048];
  while (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) < 0) ::epoll_wait(ep, &ev, 1, 1000);
}

int epollOn(int fd) {
  const int ep = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
  return ep;
}

void BM_WakeRoundTrip(benchmark::State& state) {
  sockaddr_in a, b;
  const int fa = boundSocket(a), fb = boundSocket(b);
  const int ea = epollOn(fa), eb = epollOn(fb);
  std::atomic<bool> done{false};
  std::thread echo([&] {
    char d[25] = {};
    while (!done.load()) {
      waitOne(eb, fb);
      ::sendto(fb, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
  });
  char d[25] = {};
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = threadCPUMicros();
    ::sendto(fa, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&b), sizeof b);
    waitOne(ea, fa);
    cpu += threadCPUMicros() - c0;
  }
  done = true;
  ::sendto(fa, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&b), sizeof b);
  echo.join();
  // One datagram sent and one received per round trip.
  state.counters["cpu_us/datagram"] = cpu / double(state.iterations() * 2);
  for (int fd : {fa, fb, ea, eb}) ::close(fd);
}

BENCHMARK(BM_SendBatch)->Iterations(2000)->UseRealTime();
BENCHMARK(BM_ReceiveBatch)->Iterations(2000)->UseRealTime();
BENCHMARK(BM_WakeRoundTrip)->Iterations(5000)->UseRealTime();

}  // namespace
