// A hint to give memory back to the operating system after a large load.
#pragma once

namespace utils {

// Returns the allocator's free pages to the operating system.
void Scrub();

}  // namespace utils
