// The worker pool's bounded stop: a marker task per worker shows that the queue before it has drained; a pool whose
// workers stay busy is left to shut itself down once they are done.
#include "engine/worker_pool.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "support/logger.h"
#include "support/net_platform.h"
#include "support/thread.h"
#include "support/thread_pool.h"

namespace bot {
namespace {

// Shared by the stopping thread, the markers and, once the pool is left alone, the thread that finishes it.
struct PoolStop {
  enum State : int32_t { Waiting = 0, Drained = 1, Abandoned = 2 };

  tstd::ThreadPool* pool = nullptr;
  int32_t workers = 0;
  std::atomic<int32_t> arrived{0};  // markers that have started
  std::atomic<int32_t> state{Waiting};
  std::atomic<int32_t> owners{0};
  tstd::detail::LibraryReference library;  // set before the state turns Abandoned

  void Release() {
    if (owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
};

void Finish(PoolStop* stop) {
  // From here the library stays mapped until this thread has ended: the workers run its code until they are joined.
  tstd::detail::keep_library_for_this_thread(stop->library);
  stop->pool->shutdown();
  delete stop->pool;
  stop->Release();
}

void Marker(PoolStop* stop) {
  if (stop->arrived.fetch_add(1) + 1 == stop->workers) {
    // Every worker holds a marker, so every task queued before them has ended.
    int32_t expected = PoolStop::Waiting;
    if (!stop->state.compare_exchange_strong(expected, PoolStop::Drained) && expected == PoolStop::Abandoned) {
      stop->owners.fetch_add(1);
      tstd::Thread finisher;
      finisher.start([stop] { Finish(stop); });
      if (finisher.started()) {
        finisher.detach();
      } else {
        // The pool and the library reference are kept for good: nothing may unmap the workers' code.
        tstd::logger().error("Unable to start a thread to shut the bot thread worker down.");
        stop->Release();
      }
    }
  }
  // A marker keeps its worker from taking another one until the stopping thread has decided.
  while (stop->state.load() == PoolStop::Waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop->Release();
}

}  // namespace

bool StopPoolWithin(tstd::ThreadPool* pool, uint32_t ms) {
  if (pool == nullptr) return true;
  const int32_t workers = static_cast<int32_t>(pool->worker_count());
  if (workers == 0) {
    delete pool;
    return true;
  }
  auto* stop = new PoolStop;
  stop->pool = pool;
  stop->workers = workers;
  stop->owners.store(workers + 1);
  for (int32_t i = 0; i < workers; ++i) pool->enqueue([stop] { Marker(stop); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (stop->state.load() == PoolStop::Waiting && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  bool drained = stop->state.load() == PoolStop::Drained;
  if (!drained) {
    stop->library = tstd::detail::reference_library();
    int32_t expected = PoolStop::Waiting;
    if (!stop->state.compare_exchange_strong(expected, PoolStop::Abandoned)) {
      // The last marker came in meanwhile.
      tstd::detail::release_library(stop->library);
      stop->library = tstd::detail::LibraryReference{};
      drained = true;
    }
  }
  if (drained) {
    pool->shutdown();
    delete pool;
  }
  stop->Release();
  return drained;
}

}  // namespace bot
