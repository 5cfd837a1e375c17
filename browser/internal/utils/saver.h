// LatestSaver: saves a value in the background without blocking the caller;
// values superseded before the worker reaches them are never written.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "internal/i18n/i18n.h"
#include "internal/utils/guard.h"

namespace utils {

template <class T>
class LatestSaver : public std::enable_shared_from_this<LatestSaver<T>> {
 public:
  using SaveFunc = std::function<i18n::Error(const T&)>;
  using ErrorFunc = std::function<void(const i18n::Error&)>;

  // Use NewLatestSaver: the worker keeps the saver alive while it runs.
  LatestSaver(SaveFunc save, ErrorFunc onError) : save_(std::move(save)), onError_(std::move(onError)) {}
  LatestSaver(const LatestSaver&) = delete;
  LatestSaver& operator=(const LatestSaver&) = delete;

  // Makes value the pending one, replacing any value still pending, and
  // makes sure a worker runs. Returns at once.
  void Save(T value) {
    auto cell = std::make_unique<T>(std::move(value));
    {
      std::lock_guard lock(mu_);
      pending_ = std::move(cell);
      if (running_) return;
      running_ = true;
    }
    auto self = this->shared_from_this();
    if (!SafeGo([self] { self->work(); })) {
      // No thread: leave the value pending for the next Save to try again.
      std::lock_guard lock(mu_);
      running_ = false;
      idle_.notify_all();
    }
  }

  // Waits until every value handed over so far has been taken and written,
  // or until the deadline; true when the saver went idle. For shutdown, so
  // that the last change is not lost when the process ends.
  bool Flush(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mu_);
    return idle_.wait_until(lock, deadline, [&] { return !running_ && !pending_; });
  }

  // One call of the save function; an exception becomes an error whose text
  // is the failure's value. Used by the worker only.
  i18n::Error run(const T& value) {
    try {
      return save_(value);
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
      return i18n::NewError(FailureText());
    }
  }

 private:
  void work() {
    for (;;) {
      std::unique_ptr<T> value;
      {
        std::lock_guard lock(mu_);
        value = std::move(pending_);
        if (!value) {
          running_ = false;
          idle_.notify_all();
          return;
        }
      }
      if (i18n::Error err = run(*value); err && onError_) {
        // A failing callback must not end the worker with running_ still set.
        Safe([&] { onError_(err); });
      }
    }
  }

  std::mutex mu_;                 // guards pending_ and running_
  std::condition_variable idle_;  // notified when the worker ends
  std::unique_ptr<T> pending_;    // newest value not yet handed to save_
  bool running_ = false;          // a worker is active; set by Save, cleared by the worker
  const SaveFunc save_;           // writes one value
  const ErrorFunc onError_;       // told about each failed save; may be empty
};

// A saver with no pending value and no worker; onError may be empty.
template <class T>
std::shared_ptr<LatestSaver<T>> NewLatestSaver(typename LatestSaver<T>::SaveFunc save,
                                               typename LatestSaver<T>::ErrorFunc onError = {}) {
  return std::make_shared<LatestSaver<T>>(std::move(save), std::move(onError));
}

}  // namespace utils
