/*
 * Tests DynamicFreeListAllocator, a pool that grows by FreeListAllocator chunks taken from a
 * parent allocator: when a chunk is added, which chunk serves the next allocation, that pointers
 * it never handed out are ignored, and that parent failures and ReleaseAll leave no parent memory
 * behind. Two MallocAllocator subclasses count the blocks the parent still holds, one also
 * refusing every allocation past a budget, so a leak shows as a nonzero count.
 */
#include "base/DynamicFreeListAllocator.h"
#include "base/ForbiddenAllocator.h"
#include "base/MallocAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

using zund::DynamicFreeListAllocator;

class TrackingAllocator : public zund::MallocAllocator {
public:
    void* Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t flags) override {
        // live rises on each Allocate and falls on each Free, so it is the number of blocks still
        // out.
        ++live;
        return MallocAllocator::Allocate(size, alignment, flags);
    }
    void Free(void* block) override {
        --live;
        MallocAllocator::Free(block);
    }
    int live = 0;
};

// Fails every allocation after the first `budget`.
class LimitedAllocator : public zund::MallocAllocator {
public:
    explicit LimitedAllocator(int budget) : budget_(budget) {}
    void* Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t flags) override {
        // Once the budget is spent each call returns null without touching live, so only granted
        // blocks are counted.
        if (budget_ == 0) {
            return nullptr;
        }
        --budget_;
        ++live;
        return MallocAllocator::Allocate(size, alignment, flags);
    }
    void Free(void* block) override {
        --live;
        MallocAllocator::Free(block);
    }
    int live = 0;

private:
    int budget_;
};

TEST(DynamicFreeListAllocatorTest, ThirdAllocationAddsASecondChunk) {
    DynamicFreeListAllocator pool;
    // Elements of 16 bytes, 2 per chunk; Initialize already creates the first chunk, as the count
    // of 1 shows.
    ASSERT_EQ(pool.Initialize(nullptr, 16, 2), zund::kResultSuccess);
    EXPECT_EQ(pool.ChunkCount(), 1u);
    void* first = pool.Allocate(16, 0, 0);
    void* second = pool.Allocate(16, 0, 0);
    EXPECT_EQ(pool.ChunkCount(), 1u);
    void* third = pool.Allocate(16, 0, 0);
    EXPECT_EQ(pool.ChunkCount(), 2u);
    // Head is the newest chunk, and a fresh chunk hands out its first element first.
    EXPECT_EQ(third, pool.Head()->Start()); // element 0 of the new chunk
    EXPECT_EQ(std::set<void*>({first, second, third}).size(), 3u);
}

TEST(DynamicFreeListAllocatorTest, ForeignPointerIsIgnored) {
    DynamicFreeListAllocator pool;
    ASSERT_EQ(pool.Initialize(nullptr, 16, 2), zund::kResultSuccess);
    void* first = pool.Allocate(16, 0, 0);
    void* second = pool.Allocate(16, 0, 0);
    alignas(16) unsigned char foreign[64];
    pool.Free(foreign);
    pool.Free(foreign + 16);
    // first + 1 lies within the chunk but off an element boundary.
    pool.Free(static_cast<unsigned char*>(first) + 1); // inside a chunk but not on an element boundary
    // Had a foreign pointer been taken, one of the next allocations would hand it out.
    std::set<void*> handedOut = {first, second};
    // Chunk 1 is full, so four more allocations fill two new chunks, three in all; a freed foreign
    // pointer would have let one come from it instead.
    for (int i = 0; i < 4; ++i) {
        void* next = pool.Allocate(16, 0, 0);
        EXPECT_NE(next, static_cast<void*>(foreign)) << "allocation " << i;
        EXPECT_NE(next, static_cast<void*>(foreign + 16)) << "allocation " << i;
        EXPECT_TRUE(handedOut.insert(next).second)
            << "allocation " << i << " handed out " << next << " twice";
    }
    EXPECT_EQ(pool.ChunkCount(), 3u);
}

