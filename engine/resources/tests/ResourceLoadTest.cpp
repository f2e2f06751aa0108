/*
 * Drives the manager's request, load, release, unload and clear paths with the workers running.
 * The shared database chains "raw" to the gated "sheet" through its group g2, and it adds entries
 * whose paths are remote, memory, file and missing. The tests step the manager with update,
 * pumpUntil or synchronize while watching each entry's state, pendingOp, job and lastLoadResult
 * and each group's refCount. GatedResource holds workers inside their load, so a release, cancel
 * or unload can be timed against a queued or running job. The last tests cover the worker threads'
 * names and nice values, URL scheme parsing, and readFileToBuffer.
 */
#include "engine/resources/ResourcePaths.h"
#include "engine/resources/tests/ResourceFixture.h"

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <chrono>
#include <thread>

namespace dwen {
namespace {

using testing::GatedResource;

class ResourceLoad : public testing::ResourceTest {
protected:
    // raw (g1) depends on sheet (g2, gated) three times; inline and http in g3.
    void loadFixture(int minRefCount2 = 0) {
        // minRefCount2 sets g2's minimum, so one test can keep g2's objects after release. The
        // "file" entry points at data.bin inside the temporary directory, which one test writes
        // first.
        const std::string text = std::string(R"json({"resources": [
            {"id": "raw", "type": "RawResource", "contentType": 1, "content": "abc", "groupId": "g1",
             "dependencies": [{"id": "sheet", "refCount": 3}]},
            {"id": "sheet", "type": "SpriteSheet", "contentType": 1, "content": "s", "groupId": "g2"},
            {"id": "other", "type": "SpriteSheet", "contentType": 1, "content": "o", "groupId": "g2"},
            {"id": "web", "type": "RawResource", "path": "http://x", "groupId": "g3"},
            {"id": "memory", "type": "RawResource", "path": "mem://4096", "groupId": "g3"},
            {"id": "file", "type": "RawResource", "path": "file://)json") + directory_ + R"json(/data.bin", "groupId": "g4"},
            {"id": "missing", "type": "RawResource", "path": "nothing.bin", "groupId": "g5"}
          ], "resourceGroups": [
            {"id": "g1", "resourceCount": 1, "minRefCount": 0},
            {"id": "g2", "resourceCount": 2, "minRefCount": )json" + std::to_string(minRefCount2) + R"json(},
            {"id": "g3", "resourceCount": 2, "minRefCount": 0},
            {"id": "g4", "resourceCount": 1, "minRefCount": 0},
            {"id": "g5", "resourceCount": 1, "minRefCount": 0}]})json";
        // ASSERT inside a void helper only returns from the helper, and gtest then marks the test
        // as failed.
        ASSERT_EQ(loadDatabase(text), 0u);
    }
    const ResourceGroup* group(const char* name) { return manager().findGroup(id(name)); }
};

TEST_F(ResourceLoad, InlineRawGoesThroughEveryState) {
    loadFixture();
    // The handle is built from the id alone; requestResource binds it to the entry's object.
    ResourceHandle<Resource> handle(id("raw"));
    ResourceEntry* raw = entry("raw");
    ResourceEntry* sheet = entry("sheet");
    ASSERT_EQ(manager().requestResource(id("raw"), &handle), 0u);
    // g2 declares two resources, so "other" must be requested as well before the group can count
    // as complete.
    ASSERT_EQ(manager().requestResource(id("other"), nullptr), 0u); // g2 complete
    // Right after the request, raw already has an object, in Created with a Load pending, and the
    // handle points at that object before any loading.
    EXPECT_EQ(raw->state, ResourceState::Created);
    EXPECT_EQ(raw->pendingOp, ResourcePendingOp::Load);
    EXPECT_EQ(handle.get(), raw->resource);
    // The dependency is held three times while raw loads (plus nothing else).
    EXPECT_EQ(group("g2")->refCount, 3);
    // g1 holds the one reference made by the request for raw.
    EXPECT_EQ(group("g1")->refCount, 1);
    ASSERT_TRUE(pumpUntil([&] { return raw->state == ResourceState::Loading; }));
    // While raw is still Loading, resolving the handle fails with this code; the same call
    // succeeds once raw is Ready.
    EXPECT_EQ(manager().resolveResourceHandle(&handle), 0x80650009u);
    ASSERT_TRUE(pumpUntil([&] { return raw->state == ResourceState::Ready; }));
    EXPECT_EQ(sheet->state, ResourceState::Ready);
    EXPECT_EQ(manager().resolveResourceHandle(&handle), 0u);
    auto* loaded = static_cast<RawResource*>(handle.get());
    ASSERT_EQ(loaded->size(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded->data()), 3), "abc");
    EXPECT_EQ(group("g2")->refCount, 0); // released once raw was ready
    EXPECT_EQ(raw->pendingOp, ResourcePendingOp::None);
}

