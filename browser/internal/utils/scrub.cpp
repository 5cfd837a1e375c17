// Memory release hint: nothing is garbage-collected here, so this only trims
// the allocator's caches.
#include "internal/utils/scrub.h"

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define DM_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DM_SANITIZED_HEAP 1
#endif
#endif

namespace utils {

// Under the address sanitizer the C library's allocator may never have been
// set up (the sanitizer owns the heap), and trimming it walks arenas that do
// not exist yet.
#ifdef DM_SANITIZED_HEAP
void Scrub() {}
#else
void Scrub() { malloc_trim(0); }
#endif

}  // namespace utils
