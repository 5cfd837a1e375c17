// Test helper: routes the guarded allocator through malloc and counts the blocks
// it hands out while an instance lives.
#pragma once

#include <cstdlib>

#include "support/memory.h"

namespace tstd::testing_support {

struct CountingAllocator {
  static inline size_t allocations = 0;
  static void* alloc(size_t n) {
    ++allocations;
    return std::malloc(n);
  }
  static void* grow(void* p, size_t n) {
    ++allocations;
    return std::realloc(p, n);
  }
  static void drop(void* p) { std::free(p); }
  static constexpr AllocatorHooks hooks = {alloc, grow, drop};

  CountingAllocator() {
    allocations = 0;
    set_allocator_hooks(&hooks);
  }
  ~CountingAllocator() { set_allocator_hooks(nullptr); }
};

}  // namespace tstd::testing_support
