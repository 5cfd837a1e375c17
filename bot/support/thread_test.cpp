// Tests of Thread and ThreadPool: start, join, naming, refused starts, draining shutdown.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/array.h"
#include "support/sync.h"
#include "support/thread.h"
#include "support/thread_pool.h"

namespace tstd {
namespace {

using namespace std::chrono_literals;

// Counts live copies of a capture, so a body destroyed without running shows.
struct Tracked {
  static inline std::atomic<int> live{0};
  // Moves count as well, since a moved-from object still gets destroyed; live is back at 0 only
  // when the last copy inside a body is gone.
  Tracked() { ++live; }
  Tracked(const Tracked&) { ++live; }
  Tracked(Tracked&&) noexcept { ++live; }
  ~Tracked() { --live; }
};

// Waits until the condition holds, at most five seconds.
template <class F>
bool eventually(F condition) {
  auto deadline = std::chrono::steady_clock::now() + 5s;
  // The condition is tested before the clock, so one that already holds returns true without
  // sleeping.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(Thread, RunsTheBodyAndJoins) {
  std::atomic<int> ran{0};
  Thread t;
  EXPECT_FALSE(t.started());
  t.start([&ran] { ran = 7; });
  EXPECT_TRUE(t.started());
  t.join();
  EXPECT_FALSE(t.started());
  EXPECT_EQ(ran.load(), 7);
  t.join();  // nothing left to wait for
}

TEST(Thread, StartingAgainWaitsForTheFirstRun) {
  std::atomic<bool> first_done{false};
  std::atomic<bool> second_saw_first_done{false};
  Thread t;
  t.start([&first_done] {
    std::this_thread::sleep_for(50ms);
    first_done = true;
  });
  // start() joins the held thread before it creates the next, so the 50 ms sleep is over and
  // first_done is set when this body loads it.
  t.start([&] { second_saw_first_done = first_done.load(); });
  t.join();
  EXPECT_TRUE(second_saw_first_done.load());
}

TEST(Thread, NamesAreCutTo63BytesAndTheSystemKeepsFifteen) {
  // The name is "worker-abc" and 90 times "n": the start block keeps the first 63 bytes, the
  // system "worker-abcnnnnn".
  std::string name(100, 'n');
  name.replace(0, 10, "worker-abc");
  std::string seen, system_name;
  Thread t;
  t.start(
      [&] {
        // Copied into a string while the thread runs, because the name lives in the start block,
        // which the thread frees when it ends.
        seen = Thread::current_name();
        char buffer[64] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        system_name = buffer;
      },
      name.c_str());
  t.join();
  EXPECT_EQ(seen, name.substr(0, 63));
  EXPECT_EQ(system_name, name.substr(0, 15));
  // The running name is thread-local, so naming the worker leaves the test's own thread at "".
  EXPECT_STREQ(Thread::current_name(), "");
}

TEST(Thread, UnnamedThreadsAndNamingCalls) {
  std::string seen = "unset";
  Thread t;
  // An empty name counts as none: start() leaves has_name unset and the thread keeps the default
  // "".
  t.start([&seen] { seen = Thread::current_name(); }, "");
  t.join();
  EXPECT_EQ(seen, "");
  EXPECT_FALSE(Thread::set_description(0, "x"));
  EXPECT_FALSE(Thread::set_description(Thread::current(), nullptr));
  EXPECT_FALSE(Thread::set_description(Thread::current(), ""));
  Thread::set_name(nullptr);
  Thread::set_name("");
  std::string system_name;
  Thread named;
  named.start([&system_name] {
    // Exactly 15 bytes, so the system keeps it uncut.
    Thread::set_name("set by the body");
    char buffer[64] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    system_name = buffer;
  });
  named.join();
  EXPECT_EQ(system_name, "set by the body");
}

TEST(Thread, MovingTakesTheRunningThread) {
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  Thread a;
  a.start([&] {
    // Keeps the thread running until release is set, which happens only after the move, so a live
    // thread changes owner.
    EXPECT_TRUE(eventually([&] { return release.load(); }));
    finished = true;
  });
  uintptr_t handle = a.handle();
  Thread b(std::move(a));
  EXPECT_FALSE(a.started());
  EXPECT_EQ(b.handle(), handle);
  release = true;
  b.join();
  EXPECT_TRUE(finished.load());
}

TEST(Thread, ARefusedStartDestroysTheBodyWithoutRunningIt) {
  Tracked::live = 0;
  std::atomic<bool> ran{false};
  // The refusal counter is shared by the whole process and used up by the next start, so the later
  // start in this test succeeds.
  detail::fail_next_thread_starts(1);
  Thread t;
  t.start([&ran, capture = Tracked()] { ran = true; });
  EXPECT_FALSE(t.started());
  // Checked before join(): start() itself destroys the block, and with it the body, when the
  // system refuses.
  EXPECT_EQ(Tracked::live.load(), 0);
  t.join();
  EXPECT_FALSE(ran.load());
  t.start([&ran] { ran = true; });
  t.join();
  EXPECT_TRUE(ran.load());
}

TEST(Thread, AnEmptyBodyIsFatal) {
  // The statement runs in a child process. The empty body is called on the new thread, and join()
  // keeps the child waiting until that call ends it.
  EXPECT_DEATH(
      {
        Thread t;
        t.start(Thread::Body());
        t.join();
      },
      "^lambda: call of an empty lambda\n");
}

TEST(Thread, AnArrayOfThreadsJoinsThemAllWhenDestroyed) {
  std::atomic<int> ran{0};
  {
    // No explicit join: leaving the scope destroys the array, and each Thread's destructor waits
    // for its body, so the count read afterwards is final.
    Array<Thread> threads;
    for (int i = 0; i < 20; ++i) {  // grows and relocates running threads
      ASSERT_TRUE(threads.emplace());
      threads.last().start([&ran] {
        std::this_thread::sleep_for(2ms);
        ++ran;
      });
    }
  }
  EXPECT_EQ(ran.load(), 20);
}

TEST(ThreadPool, ShutdownDrainsQueuedTasks) {
  std::atomic<int> ran{0};
  ThreadPool pool;
  pool.startup(1);
  EXPECT_EQ(pool.worker_count(), 1u);
  for (int i = 0; i < 3; ++i)
    pool.enqueue([&ran] {
      std::this_thread::sleep_for(10ms);
      ++ran;
    });
  // With one worker and 10 ms tasks, some are normally still queued here. The worker leaves its
  // loop only when the pool is stopped and the queue empty.
  pool.shutdown();
  EXPECT_EQ(ran.load(), 3);
  EXPECT_EQ(pool.worker_count(), 0u);
  EXPECT_FALSE(pool.running());
}

TEST(ThreadPool, ANeverStartedPoolDropsItsTasksUnrun) {
  Tracked::live = 0;
  std::atomic<int> ran{0};
  {
    ThreadPool pool;
    for (int i = 0; i < 3; ++i) pool.enqueue([&ran, capture = Tracked()] { ++ran; });
    EXPECT_EQ(Tracked::live.load(), 3);
    pool.shutdown();  // no workers: returns at once
    // Stopping leaves the queue alone; the tasks and their captures go when the pool is destroyed
    // at the end of the scope.
    EXPECT_EQ(pool.queued(), 3u);
  }
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(Tracked::live.load(), 0);
}

TEST(ThreadPool, TasksQueuedBeforeStartUpRunInOrder) {
  std::vector<int> order;
  Mutex order_lock;
  ThreadPool pool;
  for (int i = 0; i < 9; ++i)
    pool.enqueue([&, i] {
      LockGuard hold(order_lock);
      order.push_back(i);
    });
  EXPECT_EQ(pool.queued(), 9u);
  // One worker pops from the front and finishes each task before the next, so the order is fixed;
  // a second worker could swap neighbours.
  pool.startup(1);
  pool.shutdown();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(ThreadPool, StartsAgainAfterShutdown) {
  std::atomic<int> ran{0};
  ThreadPool pool;
  pool.startup(3);
  pool.enqueue([&ran] { ++ran; });
  pool.shutdown();
  pool.startup(2);
  // Two and not five, because shutdown() cleared the first three workers.
  EXPECT_EQ(pool.worker_count(), 2u);
  EXPECT_TRUE(pool.running());
  for (int i = 0; i < 10; ++i) pool.enqueue([&ran] { ++ran; });
  // Polled while the pool still runs, so the restarted workers must pick tasks up without
  // shutdown's draining: 1 from the first run and 10 now.
  EXPECT_TRUE(eventually([&] { return ran.load() == 11; }));
  pool.shutdown();
  EXPECT_EQ(ran.load(), 11);
}

TEST(ThreadPool, RefusedWorkersAreNotCounted) {
  std::atomic<int> ran{0};
  ThreadPool pool;
  // The first of three starts is refused and its entry discarded, which leaves 2 workers to run
  // all five tasks.
  detail::fail_next_thread_starts(1);
  pool.startup(3);
  EXPECT_EQ(pool.worker_count(), 2u);
  for (int i = 0; i < 5; ++i) pool.enqueue([&ran] { ++ran; });
  pool.shutdown();
  EXPECT_EQ(ran.load(), 5);

  detail::fail_next_thread_starts(2);
  pool.startup(2);
  EXPECT_EQ(pool.worker_count(), 0u);
  pool.shutdown();
}

// A task that queues another runs outside the pool's lock, or this would hang.
TEST(ThreadPool, TasksRunOutsideTheLock) {
  std::atomic<int> ran{0};
  ThreadPool pool;
  pool.startup(1);
  pool.enqueue([&] {
    pool.enqueue([&ran] { ++ran; });
    ++ran;
  });
  EXPECT_TRUE(eventually([&] { return ran.load() == 2; }));
  pool.shutdown();
}

TEST(ThreadPool, AnEmptyTaskIsFatal) {
  // enqueue() accepts the empty task; the process dies when the worker calls it, and shutdown()
  // waits for that worker.
  EXPECT_DEATH(
      {
        ThreadPool pool;
        pool.startup(1);
        pool.enqueue(ThreadPool::Task());
        pool.shutdown();
      },
      "^lambda: call of an empty lambda\n");
}

// Many tiny tasks from several producers, over repeated start-ups with
// different worker counts (run under ThreadSanitizer as well).
TEST(ThreadPool, StressManyTasksAndRestarts) {
  std::atomic<long> ran{0};
  long expected = 0;
  ThreadPool pool;
  for (size_t workers : {1u, 2u, 3u, 8u, 14u}) {
    pool.startup(workers);
    std::vector<std::thread> producers;
    for (int p = 0; p < 3; ++p)
      producers.emplace_back([&pool, &ran] {
        // Relaxed order is enough: the total is read only after shutdown() has joined the workers,
        // which makes their additions visible.
        for (int i = 0; i < 7000; ++i) pool.enqueue([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
      });
    // Producers must finish before shutdown(), or late tasks would stay queued for the next round
    // and break the exact count. Each round adds 21000, so the fifth ends at 105000.
    for (std::thread& t : producers) t.join();
    expected += 3 * 7000;
    pool.shutdown();
    ASSERT_EQ(ran.load(), expected) << workers;
  }
}

}  // namespace
}  // namespace tstd
