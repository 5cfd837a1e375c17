// ThreadPool: worker threads taking tasks from one shared queue.
#pragma once

#include <cstddef>

#include "support/array.h"
#include "support/deque.h"
#include "support/lambda.h"
#include "support/sync.h"
#include "support/thread.h"

namespace tstd {

// Tasks report completion themselves (atomic flags in their owners); the
// pool offers no results, cancellation or priorities. Start-up, shutdown and
// the worker count belong to one thread (the engine's); enqueue may come
// from any thread.
class ThreadPool {
 public:
  using Task = Lambda<void()>;

  ThreadPool() = default;
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  // Shuts down (draining the queue), then drops tasks that no worker could
  // take without running them.
  ~ThreadPool();

  // Sets the pool running and adds count workers. A worker the system
  // refuses to start is not counted.
  void startup(size_t count);
  // Queues a task, oldest first; accepted whether or not workers run.
  void enqueue(Task&& task);
  // Stops the workers once the queue is empty and joins them; returns after
  // every task queued before it has finished. The pool may start again.
  void shutdown();

  // Live workers; 0 before start-up, after shutdown, or when none started.
  size_t worker_count() const { return workers_.length(); }
  // Tasks waiting for a worker.
  size_t queued();
  bool running();

 private:
  void work();

  bool running_ = false;   // workers keep waiting for tasks while set
  Mutex lock_;             // guards running_ and tasks_
  CondVar wake_;           // a task arrived or the pool stops
  Deque<Task> tasks_;      // pending tasks, oldest first
  Array<Thread> workers_;  // started workers; touched by the owning thread only
};

}  // namespace tstd
