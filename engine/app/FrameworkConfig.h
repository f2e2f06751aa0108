#pragma once

#include "engine/scene/PoolSizes.h"

#include <cstdint>

namespace dwen {

// The engine's static settings: the camera list's four values and the node pools' chunk sizes. Factory
// pool sizes are the table of PoolSizes.h.
struct FrameworkConfig {
    std::uint32_t cameraListValues[4];
    std::uint32_t worldNodeDescriptionsPerChunk;
    std::uint32_t worldNodesPerChunk;
};

inline constexpr FrameworkConfig kFrameworkConfig = {
    {3096, 2048, 48, 0}, kWorldNodeDescriptionsPerChunk, kWorldNodesPerChunk};

} // namespace dwen
