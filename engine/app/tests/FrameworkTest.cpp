/*
 * Tests the framework application's per-frame resource budget and the loop that spends it, using a
 * clock that advances a fixed step on each read so that every read is counted and every elapsed
 * time is exact. The Framework fixture writes a small resource database and requests every entry,
 * so the resource manager has pending work for the pump. Other tests read thread names and nice
 * levels from /proc, check that a node marked destroyed leaves the world at the end of a frame,
 * and check a shutdown followed by a second start.
 */
#include "engine/app/tests/FrameworkFixture.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneDescription.h"
#include "engine/scene/World.h"

#include <sys/resource.h>
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace dwen {
namespace {

using testing::FrameworkTest;

// Each reading moves the time on by a fixed step.
class SteppingClock final : public FrameClock {
public:
    // Pre-increments, so the first read already returns one step (1000000 by default), and two
    // successive reads always differ by exactly `step`.
    std::uint64_t now() override {
        ++reads;
        return time += step;
    }
    void sleep(std::uint64_t) override {}
    void spin(std::uint64_t) override {}
    void yield() override {}
    std::uint64_t time = 0;
    std::uint64_t step = 1000000;
    int reads = 0;
};

// The budget is the fraction of what is left of the period once the frame's busy time (frame time
// minus waiting minus pumping) is taken off, clamped at zero.
TEST(FrameworkBudget, WorkedExamples) {
    // 16.7 ms frame, 10 ms of it waiting, 2 ms pumping: busy 4.67 ms, 70 % of 12 ms.
    EXPECT_EQ(FrameworkApplication::computeResourceBudget(16666667, 10000000, 2000000, 16666667, 0.7f), 8400000u);
    // A 20 ms frame with no waiting is busier than the 16.7 ms period, so nothing is left over.
    EXPECT_EQ(FrameworkApplication::computeResourceBudget(20000000, 0, 0, 16666667, 0.7f), 0u);
    // A frame exactly one period long with no waiting leaves zero, not a small remainder.
    EXPECT_EQ(FrameworkApplication::computeResourceBudget(16666667, 0, 0, 16666667, 0.7f), 0u);
    // A pump longer than the frame's work leaves no work at all.
    EXPECT_EQ(FrameworkApplication::computeResourceBudget(5000000, 1000000, 9000000, 10000000, 0.5f), 5000000u);
}

class Framework : public FrameworkTest {
protected:
    // Queues `count` inline raw resources for loading.
    void queueLoads(int count) {
        // Each resource r<i> is inline raw content in its own group g<i>, a group that holds one
        // resource and has a minimum reference count of zero.
        std::string json = R"({"resources": [)";
        for (int i = 0; i < count; ++i) {
            json += std::string(i ? "," : "") + R"({"id": "r)" + std::to_string(i) +
                    R"(", "type": "RawResource", "contentType": 1, "content": "x", "groupId": "g)" +
                    std::to_string(i) + R"("})";
        }
        json += R"(], "resourceGroups": [)";
        for (int i = 0; i < count; ++i) {
            json += std::string(i ? "," : "") + R"({"id": "g)" + std::to_string(i) +
                    R"(", "resourceCount": 1, "minRefCount": 0})";
        }
        json += "]}";
        const std::string path = root + "/deps.json";
        std::ofstream(path) << json;
        // Every resource is requested and its handle is kept in `handles`, so the loads stay
        // queued until the test ends.
        ASSERT_EQ(g_resourceManager->loadDatabase(path.c_str()), 0u);
        handles.resize(count);
        for (int i = 0; i < count; ++i) {
            const Identifier id = g_identifierTable->intern("r" + std::to_string(i));
            ASSERT_EQ(g_resourceManager->requestResource(id, &handles[i]), 0u);
        }
    }
    void TearDown() override {
        // The handles are released before the base fixture's teardown runs.
        handles.clear();
        FrameworkTest::TearDown();
    }
    std::vector<ResourceHandle<Resource>> handles;
};

