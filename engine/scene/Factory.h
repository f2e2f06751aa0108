#pragma once

#include "base/Allocator.h"
#include "base/DynamicFreeListAllocator.h"
#include "base/FreeListAllocator.h"
#include "base/Result.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentType.h"
#include "engine/scene/Containers.h"
#include "engine/scene/ObjectPoolAllocator.h"
#include "engine/scene/ScriptScope.h"

#include <cstdint>
#include <new>
#include <type_traits>

namespace dwen {

// Makes the objects of one kind from a pool it owns. Key is the COMPONENT_TYPE for components and
// descriptions and the resource kind for resources and their metadata.
template <class Base, class Key> class FactoryInterface {
public:
    FactoryInterface(Key key, zund::Allocator* parentAllocator) : key_(key), parentAllocator_(parentAllocator) {}
    FactoryInterface(const FactoryInterface&) = delete;
    FactoryInterface& operator=(const FactoryInterface&) = delete;
    // Destroying the factory destroys its pool, which gives all its memory back to the parent.
    virtual ~FactoryInterface() = default;

    virtual zund::Result initializePool() = 0;
    virtual zund::Result destroyAllObjects() = 0;
    virtual zund::Result releasePool() = 0;
    // A new object, or null (nothing constructed) when the pool has no memory.
    virtual Base* create() = 0;
    // Appends the objects a pooled factory holds, newest first; nothing for the others.
    virtual void collectLive(Vector<Base*>*) const {}

    Key key() const { return key_; }
    zund::Allocator* parentAllocator() const { return parentAllocator_; }

protected:
    Key key_;
    zund::Allocator* parentAllocator_;
};

// Binds the interface to one class T, made through T's class-wide allocator (by `create` of the kinds
// below: components take their kind, the others nothing).
template <class Base, class Key, class T> class Factory : public FactoryInterface<Base, Key> {
public:
    using FactoryInterface<Base, Key>::FactoryInterface;
    using Made = T;
};

// A factory whose objects also sit on a live list (components and descriptions), over a growing chunk
// allocator or a fixed free list A. `elementCount` is the chunk size, or the whole capacity of a fixed pool.
template <class Base, class Key, class T, class A> class PooledFactory : public Factory<Base, Key, T> {
public:
    PooledFactory(Key key, zund::Allocator* parentAllocator, std::uint32_t elementCount)
        : Factory<Base, Key, T>(key, parentAllocator), pool_(&chunks_), elementCount_(elementCount) {
        T::s_allocator = &pool_;
    }
    ~PooledFactory() override {
        // A later `new T` must not reach the pool of a factory that is gone.
        if (T::s_allocator == &pool_) {
            T::s_allocator = nullptr;
        }
    }

    zund::Result initializePool() override {
        return chunks_.Initialize(this->parentAllocator_, ObjectPoolAllocator<T>::kElementSize, elementCount_);
    }
    zund::Result releasePool() override {
        if constexpr (std::is_same_v<A, zund::DynamicFreeListAllocator>) {
            chunks_.ReleaseAll();
        } else {
            chunks_.Release();
        }
        return 0;
    }

    const ObjectPoolAllocator<T>& pool() const { return pool_; }
    const A& chunkAllocator() const { return chunks_; }
    void collectLive(Vector<Base*>* out) const override {
        for (T* object = pool_.liveHead(); object != nullptr; object = ObjectPoolAllocator<T>::nextLive(object)) {
            out->push_back(object);
        }
    }

protected:
    // Destroys the live objects newest first.
    void destroyLive() {
        while (T* object = pool_.liveHead()) {
            object->~T();
            pool_.Free(object);
        }
    }

    A chunks_;
    ObjectPoolAllocator<T> pool_;
    std::uint32_t elementCount_;
};

class ComponentDescription;
class Resource;
class ResourceMetaData;

// Components are made with their kind and die through destroyComponent. Every engine kind grows by chunks;
// a fixed free list is possible for kinds that must not grow.
template <class T, class A = zund::DynamicFreeListAllocator>
class ComponentFactory final : public PooledFactory<Component, int, T, A> {
public:
    using PooledFactory<Component, int, T, A>::PooledFactory;
    Component* create() override {
        if constexpr (std::is_constructible_v<T, COMPONENT_TYPE>) {
            return new T(static_cast<COMPONENT_TYPE>(this->key_));
        } else {
            return new T();
        }
    }
    // Runs outside every script, before the pool is released: the scope's end frees every component of the
    // pool, also one a script destroyed before. Nothing is freed during the walk, so the successor holds.
    zund::Result destroyAllObjects() override {
        const ScriptScope scope;
        for (T* object = this->pool_.liveHead(); object != nullptr;
             object = ObjectPoolAllocator<T>::nextLive(object)) {
            destroyComponent(object);
        }
        return 0;
    }
};

template <class T, class A = zund::DynamicFreeListAllocator>
class ComponentDescriptionFactory final : public PooledFactory<ComponentDescription, int, T, A> {
public:
    using PooledFactory<ComponentDescription, int, T, A>::PooledFactory;
    ComponentDescription* create() override { return new T(); }
    zund::Result destroyAllObjects() override {
        this->destroyLive();
        return 0;
    }
};

// Resources and metadata: a fixed free list and no live list; the resource database owns their lifetimes.
template <class B, class T> class ResourceFactory final : public Factory<B, std::uint32_t, T> {
public:
    ResourceFactory(std::uint32_t key, zund::Allocator* parentAllocator, std::uint32_t capacity)
        : Factory<B, std::uint32_t, T>(key, parentAllocator), capacity_(capacity) {
        T::s_allocator = &allocator_;
    }
    ~ResourceFactory() override {
        if (T::s_allocator == &allocator_) {
            T::s_allocator = nullptr;
        }
    }

    zund::Result initializePool() override {
        constexpr std::uint32_t size = static_cast<std::uint32_t>(
            (sizeof(T) + alignof(void*) - 1) & ~(alignof(void*) - 1));
        return allocator_.Initialize(this->parentAllocator_, size, capacity_);
    }
    B* create() override { return new T(); }
    zund::Result destroyAllObjects() override { return 0; }
    zund::Result releasePool() override {
        allocator_.Release();
        return 0;
    }

private:
    zund::FreeListAllocator allocator_;
    std::uint32_t capacity_;
};

// Builds a factory in memory from the global allocator; registries give it back there on unregistration.
template <class F, class... Args> F* newFactory(Args&&... args) {
    void* block = zund::Allocator::Allocate(zund::GlobalOrDefaultAllocator(), sizeof(F), alignof(F), 0);
    if (block == nullptr) {
        return nullptr;
    }
    return new (block) F(static_cast<Args&&>(args)...);
}

} // namespace dwen
