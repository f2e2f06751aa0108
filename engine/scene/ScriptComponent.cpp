/*
 * Builds the factory that makes script components and adds it to the component factory registry,
 * so the component pools can create them; the capacity comes from the pool-size table.
 */
#include "engine/scene/ScriptComponent.h"

#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/PoolSizes.h"

namespace dwen {

zund::Result registerScriptComponentFactory() {
    if (g_componentFactoryRegistry == nullptr) {
        return zund::kResultOutOfMemory;
    }
    const PoolSize* size = findPoolSize(FactoryGroup::Component, COMPONENT_TYPE_SCRIPT);
    // Without a pool-size entry for the kind, the factory gets a capacity of 128; a missing
    // registry and a failed factory allocation both return out-of-memory.
    auto* factory = newFactory<ComponentFactory<ScriptComponent>>(COMPONENT_TYPE_SCRIPT, zund::GlobalOrDefaultAllocator(),
                                                                  size != nullptr ? size->capacity : 128u);
    if (factory == nullptr) {
        return zund::kResultOutOfMemory;
    }
    return g_componentFactoryRegistry->registerFactory(factory);
}

} // namespace dwen
