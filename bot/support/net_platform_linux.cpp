// Linux side of the network platform: monotonic clock, futex events, download and save files, and thread-bound
// library holds.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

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
      // Held until the stream closes; a sweep leaves a locked file alone.
      flock(fd, LOCK_EX | LOCK_NB);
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

namespace {

// A name that create_file_beside gives: something, ".part", digits, "-", digits.
bool is_file_beside(const char* name) {
  const char* end = name + std::strlen(name);
  const char* p = end;
  auto digits_before = [&p, name] {
    const char* last = p;
    while (p > name && p[-1] >= '0' && p[-1] <= '9') --p;
    return p < last;
  };
  if (!digits_before() || p == name || *--p != '-' || !digits_before()) return false;
  constexpr size_t kMark = 5;  // ".part"
  return static_cast<size_t>(p - name) > kMark && std::memcmp(p - kMark, ".part", kMark) == 0;
}

// The folder part of a path: "." without a separator, "/" for the root.
String folder_of(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return String(".");
  if (slash == path) return String("/");
  return String(StringRef(path, static_cast<size_t>(slash - path)));
}

constexpr time_t kStaleSeconds = 60;

}  // namespace

void sweep_files_beside(const char* path) {
  const String folder = folder_of(path);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const int at = dirfd(dir);
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    if (!is_file_beside(entry->d_name)) continue;
    int fd = openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // A writer holds its file locked; an unlocked one that has not grown
    // for a minute belongs to a process that is gone.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= kStaleSeconds &&
        flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlinkat(at, entry->d_name, 0);
    close(fd);
  }
  closedir(dir);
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

Placed place_written_file(std::FILE* file, const char* from, const char* to, Placing how) {
  bool written = std::fflush(file) == 0 && std::ferror(file) == 0 && fsync(fileno(file)) == 0;
  written = std::fclose(file) == 0 && written;
  if (!written) return Placed::NotWritten;
  const bool moved = how == Placing::Replace ? rename(from, to) == 0 : rename_new(from, to);
  if (!moved) return Placed::NotMoved;
  // The new name lives in the folder. Some file systems cannot sync a folder;
  // the file is in place either way, so that answer changes nothing.
  const String folder = folder_of(to);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return Placed::Done;
}

}  // namespace tstd::detail
