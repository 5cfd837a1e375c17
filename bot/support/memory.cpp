// Guarded allocation and the next power of two.
#include "support/memory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "support/fatal.h"

namespace tstd {
namespace {

void* c_allocate(size_t bytes) { return std::malloc(bytes); }
void* c_reallocate(void* block, size_t bytes) { return std::realloc(block, bytes); }
void c_release(void* block) { std::free(block); }

const AllocatorHooks c_hooks = {c_allocate, c_reallocate, c_release};
std::atomic<const AllocatorHooks*> hooks{&c_hooks};

// The failure texts are formatted with the C library, not our own formatter,
// so a fault in the formatter cannot hide an allocation failure.
[[noreturn]] void fail_with_size(const char* format, size_t bytes) {
  char text[384] = {};
  std::snprintf(text, sizeof text, format, bytes);
  fatal_error(text);
}

}  // namespace

size_t next_power_of_two(size_t n) {
  if (n <= 1) return 1;
  if (n > (size_t{1} << 63)) return SIZE_MAX;
  return size_t{1} << (64 - __builtin_clzll(n - 1));
}

void* allocate(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) fatal_error("Requested allocation size overflows. Closing down.");
  size_t bytes = count * size;
  // A zero-byte request still yields a distinct block: null means failure here.
  void* block = hooks.load(std::memory_order_acquire)->allocate(bytes == 0 ? 1 : bytes);
  if (block == nullptr) fail_with_size("Failed to allocate %zu bytes of memory. Closing down.", bytes);
  return block;
}

void* reallocate(void* block, size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) fatal_error("Requested reallocation size overflows. Closing down.");
  size_t bytes = count * size;
  const AllocatorHooks* h = hooks.load(std::memory_order_acquire);
  if (bytes == 0) {
    if (block != nullptr) h->release(block);
    return nullptr;
  }
  void* grown = block == nullptr ? h->allocate(bytes) : h->reallocate(block, bytes);
  if (grown == nullptr) fail_with_size("Failed to reallocate %zu bytes of memory. Closing down.", bytes);
  return grown;
}

void release(void* block) {
  if (block != nullptr) hooks.load(std::memory_order_acquire)->release(block);
}

void set_allocator_hooks(const AllocatorHooks* h) {
  hooks.store(h != nullptr ? h : &c_hooks, std::memory_order_release);
}

}  // namespace tstd