// The gate holds sheet's worker. raw reaches Loaded but cannot become Ready until its dependency
// group g2 is loaded.
TEST_F(ResourceLoad, WaitsInLoadedUntilTheDependencyGroupIsLoaded) {
    loadFixture();
    GatedResource::gated = true;
    ResourceHandle<Resource> handle(id("raw"));
    ASSERT_EQ(manager().requestResource(id("raw"), &handle), 0u);
    ResourceEntry* raw = entry("raw");
    ASSERT_TRUE(pumpUntil([&] { return raw->state == ResourceState::Loaded; }));
    // This waits until the worker for sheet is actually inside the gated load.
    ASSERT_TRUE(GatedResource::entered.Wait(zund::concurrency::kWaitForever));
    // Twenty extra updates show that raw does not advance while the dependency is held.
    for (int i = 0; i < 20; ++i) {
        manager().update();
    }
    EXPECT_EQ(raw->state, ResourceState::Loaded);
    EXPECT_EQ(manager().resolveResourceHandle(&handle), 0u); // state 3 resolves
    // The three references that raw holds on g2 stay in place while it waits.
    EXPECT_EQ(group("g2")->refCount, 3);
    GatedResource::proceed.Signal();
    // "other" is in g2 but never requested: g2 cannot be complete, so raw waits on.
    EXPECT_TRUE(pumpUntil([&] { return entry("sheet")->state == ResourceState::Ready; }));
    EXPECT_EQ(raw->state, ResourceState::Loaded);
    ASSERT_EQ(manager().requestResource(id("other"), nullptr), 0u);
    // synchronize runs until "other" loads and g2 completes, and that finally lets raw reach Ready
    // and release g2.
    manager().synchronize();
    EXPECT_EQ(raw->state, ResourceState::Ready);
    EXPECT_EQ(group("g2")->refCount, 0);
}

TEST_F(ResourceLoad, ReleaseToMinimumZeroDestroysAfterThePumpUnlessRequestedAgain) {
    loadFixture();
    {
        ResourceHandle<Resource> handle(id("sheet"));
        ASSERT_EQ(manager().requestResource(id("sheet"), &handle), 0u);
        manager().synchronize();
        EXPECT_EQ(entry("sheet")->state, ResourceState::Ready);
    }
    EXPECT_EQ(entry("sheet")->pendingOp, ResourcePendingOp::Unload);
    EXPECT_EQ(manager().unloadQueueSize(), 1u);
    ResourceHandle<Resource> again(id("sheet"));
    // A new request made before the pump runs cancels the pending unload, so the object is kept
    // and never destroyed.
    ASSERT_EQ(manager().requestResource(id("sheet"), &again), 0u);
    EXPECT_EQ(entry("sheet")->pendingOp, ResourcePendingOp::None);
    manager().synchronize();
    EXPECT_EQ(entry("sheet")->state, ResourceState::Ready);
    EXPECT_EQ(GatedResource::destroyed, 0);
    // Dropping the last reference again and pumping now unloads and destroys the object once, and
    // the entry leaves g2's entry list.
    again.reset();
    manager().synchronize();
    EXPECT_EQ(entry("sheet")->state, ResourceState::NoObject);
    EXPECT_EQ(entry("sheet")->resource, nullptr);
    EXPECT_EQ(GatedResource::unloads, 1);
    EXPECT_EQ(GatedResource::destroyed, 1);
    EXPECT_TRUE(group("g2")->entries.empty());
}

