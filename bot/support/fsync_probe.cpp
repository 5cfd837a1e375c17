// The probe takes the place of the C library's fsync in the test program; the
// code under test calls it as it would call the system's.
#include "support/fsync_probe.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>

namespace tstd::testing {
namespace {

std::mutex lock;
std::vector<SyncSeen> seen;
std::function<bool(const SyncSeen&)> hook;

std::string path_of(int fd) {
  char buffer[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace

std::vector<SyncSeen> syncs_seen() {
  std::lock_guard<std::mutex> hold(lock);
  return seen;
}

void reset_syncs() {
  std::lock_guard<std::mutex> hold(lock);
  seen.clear();
  hook = nullptr;
}

void on_sync(std::function<bool(const SyncSeen&)> h) {
  std::lock_guard<std::mutex> hold(lock);
  hook = std::move(h);
}

}  // namespace tstd::testing

extern "C" int fsync(int fd) {
  using namespace tstd::testing;
  struct stat st {};
  SyncSeen s{path_of(fd), fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)};
  std::function<bool(const SyncSeen&)> h;
  {
    std::lock_guard<std::mutex> hold(lock);
    seen.push_back(s);
    h = hook;
  }
  if (h && !h(s)) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}
