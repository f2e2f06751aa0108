/*
 * Tests FreeListAllocator, a pool of fixed-size elements carved from one block that Initialize
 * takes from a parent allocator. Elements are handed out in address order at first, and freed ones
 * come back last-freed first. The requested size and alignment are not consulted.
 * TrackingAllocator counts calls reaching the parent. This shows that refused initializations
 * request nothing and that the block goes back exactly once, through Release or through
 * destruction.
 */
#include "base/FreeListAllocator.h"
#include "base/ForbiddenAllocator.h"
#include "base/MallocAllocator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using zund::FreeListAllocator;

// Counts the blocks that reach and leave the parent.
class TrackingAllocator : public zund::MallocAllocator {
public:
    // Counts every block requested before passing the call on.
    void* Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t flags) override {
        ++allocations;
        return MallocAllocator::Allocate(size, alignment, flags);
    }
    void Free(void* block) override {
        ++frees;
        MallocAllocator::Free(block);
    }
    int allocations = 0;
    int frees = 0;
};

TEST(FreeListAllocatorTest, HandsOutAscendingElementsThenNullAndReusesLastFreedFirst) {
    FreeListAllocator pool;
    ASSERT_EQ(pool.Initialize(nullptr, 16, 3), zund::kResultSuccess);
    auto* start = static_cast<unsigned char*>(pool.Start());
    void* elements[3];
    for (int i = 0; i < 3; ++i) {
        elements[i] = pool.Allocate(16, 0, 0);
        // Fresh elements sit back to back from Start(): element i is at Start() + 16 * i.
        EXPECT_EQ(elements[i], start + 16 * i) << "element " << i;
    }
    EXPECT_EQ(pool.Allocate(16, 0, 0), nullptr);
    // Element 1 is freed, then element 0, so the pool hands back 0 first, then 1, and is then
    // empty again.
    pool.Free(elements[1]);
    pool.Free(elements[0]);
    EXPECT_EQ(pool.Allocate(16, 0, 0), elements[0]);
    EXPECT_EQ(pool.Allocate(16, 0, 0), elements[1]);
    EXPECT_EQ(pool.Allocate(16, 0, 0), nullptr);
}

TEST(FreeListAllocatorTest, ElementsAreUsableWholeAndSizeArgumentsAreIgnored) {
    FreeListAllocator pool;
    ASSERT_EQ(pool.Initialize(nullptr, 12, 5), zund::kResultSuccess); // 12 is not a multiple of a pointer
    unsigned char* elements[5];
    for (int i = 0; i < 5; ++i) {
        // A request for 1000 bytes aligned to 64 is still served from the 12-byte elements.
        elements[i] = static_cast<unsigned char*>(pool.Allocate(1000, 64, 0));
        ASSERT_NE(elements[i], nullptr);
        // Writing all 12 bytes of each element and reading both ends back later shows that
        // neighbouring elements do not overlap.
        std::memset(elements[i], i + 1, 12);
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(elements[i][0], i + 1);
        EXPECT_EQ(elements[i][11], i + 1);
    }
    // Freed from 4 down to 0, so element 0 was freed last and is the next handed out.
    for (int i = 4; i >= 0; --i) {
        pool.Free(elements[i]);
    }
    EXPECT_EQ(pool.Allocate(0, 0, 0), elements[0]);
}

TEST(FreeListAllocatorTest, RefusedInitializationsAllocateNothing) {
    struct Row {
        std::uint32_t elementSize;
        std::uint32_t elementCount;
        zund::Result expected;
    };
    const Row rows[] = {
        {0x10000, 0x10000, zund::kResultOutOfMemory}, // 2^32 bytes does not fit 32 bits
        {0xFFFFFFFF, 2, zund::kResultOutOfMemory},
        {sizeof(void*) - 1, 4, zund::kResultInvalidArgument}, // too small for the link
        {16, 0, zund::kResultInvalidArgument},
    };
    for (const Row& row : rows) {
        TrackingAllocator parent;
        FreeListAllocator pool;
        EXPECT_EQ(pool.Initialize(&parent, row.elementSize, row.elementCount), row.expected)
            << row.elementSize << " x " << row.elementCount;
        // Each refused size is caught before the parent is asked for memory.
        EXPECT_EQ(parent.allocations, 0) << row.elementSize << " x " << row.elementCount;
        EXPECT_EQ(pool.Start(), nullptr);
    }
}

TEST(FreeListAllocatorTest, ParentWithoutMemoryGivesOutOfMemory) {
    FreeListAllocator pool;
    // The forbidden allocator returns no memory, which Initialize reports as out of memory. The
    // pool then hands out nothing.
    EXPECT_EQ(pool.Initialize(&zund::StaticForbiddenAllocator(), 16, 4), zund::kResultOutOfMemory);
    EXPECT_EQ(pool.Allocate(16, 0, 0), nullptr);
}

TEST(FreeListAllocatorTest, BlockGoesBackOnReleaseAndOnDestructionOnce) {
    TrackingAllocator parent;
    {
        FreeListAllocator pool;
        ASSERT_EQ(pool.Initialize(&parent, 32, 8), zund::kResultSuccess);
        // Release returns the block at once and empties the pool, which can then be initialized
        // again.
        pool.Release();
        EXPECT_EQ(parent.frees, 1);
        EXPECT_EQ(pool.Start(), nullptr);
        EXPECT_EQ(pool.Allocate(32, 0, 0), nullptr);
        ASSERT_EQ(pool.Initialize(&parent, 32, 8), zund::kResultSuccess);
    }
    // Two blocks were requested and two freed: the destructor freed the second block and did not
    // free the first again.
    EXPECT_EQ(parent.allocations, 2);
    EXPECT_EQ(parent.frees, 2);
}

TEST(FreeListAllocatorTest, SecondInitializeIsRefused) {
    FreeListAllocator pool;
    ASSERT_EQ(pool.Initialize(nullptr, 16, 2), zund::kResultSuccess);
    // Initialize on a pool that already holds a block is refused.
    EXPECT_EQ(pool.Initialize(nullptr, 16, 2), zund::kResultInvalidArgument);
}

} // namespace
