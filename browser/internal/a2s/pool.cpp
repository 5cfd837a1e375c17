// Receive-buffer pool: a locked free list that lives for the whole process.
#include "internal/a2s/pool.h"

#include <mutex>
#include <vector>

namespace a2s {
namespace {

// Beyond this many free buffers (16 MiB, the most a full-speed scan keeps in
// flight) a returned buffer is freed instead.
constexpr size_t kMaxFree = 1024;

struct Pool {
  std::mutex mu;
  std::vector<std::unique_ptr<RecvBuf>> free;
  size_t made = 0;
};

Pool& pool() {
  static Pool* p = new Pool;  // never destroyed: detached tasks may return buffers at exit
  return *p;
}

}  // namespace

std::unique_ptr<RecvBuf> getRecvBuf() {
  Pool& p = pool();
  {
    std::lock_guard lock(p.mu);
    if (!p.free.empty()) {
      auto b = std::move(p.free.back());
      p.free.pop_back();
      return b;
    }
    ++p.made;
  }
  return std::make_unique_for_overwrite<RecvBuf>();
}

void putRecvBuf(std::unique_ptr<RecvBuf> buf) {
  if (!buf) return;
  Pool& p = pool();
  std::lock_guard lock(p.mu);
  if (p.free.size() < kMaxFree) p.free.push_back(std::move(buf));
}

RecvBufStats recvBufStats() {
  Pool& p = pool();
  std::lock_guard lock(p.mu);
  return {p.made, p.free.size()};
}

}  // namespace a2s
