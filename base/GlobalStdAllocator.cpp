/*
 * Prints the element count and size of an allocation the adaptor cannot serve, then aborts the
 * process.
 */
#include "base/GlobalStdAllocator.h"

#include <cstdio>
#include <cstdlib>

namespace dwen {

void AbortStdAllocation(std::size_t count, std::size_t elementSize) {
    std::fprintf(stderr, "GlobalStdAllocator: cannot allocate %zu elements of %zu bytes\n", count,
                 elementSize);
    std::abort();
}

} // namespace dwen
