// Linux side of the network platform: monotonic clock, futex events, download files and thread-bound library holds.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "support/net_platform.h"

namespace tstd::detail {
namespace {

std::atomic<int> holding{0};
// Never freed, so a waker never touches memory its waiter has released.
std::atomic<uint32_t> events{0};
static_assert(sizeof events == sizeof(uint32_t));

// The C run time delays unloading a library while any thread still has a
// thread-local object of it waiting for destruction, and runs that
// destructor only after the thread's last frame in the library returned.
struct LibraryHold {
  bool held = false;
  ~LibraryHold() {
    if (held) holding.fetch_sub(1);
  }
};

thread_local LibraryHold this_thread_hold;

}  // namespace

uint32_t event_count() { return events.load(); }

void signal_event() {
  events.fetch_add(1);
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&events), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

void wait_for_event(uint32_t seen, uint32_t ms) {
  struct timespec limit {};
  limit.tv_sec = ms / 1000u;
  limit.tv_nsec = static_cast<long>(ms % 1000u) * 1000000L;
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&events), FUTEX_WAIT_PRIVATE, seen, &limit, nullptr, 0);
}

bool start_socket_layer() { return true; }
void stop_socket_layer() {}

uint64_t monotonic_ms() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u + 1u;
}

LibraryReference reference_library() {
  LibraryReference reference;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&reference_library), &info) != 0 && info.dli_fname != nullptr)
    reference.handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  return reference;
}

void keep_library_for_this_thread(LibraryReference reference) {
  // The thread-local object holds the library from here to the thread's
  // end; only then may the starter's reference go.
  if (!this_thread_hold.held) {
    this_thread_hold.held = true;
    holding.fetch_add(1);
  }
  release_library(reference);
}

void release_library(LibraryReference reference) {
  if (reference.handle != nullptr) dlclose(reference.handle);
}

int threads_holding_library() { return holding.load(); }

bool file_exists(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0;
}

std::FILE* create_file_beside(const char* path, String& name) {
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 16; ++attempt) {
    name.assignf("%s.part%d-%u", path, static_cast<int>(getpid()), serial.fetch_add(1));
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      std::FILE* file = fdopen(fd, "wb");
      if (file != nullptr) return file;
      close(fd);
      unlink(name.c_str());
      break;
    }
    if (errno != EEXIST) break;
  }
  name.set_length(0);
  return nullptr;
}

bool rename_new(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: a hard link fails on an existing name too.
  if (link(from, to) != 0) return false;
  unlink(from);
  return true;
}

void remove_file(const char* path) { unlink(path); }

}  // namespace tstd::detail
