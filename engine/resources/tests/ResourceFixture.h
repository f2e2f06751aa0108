/*
 * Shared setup for the resource tests. Each test gets fresh factory registries, a manager rooted
 * at a new temporary directory, and, unless startWorkers_ is cleared before SetUp, running load
 * workers. GatedResource lets a test hold a worker inside loadFromMemory, and it counts loads,
 * unloads and destructions in static counters that reset clears for each test. TestMetaData keeps
 * the "volume" read from an entry's meta object. The helpers write files into the directory, load
 * a database from text, intern ids, look up entries, and step the manager's update until a
 * condition holds.
 */
#pragma once

#include "base/concurrency/Event.h"
#include "engine/resources/RawResource.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/tests/EngineDataFixture.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace dwen::testing {

// A kind whose worker load can be held at a gate; it counts loads, unloads and destructions.
class GatedResource final : public Resource {
    DWEN_CLASS_ALLOCATOR(GatedResource)

public:
    // Destructions are counted apart from unloads, so a test can tell an unload that keeps the
    // object from one that also destroys it.
    ~GatedResource() override { ++destroyed; }
    zund::Result loadFromMemory(const void*, std::uint32_t) override {
        // The signal comes before any blocking, so a test waiting on entered knows that a worker
        // is already inside the load.
        entered.Signal();
        if (gated.load()) {
            // A gated load stays here until proceed is signalled; TearDown signals it so that no
            // worker is left blocked.
            proceed.Wait(zund::concurrency::kWaitForever);
        }
        ++loads;
        return 0;
    }
    zund::Result unload() override {
        ++unloads;
        return 0;
    }

    // These statics are shared by every instance and by the worker threads, which is why they are
    // atomics and process-wide events.
    inline static std::atomic<bool> gated{false};
    inline static zund::concurrency::Event entered;
    inline static zund::concurrency::Event proceed;
    inline static std::atomic<int> loads{0};
    inline static std::atomic<int> unloads{0};
    inline static std::atomic<int> destroyed{0};

    static void reset() {
        gated = false;
        // entered auto-resets, so each Wait consumes one signal. proceed is manual-reset, so a
        // single Signal frees every gated worker and the gate stays open.
        entered.Init(zund::concurrency::Event::kAutoReset);
        proceed.Init(zund::concurrency::Event::kManualReset);
        loads = 0;
        unloads = 0;
        destroyed = 0;
    }
};

// Metadata of the sound kind that keeps its "volume".
class TestMetaData final : public ResourceMetaData {
    DWEN_CLASS_ALLOCATOR(TestMetaData)

public:
    // The metadata read reports getMemberFloat's result for "volume", which also sets the field.
    zund::Result readJson(json::ValueRef object) override { return json::getMemberFloat(object, "volume", &volume); }
    float volume = 0.0f;
};

// The registries with raw resources (kind 11), gated resources under the sprite-sheet kind (5) and sound
// metadata (9); the manager with its workers and a temporary directory for files.
class ResourceTest : public EngineDataTest {
protected:
    void SetUp() override {
        EngineDataTest::SetUp();
        GatedResource::reset();
        // mkdtemp rewrites the XXXXXX in place, so pattern then holds the name of the directory it
        // created.
        char pattern[] = "/tmp/dwen-resources-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        // The order is fixed: the registries exist before factories go into them, and the manager
        // is created only after all three factories are registered.
        createFactoryRegistries();
        g_resourceFactoryRegistry->registerFactory(
            newFactory<ResourceFactory<Resource, RawResource>>(11u, zund::g_globalAllocator, 512u));
        g_resourceFactoryRegistry->registerFactory(
            newFactory<ResourceFactory<Resource, GatedResource>>(5u, zund::g_globalAllocator, 64u));
        g_resourceMetaDataFactoryRegistry->registerFactory(
            newFactory<ResourceFactory<ResourceMetaData, TestMetaData>>(9u, zund::g_globalAllocator, 64u));
        createResourceManager();
        // resourceRoot takes directory_'s character buffer, which lives as long as the fixture.
        manager().resourceRoot = directory_.c_str();
        // startWorkers_ is read here inside SetUp, so a subclass has to change it before SetUp
        // runs.
        if (startWorkers_) {
            ASSERT_EQ(manager().startLoadingWorkers(), 0u);
        }
    }
    void TearDown() override {
        GatedResource::gated = false;
        // The gate is opened before the manager is destroyed, so any worker still held in
        // loadFromMemory can finish.
        GatedResource::proceed.Signal();
        destroyResourceManager();
        destroyFactoryRegistries();
        // The temporary directory is removed only after the manager and the registries are gone.
        std::filesystem::remove_all(directory_);
        EngineDataTest::TearDown();
    }

    ResourceManager& manager() { return *g_resourceManager; }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = directory_ + "/" + name;
        // An existing file of the same name is overwritten, and the full path is returned for the
        // caller to open.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    zund::Result loadDatabase(const std::string& text) {
        // Every database goes to the same file name, so each call replaces the text of the
        // previous one.
        return manager().loadDatabase(write("dependencies.json", text).c_str());
    }
    Identifier id(const char* text) { return g_identifierTable->intern(text); }
    ResourceEntry* entry(const char* text) {
        ResourceEntry* found = nullptr;
        // getEntry's result is ignored, and found stays null when the id has no entry, so callers
        // get null for unknown ids.
        manager().getEntry(id(text), &found);
        return found;
    }
    // Steps the pump until the predicate holds (at most `limit` steps, yielding between them).
    template <class Predicate> bool pumpUntil(Predicate done, int limit = 200000) {
        // The first 101 steps spin without pausing, and later steps sleep 50 µs so the workers get
        // time to run. With the default limit, that is at most 200000 update calls.
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            manager().update();
            if (i > 100) {
                usleep(50);
            }
        }
        // The predicate is checked once more after the final step, so a condition met by the last
        // update still counts.
        return done();
    }

    std::string directory_;
    // When true, SetUp starts the load workers and requires that to succeed.
    bool startWorkers_ = true;
};

} // namespace dwen::testing
