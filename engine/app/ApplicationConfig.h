#pragma once

#include "base/Allocator.h"
#include "engine/app/DataRoots.h"
#include "engine/app/Screen.h"

#include <cstdint>

namespace dwen {

enum FeatureFlag : std::uint32_t {
    kFeatureSound = 1u << 0,
    kFeatureSaveSystem = 1u << 2,
};

inline constexpr std::int32_t kMaxScreenCount = 1;

// The program's static configuration.
struct ApplicationConfig {
    std::int32_t screenCount = 1;
    gfx::ScreenConfig screens[kMaxScreenCount] = {{1280, 720, "Main", 1, 0, nullptr}};
    std::int32_t mainScreenIndex = 0;
    std::uint32_t featureFlags = 0;
    zund::Allocator* allocator = nullptr; // becomes the global allocator when set
    char saveRoot[kDataPathCapacity] = {};
};

// The copy of the feature flags kept while the services live.
extern std::uint32_t s_featureFlags;

} // namespace dwen
