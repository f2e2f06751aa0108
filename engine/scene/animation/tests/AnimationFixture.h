#pragma once

#include "engine/resources/ResourceEntry.h"
#include "engine/scene/AnimatorComponent.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/LabelComponent.h"
#include "engine/scene/ScriptComponent.h"
#include "engine/scene/animation/AnimatablePropertyRegistry.h"
#include "engine/scene/animation/SceneAnimation.h"
#include "engine/scene/tests/VisualFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace dwen::testing {

// The visual fixture plus the label, camera, script and animator kinds and the filled property registry.
class AnimationTest : public VisualTest {
protected:
    void SetUp() override {
        VisualTest::SetUp();
        ASSERT_EQ(registerLabelComponentFactory(zund::g_globalAllocator), 0u);
        ASSERT_EQ(registerCameraComponentFactory(), 0u);
        ASSERT_EQ(registerScriptComponentFactory(), 0u);
        ASSERT_EQ(registerAnimatorComponentFactory(), 0u);
        createAnimatablePropertyRegistry();
    }
    void TearDown() override {
        destroyAnimatablePropertyRegistry();
        VisualTest::TearDown();
    }

    // A node named `name` under `parent` (the world root when null).
    WorldNode* namedNode(const char* name, WorldNode* parent = nullptr) {
        WorldNode* node = WorldNode::createOrNull();
        node->setName(g_identifierTable->intern(name));
        (parent != nullptr ? parent : &g_world->root)->addChild(node);
        return node;
    }
    template <class T> T* attach(WorldNode* node, COMPONENT_TYPE kind) {
        T* component = make<T>(kind);
        node->addComponent(component);
        return component;
    }
    // Calls the registered setter of an object's exact type.
    template <class T> void set(BaseScriptObject* target, const char* name, const T& value) {
        const AnimatableProperty* property =
            g_animatablePropertyRegistry->find(target->getType(), g_identifierTable->intern(name));
        ASSERT_NE(property, nullptr) << name;
        ASSERT_EQ(property->type, PropertyValueTypeOf<T>::value) << name;
        property->setter(target, &value, g_identifierTable->intern(name));
    }
    // A loaded animation from text; the test owns it.
    std::unique_ptr<SceneAnimation> load(const std::string& text, zund::Result* result = nullptr) {
        auto animation = std::make_unique<SceneAnimation>();
        const zund::Result loaded = animation->loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size()));
        if (result != nullptr) {
            *result = loaded;
        } else {
            EXPECT_EQ(loaded, 0u) << text;
        }
        return animation;
    }
};

// A resource with an entry of its own (kind and group), so that kind checks and reference counts work
// without a resource manager.
class EntryResource final : public Resource {
public:
    explicit EntryResource(ResourceKind kind, const char* id = "r") {
        entry.id = g_identifierTable->intern(id);
        entry.kind = kind;
        entry.group = &group;
        entry.resource = this;
        setEntry(&entry);
    }
    ~EntryResource() override { entry.resource = nullptr; }
    zund::Result loadFromMemory(const void*, std::uint32_t) override { return 0; }
    zund::Result unload() override { return 0; }

    ResourceEntry entry;
    ResourceGroup group;
};

} // namespace dwen::testing
