// A pump step on the main thread that only polls a running load job (goal: at most 2 us).
#include "base/concurrency/Event.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/ClassAllocator.h"
#include "engine/scene/FactoryRegistry.h"

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

namespace {

// A load held on a worker until the benchmark ends.
class HeldResource final : public dwen::Resource {
    DWEN_CLASS_ALLOCATOR(HeldResource)

public:
    // The worker blocks here until release is signalled, which keeps the job running for the whole
    // timed loop.
    zund::Result loadFromMemory(const void*, std::uint32_t) override {
        release.Wait(zund::concurrency::kWaitForever);
        return 0;
    }
    zund::Result unload() override { return 0; }

    // One event shared by every HeldResource. It is initialised before any request is made.
    inline static zund::concurrency::Event release;
};

void BM_PumpStepPollingARunningJob(benchmark::State& state) {
    zund::g_globalAllocator = zund::g_defaultAllocator;
    dwen::createIdentifierTable();
    dwen::createFactoryRegistries();
    dwen::g_resourceFactoryRegistry->registerFactory(
        dwen::newFactory<dwen::ResourceFactory<dwen::Resource, HeldResource>>(11u, zund::g_globalAllocator, 8u));
    dwen::createResourceManager();
    dwen::ResourceManager& manager = *dwen::g_resourceManager;
    manager.startLoadingWorkers();
    // Manual reset keeps the event signalled once set, so any wait that follows also returns.
    HeldResource::release.Init(zund::concurrency::Event::kManualReset);
    const dwen::Identifier id = dwen::g_identifierTable->intern("held");
    dwen::ResourceContent content;
    content.contentType = dwen::ResourceContent::kInline;
    // Four inline zero bytes serve as the content passed to the load.
    content.bytes.assign(4, 0);
    manager.setGroup(id, 1, 0);
    manager.addEntry(id, dwen::ResourceKind::RawResource, std::move(content), id);
    {
        dwen::ResourceHandle<dwen::Resource> handle(id);
        manager.requestResource(id, &handle);
        dwen::ResourceEntry* entry = nullptr;
        manager.getEntry(id, &entry);
        // Pumps until a job is attached to the entry, so each timed update only polls a job that
        // is already running.
        while (entry->job == nullptr) {
            manager.update();
        }
        benchgoal::atMost(state, "us", 2);
        for (auto _ : state) {
            manager.update();
        }
        // Released before synchronize so the held load can return and the job can finish.
        HeldResource::release.Signal();
        manager.synchronize();
    }
    // A second synchronize after the handle has left its scope, before the manager is destroyed.
    manager.synchronize();
    dwen::destroyResourceManager();
    dwen::destroyFactoryRegistries();
    dwen::destroyIdentifierTable();
}
BENCHMARK(BM_PumpStepPollingARunningJob)->Unit(benchmark::kNanosecond);

} // namespace
