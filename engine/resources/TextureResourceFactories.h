#pragma once

#include "base/Allocator.h"
#include "base/Result.h"

#include <cstdint>

namespace dwen {

inline constexpr std::uint32_t kImageResourcePoolCapacity = 512;
inline constexpr std::uint32_t kRenderTargetResourcePoolCapacity = 512;
inline constexpr std::uint32_t kImageMetaDataPoolCapacity = 512;

// The factories of images (kind 1), render targets (kind 2) and image metadata (kind 1) in the resource
// and metadata registries, with fixed pools from the parent allocator. The first failure is returned.
zund::Result registerTextureResourceFactories(zund::Allocator* parentAllocator);

} // namespace dwen
