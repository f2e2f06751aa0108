/*
 * Registers the image, render-target and image-metadata factories in that order, each with a fixed
 * pool from the parent allocator, and stops at the first failure; factories registered before a
 * failure stay in their registry.
 */
#include "engine/resources/TextureResourceFactories.h"

#include "engine/resources/ImageResource.h"
#include "engine/resources/RenderTargetResource.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"

namespace dwen {

namespace {

// A null factory is reported as kResultOutOfMemory without touching the registry; otherwise the
// registry's own result is passed back.
template <class Registry, class Factory> zund::Result Register(Registry* registry, Factory* factory) {
    if (factory == nullptr) {
        return zund::kResultOutOfMemory;
    }
    return registry->registerFactory(factory);
}

} // namespace

zund::Result registerTextureResourceFactories(zund::Allocator* parentAllocator) {
    constexpr auto kImage = static_cast<std::uint32_t>(ResourceKind::TextureResource);
    constexpr auto kRenderTarget = static_cast<std::uint32_t>(ResourceKind::RenderTargetResource);
    zund::Result result =
        Register(g_resourceFactoryRegistry, newFactory<ResourceFactory<Resource, ImageResource>>(
                                                kImage, parentAllocator, kImageResourcePoolCapacity));
    if (zund::IsFailure(result)) {
        return result;
    }
    result = Register(g_resourceFactoryRegistry,
                      newFactory<ResourceFactory<Resource, RenderTargetResource>>(
                          kRenderTarget, parentAllocator, kRenderTargetResourcePoolCapacity));
    if (zund::IsFailure(result)) {
        return result;
    }
    // The metadata factory reuses the image kind, so image metadata and images carry the same kind
    // number in their separate registries.
    return Register(g_resourceMetaDataFactoryRegistry,
                    newFactory<ResourceFactory<ResourceMetaData, ImageResourceMetaData>>(
                        kImage, parentAllocator, kImageMetaDataPoolCapacity));
}

} // namespace dwen