TEST_F(ResourceLoad, ReleaseToMinimumOneUnloadsButKeepsObjects) {
    loadFixture(1);
    // The group's own minimum reference plus two.
    ResourceHandle<Resource> base(id("sheet"));
    ASSERT_EQ(manager().requestResource(id("sheet"), &base), 0u);
    ResourceHandle<Resource> first = base;
    ResourceHandle<Resource> second = base;
    manager().synchronize();
    // The request and the two copies give 3.
    EXPECT_EQ(group("g2")->refCount, 3);
    // The count goes from 3 to 2 with no unload queued, then from 2 to 1, which equals
    // minRefCount, and that queues the unload.
    second.reset();
    EXPECT_EQ(manager().unloadQueueSize(), 0u);
    first.reset();
    EXPECT_EQ(manager().unloadQueueSize(), 1u);
    manager().synchronize();
    // With a minimum of 1, the unload returns the entry to Created and keeps its object, so a
    // later load needs no new object.
    EXPECT_EQ(entry("sheet")->state, ResourceState::Created);
    EXPECT_NE(entry("sheet")->resource, nullptr);
    EXPECT_EQ(GatedResource::unloads, 1);
    EXPECT_EQ(GatedResource::destroyed, 0);
}

TEST_F(ResourceLoad, FailuresReturnTheEntryToCreated) {
    loadFixture();
    // An empty data.bin lets the "file" entry load a zero-byte file.
    write("data.bin", "");
    ResourceHandle<Resource> web(id("web"));
    ResourceHandle<Resource> file(id("file"));
    ResourceHandle<Resource> missing(id("missing"));
    ASSERT_EQ(manager().requestResource(id("web"), &web), 0u);
    // update returns the failure of the web load, and the entry goes back to Created with nothing
    // pending, so a new request can retry.
    EXPECT_EQ(manager().update(), 0x80000005u);
    EXPECT_EQ(entry("web")->state, ResourceState::Created);
    EXPECT_EQ(entry("web")->pendingOp, ResourcePendingOp::None);
    // "mem://" would copy from an address taken from the data file: refused like the network schemes.
    ResourceHandle<Resource> memory(id("memory"));
    ASSERT_EQ(manager().requestResource(id("memory"), &memory), 0u);
    EXPECT_EQ(manager().update(), 0x80000005u);
    EXPECT_EQ(entry("memory")->state, ResourceState::Created);
    EXPECT_EQ(entry("memory")->lastLoadResult, 0x80000005u);
    // "file://" opens the text after the prefix.
    ASSERT_EQ(manager().requestResource(id("file"), &file), 0u);
    manager().synchronize();
    EXPECT_EQ(entry("file")->state, ResourceState::Ready);
    // An empty file loads as a raw resource of size 0, not as a failure.
    EXPECT_EQ(static_cast<RawResource*>(file.get())->size(), 0u);
    ASSERT_EQ(manager().requestResource(id("missing"), &missing), 0u);
    zund::Result failure = 0;
    // Whichever update handles the missing file returns the failure, so the loop keeps the last
    // failing result until the manager has no work left.
    while (manager().hasWork()) {
        const zund::Result result = manager().update();
        if (zund::IsFailure(result)) {
            failure = result;
        }
    }
    EXPECT_EQ(failure, 0x80000008u);
    EXPECT_EQ(entry("missing")->lastLoadResult, 0x80000008u);
    EXPECT_EQ(entry("missing")->state, ResourceState::Created);
    EXPECT_EQ(entry("missing")->pendingOp, ResourcePendingOp::None);
}

