// The Linux side of the binding's operating-system layer.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "engine/os.h"

namespace bot::os {

// Wraps the dynamic loader, file checks and the process's memory map. Handles from load_library
// and pin_module each hold a loader reference that the caller gives back through release_library,
// whereas module_loaded and system_function drop theirs before returning.
const char* library_extension() { return ".so"; }

void* load_library(const char* path, String& error) {
  // RTLD_NOW binds every function at load, so an unresolved one fails here and not at its first
  // call.
  void* handle = ::dlopen(path, RTLD_NOW);
  if (handle == nullptr) {
    const char* text = ::dlerror();
    error.assign(text != nullptr ? text : "unknown error");
  }
  return handle;
}

void* library_symbol(void* handle, const char* name) { return handle != nullptr ? ::dlsym(handle, name) : nullptr; }

void release_library(void* handle) {
  if (handle != nullptr) ::dlclose(handle);
}

void* pin_module(const void* address) {
  Dl_info info{};
  if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return nullptr;
  // A handle from the loader itself: the link map of a module loaded as a
  // dependency cannot be searched.
  return ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

bool file_accessible(const char* path) { return ::access(path, F_OK) == 0; }

// A path that already exists counts as success, but parent folders are not created.
bool make_folder(const char* path) { return ::mkdir(path, 0755) == 0 || errno == EEXIST; }

Memory describe_memory(const void* address) {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return Memory::Unknown;
  auto at = reinterpret_cast<uintptr_t>(address);
  Memory result = Memory::Unusable;  // not mapped at all
  char line[512];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    uintptr_t low = 0, high = 0;
    char perms[8] = {};
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %7s", &low, &high, perms) != 3) continue;
    // The end address is exclusive: a mapping 1000-2000 holds 1fff but not 2000.
    if (at < low || at >= high) continue;
    // Execute permission alone is enough; a mapping with no permissions, such as a guard page, is
    // Unusable.
    result = (perms[0] == 'r' || perms[2] == 'x') ? Memory::Usable : Memory::Unusable;
    break;
  }
  std::fclose(maps);
  return result;
}

bool module_loaded(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  String file(name);
  file.append(library_extension());
  void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  // RTLD_NOLOAD loads nothing but still adds a reference to a module it finds.
  dlclose(handle);
  return true;
}

void* system_function(const char* name, void* imported) {
  void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  // Searching from libc's own handle bypasses modules earlier in the global search order.
  void* address = libc != nullptr ? dlsym(libc, name) : nullptr;
  if (libc != nullptr) dlclose(libc);
  return address != nullptr ? address : imported;
}

}  // namespace bot::os
