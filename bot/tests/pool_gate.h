// PoolGate: a task that holds a worker of a pool until the test opens it, so tests see what waits behind it.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "support/thread_pool.h"

namespace bot::test {

class PoolGate {
 public:
  // How long the holding task waits for Open at most; a test that stays blocked fails instead of hanging.
  static constexpr std::chrono::seconds kHoldLimit{5};

  // Queues the holding task and waits (bounded) until a worker has taken it.
  bool Hold(tstd::ThreadPool& pool) {
    std::shared_ptr<State> state = state_;
    pool.enqueue([state] {
      state->started.store(true);
      const auto until = std::chrono::steady_clock::now() + kHoldLimit;
      while (!state->open.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      state->finished.store(true);
    });
    return Until([&] { return state_->started.load(); });
  }
  void Open() { state_->open.store(true); }
  // The holding task has not ended: whoever returned meanwhile did not wait for it.
  bool StillHeld() const { return state_->started.load() && !state_->finished.load(); }
  bool WaitFinished() {
    return Until([&] { return state_->finished.load(); });
  }

  // Threads of this process: a pool that has ended leaves none behind.
  static int ThreadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
  }

  template <class F>
  static bool Until(F condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  struct State {
    std::atomic<bool> open{false}, started{false}, finished{false};
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace bot::test
