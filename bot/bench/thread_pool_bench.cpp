// Worker pool throughput against worker count, and the draining shutdown.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "support/thread_pool.h"

namespace {

constexpr int kBatch = 20000;

// Empty tasks through a running pool: what the one queue lock allows.
void BM_Pool_TasksPerSecond(benchmark::State& state) {
  tstd::ThreadPool pool;
  pool.startup(static_cast<size_t>(state.range(0)));
  std::atomic<int64_t> done{0};
  int64_t target = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) pool.enqueue([&done] { done.fetch_add(1, std::memory_order_relaxed); });
    target += kBatch;
    while (done.load(std::memory_order_acquire) < target) std::this_thread::yield();
  }
  pool.shutdown();
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// Start-up, a queue of tasks, then shutdown, which returns once all have run.
void BM_Pool_StartQueueAndDrain(benchmark::State& state) {
  std::atomic<int64_t> done{0};
  for (auto _ : state) {
    tstd::ThreadPool pool;
    pool.startup(static_cast<size_t>(state.range(0)));
    for (int i = 0; i < kBatch; ++i) pool.enqueue([&done] { done.fetch_add(1, std::memory_order_relaxed); });
    pool.shutdown();
  }
  if (done.load() != state.iterations() * kBatch) state.SkipWithError("tasks lost");
  state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_Pool_TasksPerSecond)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(14)->UseRealTime();
BENCHMARK(BM_Pool_StartQueueAndDrain)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(14)->UseRealTime();

}  // namespace
