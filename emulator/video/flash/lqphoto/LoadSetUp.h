#pragma once
// The -fp 1 set-up of a title's load: the flicker analysis settings, cleared RGB565 pictures, the work
// RAM and hook-state fields the title rules watch, and the stored set-up values that no filter reads.

#include <array>
#include <cstdint>

namespace KMRD {
struct System;
}

namespace lqphoto {

// The per-title set-up row and the fixed values beside it. The analysis reads only its own settings
// (FlickerAnalysis); the rest is kept as loaded.
struct LoadSettings {
    uint8_t enable = 0;
    std::array<uint8_t, 5> kindBytes = {};
    std::array<float, 4> parameters = {0.0f, 0.2f, 0.1f, 0.08f};
    std::array<float, 3> lumaWeights = {0.299f, 0.587f, 0.114f};
    int32_t count = 36;
    std::array<uint32_t, 8> geometry = {512, 240, 512, 240, 122880, 256, 240, 61440};
    int32_t values[2] = {300, 240};
    std::array<const uint8_t*, 8> lookupTables = {};
};

const LoadSettings& loadSettings();

// `sys` null: the rules watch no work RAM and every hook-state slot reads zero.
void setUpForTitle(uint16_t title, KMRD::System* sys);

} // namespace lqphoto
