/*
 * Lua allocation callback over the engine allocator that always allocates a fresh block, copies
 * into it and frees the old one, rather than resizing in place.
 */
#include "engine/lua/LuaAllocate.h"

#include "base/Allocator.h"

#include <cstdint>
#include <cstring>

namespace dwen::lua {

void* allocate(void*, void* block, std::size_t oldSize, std::size_t newSize) {
    zund::Allocator* allocator = zund::GlobalOrDefaultAllocator();
    if (newSize == 0) {
        zund::Allocator::Free(allocator, block);
        return nullptr;
    }
    // Sizes above UINT32_MAX cannot reach the 32-bit Allocate and are treated as a failed
    // allocation.
    void* moved = newSize <= UINT32_MAX
                      ? zund::Allocator::Allocate(allocator, static_cast<std::uint32_t>(newSize), 0, 0)
                      : nullptr;
    if (moved == nullptr) {
        return block != nullptr && newSize <= oldSize ? block : nullptr;
    }
    if (block != nullptr) {
        std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
        zund::Allocator::Free(allocator, block);
    }
    return moved;
}

} // namespace dwen::lua
