#pragma once

#include <cstdint>

namespace dwen {

// How a sound is played: what its owner sets, and what was last sent to the audio kit.
struct SoundPlayParams {
    std::uint8_t loop = 0;
    float volume = 1.0f;
    // Relative play speed, 1 = normal.
    float pitch = 1.0f;
    // Kept for the owner; the kit is never given it.
    std::uint32_t priority = 128;
    // -1 left .. 1 right.
    float pan = 0.0f;
};

} // namespace dwen
