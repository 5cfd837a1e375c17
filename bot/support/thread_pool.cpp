// The worker pool: start-up, the worker loop, enqueue and the draining shutdown.
#include "support/thread_pool.h"

namespace tstd {

ThreadPool::~ThreadPool() { shutdown(); }

void ThreadPool::startup(size_t count) {
  {
    LockGuard hold(lock_);
    running_ = true;
  }
  for (size_t i = 0; i < count; ++i) {
    if (!workers_.grow()) continue;
    workers_.emplace();
    workers_.last().start([this] { work(); }, nullptr);
    // A refused thread would leave tasks waiting for a worker that never
    // comes, so it is not kept; callers see the live count.
    if (!workers_.last().started()) workers_.discard();
  }
}

void ThreadPool::enqueue(Task&& task) {
  LockGuard hold(lock_);
  tasks_.push_back(std::move(task));
  wake_.wake_one();
}

void ThreadPool::shutdown() {
  {
    LockGuard hold(lock_);
    running_ = false;
    wake_.wake_all();
  }
  for (Thread& worker : workers_) worker.join();
  workers_.clear();
}

size_t ThreadPool::queued() {
  LockGuard hold(lock_);
  return tasks_.length();
}

bool ThreadPool::running() {
  LockGuard hold(lock_);
  return running_;
}

void ThreadPool::work() {
  for (;;) {
    Task task;
    {
      LockGuard hold(lock_);
      while (running_ && tasks_.empty()) wake_.wait(lock_);
      // Empty here means the pool stopped: the queue is drained first.
      if (tasks_.empty()) return;
      task = tasks_.pop_front();
    }
    task();
  }
}

}  // namespace tstd
