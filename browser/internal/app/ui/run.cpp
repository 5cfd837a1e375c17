// Posting work to the UI thread, and the stop that ends all posting.
#include "internal/app/ui/run.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "internal/app/ui/deps.h"

namespace ui {
namespace {

struct Posted {
  std::function<void()> fn;
  // Set for waiting posts: released once the step ran or was dropped.
  std::shared_ptr<struct Waiter> waiter;
};

struct Waiter {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  bool ran = false;
  void Release(bool r) {
    std::lock_guard<std::mutex> lock(mu);
    done = true;
    ran = r;
    cv.notify_all();
  }
};

// Immortal: background tasks may post while the process is exiting.
struct Queue {
  std::mutex mu;
  std::deque<Posted> items;
  std::function<void()> wake;
  TimePoint redrawAt = TimePoint::max();
  std::atomic<bool> stopped{false};
  std::atomic<std::thread::id> uiThread{};
  std::function<TimePoint()> now;
};

Queue& Q() {
  static Queue* q = new Queue;
  return *q;
}

void Wake() {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(Q().mu);
    wake = Q().wake;
  }
  if (wake) wake();
}

void Post(Posted p) {
  {
    std::lock_guard<std::mutex> lock(Q().mu);
    Q().items.push_back(std::move(p));
  }
  Wake();
}

}  // namespace

void RunOnMain(std::function<void()> fn) {
  if (!fn) return;
  Post(Posted{std::move(fn), nullptr});
}

bool RunOnMainWait(std::function<void()> fn) {
  if (!fn) return false;
  if (OnUIThread()) {
    if (UIStopped()) return false;
    Guarded(fn);
    return true;
  }
  auto w = std::make_shared<Waiter>();
  Post(Posted{std::move(fn), w});
  std::unique_lock<std::mutex> lock(w->mu);
  // A stop drops queued steps, which releases their waiters; the poll only
  // guards against a loop that has gone away without draining.
  while (!w->done) {
    if (w->cv.wait_for(lock, std::chrono::milliseconds(200)) == std::cv_status::timeout && UIStopped()) {
      return false;
    }
  }
  return w->ran;
}

void StopUI() {
  Q().stopped.store(true);
  DropPosted();
}

void DropPosted() {
  // Release whoever waits on a step that will now never run.
  std::deque<Posted> dropped;
  {
    std::lock_guard<std::mutex> lock(Q().mu);
    dropped.swap(Q().items);
  }
  for (auto& p : dropped)
    if (p.waiter) p.waiter->Release(false);
}

bool UIStopped() { return Q().stopped.load(); }

std::function<void()> Action(std::function<void()> fn) {
  if (!fn) return nullptr;
  return [fn = std::move(fn)] { Guarded(fn); };
}

void BindUIThread() { Q().uiThread.store(std::this_thread::get_id()); }

bool OnUIThread() { return Q().uiThread.load() == std::this_thread::get_id(); }

int DrainPosted() {
  std::deque<Posted> batch;
  {
    std::lock_guard<std::mutex> lock(Q().mu);
    batch.swap(Q().items);
  }
  int n = 0;
  for (auto& p : batch) {
    ++n;
    if (UIStopped()) {
      if (p.waiter) p.waiter->Release(false);
      continue;
    }
    Guarded(p.fn);
    if (p.waiter) p.waiter->Release(true);
  }
  return n;
}

void SetWaker(std::function<void()> wake) {
  bool pending;
  {
    std::lock_guard<std::mutex> lock(Q().mu);
    Q().wake = std::move(wake);
    pending = !Q().items.empty() && Q().wake;
  }
  if (pending) Wake();
}

void RedrawAt(TimePoint t) {
  {
    std::lock_guard<std::mutex> lock(Q().mu);
    if (t < Q().redrawAt) Q().redrawAt = t;
  }
  Wake();
}

void RequestRedraw() { RedrawAt(TimePoint::min()); }

TimePoint TakeRedrawDeadline(TimePoint now) {
  std::lock_guard<std::mutex> lock(Q().mu);
  TimePoint t = Q().redrawAt;
  if (t <= now) Q().redrawAt = TimePoint::max();
  return t;
}

TimePoint Now() {
  auto& f = Q().now;
  return f ? f() : Clock::now();
}

void SetNowForTest(std::function<TimePoint()> now) { Q().now = std::move(now); }

}  // namespace ui
