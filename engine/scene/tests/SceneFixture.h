#pragma once

#include "engine/lua/tests/ScriptObjectFixture.h"
#include "engine/scene/Component.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldNode.h"

#include <map>
#include <string>
#include <vector>

namespace dwen::testing {

// What the test components did, in order ("start c1", "active c1 1", "delete c1" ...).
inline std::vector<std::string>* g_sceneEvents = nullptr;

inline void recordSceneEvent(const std::string& event) {
    if (g_sceneEvents != nullptr) {
        g_sceneEvents->push_back(event);
    }
}

// A component kind of the tests, pooled like the engine's kinds: it records its hooks under its label.
class TestComponent final : public Component {
    DWEN_CLASS_ALLOCATOR(TestComponent)

public:
    explicit TestComponent(COMPONENT_TYPE kind) : Component(kind) {}
    ~TestComponent() override { recordSceneEvent("delete " + name()); }

    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::SPRITE_COMPONENT; }
    zund::Result start() override {
        recordSceneEvent("start " + name());
        return failStart ? 0x80650099u : Component::start();
    }
    zund::Result stop() override {
        recordSceneEvent("stop " + name());
        return Component::stop();
    }
    void onActiveChanged(bool active) override {
        recordSceneEvent("active " + name() + (active ? " 1" : " 0"));
    }
    void updateWorldZIndex() override { ++worldZIndexUpdates; }

    const std::string& name() const { return label; }

    std::string label = "?";

    int worldZIndexUpdates = 0;
    bool failStart = false;
};

// Stands between the node pool and its chunks and records each node it gives back, by the node's Lua
// "name" (read before the free; the table is gone by then, so the name is looked up in `names`).
class NodeFreeRecorder final : public zund::Allocator {
public:
    explicit NodeFreeRecorder(zund::Allocator* chunks) : chunks_(chunks) {}
    void* Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t flags) override {
        return chunks_->Allocate(size, alignment, flags);
    }
    void Free(void* block) override {
        const auto it = names.find(block);
        recordSceneEvent("free " + (it != names.end() ? it->second : std::string("?")));
        chunks_->Free(block);
    }
    std::map<const void*, std::string> names;

private:
    zund::Allocator* chunks_;
};

// A Lua state with the script API, the four registries with the test kind registered under
// COMPONENT_TYPE_SPRITE (128 per chunk), and the world with its root.
class SceneTest : public ScriptObjectTest {
protected:
    void SetUp() override {
        ScriptObjectTest::SetUp();
        g_sceneEvents = &events_;
        createFactoryRegistries();
        testFactory_ = newFactory<ComponentFactory<TestComponent>>(COMPONENT_TYPE_SPRITE, zund::g_globalAllocator, 128u);
        ASSERT_EQ(g_componentFactoryRegistry->registerFactory(testFactory_), 0u);
        ASSERT_EQ(createWorld(), 0u);
        recorder_ = std::make_unique<NodeFreeRecorder>(&g_world->chunks);
        g_world->pool.setBacking(recorder_.get());
    }
    void TearDown() override {
        destroyWorld();
        recorder_.reset();
        destroyFactoryRegistries();
        g_sceneEvents = nullptr;
        ScriptObjectTest::TearDown();
    }

    TestComponent* component(const char* name) {
        auto* made = static_cast<TestComponent*>(createComponent(COMPONENT_TYPE_SPRITE));
        if (made != nullptr && name != nullptr) {
            made->label = name;
            made->luaValue().setField("name", LuaValue::fromString(state_, name));
        }
        return made;
    }
    dwen::WorldNode* node(const char* name) {
        dwen::WorldNode* made = dwen::WorldNode::createOrNull();
        if (made != nullptr && name != nullptr) {
            made->luaValue().setField("name", LuaValue::fromString(state_, name));
            recorder_->names[made] = name;
        }
        return made;
    }
    // A node with `count` test components named "<name>.1" ...
    dwen::WorldNode* nodeWithComponents(const char* name, int count) {
        dwen::WorldNode* made = node(name);
        for (int i = 1; i <= count; ++i) {
            made->addComponent(component((std::string(name) + "." + std::to_string(i)).c_str()));
        }
        return made;
    }
    dwen::WorldNode& root() { return g_world->root; }

    std::vector<std::string> events_;
    std::unique_ptr<NodeFreeRecorder> recorder_;
    ComponentFactory<TestComponent>* testFactory_ = nullptr;
};

} // namespace dwen::testing
