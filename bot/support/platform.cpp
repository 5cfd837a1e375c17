// The platform record of this build.
#include "support/platform.h"

namespace tstd {
namespace {

// Fills the process-wide record from the compiler's target macros; platform() hands out a mutable
// reference to it, so a write is seen by every caller.
Platform make_record() {
  // Value-initialised, so flags that no branch sets stay false and name starts empty.
  Platform p{};
#if defined(_WIN32)
  p.windows = true;
#elif defined(__linux__)
  p.second_desktop = true;
#endif
#if defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__)
  p.x64 = true;
#endif
#if defined(__aarch64__) || defined(__arm__)
  p.arm = true;
#endif
#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE2__)
  p.simd = true;
#endif
  return p;
}

Platform record = make_record();

}  // namespace

Platform& platform() { return record; }

}  // namespace tstd
