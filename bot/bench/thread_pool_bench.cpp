// Worker pool throughput against worker count, and the draining shutdown.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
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

// Tasks that compute for about 20 microseconds each, closer to the pool's
// real work: the queue lock stops mattering and workers scale.
void BM_Pool_WorkingTasksPerSecond(benchmark::State& state) {
  constexpr int kTasks = 2000;
  tstd::ThreadPool pool;
  pool.startup(static_cast<size_t>(state.range(0)));
  std::atomic<int64_t> done{0};
  int64_t target = 0;
  for (auto _ : state) {
    for (int i = 0; i < kTasks; ++i)
      pool.enqueue([&done, i] {
        uint64_t x = static_cast<uint64_t>(i) + 1;
        for (int k = 0; k < 20000; ++k) x = x * 6364136223846793005ull + 1442695040888963407ull;
        benchmark::DoNotOptimize(x);
        done.fetch_add(1, std::memory_order_relaxed);
      });
    target += kTasks;
    while (done.load(std::memory_order_acquire) < target) std::this_thread::yield();
  }
  pool.shutdown();
  state.SetItemsProcessed(state.iterations() * kTasks);
}

BENCHMARK(BM_Pool_TasksPerSecond)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(14)->UseRealTime();
BENCHMARK(BM_Pool_WorkingTasksPerSecond)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(14)->UseRealTime();
BENCHMARK(BM_Pool_StartQueueAndDrain)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(14)->UseRealTime();

}  // namespace
