// The system services behind detours: pages near an address, protection
// changes around a patch, instruction-cache flushes and region queries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tstd::CodeMemory {

// Granularity of the trampoline search: reservations start on these boundaries.
inline constexpr uintptr_t kReserveStep = 0x10000;

// Read-write pages of at least `size` bytes at exactly `address` (a
// kReserveStep boundary), or null when that range is taken or not allowed.
void* reserve_at(uintptr_t address, size_t size);
// Gives back what reserve_at returned.
void release(void* block, size_t size);
// Makes reserved pages executable and read-only.
bool seal(void* block, size_t size);

// The protection of each page of a patched range, as it was before.
struct SavedProtection {
  uintptr_t page[4];
  int protection[4];
  int count;
};
// Makes the bytes writable (and still executable); false, with nothing
// changed, when any page of the range is not mapped.
bool unprotect(void* address, size_t size, SavedProtection& saved);
// Puts back what unprotect recorded; false when the system refuses.
bool reprotect(const SavedProtection& saved);
void flush_instructions(void* address, size_t size);

// What the system knows of the memory at an address.
struct Region {
  void* module;  // the system handle of the module holding it, or null
  void* base;    // the start of its mapping
};
// False when the address is not in committed (mapped) memory.
bool query(const void* address, Region& out);
// Releases a module handle that was obtained by loading.
void release_module(void* module);

}  // namespace tstd::CodeMemory
