// Allocator costs. The entry point on the malloc allocator calls posix_memalign directly; compare it with
// the same allocation through the virtual slot. A FreeListAllocator Allocate+Free pair should stay within
// about 5 ns. The malloc and dynamic free-list rows are probes without a goal.

#include "base/Allocator.h"
#include "base/DynamicFreeListAllocator.h"
#include "base/FreeListAllocator.h"
#include "base/MallocAllocator.h"

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

namespace {

void BM_MallocEntryPoint(benchmark::State& state) {
    zund::Allocator* allocator = zund::g_defaultAllocator;
    for (auto _ : state) {
        benchmark::DoNotOptimize(allocator);
        void* block = zund::Allocator::Allocate(allocator, 64, 0, 0);
        benchmark::DoNotOptimize(block);
        zund::Allocator::Free(allocator, block);
    }
}

void BM_MallocVirtualSlot(benchmark::State& state) {
    zund::Allocator* allocator = zund::g_defaultAllocator;
    for (auto _ : state) {
        benchmark::DoNotOptimize(allocator);
        void* block = allocator->Allocate(64, 0, 0);
        benchmark::DoNotOptimize(block);
        allocator->Free(block);
    }
}

void BM_FreeListPairThroughEntryPoints(benchmark::State& state) {
    zund::FreeListAllocator pool;
    pool.Initialize(nullptr, 32, 1024);
    zund::Allocator* allocator = &pool;
    benchgoal::atMost(state, "ns", 5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(allocator);
        void* element = zund::Allocator::Allocate(allocator, 32, 0, 0);
        benchmark::DoNotOptimize(element);
        zund::Allocator::Free(allocator, element);
    }
}

void BM_FreeListPairDirect(benchmark::State& state) {
    zund::FreeListAllocator pool;
    pool.Initialize(nullptr, 32, 1024);
    benchgoal::atMost(state, "ns", 5);
    for (auto _ : state) {
        void* element = pool.Allocate(32, 0, 0);
        benchmark::DoNotOptimize(element);
        pool.Free(element);
    }
}

void BM_DynamicFreeListPair(benchmark::State& state) {
    zund::DynamicFreeListAllocator pool;
    pool.Initialize(nullptr, 32, 64);
    // Several chunks, so that Free has a chain to search.
    for (int i = 0; i < 64 * 7; ++i) {
        benchmark::DoNotOptimize(pool.Allocate(32, 0, 0));
    }
    zund::Allocator* allocator = &pool;
    for (auto _ : state) {
        benchmark::DoNotOptimize(allocator);
        void* element = zund::Allocator::Allocate(allocator, 32, 0, 0);
        benchmark::DoNotOptimize(element);
        zund::Allocator::Free(allocator, element);
    }
}

} // namespace

BENCHMARK(BM_MallocEntryPoint);
BENCHMARK(BM_MallocVirtualSlot);
BENCHMARK(BM_FreeListPairThroughEntryPoints);
BENCHMARK(BM_FreeListPairDirect);
BENCHMARK(BM_DynamicFreeListPair);
