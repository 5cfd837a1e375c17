// The open-file limit. Many systems start processes with a soft limit of
// 1024 under a far higher hard limit.
#include "internal/a2s/limits.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <limits>

namespace a2s {
namespace {

// The kernel's ceiling on descriptors per process; an unlimited hard limit
// cannot be reached past it.
rlim_t kernelCeiling() {
  std::ifstream f("/proc/sys/fs/nr_open");
  unsigned long long v = 0;
  if (f >> v && v > 0) return static_cast<rlim_t>(v);
  return 1 << 20;
}

}  // namespace

long RaiseOpenFileLimit() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return -1;
  rlim_t target = lim.rlim_max == RLIM_INFINITY ? kernelCeiling() : lim.rlim_max;
  // Step down from the hard limit until the system takes a value.
  while (target > lim.rlim_cur) {
    rlimit want = lim;
    want.rlim_cur = target;
    if (::setrlimit(RLIMIT_NOFILE, &want) == 0) {
      lim.rlim_cur = target;
      break;
    }
    target = std::max(lim.rlim_cur, target / 2);
  }
  if (lim.rlim_cur == RLIM_INFINITY) return std::numeric_limits<long>::max();
  return static_cast<long>(lim.rlim_cur);
}

}  // namespace a2s
