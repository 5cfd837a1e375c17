// Counts the heap allocations of a test or benchmark program.
#pragma once

#include <cstddef>

// Allocations made through operator new (any form) since the program started.
size_t AllocationCount();
