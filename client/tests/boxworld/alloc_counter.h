// Counts the heap allocations of a test or benchmark program, and the bytes they hold.
#pragma once

#include <cstddef>

// Allocations made through operator new (any form) since the program started.
size_t AllocationCount();
// Bytes held now through operator new, and the most held since the last ResetAllocationPeak.
size_t AllocatedBytes();
size_t PeakAllocatedBytes();
// Starts a new peak from what is held now.
void ResetAllocationPeak();
