// Counts the heap allocations of a test or benchmark program by replacing the global operator new.
#include "tests/boxworld/alloc_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Counts requests and is never lowered; g_bytes goes up and down with the blocks, and g_peak
// follows its highest value.
std::atomic<size_t> g_allocations{0};
std::atomic<size_t> g_bytes{0};
std::atomic<size_t> g_peak{0};

// The block's usable size counts, so a free needs no size from its caller.
void Held(void* p) {
  const size_t size = malloc_usable_size(p);
  // fetch_add returns the value before the addition, so the size is added again to get the total
  // including this block.
  const size_t now = g_bytes.fetch_add(size, std::memory_order_relaxed) + size;
  size_t peak = g_peak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, and the loop ends as soon as another thread has stored a value
  // at least as high, so a larger peak is not overwritten by a smaller one.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void Release(void* p) {
  if (!p) return;
  // The size has to be read before the free, while the block still exists.
  g_bytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

void* Allocate(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc may answer a request for 0 bytes with null, which would look like a failure here, so 1
  // byte is asked for.
  if (void* p = std::malloc(size ? size : 1)) {
    Held(p);
    return p;
  }
  throw std::bad_alloc();
}

void* AllocateAligned(size_t size, std::align_val_t align) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  const size_t a = static_cast<size_t>(align);
  // The size is rounded up to a multiple of the alignment: 100 bytes at alignment 64 become 128.
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) {
    Held(p);
    return p;
  }
  throw std::bad_alloc();
}
}  // namespace

size_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
size_t AllocatedBytes() { return g_bytes.load(std::memory_order_relaxed); }
size_t PeakAllocatedBytes() { return g_peak.load(std::memory_order_relaxed); }
void ResetAllocationPeak() { g_peak.store(g_bytes.load(std::memory_order_relaxed), std::memory_order_relaxed); }

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  // Allocate reports failure by throwing, and this form must return null instead; the request has
  // been counted by then.
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
// Blocks from aligned_alloc are released with free like those from malloc, so the aligned forms
// share Release.
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