// There are five single-entry groups, so each sheet loads on its own and none waits on a group.
TEST_F(ResourceLoad, LastReleaseBeforeTheJobStartsCancelsIt) {
    std::string text = R"({"resources": [)";
    for (int i = 0; i < 5; ++i) {
        text += std::string(i ? "," : "") + R"({"id": "s)" + std::to_string(i) +
                R"(", "type": "SpriteSheet", "contentType": 1, "content": "x", "groupId": "g)" + std::to_string(i) + R"("})";
    }
    text += R"(], "resourceGroups": [)";
    for (int i = 0; i < 5; ++i) {
        text += std::string(i ? "," : "") + R"({"id": "g)" + std::to_string(i) + R"(", "resourceCount": 1, "minRefCount": 0})";
    }
    ASSERT_EQ(loadDatabase(text + "]}"), 0u);
    GatedResource::gated = true;
    std::vector<ResourceHandle<Resource>> handles;
    handles.reserve(5);
    for (int i = 0; i < 5; ++i) {
        const std::string name = "s" + std::to_string(i);
        handles.emplace_back(id(name.c_str()));
        ASSERT_EQ(manager().requestResource(id(name.c_str()), &handles.back()), 0u);
    }
    // Four workers held at the gate, the fifth job queued.
    ASSERT_TRUE(pumpUntil([&] { return entry("s4")->job != nullptr; }, 200));
    // One queued job means four workers hold gated loads and s4 is still waiting for a free
    // worker.
    ASSERT_TRUE(pumpUntil([&] { return manager().workers().QueueCount() == 1; }));
    handles[4].reset();
    // Dropping the last handle marks the unstarted job as cancelled rather than removing it from
    // the queue.
    EXPECT_EQ(entry("s4")->job->cancel.load(), 1u);
    GatedResource::proceed.Signal();
    manager().update(); // the unload waits for the job
    EXPECT_EQ(entry("s4")->job, nullptr);
    // The cancelled job never loaded, so there was nothing to unload, but the object is still
    // destroyed once.
    EXPECT_EQ(GatedResource::unloads, 0);
    EXPECT_EQ(GatedResource::destroyed, 1);
    EXPECT_EQ(entry("s4")->state, ResourceState::NoObject);
    manager().synchronize();
    // Only the four jobs that had started ran their load.
    EXPECT_EQ(GatedResource::loads, 4);
}

// The group falls to its minimum while the job runs: the unload waits for the worker, then unloads and
// destroys the object once.
TEST_F(ResourceLoad, UnloadWhileJobRuns) {
    loadFixture();
    GatedResource::gated = true;
    ResourceHandle<Resource> handle(id("sheet"));
    ASSERT_EQ(manager().requestResource(id("sheet"), &handle), 0u);
    // Waiting for both the job and entered ensures that the worker is inside the gated load before
    // the handle is dropped.
    ASSERT_TRUE(pumpUntil([&] { return entry("sheet")->job != nullptr; }));
    ASSERT_TRUE(GatedResource::entered.Wait(zund::concurrency::kWaitForever));
    handle.reset();
    // The gate is opened from another thread after 20 ms, because the update call below blocks on
    // the running job and cannot open it itself.
    std::thread opener([] {
        usleep(20000);
        GatedResource::proceed.Signal();
    });
    manager().update();
    opener.join();
    EXPECT_EQ(GatedResource::loads, 1);
    EXPECT_EQ(GatedResource::unloads, 1);
    EXPECT_EQ(GatedResource::destroyed, 1);
    EXPECT_EQ(entry("sheet")->job, nullptr);
    EXPECT_EQ(entry("sheet")->state, ResourceState::NoObject);
    manager().synchronize();
    // Further pumping does not destroy the object a second time.
    EXPECT_EQ(GatedResource::destroyed, 1);
}

// a depends on b and b depends on a, in separate groups, so each can finish only once the other's
// group is loaded.
TEST_F(ResourceLoad, GroupCyclesAreNotFollowedForever) {
    ASSERT_EQ(loadDatabase(R"({"resources": [
        {"id": "a", "type": "RawResource", "contentType": 1, "content": "a", "groupId": "ga", "dependencies": [{"id": "b", "refCount": 1}]},
        {"id": "b", "type": "RawResource", "contentType": 1, "content": "b", "groupId": "gb", "dependencies": [{"id": "a", "refCount": 1}]}],
        "resourceGroups": [{"id": "ga", "resourceCount": 1, "minRefCount": 0}, {"id": "gb", "resourceCount": 1, "minRefCount": 0}]})"),
              0u);
    ResourceHandle<Resource> handle(id("a"));
    ASSERT_EQ(manager().requestResource(id("a"), &handle), 0u);
    ASSERT_TRUE(pumpUntil([&] { return entry("a")->state == ResourceState::Loaded && entry("b")->state == ResourceState::Loaded; }));
    // A hundred more updates show that the cycle neither finishes nor stops the pump.
    for (int i = 0; i < 100; ++i) {
        manager().update();
    }
    // Each waits for the other's group: both stay loaded but unfinished, and the pump keeps running.
    EXPECT_EQ(entry("a")->state, ResourceState::Loaded);
    EXPECT_TRUE(manager().isGroupBusy(entry("a")->group, false));
}

