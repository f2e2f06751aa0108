#pragma once

#include <cstddef>

namespace dwen::lua {

// The Lua state's memory function over the global allocator (the default one while none is set), looked
// up at each call. Realloc semantics, but blocks always move; a failed allocation leaves the block alone,
// except that a failed shrink keeps the old block, since Lua requires shrinking to succeed.
void* allocate(void* userData, void* block, std::size_t oldSize, std::size_t newSize);

} // namespace dwen::lua
