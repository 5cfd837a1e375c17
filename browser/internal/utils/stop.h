// The stop signal: a one-shot cancellation event handed to long operations,
// and the tie that closes a resource when it is raised.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace utils {

class StopTie;

// Raised once by its owner and raised for good. Testing never blocks; a
// waiter can block on the condition (Wait*) or poll the descriptor (Fd).
class Signal {
 public:
  Signal() = default;
  ~Signal();
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  // Raises the signal and runs every tied closer on the calling thread.
  // Raising again does nothing.
  void Raise();
  bool Raised() const noexcept;

  void Wait() const;
  // True when the signal was raised within the wait.
  bool WaitFor(std::chrono::steady_clock::duration d) const;
  bool WaitUntil(std::chrono::steady_clock::time_point t) const;

  // A descriptor that becomes readable once the signal is raised and stays
  // readable; owned by the signal. -1 when the system gives none.
  int Fd();

 private:
  friend class StopTie;
  friend StopTie CloseOnStop(std::function<void()> close, const std::shared_ptr<Signal>& stop);

  struct Hook {
    std::function<void()> close;
    bool linked = false;  // in hooks_, at pos
    std::list<std::shared_ptr<Hook>>::iterator pos;
    bool running = false;  // being called by Raise right now
    std::thread::id runner;
  };

  // Adds a hook; false when the signal is already raised (nothing added).
  bool addHook(const std::shared_ptr<Hook>& h);
  // Removes h, or waits until Raise has finished running it.
  void removeHook(const std::shared_ptr<Hook>& h);

  std::atomic<bool> raised_{false};
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::list<std::shared_ptr<Hook>> hooks_;
  int fd_ = -1;
};

// An absent (null) stop signal is never raised.
using Stop = std::shared_ptr<Signal>;

Stop NewStop();

// True when stop is present and raised; never waits.
bool Stopped(const Stop& stop) noexcept;

// A resource whose Close ends its pending and later operations at once. Close
// may be called from any thread, also while the owner is inside a call.
class Closable {
 public:
  virtual void Close() = 0;

 protected:
  ~Closable() = default;
};

// The cancel operation of CloseOnStop. Cancel (also run by the destructor)
// unties the resource: once it returns, the closer is not running and never
// will, so the owner may then release the resource. Cancelling twice is
// harmless.
class StopTie {
 public:
  StopTie() = default;
  StopTie(StopTie&& other) noexcept = default;
  StopTie& operator=(StopTie&& other) noexcept;
  ~StopTie() { Cancel(); }

  void Cancel();
  void operator()() { Cancel(); }

 private:
  friend StopTie CloseOnStop(std::function<void()> close, const Stop& stop);
  StopTie(Stop stop, std::shared_ptr<Signal::Hook> hook) : stop_(std::move(stop)), hook_(std::move(hook)) {}

  Stop stop_;
  std::shared_ptr<Signal::Hook> hook_;
};

// Closes the resource when stop is raised before the tie is cancelled; at
// once when it is raised already. The closer runs on the thread that raises
// the signal, so no watcher thread is needed. An absent signal ties nothing.
[[nodiscard]] StopTie CloseOnStop(std::function<void()> close, const Stop& stop);
[[nodiscard]] inline StopTie CloseOnStop(Closable& resource, const Stop& stop) {
  return CloseOnStop([&resource] { resource.Close(); }, stop);
}

}  // namespace utils
