// Linux side of threads: POSIX threads, their names and the start-failure seam.
#include <pthread.h>

#include <atomic>
#include <cstring>

#include "support/string.h"
#include "support/thread.h"

namespace tstd::detail {
namespace {

std::atomic<int> failing_starts{0};

void* posix_entry(void* block) {
  thread_main(block);
  return nullptr;
}

// Handles travel through Thread as uintptr_t, so the casts below must not lose bits.
static_assert(sizeof(pthread_t) <= sizeof(uintptr_t));

}  // namespace

uintptr_t os_thread_start(void* block) {
  int pending = failing_starts.load();
  // A failed exchange reloads pending, so racing starts each use up one refusal: with 1 pending
  // and two starts, one returns 0 and the other then sees 0 and creates its thread.
  while (pending > 0)
    if (failing_starts.compare_exchange_weak(pending, pending - 1)) return 0;
  pthread_t thread;
  if (pthread_create(&thread, nullptr, posix_entry, block) != 0) return 0;
  return static_cast<uintptr_t>(thread);
}

void os_thread_join(uintptr_t thread) { pthread_join(static_cast<pthread_t>(thread), nullptr); }

void os_thread_detach(uintptr_t thread) { pthread_detach(static_cast<pthread_t>(thread)); }

uintptr_t os_thread_current() { return static_cast<uintptr_t>(pthread_self()); }

bool os_thread_set_description(uintptr_t thread, const char* name) {
  // The kernel keeps 15 bytes of a thread's name.
  char cut[16] = {};
  // pthread_setname_np refuses names over 15 bytes rather than cutting them. At most 15 are copied
  // into the zeroed buffer, so the terminator stays.
  size_t n = Strings::utf8_cut(name, strnlen(name, sizeof cut), sizeof cut - 1);
  std::memcpy(cut, name, n);
  return pthread_setname_np(static_cast<pthread_t>(thread), cut) == 0;
}

void fail_next_thread_starts(int n) { failing_starts.store(n); }

}  // namespace tstd::detail
