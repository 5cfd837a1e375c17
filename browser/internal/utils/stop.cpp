// Stop signal: an atomic flag for the non-blocking test, a condition for
// waiters, an eventfd for poll loops and hooks for tied resources.
#include "internal/utils/stop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <thread>

namespace utils {
namespace {

void signalFd(int fd) {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

}  // namespace

Signal::~Signal() {
  if (fd_ >= 0) ::close(fd_);
}

void Signal::Raise() {
  {
    std::lock_guard lock(mu_);
    if (raised_.exchange(true)) return;
    if (fd_ >= 0) signalFd(fd_);
  }
  cv_.notify_all();
  // Hooks run one at a time outside the lock, so a closer may itself take
  // locks or cancel other ties.
  for (;;) {
    std::shared_ptr<Hook> h;
    {
      std::lock_guard lock(mu_);
      if (hooks_.empty()) break;
      h = std::move(hooks_.front());
      hooks_.pop_front();
      h->running = true;
      h->runner = std::this_thread::get_id();
    }
    try {
      h->close();
    } catch (...) {
      // a failed close changes nothing for the stop
    }
    {
      std::lock_guard lock(mu_);
      h->running = false;
    }
    cv_.notify_all();
  }
}

bool Signal::Raised() const noexcept { return raised_.load(std::memory_order_acquire); }

void Signal::Wait() const {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return Raised(); });
}

bool Signal::WaitFor(std::chrono::steady_clock::duration d) const {
  return WaitUntil(std::chrono::steady_clock::now() + d);
}

bool Signal::WaitUntil(std::chrono::steady_clock::time_point t) const {
  std::unique_lock lock(mu_);
  return cv_.wait_until(lock, t, [&] { return Raised(); });
}

int Signal::Fd() {
  std::lock_guard lock(mu_);
  if (fd_ < 0) {
    fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ >= 0 && Raised()) signalFd(fd_);
  }
  return fd_;
}

bool Signal::addHook(const std::shared_ptr<Hook>& h) {
  std::lock_guard lock(mu_);
  if (Raised()) return false;
  hooks_.push_back(h);
  return true;
}

void Signal::removeHook(const std::shared_ptr<Hook>& h) {
  std::unique_lock lock(mu_);
  auto it = std::find(hooks_.begin(), hooks_.end(), h);
  if (it != hooks_.end()) {
    hooks_.erase(it);
    return;
  }
  // Raise has taken it: wait for the closer to return, unless this is the
  // closer itself cancelling its own tie.
  if (h->running && h->runner == std::this_thread::get_id()) return;
  cv_.wait(lock, [&] { return !h->running; });
}

Stop NewStop() { return std::make_shared<Signal>(); }

bool Stopped(const Stop& stop) noexcept { return stop && stop->Raised(); }

StopTie& StopTie::operator=(StopTie&& other) noexcept {
  if (this != &other) {
    Cancel();
    stop_ = std::move(other.stop_);
    hook_ = std::move(other.hook_);
  }
  return *this;
}

void StopTie::Cancel() {
  if (stop_ && hook_) stop_->removeHook(hook_);
  stop_.reset();
  hook_.reset();
}

StopTie CloseOnStop(std::function<void()> close, const Stop& stop) {
  if (!stop) return {};
  auto hook = std::make_shared<Signal::Hook>();
  hook->close = std::move(close);
  if (!stop->addHook(hook)) {
    try {
      hook->close();
    } catch (...) {
    }
    return {};
  }
  return StopTie(stop, std::move(hook));
}

}  // namespace utils