TEST(DynamicFreeListAllocatorTest, FullOlderCurrentChunkAddsANewChunkWhileTheNewestHasRoom) {
    DynamicFreeListAllocator pool;
    ASSERT_EQ(pool.Initialize(nullptr, 16, 2), zund::kResultSuccess);
    void* a = pool.Allocate(16, 0, 0);
    pool.Allocate(16, 0, 0);
    // With 2 per chunk, a and the second fill chunk 1 and this third one starts chunk 2.
    pool.Allocate(16, 0, 0); // chunk 2 (newest, current)
    pool.Free(a);
    void* d = pool.Allocate(16, 0, 0);     // fills chunk 2
    // The current chunk is full, so the pool walks its chunks, makes chunk 1 current and reuses
    // the slot a freed.
    EXPECT_EQ(pool.Allocate(16, 0, 0), a); // walk: chunk 1 becomes current, gives a's slot back
    zund::FreeListAllocator* newest = pool.Head();
    EXPECT_NE(pool.Current(), newest);
    pool.Free(d); // the newest chunk has room again, the current (older) one is full
    // The current chunk is full and the pool adds a third chunk, which becomes Head, rather than
    // returning to the newest one with its free slot.
    void* next = pool.Allocate(16, 0, 0);
    EXPECT_EQ(pool.ChunkCount(), 3u);
    EXPECT_EQ(next, pool.Head()->Start());
    EXPECT_NE(pool.Head(), newest);
}

TEST(DynamicFreeListAllocatorTest, ManyAllocationsAreDistinctAndReleaseAllReturnsEverything) {
    TrackingAllocator parent;
    {
        DynamicFreeListAllocator pool;
        // 24-byte elements, 7 per chunk: 100 allocations need ceil(100 / 7) = 15 chunks.
        ASSERT_EQ(pool.Initialize(&parent, 24, 7), zund::kResultSuccess);
        std::set<void*> seen;
        for (int i = 0; i < 100; ++i) {
            void* element = pool.Allocate(24, 0, 0);
            ASSERT_NE(element, nullptr);
            // Every byte of each element is written, so elements that overlapped would corrupt one
            // another.
            std::memset(element, i, 24);
            EXPECT_TRUE(seen.insert(element).second) << "element handed out twice at " << i;
        }
        EXPECT_EQ(pool.ChunkCount(), 15u);
        for (void* element : seen) {
            pool.Free(element);
        }
        // ReleaseAll gives every chunk back to the parent, leaving zero chunks.
        pool.ReleaseAll();
        EXPECT_EQ(parent.live, 0);
        EXPECT_EQ(pool.ChunkCount(), 0u);
        // After ReleaseAll the pool grows again on demand.
        EXPECT_NE(pool.Allocate(24, 0, 0), nullptr);
        EXPECT_EQ(pool.ChunkCount(), 1u);
    }
    // The pool's destructor leaves nothing with the parent either.
    EXPECT_EQ(parent.live, 0);
}

TEST(DynamicFreeListAllocatorTest, ParentFailuresGiveOutOfMemoryAndNullAndLeakNothing) {
    DynamicFreeListAllocator refused;
    // A parent that refuses everything makes Initialize fail and keeps no chunk.
    EXPECT_EQ(refused.Initialize(&zund::StaticForbiddenAllocator(), 16, 2), zund::kResultOutOfMemory);
    EXPECT_EQ(refused.ChunkCount(), 0u);

    // Budget 3: the first chunk record and block, then a record whose block is refused.
    LimitedAllocator parent(3);
    {
        DynamicFreeListAllocator pool;
        ASSERT_EQ(pool.Initialize(&parent, 16, 2), zund::kResultSuccess);
        EXPECT_NE(pool.Allocate(16, 0, 0), nullptr);
        EXPECT_NE(pool.Allocate(16, 0, 0), nullptr);
        // The second chunk's record is granted, its block refused, and the record freed again, so
        // live stays at the first chunk's 2.
        EXPECT_EQ(pool.Allocate(16, 0, 0), nullptr);
        EXPECT_EQ(pool.ChunkCount(), 1u);
        EXPECT_EQ(parent.live, 2);
    }
    EXPECT_EQ(parent.live, 0);
}

TEST(DynamicFreeListAllocatorTest, AddChunkOfZeroUsesElementsPerChunk) {
    DynamicFreeListAllocator pool;
    ASSERT_EQ(pool.Initialize(nullptr, 16, 5), zund::kResultSuccess);
    // A count of 0 falls back to the 5 given to Initialize, an explicit count overrides it, and
    // each call adds to the chunk Initialize made.
    zund::FreeListAllocator* chunk = pool.AddChunk(0);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->ElementCount(), 5u);
    EXPECT_EQ(pool.AddChunk(9)->ElementCount(), 9u);
    EXPECT_EQ(pool.ChunkCount(), 3u);
}

} // namespace