TEST_F(Framework, OverrunFramePumpsExactlyOneStep) {
    queueLoads(4);
    SteppingClock clock;
    application.clock = &clock;
    application.resourceBudgetEnabled = 1;
    application.resourceBudgetFraction = 0.7f;
    application.previousFrameTime = 0;
    application.lastFrameTime = 20000000;
    application.frameWaitTime = 0;
    application.framePeriod = 16666667;
    // Cleared so that the value checked at the end can only come from this frame's pump.
    g_resourceManager->lastPumpTimeNs = 0;
    application.updateFramework(0.016f);
    EXPECT_EQ(s_resourceBudget, 0u);
    // Start, one look at the budget after the single step, end.
    EXPECT_EQ(clock.reads, 3);
    // A single step does not finish all four queued loads.
    EXPECT_TRUE(g_resourceManager->hasWork());
    EXPECT_EQ(g_resourceManager->lastPumpTimeNs, 2000000u);
}

TEST_F(Framework, PumpStopsOnceTheBudgetIsSpent) {
    queueLoads(8);
    SteppingClock clock;
    application.clock = &clock;
    s_resourceBudget = 2500000; // 2.5 steps of the clock
    application.resourceBudgetEnabled = 0;
    application.pumpResources();
    // Steps at +0, after +1 ms and +2 ms; +3 ms is past the budget.
    EXPECT_EQ(clock.reads, 5);
    // The first read and the fifth read are four 1 ms steps apart.
    EXPECT_EQ(g_resourceManager->lastPumpTimeNs, 4000000u);
    // Points the application back at the real clock, because the local SteppingClock is destroyed
    // when the test returns.
    application.clock = &monotonicFrameClock();
}

// Thread name -> nice level of each thread of this process.
std::map<std::string, std::vector<int>> threadLevels() {
    std::map<std::string, std::vector<int>> levels;
    // Returns an empty map when the task directory cannot be opened. Each entry in it is a thread
    // id of this process.
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return levels;
    }
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::string name;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::getline(comm, name);
        // Threads that share a name are grouped under that name. With PRIO_PROCESS and a thread
        // id, getpriority returns that thread's own nice level on Linux.
        levels[name].push_back(getpriority(PRIO_PROCESS, std::stoi(entry->d_name)));
    }
    closedir(tasks);
    return levels;
}

TEST_F(Framework, ThreadsCarryTheirNamesAndLevels) {
    // Threads name themselves once running; names are cut to 15 characters by the kernel.
    std::map<std::string, std::vector<int>> levels;
    // Polls every 10 ms for up to two minutes until one file utils thread and four loading threads
    // are visible. Using operator[] in the check only adds empty entries.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < giveUp) {
        levels = threadLevels();
        if (levels["File utils thre"].size() == 1 && levels["Resource loadin"].size() == 4) {
            break;
        }
        usleep(10000);
    }
    ASSERT_EQ(levels["File utils thre"].size(), 1u);
    EXPECT_EQ(levels["File utils thre"][0], 15);
    ASSERT_EQ(levels["Resource loadin"].size(), 4u);
    for (const int level : levels["Resource loadin"]) {
        EXPECT_EQ(level, 1);
    }
}

TEST_F(Framework, WorldRootAndMarkedNodesAtTheEndOfTheFrame) {
    ASSERT_NE(g_world, nullptr);
    EXPECT_STREQ(g_world->root.name().getString(), "World Root");
    WorldNode* node = WorldNode::createOrNull();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(g_world->root.addChild(node), 0u);
    // A node marked destroyed stays attached to its parent until the frame ends.
    node->markDestroyed();
    EXPECT_EQ(node->parent(), &g_world->root);
    application.updateFramework(0.016f);
    EXPECT_EQ(g_world->root.firstChild(), nullptr);
}

TEST_F(Framework, SecondStartAfterShutdown) {
    // A shutdown clears the global manager, the global world and the node description allocator.
    ASSERT_EQ(application.shutdownFramework(), 0u);
    EXPECT_EQ(g_resourceManager, nullptr);
    EXPECT_EQ(g_world, nullptr);
    // Node descriptions come from the framework's pool while it runs.
    EXPECT_EQ(WorldNodeDescription::s_allocator, nullptr);
    ASSERT_EQ(application.initFramework(), 0u);
    EXPECT_NE(WorldNodeDescription::s_allocator, nullptr);
    // After the restart, node descriptions come from a pool that is not the global allocator.
    EXPECT_NE(WorldNodeDescription::s_allocator, zund::g_globalAllocator);
    testing::InstallBootPackage(root, "second = true", "Scene");
    ASSERT_EQ(bootApplication(settings), 0u);
    ASSERT_EQ(startProject(settings), 0u);
    // Booting a second package after the restart works, and the value set by its script can be
    // read back.
    EXPECT_EQ(global("second"), "true");
}

} // namespace
} // namespace dwen
