#pragma once

#include <cstddef>
#include <cstdint>

namespace dwen {

enum class FactoryGroup { MetaData, Resource, ComponentDescription, Component };
enum class PoolKind { Growing, Fixed };

// One factory the engine builds: its class, key and pool (a growing pool's chunk size, or a fixed pool's
// whole capacity).
struct PoolSize {
    FactoryGroup group;
    const char* className;
    std::int32_t key;
    PoolKind kind;
    std::uint32_t capacity;
};

// Every factory in registration order (metadata, resources, descriptions, components; each group in its
// fixed order); the framework start-up reads it.
const PoolSize* poolSizes(std::size_t* count);
// The row of a group and key, or null.
const PoolSize* findPoolSize(FactoryGroup group, std::int32_t key);

inline constexpr std::uint32_t kWorldNodesPerChunk = 1024;
inline constexpr std::uint32_t kWorldNodeDescriptionsPerChunk = 1024;

} // namespace dwen