// A resource waiting for a group that can never be loaded fails instead of waiting for ever, and
// synchronize returns: the group's member failed (its code is passed on), the group's count exceeds its
// entries, or a member of the group is never requested.
TEST_F(ResourceLoad, WaitsForGroupsThatCannotLoadEnd) {
    // The first row passes on the member's own file-open code, and the other two rows get the same
    // code as each other.
    const struct {
        const char* name;
        const char* dependency; // the "dep" entry, then what else group "gd" holds
        const char* groups;
        zund::Result userResult;
    } rows[] = {
        {"failed member", R"({"id": "dep", "type": "RawResource", "path": "missing.bin", "groupId": "gd"})",
         R"({"id": "gd", "resourceCount": 1, "minRefCount": 0})", 0x80000008},
        {"count above the entries", R"({"id": "dep", "type": "RawResource", "contentType": 1, "content": "d", "groupId": "gd"})",
         R"({"id": "gd", "resourceCount": 2, "minRefCount": 0})", 0x80650020},
        {"member never requested",
         R"({"id": "dep", "type": "RawResource", "contentType": 1, "content": "d", "groupId": "gd"},
            {"id": "other", "type": "RawResource", "contentType": 1, "content": "o", "groupId": "gd"})",
         R"({"id": "gd", "resourceCount": 2, "minRefCount": 0})", 0x80650020},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // clear empties the manager between rows, so each row's database starts from nothing.
        manager().clear();
        ASSERT_EQ(loadDatabase(std::string(R"({"resources": [)") + row.dependency + R"(,
            {"id": "user", "type": "RawResource", "contentType": 1, "content": "u", "groupId": "gu",
             "dependencies": [{"id": "dep", "refCount": 1}]}],
            "resourceGroups": [)" + row.groups + R"(, {"id": "gu", "resourceCount": 1, "minRefCount": 0}]})"),
                  0u);
        ResourceHandle<Resource> handle(id("user"));
        ASSERT_EQ(manager().requestResource(id("user"), &handle), 0u);
        // synchronize has to return, and hasWork must be false after it, so the wait ended instead
        // of spinning.
        manager().synchronize();
        EXPECT_FALSE(manager().hasWork());
        EXPECT_TRUE(entry("user")->loadFailed());
        EXPECT_EQ(entry("user")->lastLoadResult, row.userResult);
        // A new request tries again.
        ASSERT_EQ(manager().requestResource(id("user"), &handle), 0u);
        // A request after the failure queues a fresh Load.
        EXPECT_EQ(entry("user")->pendingOp, ResourcePendingOp::Load);
        // Releasing and pumping leaves nothing pending before the next row clears the manager.
        handle.reset();
        manager().synchronize();
    }
}

// clear unloads what was loaded and destroys every object, also those of a database whose load failed.
TEST_F(ResourceLoad, ClearDestroysEveryObject) {
    // top depends on low, in separate groups with minimum 0, while idle's group has a minimum of
    // 1.
    ASSERT_EQ(loadDatabase(R"({"resources": [
        {"id": "top", "type": "SpriteSheet", "contentType": 1, "content": "t", "groupId": "gt", "dependencies": [{"id": "low", "refCount": 1}]},
        {"id": "low", "type": "SpriteSheet", "contentType": 1, "content": "l", "groupId": "gl"},
        {"id": "idle", "type": "SpriteSheet", "contentType": 1, "content": "i", "groupId": "gi"}],
        "resourceGroups": [{"id": "gt", "resourceCount": 1, "minRefCount": 0}, {"id": "gl", "resourceCount": 1, "minRefCount": 0},
                           {"id": "gi", "resourceCount": 1, "minRefCount": 1}]})"),
              0u);
    ResourceHandle<Resource> top(id("top"));
    ASSERT_EQ(manager().requestResource(id("top"), &top), 0u);
    manager().synchronize();
    ASSERT_EQ(entry("top")->state, ResourceState::Ready);
    top.reset(); // a handle may not outlive the database's objects
    ResourceHandle<Resource> idle(id("idle"));
    ASSERT_EQ(manager().requestResource(id("idle"), &idle), 0u); // an object that never loads
    idle.reset();
    // Nothing holds "low" once "top" is ready: the pump already unloaded and destroyed it.
    EXPECT_EQ(GatedResource::unloads, 1);
    EXPECT_EQ(GatedResource::destroyed, 1);
    // A failed database load keeps the objects made so far (a running scene may use them) but forgets them.
    EXPECT_NE(loadDatabase(R"({"resources": [{"id": "x", "type": "Nothing"}], "resourceGroups": []})"), 0u);
    EXPECT_TRUE(manager().entries().empty());
    EXPECT_EQ(GatedResource::destroyed, 1);
    // clear unloads top, which is the second unload after low's. It destroys top and idle,
    // bringing destructions to 3, while idle, which never loaded, needs no unload.
    manager().clear();
    EXPECT_EQ(GatedResource::unloads, 2);
    EXPECT_EQ(GatedResource::destroyed, 3);
}

