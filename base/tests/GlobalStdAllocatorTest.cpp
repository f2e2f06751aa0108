/*
 * Tests dwen::GlobalStdAllocator, a standard-library allocator that forwards each request to
 * whatever zund::g_globalAllocator points at when it is called. GlobalAllocatorScope swaps that
 * pointer for one scope. CountingAllocator records outstanding blocks, so a test can see
 * containers allocate through it and free everything. Death tests cover three failing requests:
 * the global allocator returning null, a byte count needing more than 32 bits, and no global
 * allocator at all.
 */
#include "base/GlobalStdAllocator.h"

#include "base/ForbiddenAllocator.h"
#include "base/MallocAllocator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Serves from malloc and counts what is outstanding.
class CountingAllocator : public zund::MallocAllocator {
public:
    void* Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t flags) override {
        ++live;
        // bytes only ever grows, summing every size requested.
        bytes += size;
        return MallocAllocator::Allocate(size, alignment, flags);
    }
    void Free(void* block) override {
        --live;
        MallocAllocator::Free(block);
    }
    int live = 0;
    std::uint64_t bytes = 0;
};

// Points the global allocator at a test allocator for one scope.
class GlobalAllocatorScope {
public:
    // Saves the current global pointer so the destructor can put it back.
    explicit GlobalAllocatorScope(zund::Allocator* allocator) : saved_(zund::g_globalAllocator) {
        zund::g_globalAllocator = allocator;
    }
    ~GlobalAllocatorScope() { zund::g_globalAllocator = saved_; }

private:
    zund::Allocator* saved_;
};

using String = std::basic_string<char, std::char_traits<char>, dwen::GlobalStdAllocator<char>>;

TEST(GlobalStdAllocatorTest, BacksStandardContainers) {
    CountingAllocator allocator;
    {
        // Declared before the containers, so it is destroyed after them and their frees still
        // reach the counting allocator.
        GlobalAllocatorScope scope(&allocator);
        std::vector<int, dwen::GlobalStdAllocator<int>> numbers;
        for (int i = 0; i < 1000; ++i) {
            numbers.push_back(i * 3);
        }
        std::map<int, String, std::less<int>, dwen::GlobalStdAllocator<std::pair<const int, String>>> names;
        for (int i = 0; i < 50; ++i) {
            names.emplace(i, String(40, static_cast<char>('a' + i % 26)));
        }
        // At least 51 blocks are live: one map node for each of the 50 entries, plus the vector's
        // storage.
        EXPECT_GT(allocator.live, 50);
        EXPECT_GE(allocator.bytes, 1000 * sizeof(int));
        EXPECT_EQ(numbers[999], 2997);
        // Key 27 holds 40 copies of 'a' + 27 % 26, which is 'b'.
        EXPECT_EQ(names.at(27), String(40, 'b'));
    }
    EXPECT_EQ(allocator.live, 0);
}

struct alignas(64) OverAligned {
    unsigned char bytes[64];
};

TEST(GlobalStdAllocatorTest, OverAlignedElementsAreAligned) {
    GlobalAllocatorScope scope(&zund::StaticMallocAllocator());
    std::vector<OverAligned, dwen::GlobalStdAllocator<OverAligned>> elements(3);
    // The element type's 64-byte alignment must be honoured by the memory the global allocator
    // returns.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(elements.data()) % 64, 0u);
}

// Changes the global pointer without restoring it. It runs only inside a death-test child, so the
// parent's pointer is untouched.
void PushWithForbiddenGlobal() {
    zund::g_globalAllocator = &zund::StaticForbiddenAllocator();
    std::vector<int, dwen::GlobalStdAllocator<int>> numbers;
    numbers.push_back(1);
}

void AllocateBeyondThirtyTwoBits() {
    zund::g_globalAllocator = &zund::StaticMallocAllocator();
    // 2^29 + 1 elements of 8 bytes: 2^32 + 8 bytes would wrap to 8 in 32 bits.
    dwen::GlobalStdAllocator<std::uint64_t>().allocate((std::size_t{1} << 29) + 1);
}

void AllocateWithoutGlobal() {
    zund::g_globalAllocator = nullptr;
    dwen::GlobalStdAllocator<char>().allocate(1);
}

class GlobalStdAllocatorDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(GlobalStdAllocatorDeathTest, NullFromTheGlobalAllocatorEndsTheProcess) {
    // The message names the element count and the element size, which is 4 bytes for int here.
    EXPECT_DEATH(PushWithForbiddenGlobal(), "GlobalStdAllocator: cannot allocate 1 elements of 4 bytes");
}

TEST_F(GlobalStdAllocatorDeathTest, SizeBeyondThirtyTwoBitsEndsTheProcess) {
    EXPECT_DEATH(AllocateBeyondThirtyTwoBits(), "cannot allocate 536870913 elements of 8 bytes");
}

TEST_F(GlobalStdAllocatorDeathTest, UnsetGlobalAllocatorEndsTheProcess) {
    EXPECT_DEATH(AllocateWithoutGlobal(), "cannot allocate 1 elements of 1 bytes");
}

} // namespace
