#pragma once

#include "base/Allocator.h"
#include "base/Result.h"
#include "engine/scene/Containers.h"
#include "engine/scene/Factory.h"

#include <cstdint>
#include <pthread.h>

namespace dwen {

inline constexpr zund::Result kResultFactoryAlreadyRegistered = 0x80650000;
inline constexpr zund::Result kResultNoFactoryForKey = 0x80650001;

// Factories of one base class in registration order; a look-up by key finds the earliest registered one.
// The registry owns what it holds: unregistering (or destroying the registry) releases the factory's pool
// and gives the factory back to the global allocator.
template <class Base, class Key> class FactoryRegistry {
public:
    using Interface = FactoryInterface<Base, Key>;

    FactoryRegistry() = default;
    FactoryRegistry(const FactoryRegistry&) = delete;
    FactoryRegistry& operator=(const FactoryRegistry&) = delete;
    ~FactoryRegistry() {
        for (Interface* factory : factories_) {
            destroyFactory(factory);
        }
    }

    // 0x80650000 when this very object is registered already; else appends it and initialises its pool
    // (whose failure shows later, at creation).
    zund::Result registerFactory(Interface* factory) {
        for (Interface* registered : factories_) {
            if (registered == factory) {
                return kResultFactoryAlreadyRegistered;
            }
        }
        factories_.push_back(factory);
        factory->initializePool();
        return 0;
    }

    zund::Result unregisterFactory(Key key) {
        for (auto it = factories_.begin(); it != factories_.end(); ++it) {
            if ((*it)->key() == key) {
                Interface* factory = *it;
                factories_.erase(it);
                destroyFactory(factory);
                return 0;
            }
        }
        return kResultNoFactoryForKey;
    }

    Interface* find(Key key) const {
        for (Interface* factory : factories_) {
            if (factory->key() == key) {
                return factory;
            }
        }
        return nullptr;
    }

    // 0x80650001 without a factory for the key, 0x80000007 when its pool has no memory.
    zund::Result create(Key key, Base** out) {
        Interface* factory = find(key);
        if (factory == nullptr) {
            return kResultNoFactoryForKey;
        }
        *out = factory->create();
        return *out != nullptr ? 0 : zund::kResultOutOfMemory;
    }

    const Vector<Interface*>& factories() const { return factories_; }

private:
    static void destroyFactory(Interface* factory) {
        factory->releasePool();
        zund::DestroyAndFree(factory, zund::GlobalOrDefaultAllocator());
    }

    Vector<Interface*> factories_;
};

class ComponentFactoryRegistry : public FactoryRegistry<Component, int> {};
class ComponentDescriptionFactoryRegistry : public FactoryRegistry<ComponentDescription, int> {};
class ResourceFactoryRegistry : public FactoryRegistry<Resource, std::uint32_t> {};
class ResourceMetaDataFactoryRegistry : public FactoryRegistry<ResourceMetaData, std::uint32_t> {};

extern ComponentFactoryRegistry* g_componentFactoryRegistry;
extern ComponentDescriptionFactoryRegistry* g_componentDescriptionFactoryRegistry;
extern ResourceFactoryRegistry* g_resourceFactoryRegistry;
extern ResourceMetaDataFactoryRegistry* g_resourceMetaDataFactoryRegistry;

// The four registries, empty; destroying them releases every factory still registered.
void createFactoryRegistries();
void destroyFactoryRegistries();

// Scene parsing runs on a loading worker: it holds the first around allocations and releases in the
// world-node description pool and the second around every use of the component-description registry.
// Both are recursive and exist from static initialisation on.
extern pthread_mutex_t g_nodeDescriptionMutex;
extern pthread_mutex_t g_componentDescriptionMutex;

// A component of the kind with its Lua table made; null when the kind has no factory, its pool has no
// memory or the script side fails. The component is detached and not started.
Component* createComponent(COMPONENT_TYPE type);

} // namespace dwen
