// Every throw passes here first: the thrower's stack is recorded, then the
// runtime (or a sanitizer's hook in front of it) takes over. Kept apart from
// <cxxabi.h>, whose declaration of the hook differs from the compiler's.
#include "internal/utils/throw_trace.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DM_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DM_ASAN 1
#endif
#ifdef DM_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace utils {
namespace {
thread_local ThrowRecord lastThrow;
}  // namespace

ThrowRecord& LastThrow() { return lastThrow; }

}  // namespace utils

extern "C" void __cxa_throw(void* object, void* type, void (*destroy)(void*)) {
  using Throw = void (*)(void*, void*, void (*)(void*));
  static const Throw next = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
  utils::ThrowRecord& rec = utils::LastThrow();
  rec.object = object;
  rec.frames = backtrace(rec.pc, utils::kMaxThrowFrames);
#ifdef DM_ASAN
  // Frames about to be unwound must not stay poisoned, whoever handles this.
  __asan_handle_no_return();
#endif
  if (!next) std::abort();
  next(object, type, destroy);
  __builtin_unreachable();
}
