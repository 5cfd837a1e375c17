// Linux side of the code-memory services: mmap near an address, mprotect with
// the old protections read from /proc/self/maps, dladdr for modules.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "support/code_memory.h"

namespace tstd::CodeMemory {
namespace {

uintptr_t page_size() {
  static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// One mapping of /proc/self/maps.
struct Mapping {
  uintptr_t start;
  uintptr_t end;
  int protection;
};

// Finds the mapping that holds the address. The file is read in small
// pieces without allocating, since this runs while code is being patched.
bool find_mapping(uintptr_t address, Mapping& out) {
  int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  size_t held = 0;
  bool found = false;
  for (;;) {
    ssize_t n = ::read(fd, buffer + held, sizeof buffer - held);
    if (n <= 0) break;
    held += static_cast<size_t>(n);
    size_t line_start = 0;
    for (size_t i = 0; i < held; ++i) {
      if (buffer[i] != '\n') continue;
      buffer[i] = '\0';
      unsigned long start = 0, end = 0;
      char perms[5] = {};
      if (std::sscanf(buffer + line_start, "%lx-%lx %4s", &start, &end, perms) == 3 && address >= start &&
          address < end) {
        out.start = start;
        out.end = end;
        out.protection =
            (perms[0] == 'r' ? PROT_READ : 0) | (perms[1] == 'w' ? PROT_WRITE : 0) | (perms[2] == 'x' ? PROT_EXEC : 0);
        found = true;
        break;
      }
      line_start = i + 1;
    }
    if (found) break;
    std::memmove(buffer, buffer + line_start, held - line_start);
    held -= line_start;
    if (held == sizeof buffer) held = 0;  // a line longer than the buffer cannot be ours
  }
  ::close(fd);
  return found;
}

}  // namespace

void* reserve_at(uintptr_t address, size_t size) {
  if (address == 0) return nullptr;
  void* want = reinterpret_cast<void*>(address);
  void* got = ::mmap(want, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (got == MAP_FAILED) return nullptr;
  // Kernels without the no-replace flag treat the address as a hint.
  if (got != want) {
    ::munmap(got, size);
    return nullptr;
  }
  return got;
}

void release(void* block, size_t size) {
  if (block != nullptr) ::munmap(block, size);
}

bool seal(void* block, size_t size) { return ::mprotect(block, size, PROT_READ | PROT_EXEC) == 0; }

bool unprotect(void* address, size_t size, SavedProtection& saved) {
  saved.count = 0;
  if (size == 0) return true;
  uintptr_t mask = ~(page_size() - 1);
  uintptr_t first = reinterpret_cast<uintptr_t>(address) & mask;
  uintptr_t last = (reinterpret_cast<uintptr_t>(address) + size - 1) & mask;
  if ((last - first) / page_size() >= 4) return false;
  for (uintptr_t page = first; page <= last; page += page_size()) {
    Mapping m;
    if (!find_mapping(page, m)) return false;
    saved.page[saved.count] = page;
    saved.protection[saved.count] = m.protection;
    ++saved.count;
  }
  for (int i = 0; i < saved.count; ++i) {
    if (::mprotect(reinterpret_cast<void*>(saved.page[i]), page_size(), PROT_READ | PROT_WRITE | PROT_EXEC) != 0) {
      SavedProtection done = saved;
      done.count = i;
      reprotect(done);
      return false;
    }
  }
  return true;
}

bool reprotect(const SavedProtection& saved) {
  bool ok = true;
  for (int i = 0; i < saved.count; ++i)
    ok = ::mprotect(reinterpret_cast<void*>(saved.page[i]), page_size(), saved.protection[i]) == 0 && ok;
  return ok;
}

void flush_instructions(void* address, size_t size) {
  char* p = static_cast<char*>(address);
  __builtin___clear_cache(p, p + size);
}

bool query(const void* address, Region& out) {
  Mapping m;
  if (!find_mapping(reinterpret_cast<uintptr_t>(address), m)) return false;
  out.base = reinterpret_cast<void*>(m.start);
  out.module = nullptr;
  Dl_info info{};
  link_map* map = nullptr;
  // The link map is the handle dlopen gives for the same module.
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0 && map != nullptr) out.module = map;
  return true;
}

void release_module(void* module) {
  if (module != nullptr) ::dlclose(module);
}

}  // namespace tstd::CodeMemory
