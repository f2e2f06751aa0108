#pragma once

#include "engine/resources/Resource.h"
#include "engine/scene/BaseObject.h"
#include "engine/scene/Identifier.h"

namespace dwen {

// A resource id with a counted pointer to its object (null until bound). Copies take one more reference;
// destruction releases the handle's reference.
template <class T> class ResourceHandle : public BaseObject {
public:
    ResourceHandle() = default;
    explicit ResourceHandle(Identifier id) : id_(id) {}
    ResourceHandle(const ResourceHandle& other) : id_(other.id_), resource_(other.resource_) {
        Resource::addRef(resource_);
    }
    ResourceHandle(ResourceHandle&& other) noexcept : id_(other.id_), resource_(other.resource_) {
        other.resource_ = nullptr;
    }
    ResourceHandle& operator=(const ResourceHandle& other) {
        if (this != &other) {
            id_ = other.id_;
            bind(other.resource_);
        }
        return *this;
    }
    ~ResourceHandle() override { Resource::release(resource_); }

    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::RESOURCE_HANDLE; }

    Identifier id() const { return id_; }
    void setId(Identifier id) { id_ = id; }
    T* get() const { return resource_; }
    // Release the old object, then point at the new one with one more reference (nothing when unchanged).
    void bind(T* resource) {
        if (resource == resource_) {
            return;
        }
        T* old = resource_;
        resource_ = resource;
        Resource::release(old);
        Resource::addRef(resource_);
    }
    void reset() { bind(nullptr); }

private:
    Identifier id_;
    T* resource_ = nullptr;
};

} // namespace dwen
