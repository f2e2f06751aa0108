/*
 * Owns the four process-wide factory registries and the two recursive mutexes for node and
 * component descriptions. createFactoryRegistries builds the registries in global allocator
 * memory, and destroyFactoryRegistries tears them down in the opposite order. createComponent
 * makes a component through its kind's factory and gives it its script object.
 */
#include "engine/scene/FactoryRegistry.h"

#include "base/concurrency/RecursiveMutex.h"
#include "engine/scene/Component.h"

#include <new>

namespace dwen {

ComponentFactoryRegistry* g_componentFactoryRegistry = nullptr;
ComponentDescriptionFactoryRegistry* g_componentDescriptionFactoryRegistry = nullptr;
ResourceFactoryRegistry* g_resourceFactoryRegistry = nullptr;
ResourceMetaDataFactoryRegistry* g_resourceMetaDataFactoryRegistry = nullptr;

pthread_mutex_t g_nodeDescriptionMutex;
pthread_mutex_t g_componentDescriptionMutex;

namespace {

// The loader thread may take the mutexes before anything else of the engine exists.
struct SceneMutexes {
    SceneMutexes() {
        zund::concurrency::InitRecursiveMutex(&g_nodeDescriptionMutex);
        zund::concurrency::InitRecursiveMutex(&g_componentDescriptionMutex);
    }
    ~SceneMutexes() {
        pthread_mutex_destroy(&g_componentDescriptionMutex);
        pthread_mutex_destroy(&g_nodeDescriptionMutex);
    }
};
// As a static object, the mutexes are set up during static initialisation and destroyed at exit,
// in the reverse order of their creation.
const SceneMutexes s_sceneMutexes;

// Creates only into an empty slot; a failed allocation leaves it null.
template <class R> void createRegistry(R** slot) {
    if (*slot == nullptr) {
        void* block = zund::Allocator::Allocate(zund::GlobalOrDefaultAllocator(), sizeof(R), alignof(R), 0);
        *slot = block != nullptr ? new (block) R() : nullptr;
    }
}

template <class R> void destroyRegistry(R** slot) {
    zund::DestroyAndFree(*slot, zund::GlobalOrDefaultAllocator());
    *slot = nullptr;
}

} // namespace

void createFactoryRegistries() {
    createRegistry(&g_resourceMetaDataFactoryRegistry);
    createRegistry(&g_resourceFactoryRegistry);
    createRegistry(&g_componentDescriptionFactoryRegistry);
    createRegistry(&g_componentFactoryRegistry);
}

// Components first: destroying a component may release resources.
void destroyFactoryRegistries() {
    destroyRegistry(&g_componentFactoryRegistry);
    destroyRegistry(&g_componentDescriptionFactoryRegistry);
    destroyRegistry(&g_resourceFactoryRegistry);
    destroyRegistry(&g_resourceMetaDataFactoryRegistry);
}

Component* createComponent(COMPONENT_TYPE type) {
    if (g_componentFactoryRegistry == nullptr) {
        return nullptr;
    }
    Component* component = nullptr;
    if (zund::IsFailure(g_componentFactoryRegistry->create(type, &component))) {
        return nullptr;
    }
    // A component without a script object is destroyed at once, so the caller gets null and never
    // half a component.
    if (zund::IsFailure(component->createScriptObject())) {
        destroyComponent(component);
        return nullptr;
    }
    return component;
}

} // namespace dwen
