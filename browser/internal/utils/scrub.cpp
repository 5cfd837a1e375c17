// Memory release hint: nothing is garbage-collected here, so this only trims
// the allocator's caches.
#include "internal/utils/scrub.h"

#include <malloc.h>

namespace utils {

void Scrub() { malloc_trim(0); }

}  // namespace utils