// The nice values of the threads named as the workers (each thread names itself once it runs).
std::vector<std::string> workerNiceValues() {
    std::vector<std::string> nices;
    // Each entry under /proc/self/task is one thread of this process.
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* task = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        // A thread's comm holds at most 15 characters, so the name is compared in its truncated
        // form.
        if (name != "Resource loadin") {
            continue;
        }
        std::ifstream stat(std::string("/proc/self/task/") + task->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        // The thread name in stat is in parentheses and may contain spaces, so parsing starts two
        // characters past the last ')', at field 3.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        // Reading fields 3 to 19 leaves field 19 in field.
        for (int i = 3; i <= 19; ++i) {
            fields >> field; // field 19 is the nice value
        }
        nices.push_back(field);
    }
    closedir(tasks);
    return nices;
}

TEST_F(ResourceLoad, WorkersAreNamedAndNiced) {
    std::vector<std::string> nices;
    // The workers name and nice themselves as they start; the deadline only catches a hang.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // The threads are listed again every millisecond until four worker threads appear.
    while (nices.size() != 4 && std::chrono::steady_clock::now() < giveUp) {
        usleep(1000);
        nices = workerNiceValues();
    }
    // Each of the four workers must have lowered its priority to nice 1.
    EXPECT_EQ(nices, std::vector<std::string>(4, "1"));
}

TEST(ResourcePaths, SchemesAndJoins) {
    // parseUrlScheme splits off the recognised schemes and returns the text after "://" as rest.
    EXPECT_EQ(parseUrlScheme("https://a/b").kind, Url::kHttps);
    EXPECT_STREQ(parseUrlScheme("https://a/b").rest, "a/b");
    EXPECT_EQ(parseUrlScheme("http://a").kind, Url::kHttp);
    EXPECT_EQ(parseUrlScheme("mem://1").kind, Url::kMemory);
    EXPECT_EQ(parseUrlScheme("host://1").kind, Url::kHost);
    EXPECT_STREQ(parseUrlScheme("file:///x").rest, "/x");
    EXPECT_EQ(parseUrlScheme("files://x").kind, Url::kUnknown);
    EXPECT_EQ(parseUrlScheme("files://x").rest, nullptr);
    // parseUrl instead treats an unrecognised scheme as a file path and keeps the whole text as
    // rest.
    EXPECT_EQ(parseUrl("files://x").kind, Url::kFile);
    EXPECT_STREQ(parseUrl("files://x").rest, "files://x");
}

TEST_F(ResourceLoad, ReadFileToBufferEndsWithANul) {
    std::uint8_t* bytes = nullptr;
    // size is preset to 7 so the test can see it overwritten with 0.
    std::uint32_t size = 7;
    ASSERT_EQ(readFileToBuffer(write("empty", "").c_str(), &bytes, &size), 0u);
    EXPECT_EQ(size, 0u);
    // A NUL follows the data even for an empty file, so bytes[0] exists and reads as 0.
    EXPECT_EQ(bytes[0], 0);
    // The buffer is 64-byte aligned.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % 64, 0u);
    // The caller owns the buffer and frees it through the global allocator.
    zund::Allocator::Free(zund::g_globalAllocator, bytes);
    // The path's doubled slash and "./" are left for the OS to resolve. Before x is written, the
    // call returns the file-open failure code.
    ASSERT_EQ(readFileToBuffer((directory_ + "//./" + "x").c_str(), &bytes, &size), 0x80000008u);
    write("x", "12345");
    ASSERT_EQ(readFileToBuffer((directory_ + "//./x").c_str(), &bytes, &size), 0u);
    EXPECT_EQ(size, 5u);
    // STREQ works only because of the NUL written after the five bytes.
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes), "12345");
    zund::Allocator::Free(zund::g_globalAllocator, bytes);
}

} // namespace
} // namespace dwen
