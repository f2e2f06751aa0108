// The framework's fixed orders: what a start that fails part-way keeps, the tear-down order seen by factories
// as they go, and the script "update" calls of a frame, which reach only objects in the world and active.
#include "engine/app/tests/FrameworkFixture.h"
#include "engine/app/tests/RefusingAllocator.h"
#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/localization/Localization.h"
#include "engine/resources/render/CameraList.h"
#include "engine/resources/render/SpriteBatcher.h"
#include "engine/scene/ClickableWorld.h"
#include "engine/scene/Identifier.h"
#include "engine/scene/SceneDescription.h"
#include "engine/scene/TextVariables.h"
#include "engine/scene/World.h"
#include "engine/scene/animation/AnimatablePropertyRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dwen {
namespace {

// One letter per framework object that exists, in creation order: Identifiers, Text variables, Animatable
// properties, resource Manager, script Runner, script-object Registry, node Descriptions, World,
// Localization, metadata/resource/description/component factory registries (m r d c), Batcher, Camera list,
// clicKable world.
std::string frameworkObjects() {
    const struct {
        bool present;
        char letter;
    } objects[] = {
        {g_identifierTable != nullptr, 'I'},
        {g_textVariables != nullptr, 'T'},
        {g_animatablePropertyRegistry != nullptr, 'A'},
        {g_resourceManager != nullptr, 'M'},
        {g_scriptRunner != nullptr, 'R'},
        {g_scriptObjectRegistry != nullptr, 'S'},
        {WorldNodeDescription::s_allocator != nullptr, 'D'},
        {g_world != nullptr, 'W'},
        {g_localization != nullptr, 'L'},
        {g_resourceMetaDataFactoryRegistry != nullptr, 'm'},
        {g_resourceFactoryRegistry != nullptr, 'r'},
        {g_componentDescriptionFactoryRegistry != nullptr, 'd'},
        {g_componentFactoryRegistry != nullptr, 'c'},
        {gfx::g_spriteBatcher != nullptr, 'B'},
        {gfx::g_cameraList != nullptr, 'C'},
        {g_clickableWorld != nullptr, 'K'},
    };
    std::string letters;
    for (const auto& object : objects) {
        if (object.present) {
            letters += object.letter;
        }
    }
    return letters;
}

std::vector<std::string>* s_factoryTearDowns = nullptr;

// A factory that makes nothing and notes, as it is destroyed, its name and the framework objects left.
template <class Base, class Key> class TearDownProbe final : public FactoryInterface<Base, Key> {
public:
    TearDownProbe(Key key, const char* name) : FactoryInterface<Base, Key>(key, nullptr), name_(name) {}
    ~TearDownProbe() override {
        if (s_factoryTearDowns != nullptr) {
            s_factoryTearDowns->push_back(name_ + ":" + frameworkObjects());
        }
    }
    zund::Result initializePool() override { return 0; }
    zund::Result destroyAllObjects() override { return 0; }
    zund::Result releasePool() override { return 0; }
    Base* create() override { return nullptr; }

private:
    std::string name_;
};

template <class Registry, class Key> void addProbe(Registry* registry, Key key, const char* name) {
    using Base = std::remove_pointer_t<decltype(registry->find(key)->create())>;
    ASSERT_EQ(registry->registerFactory(newFactory<TearDownProbe<Base, Key>>(key, name)), 0u) << name;
}

TEST(FrameworkStart, FailureKeepsWhatCameBeforeAndShutdownClearsIt) {
    zund::Allocator* saved = zund::g_globalAllocator;
    // The world record's size: the start fails there.
    testing::RefusingAllocator refusing(static_cast<std::uint32_t>(sizeof(World)));
    zund::g_globalAllocator = &refusing;
    testing::TestApplication application;
    // The world is made after the node descriptions and before the localization.
    EXPECT_EQ(application.initFramework(), zund::kResultOutOfMemory);
    EXPECT_EQ(frameworkObjects(), "ITAMRSD");
    EXPECT_EQ(application.shutdownFramework(), 0u);
    EXPECT_EQ(frameworkObjects(), "");
    zund::g_globalAllocator = saved;
}

class FrameworkOrder : public testing::FrameworkTest {};

TEST_F(FrameworkOrder, TearDownFollowsTheListedOrder) {
    // Probes replace two component factories and two resource factories, registered against the listed
    // order, beside unlisted keys that go last in their group.
    ASSERT_EQ(g_componentFactoryRegistry->unregisterFactory(COMPONENT_TYPE_CLICKABLE), 0u);
    ASSERT_EQ(g_componentFactoryRegistry->unregisterFactory(COMPONENT_TYPE_SCRIPT), 0u);
    addProbe(g_componentFactoryRegistry, static_cast<int>(COMPONENT_TYPE_CLICKABLE), "component 13");
    addProbe(g_componentFactoryRegistry, 50, "component 50");
    addProbe(g_componentFactoryRegistry, static_cast<int>(COMPONENT_TYPE_SCRIPT), "component 7");
    addProbe(g_componentDescriptionFactoryRegistry, 50, "description 50");
    ASSERT_EQ(g_resourceFactoryRegistry->unregisterFactory(11u), 0u);
    ASSERT_EQ(g_resourceFactoryRegistry->unregisterFactory(10u), 0u);
    addProbe(g_resourceFactoryRegistry, 11u, "resource 11");
    addProbe(g_resourceFactoryRegistry, 10u, "resource 10");
    addProbe(g_resourceMetaDataFactoryRegistry, 50u, "metadata 50");
    EXPECT_EQ(frameworkObjects(), "ITAMRSDWLmrdcBK");

    std::vector<std::string> tearDowns;
    s_factoryTearDowns = &tearDowns;
    ASSERT_EQ(application.shutdownFramework(), 0u);
    s_factoryTearDowns = nullptr;
    // Batcher, camera list and clickable world first; each registry empties and goes before the next one.
    const std::vector<std::string> expected = {
        "component 7:ITAMRSDWLmrdc",   "component 13:ITAMRSDWLmrdc", "component 50:ITAMRSDWLmrdc",
        "description 50:ITAMRSDWLmrd", "resource 10:ITAMRSDWLmr",    "resource 11:ITAMRSDWLmr",
        "metadata 50:ITAMRSDWLm",
    };
    EXPECT_EQ(tearDowns, expected);
    EXPECT_EQ(frameworkObjects(), "");
    // The fixture shuts down again: nothing is left to tear down.
}

TEST_F(FrameworkOrder, UpdateReachesOnlyObjectsInTheWorldAndActive) {
    testing::InstallBootPackage(root, R"(
Counter = setmetatable({}, {__index = WorldNode})
Counter.__index = Counter
calls = {}
function Counter:update(dt) calls[#calls + 1] = self.label end
local function counter(label)
  local node = WorldNode.create(Counter)
  node.label = label
  return node
end
active = counter('active') active:attachToWorld()
counter('outside')
disabled = counter('disabled') disabled:attachToWorld() disabled:disable()
local child = counter('childOfDisabled') disabled:addChildNode(child)
local gone = counter('detached') gone:attachToWorld() gone:detachFromWorld()
function frame() calls = {} end
function seen() table.sort(calls) return table.concat(calls, ' ') end
)",
                                 "Scene");
    ASSERT_EQ(bootApplication(settings), 0u);
    ASSERT_EQ(startProject(settings), 0u);
    const auto frame = [&] {
        EXPECT_EQ(luaL_dostring(state(), "frame()"), 0);
        application.updateFramework(0.016f);
        EXPECT_EQ(luaL_dostring(state(), "return seen()"), 0);
        std::string calls = lua_tostring(state(), -1);
        lua_pop(state(), 1);
        return calls;
    };
    EXPECT_EQ(frame(), "active");
    ASSERT_EQ(luaL_dostring(state(), "disabled:enable()"), 0);
    EXPECT_EQ(frame(), "active childOfDisabled disabled");
    ASSERT_EQ(luaL_dostring(state(), "active:detachFromWorld()"), 0);
    EXPECT_EQ(frame(), "childOfDisabled disabled");
}

} // namespace
} // namespace dwen
