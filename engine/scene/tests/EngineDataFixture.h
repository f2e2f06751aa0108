#pragma once

#include "base/Allocator.h"
#include "base/MallocAllocator.h"
#include "engine/scene/Identifier.h"

#include <gtest/gtest.h>

#include <atomic>

namespace dwen::testing {

// The engine's containers need the global allocator the program's start-up sets; the fixture sets it and
// makes a fresh identifier table for each test.
class EngineDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedAllocator_ = zund::g_globalAllocator;
        zund::g_globalAllocator = zund::g_defaultAllocator;
        createIdentifierTable();
    }
    void TearDown() override {
        destroyIdentifierTable();
        zund::g_globalAllocator = savedAllocator_;
    }

private:
    zund::Allocator* savedAllocator_ = nullptr;
};

// Serves from malloc, counts live blocks and can refuse every allocation after a budget.
class CountingAllocator : public zund::MallocAllocator {
public:
    void* Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t flags) override {
        if (budget >= 0 && allocations >= budget) {
            return nullptr;
        }
        ++allocations;
        ++live;
        return MallocAllocator::Allocate(size, alignment, flags);
    }
    void Free(void* block) override {
        --live;
        MallocAllocator::Free(block);
    }
    std::atomic<int> live{0};
    int allocations = 0;
    int budget = -1; // negative: no limit
};

} // namespace dwen::testing
