// Guarded allocation: every container and String of the library allocates here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tstd {

// 1 for 0 and 1; else the smallest power of two not below n; SIZE_MAX when
// that power does not fit in 64 bits.
size_t next_power_of_two(size_t n);

// A block for count elements of size bytes. Size overflow and allocator
// failure are fatal, so the result is never null.
void* allocate(size_t count, size_t size);
// Resizes a block (null allocates). A count of 0 releases it and gives null.
void* reallocate(void* block, size_t count, size_t size);
void release(void* block);

template <class T>
T* allocate_of(size_t count) {
  return static_cast<T*>(allocate(count, sizeof(T)));
}
template <class T>
T* reallocate_of(T* block, size_t count) {
  return static_cast<T*>(reallocate(block, count, sizeof(T)));
}

// Zeroes a block that an object is about to be constructed in. The compiler
// may drop a plain memset there, since the object's life only begins with its
// constructor; the empty asm that may read the block keeps the stores.
inline void zero_for_construction(void* block, size_t bytes) {
  std::memset(block, 0, bytes);
  asm volatile("" : : "r"(block) : "memory");
}

// The platform allocator behind the guarded routines. Tests install their own
// to count allocations or to force a failure; null restores the C library's.
struct AllocatorHooks {
  void* (*allocate)(size_t bytes);
  void* (*reallocate)(void* block, size_t bytes);
  void (*release)(void* block);
};
void set_allocator_hooks(const AllocatorHooks* hooks);

}  // namespace tstd
