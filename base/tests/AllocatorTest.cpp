/*
 * Tests the allocator entry points and the allocators behind them. MallocAllocator is checked for
 * alignment, through both the virtual call and the static Allocator::Allocate, and for null on
 * alignments that are not powers of two. Other tests check the start-up values of the default and
 * global allocators and that the forbidden allocator refuses everything. A counting subclass shows
 * that the entry points dispatch to overrides with flags intact, skip null frees, and that
 * DestroyAndFree frees a block whose object sits at an offset.
 */
#include "base/Allocator.h"
#include "base/ForbiddenAllocator.h"
#include "base/MallocAllocator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using zund::Allocator;

bool IsAligned(const void* block, std::uintptr_t alignment) {
    return reinterpret_cast<std::uintptr_t>(block) % alignment == 0;
}

TEST(MallocAllocatorTest, AlignmentsAreRaisedAndHonoured) {
    struct Row {
        std::uint32_t alignment;
        std::uintptr_t atLeast;
    };
    // Requested alignments below 4 are expected to come back at least 4-aligned; larger powers of
    // two must be met exactly.
    const Row rows[] = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {8, 8}, {16, 16}, {64, 64}, {4096, 4096}};
    zund::MallocAllocator& allocator = zund::StaticMallocAllocator();
    for (const Row& row : rows) {
        // Path 0 calls the virtual Allocate directly, path 1 the static entry point, so both
        // routes are checked for every alignment.
        for (int path = 0; path < 2; ++path) {
            void* block = path == 0 ? allocator.Allocate(24, row.alignment, 0)
                                    : Allocator::Allocate(&allocator, 24, row.alignment, 0);
            ASSERT_NE(block, nullptr)
                << "alignment " << row.alignment << (path ? " entry point" : " virtual");
            EXPECT_TRUE(IsAligned(block, row.atLeast))
                << "alignment " << row.alignment << " gave " << block << (path ? " entry point" : " virtual");
            // Writes all 24 bytes so that a block shorter than requested shows up under a memory
            // checker.
            std::memset(block, 0xA5, 24);
            Allocator::Free(&allocator, block);
        }
    }
}

TEST(MallocAllocatorTest, NonPowerOfTwoAlignmentGivesNull) {
    // None of 12, 24 or 100 is a power of two, so both the entry point on the default allocator
    // and the direct call must return null.
    for (std::uint32_t alignment : {12u, 24u, 100u}) {
        EXPECT_EQ(Allocator::Allocate(zund::g_defaultAllocator, 16, alignment, 0), nullptr)
            << "alignment " << alignment;
        EXPECT_EQ(zund::StaticMallocAllocator().Allocate(16, alignment, 0), nullptr)
            << "alignment " << alignment;
    }
}

TEST(AllocatorTest, DefaultAllocatorIsTheStaticMallocAllocatorAndGlobalStartsUnset) {
    EXPECT_EQ(zund::g_defaultAllocator, &zund::StaticMallocAllocator());
    // Tests that set the global allocator put it back, so this is its value at start-up.
    EXPECT_EQ(zund::g_globalAllocator, nullptr);
    EXPECT_EQ(zund::GlobalOrDefaultAllocator(), zund::g_defaultAllocator);
}

TEST(ForbiddenAllocatorTest, RefusesEverySize) {
    zund::ForbiddenAllocator& allocator = zund::StaticForbiddenAllocator();
    // The sizes run from 0 to the largest uint32_t, and the entry point is also tried with
    // alignment 16.
    for (std::uint32_t size : {0u, 1u, 16u, 4096u, 0xFFFFFFFFu}) {
        EXPECT_EQ(allocator.Allocate(size, 0, 0), nullptr) << "size " << size;
        EXPECT_EQ(Allocator::Allocate(&allocator, size, 16, 0), nullptr) << "size " << size;
    }
    // Free must leave the block alone: freeing it here afterwards would otherwise be a double free.
    void* block = std::malloc(16);
    Allocator::Free(&allocator, block);
    std::free(block);
}

// Counts its calls and serves from malloc: the entry points must not take the direct malloc path for a
// class that replaces MallocAllocator's operations.
class CountingAllocator : public zund::MallocAllocator {
public:
    void* Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t flags) override {
        ++allocations;
        lastFlags = flags;
        return MallocAllocator::Allocate(size, alignment, flags);
    }
    void Free(void* block) override {
        ++frees;
        lastFreed = block;
        MallocAllocator::Free(block);
    }
    int allocations = 0;
    int frees = 0;
    std::uint32_t lastFlags = 0;
    void* lastFreed = nullptr;
};

TEST(AllocatorTest, EntryPointsCallOverridingAllocatorsAndForwardFlags) {
    CountingAllocator allocator;
    // Alignment 0 and flags 0x5A: the flags must reach the override unchanged.
    void* block = Allocator::Allocate(&allocator, 32, 0, 0x5A);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(allocator.allocations, 1);
    EXPECT_EQ(allocator.lastFlags, 0x5Au);
    Allocator::Free(&allocator, block);
    EXPECT_EQ(allocator.frees, 1);
}

TEST(AllocatorTest, FreeOfNullReturnsAtOnce) {
    CountingAllocator counting;
    Allocator* allocators[] = {&zund::StaticMallocAllocator(), &zund::StaticForbiddenAllocator(), &counting};
    for (Allocator* allocator : allocators) {
        Allocator::Free(allocator, nullptr);
    }
    // The counting allocator's Free is never reached, so the entry point returns before
    // dispatching on a null block.
    EXPECT_EQ(counting.frees, 0);
}

struct Base {
    virtual ~Base() = default;
    std::uint64_t baseValue = 1;
};
struct Other {
    virtual ~Other() = default;
    std::uint64_t otherValue = 2;
};
// Other is listed first, so the Base part lies after Other's part and its address differs from the
// start of the block.
struct Derived : Other, Base {
    explicit Derived(int* destroyed) : destroyed(destroyed) {}
    ~Derived() override { ++*destroyed; }
    int* destroyed;
};

TEST(AllocatorTest, DestroyAndFreeRunsTheVirtualDestructorAndFreesTheWholeBlock) {
    CountingAllocator allocator;
    int destroyed = 0;
    void* block = Allocator::Allocate(&allocator, sizeof(Derived), alignof(Derived), 0);
    ASSERT_NE(block, nullptr);
    Base* object = new (block) Derived(&destroyed);
    ASSERT_NE(static_cast<void*>(object), block); // the base lies inside the block, not at its start
    // DestroyAndFree gets only the Base pointer; it must run Derived's destructor through the
    // virtual call and hand the allocator the start of the block, which lastFreed checks.
    zund::DestroyAndFree(object, &allocator);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(allocator.frees, 1);
    EXPECT_EQ(allocator.lastFreed, block);
    // A null object neither runs a destructor nor reaches the allocator's Free.
    zund::DestroyAndFree(static_cast<Base*>(nullptr), &allocator);
    EXPECT_EQ(allocator.frees, 1);
}

} // namespace
