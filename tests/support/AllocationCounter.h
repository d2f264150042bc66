#pragma once
// Counts every heap allocation of a test program: malloc, calloc and realloc
// through the linker's wrapping, operator new by replacement. Link the
// glimra_allocation_counter library to use it.

namespace Testing {

long AllocationCount();
// While set, malloc, calloc, realloc and the nothrow operator new fail.
void RefuseAllocations(bool refuse);

} // namespace Testing
