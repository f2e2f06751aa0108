#pragma once

#include "engine/lua/tests/ScriptObjectFixture.h"
#include "engine/resources/render/SamplerState.h"
#include "engine/resources/render/SpriteBatcher.h"
#include "engine/resources/tests/FakeTexture.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/VisualComponentFactories.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldNode.h"

#include <memory>
#include <vector>

namespace dwen::testing {

// The script state, the registries with the visual kinds, the world, the sampler list and a batcher
// without programs (its draw list).
class VisualTest : public ScriptObjectTest {
protected:
    void SetUp() override {
        ScriptObjectTest::SetUp();
        createFactoryRegistries();
        ASSERT_EQ(registerVisualComponentFactories(), 0u);
        ASSERT_EQ(createWorld(), 0u);
        gfx::createSamplerStates();
        ASSERT_EQ(gfx::createSpriteBatcherObject(), 0u);
    }
    void TearDown() override {
        destroyWorld();
        // Components no node holds (made by scripts) go with their pools, as at the program's exit.
        if (g_componentFactoryRegistry != nullptr) {
            for (auto* factory : g_componentFactoryRegistry->factories()) factory->destroyAllObjects();
        }
        gfx::destroySpriteBatcher();
        gfx::destroySamplerStates();
        destroyFactoryRegistries();
        textures_.clear();
        ScriptObjectTest::TearDown();
    }

    template <class T> T* make(COMPONENT_TYPE kind) { return static_cast<T*>(createComponent(kind)); }
    // A node under the root (in the world).
    WorldNode* worldNode() {
        WorldNode* node = WorldNode::createOrNull();
        g_world->root.addChild(node);
        return node;
    }
    FakeTexture* texture() {
        textures_.push_back(std::make_unique<FakeTexture>());
        return textures_.back().get();
    }
    const Vector<VisualComponent*>& drawList() { return gfx::g_spriteBatcher->drawList.entries(); }

    std::vector<std::unique_ptr<FakeTexture>> textures_;
};

} // namespace dwen::testing
