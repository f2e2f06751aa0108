/*
 * Tests the component and resource factory registries and the pools behind them. It covers
 * registration and removal by kind, fixed pools that refuse requests past their capacity and hand
 * a freed slot back, and growing pools that add a chunk and destroy their live objects newest
 * first. It also checks that the live list survives a delete from its middle, how the static
 * pool-size table is grouped and looked up, and that the scene mutexes are recursive.
 * testFactory_, component() and the events_ deletion log come from the SceneTest fixture.
 */
#include "engine/scene/PoolSizes.h"
#include "engine/scene/tests/SceneFixture.h"

#include <set>

namespace dwen {
namespace {

using testing::TestComponent;

class Factories : public testing::SceneTest {};

// A kind with a fixed pool of 64, as the sound-listener descriptions have.
class FixedComponent final : public Component {
    DWEN_CLASS_ALLOCATOR(FixedComponent)

public:
    // The kind is fixed here, so a FixedComponent reports the sound-listener kind even when its
    // factory is registered under the camera kind.
    FixedComponent() : Component(COMPONENT_TYPE_SOUND_LISTENER) {}
    bool isKindOf(BASE_OBJECT_TYPE type) const override { return isTypeKindOf(getType(), type); }
};

TEST_F(Factories, RegistrationIsByIdentityAndInitialisesThePoolOnce) {
    // The fixture's factory is already registered and has one chunk. Registering it a second time
    // returns 0x80650000 instead of 0, adds no second entry and leaves the chunk count at 1.
    EXPECT_EQ(testFactory_->chunkAllocator().ChunkCount(), 1u);
    EXPECT_EQ(g_componentFactoryRegistry->registerFactory(testFactory_), 0x80650000u);
    EXPECT_EQ(g_componentFactoryRegistry->factories().size(), 1u);
    EXPECT_EQ(testFactory_->chunkAllocator().ChunkCount(), 1u);

    // Removing a kind that has no factory returns 0x80650001, so removing the camera kind twice
    // succeeds once and then fails with that code.
    EXPECT_EQ(g_componentFactoryRegistry->unregisterFactory(COMPONENT_TYPE_VIDEO), 0x80650001u);
    auto* second = newFactory<ComponentFactory<FixedComponent>>(COMPONENT_TYPE_CAMERA, zund::g_globalAllocator, 4u);
    ASSERT_EQ(g_componentFactoryRegistry->registerFactory(second), 0u);
    EXPECT_EQ(g_componentFactoryRegistry->unregisterFactory(COMPONENT_TYPE_CAMERA), 0u);
    EXPECT_EQ(g_componentFactoryRegistry->unregisterFactory(COMPONENT_TYPE_CAMERA), 0x80650001u);
    // The class no longer points at the pool that went with its factory.
    EXPECT_EQ(FixedComponent::s_allocator, nullptr);

    Component* made = nullptr;
    // On failure, create leaves its out pointer null, and createComponent turns the same failure
    // into nullptr.
    EXPECT_EQ(g_componentFactoryRegistry->create(COMPONENT_TYPE_PARTICLE_SYSTEM, &made), 0x80650001u);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(createComponent(COMPONENT_TYPE_PARTICLE_SYSTEM), nullptr);
}

TEST_F(Factories, FixedPoolRefusesBeyondItsCapacityAndReusesAFreedElement) {
    auto* fixed = newFactory<ComponentFactory<FixedComponent, zund::FreeListAllocator>>(
        COMPONENT_TYPE_SOUND_LISTENER, zund::g_globalAllocator, 64u);
    ASSERT_EQ(g_componentFactoryRegistry->registerFactory(fixed), 0u);
    std::vector<Component*> made(64);
    for (Component*& object : made) {
        ASSERT_EQ(g_componentFactoryRegistry->create(COMPONENT_TYPE_SOUND_LISTENER, &object), 0u);
        EXPECT_EQ(object->kind(), COMPONENT_TYPE_SOUND_LISTENER);
    }
    Component* extra = nullptr;
    // The 65th request on a 64-slot fixed pool returns 0x80000007 with a null result. Deleting
    // element 17 frees a slot, and the next create returns exactly that address.
    EXPECT_EQ(g_componentFactoryRegistry->create(COMPONENT_TYPE_SOUND_LISTENER, &extra), 0x80000007u);
    EXPECT_EQ(extra, nullptr);
    Component* freed = made[17];
    delete freed;
    ASSERT_EQ(g_componentFactoryRegistry->create(COMPONENT_TYPE_SOUND_LISTENER, &extra), 0u);
    EXPECT_EQ(extra, freed);
    made[17] = extra;
    // The reused slot was stored back into made, so destroyAllObjects reaches all 64 objects and
    // leaves the live list empty.
    EXPECT_EQ(fixed->destroyAllObjects(), 0u);
    EXPECT_EQ(fixed->pool().liveHead(), nullptr);
}

TEST_F(Factories, GrowingPoolTakesASecondChunkAndDestroyAllGoesNewestFirst) {
    std::vector<TestComponent*> made;
    for (int i = 1; i <= 129; ++i) {
        made.push_back(component(("c" + std::to_string(i)).c_str()));
        ASSERT_NE(made.back(), nullptr);
    }
    // With 129 objects the pool holds two chunks. liveHead is the newest object, and
    // destroyAllObjects walks from there, so the log runs from c129 down to c1.
    EXPECT_EQ(testFactory_->chunkAllocator().ChunkCount(), 2u);
    EXPECT_EQ(testFactory_->pool().liveHead(), made.back());
    EXPECT_EQ(testFactory_->destroyAllObjects(), 0u);
    ASSERT_EQ(events_.size(), 129u);
    EXPECT_EQ(events_.front(), "delete c129");
    EXPECT_EQ(events_.back(), "delete c1");
    EXPECT_EQ(testFactory_->pool().liveHead(), nullptr);
}

TEST_F(Factories, DeletingAMiddleObjectThenDestroyAllDestroysEachOnce) {
    std::vector<TestComponent*> made;
    for (int i = 1; i <= 5; ++i) {
        made.push_back(component(("c" + std::to_string(i)).c_str()));
    }
    made[2]->destroyScriptObject();
    delete made[2];
    EXPECT_EQ(events_, std::vector<std::string>{"delete c3"});
    events_.clear();
    std::set<TestComponent*> live;
    // After c3 is deleted, walking from liveHead through nextLive must visit each of the other
    // four exactly once; the set insert catches any repeat.
    for (TestComponent* walk = testFactory_->pool().liveHead(); walk != nullptr;
         walk = ObjectPoolAllocator<TestComponent>::nextLive(walk)) {
        EXPECT_TRUE(live.insert(walk).second);
    }
    EXPECT_EQ(live, (std::set<TestComponent*>{made[0], made[1], made[3], made[4]}));
    testFactory_->destroyAllObjects();
    // Only the four survivors are destroyed, newest first, and none of them is still registered as
    // a live script object.
    EXPECT_EQ(events_, (std::vector<std::string>{"delete c5", "delete c4", "delete c2", "delete c1"}));
    for (TestComponent* object : live) {
        EXPECT_FALSE(g_scriptObjectRegistry->isLive(object));
    }
}

TEST_F(Factories, ComponentsComeWithTheirTableAndKind) {
    TestComponent* made = component(nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->luaValue().type(), LuaValue::Table);
    EXPECT_EQ(made->kind(), COMPONENT_TYPE_SPRITE);
    // A fresh component carries only the enabled flag and is attached to no node.
    EXPECT_EQ(made->flags(), Component::kEnabled);
    EXPECT_EQ(made->node(), nullptr);
}

struct PlainBase {
    virtual ~PlainBase() = default;
};
struct PlainResource final : PlainBase {
    DWEN_CLASS_ALLOCATOR(PlainResource)
    double payload[3] = {};
};

class ResourceFactories : public testing::EngineDataTest {};

TEST_F(ResourceFactories, FixedFreeListWithoutLiveList) {
    FactoryRegistry<PlainBase, std::uint32_t> registry;
    // This is a standalone registry keyed by uint32_t, whose factory's pool holds 2 objects. The
    // third create fails with 0x80000007, unknown key 3 fails with 0x80650001, and after first is
    // deleted the next create returns first's address.
    auto* factory = newFactory<ResourceFactory<PlainBase, PlainResource>>(11u, zund::g_defaultAllocator, 2u);
    ASSERT_EQ(registry.registerFactory(factory), 0u);
    PlainBase* first = nullptr;
    PlainBase* second = nullptr;
    PlainBase* third = nullptr;
    EXPECT_EQ(registry.create(11u, &first), 0u);
    EXPECT_EQ(registry.create(11u, &second), 0u);
    EXPECT_EQ(registry.create(11u, &third), 0x80000007u);
    EXPECT_EQ(registry.create(3u, &third), 0x80650001u);
    delete first;
    EXPECT_EQ(registry.create(11u, &third), 0u);
    EXPECT_EQ(third, first);
    delete second;
    delete third;
    EXPECT_EQ(registry.unregisterFactory(11u), 0u);
    // Unregistering clears PlainResource's class allocator, as happened for FixedComponent.
    EXPECT_EQ(PlainResource::s_allocator, nullptr);
}

TEST(PoolSizeTable, GroupsInRegistrationOrderWithTheirCapacities) {
    std::size_t count = 0;
    const PoolSize* rows = poolSizes(&count);
    // The table has 36 rows, and each row's group is no lower than the row before it. findPoolSize
    // returns null for a group and index pair that has no row.
    ASSERT_EQ(count, 36u);
    for (std::size_t i = 1; i < count; ++i) {
        EXPECT_LE(static_cast<int>(rows[i - 1].group), static_cast<int>(rows[i].group)) << rows[i].className;
    }
    const PoolSize* listener = findPoolSize(FactoryGroup::ComponentDescription, 12);
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->kind, PoolKind::Fixed);
    EXPECT_EQ(listener->capacity, 64u);
    EXPECT_EQ(findPoolSize(FactoryGroup::Resource, 11)->capacity, 512u);
    EXPECT_EQ(findPoolSize(FactoryGroup::ComponentDescription, 11)->capacity, 1024u);
    EXPECT_EQ(findPoolSize(FactoryGroup::Component, 14), nullptr);
    EXPECT_EQ(findPoolSize(FactoryGroup::Resource, 0), nullptr);
}

TEST(SceneMutexes, AreRecursiveFromStaticInitialisation) {
    // A second lock from the same thread returns 0 only on a recursive mutex. Each lock is matched
    // by an unlock, so both mutexes are left free.
    ASSERT_EQ(pthread_mutex_lock(&g_nodeDescriptionMutex), 0);
    EXPECT_EQ(pthread_mutex_lock(&g_nodeDescriptionMutex), 0);
    pthread_mutex_unlock(&g_nodeDescriptionMutex);
    pthread_mutex_unlock(&g_nodeDescriptionMutex);
    ASSERT_EQ(pthread_mutex_lock(&g_componentDescriptionMutex), 0);
    EXPECT_EQ(pthread_mutex_lock(&g_componentDescriptionMutex), 0);
    pthread_mutex_unlock(&g_componentDescriptionMutex);
    pthread_mutex_unlock(&g_componentDescriptionMutex);
}

} // namespace
} // namespace dwen
